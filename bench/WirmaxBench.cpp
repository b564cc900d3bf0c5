// WirmaxBench: load figures of a running Wirmax over loopback.
//
//   WirmaxBench [--host H] [--port P] [--sekundy S] [--serwer PATH [--katalog DIR]] [--pid PID]
//   WirmaxBench --wolny-port
//
// Each load step keeps N connections busy for S seconds, every connection a thread
// with a blocking socket calling again as soon as its answer is in. The server
// polls for each answer every 50 ms, so the latency of a call is 50 ms plus what
// the server and the client add; that addition is printed as "ponad 50 ms".
// With --serwer the program starts the server itself (in DIR, or in a fresh
// temporary folder), times its start-up and stops it with SIGTERM at the end.
// The server's resident memory is read from /proc when its process id is known
// (--serwer, or --pid for a server started by someone else).
#include "Win1250.h"
#include "WirmaxKlientLib.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <latch>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Zegar = std::chrono::steady_clock;

constexpr double kOdpytywanieMs = 50.0; // the server's fixed wait before it looks for an answer
// How many connections PomiarPamieci opens; they send nothing.
constexpr int kBezczynnePolaczenia = 200;

// Formats in Windows-1250 (PL() literals), prints as UTF-8.
void Wypisz(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The text is cut at 1023 bytes by vsnprintf and converted to UTF-8 only after formatting, so
// Windows-1250 arguments come out right as well.
void Wypisz(const char* format, ...)
{
    char bufor[1024];
    va_list argumenty;
    va_start(argumenty, format);
    std::vsnprintf(bufor, sizeof bufor, format, argumenty);
    va_end(argumenty);
    std::cout << Win1250::doUtf8(bufor) << std::endl;
}

std::string Utf8(const std::string& cp1250) { return Win1250::doUtf8(cp1250); }

struct Opcje {
    std::string host = "127.0.0.1";
    // main replaces -1 with a free port when --serwer is given, otherwise with 9200.
    int port = -1; // not given
    double sekundy = 5;
    QString serwer;
    QString katalog;
    qint64 pid = 0;
};

// Accepts only a whole string of decimal digits, with an optional leading minus, inside [min,
// max]: "12x" fails because ptr stops short of koniec, and "" fails on the emptiness check.
bool CzytajLiczbe(const std::string& tekst, long long min, long long max, long long& wynik)
{
    const char* koniec = tekst.data() + tekst.size();
    auto [ptr, ec] = std::from_chars(tekst.data(), koniec, wynik);
    return !tekst.empty() && ec == std::errc() && ptr == koniec && wynik >= min && wynik <= max;
}

// Listening on port 0 lets the system pick a port; the listener closes when serwer goes out of
// scope, so the number returned is not held. 0 means listen failed.
quint16 WolnyPort()
{
    QTcpServer serwer;
    if (!serwer.listen(QHostAddress::LocalHost, 0)) return 0;
    return serwer.serverPort();
}

// VmRSS of a process in KiB, nothing when it cannot be read.
std::optional<long long> PamiecRezydentna(qint64 pid)
{
    // When the file cannot be opened, getline fails at once and the result is nullopt.
    std::ifstream plik("/proc/" + std::to_string(pid) + "/status");
    std::string linia;
    while (std::getline(plik, linia)) {
        // rfind with position 0 matches only a line that begins with "VmRSS:".
        if (linia.rfind("VmRSS:", 0) != 0) continue;
        long long kib = 0;
        if (std::sscanf(linia.c_str(), "VmRSS: %lld", &kib) == 1) return kib;
    }
    return std::nullopt;
}

bool CzyPortPrzyjmuje(const std::string& host, quint16 port)
{
    QTcpSocket gniazdo;
    gniazdo.connectToHost(QString::fromStdString(host), port);
    // A single attempt with a 200 ms wait; abort drops the connection at once, so the probe leaves
    // no open socket.
    const bool wynik = gniazdo.waitForConnected(200);
    gniazdo.abort();
    return wynik;
}

// ------------------------------------------------------------------ server process

class ProcesSerwera {
public:
    // Stopping in the destructor ends the server even when main returns early.
    ~ProcesSerwera() { Zatrzymaj(); }

    // Milliseconds from starting the process to the port accepting a connection.
    std::optional<double> Uruchom(const Opcje& opcje, quint16 port)
    {
        // Without --katalog a temporary folder is used; FTymczasowy keeps it alive for as long as
        // this object lives.
        QString katalog = opcje.katalog;
        if (katalog.isEmpty()) {
            FTymczasowy = std::make_unique<QTemporaryDir>();
            if (!FTymczasowy->isValid()) return Blad(PL("nie można utworzyć katalogu tymczasowego"));
            katalog = FTymczasowy->path();
        }
        QDir().mkpath(katalog);
        const QString ini = QDir(katalog).filePath("Wirmax.ini");
        // An existing ini is left as it is, so the server may listen on a port other than the one
        // polled below.
        if (QFile::exists(ini))
            Wypisz(PL("Uwaga: %s już istnieje i nie jest zmieniany; port musi się zgadzać z --port").c_str(),
                   ini.toLocal8Bit().constData());
        else {
            QSaveFile plik(ini);
            // QSaveFile writes the whole content and commit puts it in place, so a failed write
            // leaves no half-written ini.
            const QByteArray tresc = "[OGOLNE]\r\nNUMER_PORTU_TCP_IP=" + QByteArray::number(port) + "\r\n";
            if (!plik.open(QIODevice::WriteOnly) || plik.write(tresc) != tresc.size() || !plik.commit())
                return Blad(PL("nie można zapisać ") + ini.toStdString());
        }
        FWyjscie = QDir(katalog).filePath("WirmaxBench_serwer.log");

        QProcessEnvironment srodowisko = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the server start without a display.
        srodowisko.insert("QT_QPA_PLATFORM", "offscreen");
        FProces.setProcessEnvironment(srodowisko);
        FProces.setWorkingDirectory(katalog); // the error file goes to the working directory
        FProces.setStandardOutputFile(FWyjscie);
        // Append keeps stderr from truncating the stdout already written to the same log.
        FProces.setStandardErrorFile(FWyjscie, QIODevice::Append);

        // The clock starts before start(), so the figure includes launching the process as well as
        // opening the port.
        const auto start = Zegar::now();
        FProces.start(opcje.serwer, {"--katalog", katalog});
        if (!FProces.waitForStarted(10000)) return Blad(PL("nie można uruchomić ") + opcje.serwer.toStdString());
        // Polls every 2 ms plus up to 200 ms per connect attempt; it gives up when the process has
        // exited or 30 s have passed.
        while (!CzyPortPrzyjmuje(opcje.host, port)) {
            if (FProces.state() == QProcess::NotRunning)
                return Blad(PL("serwer zakończył działanie przed otwarciem portu, zob. ") + FWyjscie.toStdString());
            if (Zegar::now() - start > std::chrono::seconds(30))
                return Blad(PL("serwer nie otworzył portu w ciągu 30 s"));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return std::chrono::duration<double, std::milli>(Zegar::now() - start).count();
    }

    // 0 stands for no running process; main treats a pid of 0 as nothing to measure.
    qint64 Pid() const { return FProces.state() == QProcess::NotRunning ? 0 : FProces.processId(); }

    void Zatrzymaj()
    {
        // Returns at once once the process has finished, so the destructor after an explicit stop
        // does nothing.
        if (FProces.state() == QProcess::NotRunning) return;
        FProces.terminate(); // SIGTERM: the server closes the way the operator's command does
        // SIGTERM gets 15 s; after that the process is killed and given 5 more seconds.
        if (!FProces.waitForFinished(15000)) {
            Wypisz("%s", PL("Serwer nie zakończył się po SIGTERM w ciągu 15 s, zabijany").c_str());
            FProces.kill();
            FProces.waitForFinished(5000);
        }
        else if (FProces.exitStatus() == QProcess::CrashExit)
            Wypisz("%s", PL("Serwer zatrzymany (SIGTERM), zakończony sygnałem").c_str());
        else
            Wypisz(PL("Serwer zatrzymany (SIGTERM), kod wyjścia %d").c_str(), FProces.exitCode());
    }

private:
    // Returning nullopt lets Uruchom end with a single return Blad(...).
    std::optional<double> Blad(const std::string& komunikat)
    {
        std::cerr << "WirmaxBench: " << Utf8(komunikat) << std::endl;
        return std::nullopt;
    }

    std::unique_ptr<QTemporaryDir> FTymczasowy;
    QProcess FProces;
    QString FWyjscie;
};

// ------------------------------------------------------------------ load

struct WynikObciazenia {
    size_t wywolan = 0;
    size_t bledow = 0;
    double sekund = 0;
    double p50 = 0, p99 = 0; // ms
    std::string przykladBledu;
};

// Nearest rank: index ceil(q*n)-1, clamped to the range. With n=200 and q=0.99 that is ceil(198)-1
// = 197; with n=5 and q=0.5 it is ceil(2.5)-1 = 2. An empty list gives 0.
double Percentyl(const std::vector<double>& posortowane, double q)
{
    if (posortowane.empty()) return 0;
    const size_t indeks = size_t(std::ceil(q * double(posortowane.size())));
    return posortowane[std::min(posortowane.size() - 1, indeks == 0 ? 0 : indeks - 1)];
}

WynikObciazenia Obciazenie(const Opcje& opcje, const std::string& funkcja, const std::vector<std::string>& wartosci,
                           int polaczen)
{
    // One request with id "B" is built once and sent unchanged by every thread on every call.
    const std::string zadanie = WirmaxKlient::ZbudujZadanie("B", funkcja, wartosci);
    // Each thread writes only to its own vector, so recording a time needs no lock; the vectors
    // are merged after join.
    std::vector<std::vector<double>> czasy(static_cast<size_t>(polaczen));
    std::atomic<size_t> bledow{0};
    std::mutex mutexBledu;
    std::string przykladBledu;
    // Every error is counted, but only the first text is kept, under the mutex.
    auto zapiszBlad = [&](const std::string& opis) {
        ++bledow;
        std::lock_guard blokada(mutexBledu);
        if (przykladBledu.empty()) przykladBledu = opis;
    };

    // The latch counts every thread plus main, so the clock starts only once each thread has
    // connected or failed, and the connects are not timed.
    std::latch gotowe(polaczen + 1);
    std::atomic<bool> koniec{false};
    std::vector<std::thread> watki;
    for (int n = 0; n < polaczen; ++n) {
        watki.emplace_back([&, n] {
            // Each thread has its own connection with a 30 s limit.
            WirmaxKlient::Polaczenie polaczenie(opcje.host, quint16(opcje.port), 30000);
            bool czyPolaczony = true;
            try {
                polaczenie.Polacz();
            }
            catch (const Exception& e) {
                zapiszBlad(e.Message());
                czyPolaczony = false;
            }
            gotowe.arrive_and_wait();
            std::vector<double>& moje = czasy[size_t(n)];
            // A relaxed load is enough because the flag only ends the loop, and join publishes the
            // times. A call already in progress finishes after koniec is set.
            while (czyPolaczony && !koniec.load(std::memory_order_relaxed)) {
                const auto t0 = Zegar::now();
                try {
                    const std::vector<std::string> linie = polaczenie.Wywolaj(funkcja, zadanie);
                    // Only calls that returned are timed, including those whose code is not 0; a
                    // call that throws adds no time.
                    moje.push_back(std::chrono::duration<double, std::milli>(Zegar::now() - t0).count());
                    // The last line is the final answer, which matters for functions that answer
                    // twice.
                    const auto odp = WirmaxKlient::ParsujOdpowiedz(linie.back());
                    if (!odp || odp->kod != 0) zapiszBlad(linie.back());
                }
                catch (const Exception& e) {
                    zapiszBlad(e.Message());
                    czyPolaczony = false; // a broken connection is not retried: that would skew the figures
                }
            }
        });
    }
    gotowe.arrive_and_wait();
    const auto start = Zegar::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(opcje.sekundy));
    koniec = true;
    for (std::thread& w : watki) w.join();

    WynikObciazenia wynik;
    // Measured after join, so the span includes the calls that finished after koniec, and the rate
    // below is calls over the real duration.
    wynik.sekund = std::chrono::duration<double>(Zegar::now() - start).count();
    std::vector<double> wszystkie;
    for (const auto& c : czasy) wszystkie.insert(wszystkie.end(), c.begin(), c.end());
    std::sort(wszystkie.begin(), wszystkie.end());
    wynik.wywolan = wszystkie.size();
    wynik.bledow = bledow;
    wynik.p50 = Percentyl(wszystkie, 0.50);
    wynik.p99 = Percentyl(wszystkie, 0.99);
    wynik.przykladBledu = przykladBledu;
    return wynik;
}

void WypiszNaglowekObciazenia()
{
    // Column widths match the format in WypiszObciazenie.
    Wypisz("%-28s %5s %11s %9s %9s %-19s %7s", "funkcja", PL("poł.").c_str(), PL("wywołań/s").c_str(),
           "p50 ms", "p99 ms", "ponad 50 ms p50/p99", PL("błędy").c_str());
}

void WypiszObciazenie(const std::string& funkcja, int polaczen, const WynikObciazenia& w)
{
    // The ponad 50 ms columns are p50 and p99 minus kOdpytywanieMs: p50 52.30 prints 2.30. A step
    // with no calls prints zero percentiles, and so -50.
    Wypisz("%-28s %5d %11.1f %9.2f %9.2f %8.2f / %-8.2f %7zu", funkcja.c_str(), polaczen,
           double(w.wywolan) / w.sekund, w.p50, w.p99, w.p50 - kOdpytywanieMs, w.p99 - kOdpytywanieMs, w.bledow);
    if (!w.przykladBledu.empty()) Wypisz(PL("    pierwszy błąd: %s").c_str(), w.przykladBledu.c_str());
}

// ------------------------------------------------------------------ memory

void PomiarPamieci(const Opcje& opcje, qint64 pid)
{
    // The baseline is read first; if it cannot be read, no connections are opened.
    const std::optional<long long> zero = PamiecRezydentna(pid);
    if (!zero) {
        Wypisz(PL("Pamięć: nie można odczytać /proc/%lld/status").c_str(), (long long)pid);
        return;
    }
    std::vector<std::unique_ptr<QTcpSocket>> gniazda;
    // Stops at the first connection not made within 5 s and keeps those opened so far, so the
    // figure may rest on fewer than 200.
    for (int i = 0; i < kBezczynnePolaczenia; ++i) {
        auto g = std::make_unique<QTcpSocket>();
        g->connectToHost(QString::fromStdString(opcje.host), quint16(opcje.port));
        if (!g->waitForConnected(5000)) {
            Wypisz(PL("Pamięć: otwarto tylko %d połączeń: %s").c_str(), i,
                   Win1250::zQString(g->errorString()).c_str());
            break;
        }
        gniazda.push_back(std::move(g));
    }
    // The one-second wait gives the server time to accept the connections before the second
    // reading.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const std::optional<long long> zPolaczeniami = PamiecRezydentna(pid);
    const int otwartych = int(gniazda.size());
    for (auto& g : gniazda) g->abort();
    gniazda.clear();
    // No figure is printed when the second reading fails or no connection was opened, which also
    // avoids dividing by zero.
    if (!zPolaczeniami || otwartych == 0) return;
    // Per connection is the difference over the open count: 10000 KiB before and 12000 KiB with
    // 200 connections gives 10.0 KiB.
    Wypisz(PL("Pamięć serwera (VmRSS): %lld KiB bez połączeń, %lld KiB przy %d bezczynnych, "
              "%.1f KiB na połączenie")
               .c_str(),
           *zero, *zPolaczeniami, otwartych, double(*zPolaczeniami - *zero) / otwartych);
}

// ------------------------------------------------------------------ main

const char* const kUzycie =
    "Użycie: WirmaxBench [--host H] [--port P] [--sekundy S] [--serwer ŚCIEŻKA [--katalog KAT]] [--pid PID]\n"
    "        WirmaxBench --wolny-port\n"
    "  --host H        adres serwera (domyślnie 127.0.0.1)\n"
    "  --port P        port serwera (domyślnie 9200; z --serwer wolny port)\n"
    "  --sekundy S     czas każdego pomiaru obciążenia (domyślnie 5)\n"
    "  --serwer Ś      uruchom serwer sam (Ś --katalog KAT) i zmierz czas startu\n"
    "  --katalog KAT   katalog programu dla --serwer (domyślnie nowy katalog tymczasowy)\n"
    "  --pid PID       proces serwera uruchomionego osobno, do pomiaru pamięci\n"
    "  --wolny-port    wypisz wolny port pętli zwrotnej i zakończ";

// Status 2 marks a usage or start-up error, as on every other early return.
int Uzycie(const std::string& blad)
{
    std::cerr << "WirmaxBench: " << Utf8(blad) << '\n' << Utf8(PL(kUzycie)) << std::endl;
    return 2;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication aplikacja(argc, argv);
    Opcje opcje;
    const std::vector<std::string> argumenty(argv + 1, argv + argc);
    // Options are read in order; --wolny-port and help act as soon as they are reached, even after
    // other options.
    for (size_t i = 0; i < argumenty.size(); ++i) {
        const std::string& a = argumenty[i];
        const bool maWartosc = i + 1 < argumenty.size();
        long long liczba = 0;
        if (a == "--wolny-port") {
            const quint16 port = WolnyPort();
            if (port == 0) return Uzycie(PL("brak wolnego portu"));
            std::cout << port << std::endl;
            return 0;
        }
        if (a == "--pomoc" || a == "-h" || a == "--help") {
            std::cout << Utf8(PL(kUzycie)) << std::endl;
            return 0;
        }
        // Every remaining option takes a value, so an unknown option at the end and a missing
        // value give the same message.
        if (!maWartosc) return Uzycie(PL("nieznana opcja lub brak wartości: ") + a);
        const std::string& w = argumenty[++i];
        // A number that fails CzytajLinie falls through to the final else and is reported together
        // with its value.
        if (a == "--host")
            opcje.host = w;
        else if (a == "--port" && CzytajLiczbe(w, 1, 65535, liczba))
            opcje.port = int(liczba);
        else if (a == "--sekundy" && CzytajLiczbe(w, 1, 3600, liczba))
            opcje.sekundy = double(liczba);
        else if (a == "--serwer") {
            opcje.serwer = QString::fromLocal8Bit(w.c_str());
            // The server runs in its own folder: a relative path would be looked up there.
            if (opcje.serwer.contains('/')) opcje.serwer = QFileInfo(opcje.serwer).absoluteFilePath();
        }
        else if (a == "--katalog")
            opcje.katalog = QString::fromLocal8Bit(w.c_str());
        else if (a == "--pid" && CzytajLiczbe(w, 1, 1LL << 31, liczba))
            opcje.pid = liczba;
        else
            return Uzycie(PL("nieprawidłowa opcja: ") + a + " " + w);
    }
    // --katalog only tells Uruchom where to run the server, so it is meaningless without --serwer.
    if (!opcje.katalog.isEmpty() && opcje.serwer.isEmpty()) return Uzycie(PL("--katalog wymaga --serwer"));

    ProcesSerwera proces;
    std::optional<double> startMs;
    qint64 pid = opcje.pid;
    if (!opcje.serwer.isEmpty()) {
        // A free port is picked only when --serwer is given without --port.
        if (opcje.port < 0) opcje.port = WolnyPort();
        startMs = proces.Uruchom(opcje, quint16(opcje.port));
        // Uruchom has already printed the reason.
        if (!startMs) return 2;
        pid = proces.Pid();
    }
    else if (opcje.port < 0)
        opcje.port = 9200;
    // With --serwer, Uruchom has already seen the port accept, so the check is needed only for a
    // server started separately.
    if (opcje.serwer.isEmpty() && !CzyPortPrzyjmuje(opcje.host, quint16(opcje.port))) {
        std::cerr << "WirmaxBench: " << Utf8(PL("serwer nie przyjmuje połączeń na ")) << opcje.host << ":"
                  << opcje.port << std::endl;
        return 2;
    }

    const auto poczatek = Zegar::now();
    Wypisz(PL("Wirmax %s:%d, %.0f s na każdy pomiar obciążenia").c_str(), opcje.host.c_str(), opcje.port,
           opcje.sekundy);
    if (startMs)
        Wypisz(PL("Start serwera do przyjęcia pierwszego połączenia: %.1f ms").c_str(), *startMs);
    else
        Wypisz("%s", PL("Start serwera: nie mierzony (serwer uruchomiony osobno)").c_str());

    // Memory is measured only with a known pid: the started server's, or the one given with --pid.
    if (pid > 0) {
        // Let the freshly started server settle before its baseline is read.
        if (startMs) std::this_thread::sleep_for(std::chrono::milliseconds(500));
        PomiarPamieci(opcje, pid);
    }
    else
        Wypisz("%s", PL("Pamięć: nie mierzona (podaj --serwer albo --pid)").c_str());

    {
        // The machine's own timing noise, for reading the figures below: how late a
        // bare 50 ms sleep wakes, in one idle thread, over the same span as one step.
        std::vector<double> spoznienia;
        // The noise sample runs for the same S seconds as one load step.
        const auto koniec = Zegar::now() + std::chrono::duration<double>(opcje.sekundy);
        while (Zegar::now() < koniec) {
            const auto t0 = Zegar::now();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            spoznienia.push_back(std::chrono::duration<double, std::milli>(Zegar::now() - t0).count() - 50.0);
        }
        std::sort(spoznienia.begin(), spoznienia.end());
        Wypisz(PL("Tło maszyny: uśpienie na 50 ms budzi się później o p50 %.2f ms, p99 %.2f ms, maks. %.2f ms")
                   .c_str(),
               Percentyl(spoznienia, 0.50), Percentyl(spoznienia, 0.99), spoznienia.back());
    }

    struct Krok {
        std::string funkcja;
        std::vector<std::string> wartosci;
        std::vector<int> polaczen;
    };
    // Each number of connections is a separate step of S seconds, seven steps in all; the values
    // are the parameters sent with each call.
    const Krok kroki[] = {
        {"mkTestujPolaczenieZWirmax", {}, {1, 50, 200}},
        {"mkNumerUnikatowy", {""}, {1, 50}},
        {"mkPobierzDate", {"0", "0", "0"}, {1, 50}},
    };
    WypiszNaglowekObciazenia();
    bool czyBledy = false;
    for (const Krok& krok : kroki) {
        for (int n : krok.polaczen) {
            const WynikObciazenia w = Obciazenie(opcje, krok.funkcja, krok.wartosci, n);
            WypiszObciazenie(krok.funkcja, n, w);
            // Status 1 when any step had an error or finished without a single call.
            czyBledy = czyBledy || w.bledow > 0 || w.wywolan == 0;
        }
    }
    if (pid > 0) {
        // Read again after the load, for comparison with the baseline from PomiarPamieci.
        if (const std::optional<long long> po = PamiecRezydentna(pid))
            Wypisz(PL("Pamięć serwera po pomiarach obciążenia: %lld KiB").c_str(), *po);
    }
    Wypisz(PL("Czas całego pomiaru: %.1f s").c_str(),
           std::chrono::duration<double>(Zegar::now() - poczatek).count());
    // The explicit stop prints the server's exit before main returns; the destructor then finds
    // the process already finished.
    proces.Zatrzymaj();
    return czyBledy ? 1 : 0;
}
