/*
 * Test harness that runs the Wirmax executable as a child process on a scratch folder and port,
 * and talks to it over loopback TCP. SerwerTestowy writes the settings files, starts the process
 * in a headless environment and polls the port until it accepts; it then offers stop, stderr, file
 * and log readers. Klient is a blocking socket with its own line buffer. Zadanie::Linia builds the
 * tab-separated request that Wywolaj sends on a fresh Klient for each call. UstawIni and
 * UstawMerkonIni only take effect when called before Uruchom.
 */
#include "SerwerTestowy.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>

#ifndef WIRMAX_BIN_DIR
#error WIRMAX_BIN_DIR must name the folder of the Wirmax binary
#endif

// Out-of-line sleep used by the Czekaj template in the header, which does not include QThread
// itself.
void QThread_msleep(int ms) { QThread::msleep(ulong(ms)); }

int WolnyPort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick an unused loopback port, and getsockname reads back which one.
    // The socket is closed before returning, so the port is only known to be free at that moment;
    // the server binds it later.
    a.sin_port = 0;
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t dl = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &dl);
    const int port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

// Example: id "ID1", funkcja "f", wartosci {"x"} gives
// \tID1\tNF\tf\t\tLP\t1\t\tPR\tp1\t\tTP\tS\t\tWP\tx\t\tRS\t\t, where \t is a tab.
std::string Zadanie::Linia() const
{
    std::string l = "\t" + id + "\tNF\t" + funkcja + "\t\t";
    // Without LP the line is just \tID1\tNF\tf\t\tRS\t\t, and wartosci is ignored.
    if (bez_lp) return l + "RS\t\t";
    l += "LP\t" + std::to_string(wartosci.size()) + "\t";
    int i = 0;
    for (const auto& w : wartosci) {
        ++i;
        // Parameters are named p1, p2, … in the order of wartosci, and every value is sent with
        // type S.
        l += "\tPR\tp" + std::to_string(i) + "\t\tTP\tS\t\tWP\t" + w + "\t";
    }
    return l + "\tRS\t\t";
}

Klient::Klient(int port)
{
    FGniazdo = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    // On a failed connect the socket is closed and FGniazdo becomes -1, so Polaczony reports false
    // and CzytajLinie returns false at once.
    if (::connect(FGniazdo, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(FGniazdo);
        FGniazdo = -1;
    }
}

Klient::~Klient() { Zamknij(); }

void Klient::Zamknij()
{
    if (FGniazdo >= 0) ::close(FGniazdo);
    // Resetting to -1 makes repeated calls, and the destructor after an explicit Zamknij, do
    // nothing.
    FGniazdo = -1;
}

void Klient::Wyslij(const std::string& bajty)
{
    size_t wyslano = 0;
    while (wyslano < bajty.size()) {
        // MSG_NOSIGNAL turns a write to a socket the server already closed into an error return
        // instead of SIGPIPE, which would end the test process.
        const ssize_t n = ::send(FGniazdo, bajty.data() + wyslano, bajty.size() - wyslano, MSG_NOSIGNAL);
        // The first failed or zero-byte send ends the call silently, and the rest of the bytes is
        // dropped.
        if (n <= 0) return;
        wyslano += size_t(n);
    }
}

bool Klient::CzytajLinie(std::string& linia, int ms)
{
    // One deadline covers the whole call, so several partial reads share the same ms.
    const auto koniec = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        // Bytes left over from earlier reads are served before the socket is touched; anything
        // after the newline stays in FBufor for the next call.
        const size_t lf = FBufor.find('\n');
        if (lf != std::string::npos) {
            linia = FBufor.substr(0, lf);
            // Dropping a trailing CR makes CR LF and bare LF lines come out the same.
            if (!linia.empty() && linia.back() == '\r') linia.pop_back();
            FBufor.erase(0, lf + 1);
            return true;
        }
        const auto zostalo =
            std::chrono::duration_cast<std::chrono::milliseconds>(koniec - std::chrono::steady_clock::now()).count();
        if (zostalo <= 0 || FGniazdo < 0) return false;
        pollfd p{FGniazdo, POLLIN, 0};
        if (::poll(&p, 1, int(zostalo)) <= 0) return false;
        char blok[65536];
        const ssize_t n = ::recv(FGniazdo, blok, sizeof blok, 0);
        // Zero means the server closed the connection. A partial line without a newline stays in
        // FBufor and is never returned.
        if (n <= 0) return false;
        FBufor.append(blok, size_t(n));
    }
}

bool Klient::CzyZamknietyPrzezSerwer(int ms)
{
    const auto koniec = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        const auto zostalo =
            std::chrono::duration_cast<std::chrono::milliseconds>(koniec - std::chrono::steady_clock::now()).count();
        if (zostalo <= 0) return false;
        pollfd p{FGniazdo, POLLIN, 0};
        if (::poll(&p, 1, int(zostalo)) <= 0) return false;
        char blok[4096];
        const ssize_t n = ::recv(FGniazdo, blok, sizeof blok, 0);
        // Only end of stream or a recv error counts as closed; data that arrives meanwhile is
        // appended to FBufor, so a later CzytajLinie still sees it. A timeout gives false.
        if (n <= 0) return true;
        FBufor.append(blok, size_t(n));
    }
}

// Members initialise in declaration order (FTemp, FKatalog, FPort), so the temporary directory
// exists before its path is read. QTemporaryDir removes the folder when the object is destroyed.
SerwerTestowy::SerwerTestowy() : FTemp(std::in_place), FKatalog(FTemp->path()), FPort(WolnyPort()) {}

