#pragma once
// Presentation events: any thread posts, the main thread delivers them in order
// to the receivers registered for their kinds.
#include <QDateTime>

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>
#include <atomic>

class QObject;

enum TTypZdarzenia : uint8_t {
    tzStartSerwera = 0,
    tzStopSerwera = 1,
    tzPolaczenie = 2,
    tzRozlaczenie = 3,
    tzOdebrano = 4,
    tzWyslano = 5,
    tzWyjatekDoLogu = 6,
    tzLogSzczeg = 7,
    tzInne = 8,
};

// A set of kinds: kind n is bit n.
using TZbiorTypowZdarzen = uint16_t;
constexpr TZbiorTypowZdarzen Zbior(std::initializer_list<TTypZdarzenia> typy)
{
    TZbiorTypowZdarzen z = 0;
    for (auto t : typy) z = TZbiorTypowZdarzen(z | (1u << t));
    return z;
}

struct TZdarzenieRekord {
    TTypZdarzenia typZdarzenia = tzStartSerwera;
    QDateTime czas;
    std::string klientIP;
    int32_t klientPort = 0;
    std::string komunikat;
};

class TKolejkaZdarzenDoPrezentacji;
using TPowiadomienieOdbiorcyEvent =
    std::function<void(TKolejkaZdarzenDoPrezentacji* Sender, const TZdarzenieRekord& zdarzenie_rekord)>;

struct TOdbiorcaZdarzeniaRekord {
    TZbiorTypowZdarzen typy_zdarzen = 0;
    TPowiadomienieOdbiorcyEvent metodaOdbiorcy;
};

class TKolejkaZdarzenDoPrezentacji {
public:
    TKolejkaZdarzenDoPrezentacji();
    ~TKolejkaZdarzenDoPrezentacji();
    TKolejkaZdarzenDoPrezentacji(const TKolejkaZdarzenDoPrezentacji&) = delete;
    TKolejkaZdarzenDoPrezentacji& operator=(const TKolejkaZdarzenDoPrezentacji&) = delete;

    // Main thread, before any other thread exists.
    void RejestrujOdbiorce(TZbiorTypowZdarzen typy_zdarzen, TPowiadomienieOdbiorcyEvent metodaOdbiorcy);
    // Any thread: appends the event; on the main thread it is delivered at once.
    void ObsluzPowiadomienie(TTypZdarzenia typZdarzenia, const std::string& komunikat, const std::string& klientIP,
                             int32_t klientPort);
    // Main thread: delivers everything pending.
    void PrzekazZdarzeniaOdbiorcom();
    // Any thread: asks the main thread for a delivery without waiting.
    void ZaplanujDostarczenie();

    static TOdbiorcaZdarzeniaRekord RekordOdbiorcyZwrocPusty() { return {}; }
    static TZdarzenieRekord RekordZdarzeniaZwrocPusty() { return {}; }
    size_t IloscOczekujacych() const;

private:
    mutable std::recursive_mutex FZamek;
    std::deque<TZdarzenieRekord> listaZdarzen;
    std::vector<TOdbiorcaZdarzeniaRekord> listaOdbiorcow;
    QObject* FKontekst; // lives on the main thread; queued deliveries die with it
    std::atomic<bool> FDostarczenieZaplanowane{false};
};

// Posts one event: constructing it queues the event, Notify asks the main thread
// to deliver (at once when already there).
class TMyNotify {
public:
    TMyNotify(TTypZdarzenia typZdarzenia, std::string komunikat, std::string klientIP, int32_t klientPort,
              TKolejkaZdarzenDoPrezentacji* kolejka);
    void Notify();

private:
    TTypZdarzenia fTypZdarzenia;
    std::string fKomunikat;
    std::string fKlientIP;
    int32_t fKlientPort;
    TKolejkaZdarzenDoPrezentacji* fKolejka;
};
