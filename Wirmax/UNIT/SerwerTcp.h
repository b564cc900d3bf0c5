#pragma once
// The listener: accepts on a thread of its own and serves each connection on its
// own thread with a blocking socket, calling the connect, execute (repeatedly)
// and disconnect handlers there.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class TKontekstPolaczenia {
public:
    TKontekstPolaczenia(intptr_t gniazdo, std::string ip, int32_t port);
    ~TKontekstPolaczenia();

    const std::string& KlientIP() const { return FKlientIP; }
    int32_t KlientPort() const { return FKlientPort; }

    // Read time-out in milliseconds; 0 = none.
    void UstawCzasOdczytu(int32_t ms) { FCzasOdczytuMs = ms; }
    // One line up to LF without the LF and a CR before it; empty when the read
    // time-out passes first. Raises EConnClosedGracefully when the peer has gone.
    std::string CzytajLinie();
    // Writes the line and CR LF.
    void PiszLinie(const std::string& linia);
    // Ends the connection; from any thread, waking a blocked read (shutdown).
    void Zamknij();
    bool CzyZamkniete() const { return FZamkniete; }

    // A line longer than this ends the connection instead of exhausting memory.
    static constexpr size_t MAKS_DLUGOSC_LINII = 64u * 1024u * 1024u;

private:
    void Pisz(const char* dane, size_t n);
    intptr_t FGniazdo;
    std::string FKlientIP;
    int32_t FKlientPort;
    std::atomic<int32_t> FCzasOdczytuMs{0};
    std::string FBufor;
    size_t FPoczatek = 0;
    std::atomic<bool> FZamkniete{false};
};

class TSerwerTcp {
public:
    using TObsluga = std::function<void(TKontekstPolaczenia&)>;
    TSerwerTcp();
    ~TSerwerTcp();

    TObsluga OnConnect, OnExecute, OnDisconnect;
    int32_t DefaultPort = 0;

    // Binds all local addresses on DefaultPort and starts accepting; raises
    // ESocketError when the port cannot be bound.
    void Otworz();
    bool Active() const { return FAktywny; }
    // Stops accepting, ends every connection and waits until their threads have ended.
    void Zamknij();
    size_t IloscPolaczen() const;

private:
    void PetlaAkceptowania();
    void ObsluzPolaczenie(std::shared_ptr<TKontekstPolaczenia> kontekst);

    intptr_t FGniazdoNasluchu = -1;
    int FPotokBudzenia[2] = {-1, -1};
    std::thread FWatekAkceptowania;
    std::atomic<bool> FAktywny{false};
    std::atomic<bool> FKoniec{false};
    mutable std::mutex FZamek;
    std::condition_variable FZmiana;
    std::map<TKontekstPolaczenia*, std::shared_ptr<TKontekstPolaczenia>> FPolaczenia;
    size_t FWatkowPolaczen = 0;
};