// No temporary directory here, so the folder survives this object and the earlier process's files
// stay in place.
SerwerTestowy::SerwerTestowy(const QString& katalog, int port) : FKatalog(katalog), FPort(port) {}

SerwerTestowy::~SerwerTestowy()
{
    // Stops a still-running child so that no server outlives the test.
    if (Dziala()) Zatrzymaj();
}

bool SerwerTestowy::Uruchom(int ms)
{
    QFile ini(FKatalog + "/Wirmax.ini");
    // A reused folder keeps the settings the earlier process left (same port).
    if (FTemp || !FIni.empty() || !ini.exists()) {
        ini.open(QIODevice::WriteOnly);
        std::string tekst = FIni;
        // When FIni already names the port key it is written as given, so the server may listen on
        // a port other than FPort, and the wait below then times out.
        if (tekst.find("NUMER_PORTU_TCP_IP") == std::string::npos) {
            const std::string port = "NUMER_PORTU_TCP_IP=" + std::to_string(FPort) + "\r\n";
            const size_t ogolne = tekst.find("[OGOLNE]\r\n");
            // 10 is the length of "[OGOLNE]\r\n", so the key lands right after the header, e.g.
            // "[OGOLNE]\r\nNUMER_PORTU_TCP_IP=41234\r\nZapisLoguDebug=1\r\n".
            if (ogolne != std::string::npos)
                tekst.insert(ogolne + 10, port);
            else
                tekst = "[OGOLNE]\r\n" + port + tekst;
        }
        ini.write(tekst.data(), qint64(tekst.size()));
        ini.close();
    }
    if (!FMerkonIni.empty()) {
        QDir().mkpath(FKatalog + "/PANTOREL");
        QFile m(FKatalog + "/PANTOREL/Merkon.ini");
        m.open(QIODevice::WriteOnly);
        m.write(FMerkonIni.data(), qint64(FMerkonIni.size()));
    }
    auto srodowisko = QProcessEnvironment::systemEnvironment();
    // Removing the display variables and forcing the offscreen platform lets the Qt windows run
    // with no display.
    srodowisko.remove(QStringLiteral("DISPLAY"));
    srodowisko.remove(QStringLiteral("WAYLAND_DISPLAY"));
    srodowisko.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    srodowisko.insert(QStringLiteral("WIRMAX_REJESTR"), FKatalog + "/rejestr.ini");
    FProces.setProcessEnvironment(srodowisko);
    FProces.setWorkingDirectory(FKatalog);
    FProces.start(QStringLiteral(WIRMAX_BIN_DIR "/Wirmax"), {QStringLiteral("--katalog"), FKatalog});
    if (!FProces.waitForStarted(ms)) return false;
    // The probe returns true early when the process has exited, to stop waiting; the state check
    // after it then turns that into false. Each probe opens and closes a real connection.
    return Czekaj(
        [&] {
            if (FProces.state() == QProcess::NotRunning) return true;
            Klient k(FPort);
            return k.Polaczony();
        },
        ms) &&
           FProces.state() != QProcess::NotRunning;
}

bool SerwerTestowy::Dziala() const { return FProces.state() != QProcess::NotRunning; }

bool SerwerTestowy::CzekajNaKoniec(int ms) { return FProces.waitForFinished(ms); }

int SerwerTestowy::Zatrzymaj(int ms)
{
    if (Dziala()) {
        ::kill(pid_t(FProces.processId()), SIGTERM);
        if (!FProces.waitForFinished(ms)) {
            FProces.kill();
            FProces.waitForFinished(ms);
            return -999;
        }
    }
    // For a process that had already stopped this is the exit code of that finished run.
    return FProces.exitCode();
}

QByteArray SerwerTestowy::StandardowyBlad() { return FProces.readAllStandardError(); }

std::string SerwerTestowy::CzytajPlik(const QString& nazwa) const
{
    QFile f(FKatalog + "/" + nazwa);
    if (!f.open(QIODevice::ReadOnly)) return std::string();
    return f.readAll().toStdString();
}

bool SerwerTestowy::PlikIstnieje(const QString& nazwa) const { return QFile::exists(FKatalog + "/" + nazwa); }

int SerwerTestowy::IloscWpisowBledow() const
{
    const std::string t = PlikBledow();
    int n = 0;
    // Counts occurrences of the header that begins each entry in the error file; a missing file
    // gives 0.
    for (size_t p = 0; (p = t.find(" => b\xB3\xB9" "d: \r\n", p)) != std::string::npos; ++p) ++n;
    return n;
}

std::string SerwerTestowy::LogSzczegolowy() const
{
    std::string wynik;
    // Searches the year and month subfolders; files are joined in the iterator's order with no
    // sorting, and a missing folder gives an empty string.
    QDirIterator it(FKatalog + "/WirmaxLogi", {QStringLiteral("*.log")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly)) wynik += f.readAll().toStdString();
    }
    return wynik;
}

std::vector<std::string> SerwerTestowy::Wywolaj(const Zadanie& z, int linii)
{
    std::vector<std::string> odp;
    Klient k(FPort);
    if (!k.Polaczony()) return odp;
    k.WyslijLinie(z.Linia());
    std::string l;
    while (int(odp.size()) < linii && k.CzytajLinie(l, 10000)) odp.push_back(l);
    return odp;
}
