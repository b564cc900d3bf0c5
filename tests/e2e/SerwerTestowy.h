#pragma once
// Runs the real Wirmax binary in a temporary program folder on a free loopback
// port, and talks to it over real TCP.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

int WolnyPort();

// One request line in wire form (without CR LF).
struct Zadanie {
    std::string id = "ID1";
    std::string funkcja;
    std::vector<std::string> wartosci; // each sent as one parameter, items in PR, TP, WP order
    bool bez_lp = false;               // parameterless form: NF item followed by RS
    std::string Linia() const;
};

// A blocking client connection.
class Klient {
public:
    explicit Klient(int port);
    ~Klient();
    bool Polaczony() const { return FGniazdo >= 0; }
    void Wyslij(const std::string& bajty);
    void WyslijLinie(const std::string& linia) { Wyslij(linia + "\r\n"); }
    // One line without CR LF; empty optional-like result when nothing came in time or the peer closed.
    bool CzytajLinie(std::string& linia, int ms = 5000);
    // True when the server closed the connection within the time.
    bool CzyZamknietyPrzezSerwer(int ms = 5000);
    void Zamknij();

private:
    int FGniazdo = -1;
    std::string FBufor;
};

class SerwerTestowy {
public:
    SerwerTestowy();
    // A new process on the folder and port of an earlier server that has stopped:
    // it finds whatever the earlier process left there, Wirmax.ini included
    // unless UstawIni gives another one.
    SerwerTestowy(const QString& katalog, int port);
    ~SerwerTestowy();
    const QString& Katalog() const { return FKatalog; }
    int Port() const { return FPort; }
    // Writes Wirmax.ini before the start ("[OGOLNE]\nKEY=..."); the port key is added.
    void UstawIni(const std::string& tekst) { FIni = tekst; }
    void UstawMerkonIni(const std::string& tekst) { FMerkonIni = tekst; }
    // Starts and waits until the port accepts; false when the process ended first.
    bool Uruchom(int ms = 10000);
    // Sends SIGTERM and waits for the end; returns the exit code.
    int Zatrzymaj(int ms = 10000);
    bool Dziala() const;
    QByteArray StandardowyBlad();
    int KodWyjscia() const { return FProces.exitCode(); }
    bool CzekajNaKoniec(int ms);

    std::string CzytajPlik(const QString& nazwa) const; // relative to the program folder
    bool PlikIstnieje(const QString& nazwa) const;
    std::string PlikBledow() const { return CzytajPlik(QStringLiteral("Wirmax_bledy.txt")); }
    int IloscWpisowBledow() const;
    std::string LogSzczegolowy() const; // all detail log files joined
    // One call on a new connection; the answer lines until one that closes it.
    std::vector<std::string> Wywolaj(const Zadanie& z, int linii = 1);

private:
    std::optional<QTemporaryDir> FTemp;
    QString FKatalog;
    int FPort;
    std::string FIni;
    std::string FMerkonIni;
    QProcess FProces;
};

void QThread_msleep(int ms);

// Polls a condition for up to ms milliseconds.
template <typename F>
bool Czekaj(F warunek, int ms)
{
    const auto koniec = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < koniec) {
        if (warunek()) return true;
        QThread_msleep(20);
    }
    return warunek();
}
