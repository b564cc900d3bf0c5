/*
 * Helpers for the window tests: loops that pump the Qt event queue until a condition holds or time
 * runs out, a temporary program folder that writes the ini files and starts the window in it, a
 * window subclass that records each wait's caption and length instead of sleeping, a line-based
 * TCP client, a builder of tab-separated call lines and a launcher for a second program process.
 * KatalogTestowy points both the program folder and the current directory at its temporary folder,
 * and each start calls Aktywuj first so the window reads that folder.
 */
#include "Pomoc.h"

#include "Blad.h"
#include "KatalogProgramu.h"
#include "OknoOczekiwania.h"
#include "Win1250.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTcpServer>
#include <QThread>

bool Czekaj(const std::function<bool()>& warunek, int ms)
{
    QDeadlineTimer koniec(ms);
    for (;;) {
        // Events are processed before each check, so the condition is tried at least once even
        // with ms 0, and a condition met just as the deadline passes still returns true.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (warunek())
            return true;
        if (koniec.hasExpired())
            return false;
        QThread::msleep(2);
    }
}

void Przetwarzaj(int ms)
{
    QDeadlineTimer koniec(ms);
    while (!koniec.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
}

int WolnyPort()
{
    // The server closes when s goes out of scope, so the port is only known to be free at this
    // moment; 0 means listening failed, which the KatalogTestowy constructor checks.
    QTcpServer s;
    if (!s.listen(QHostAddress::LocalHost, 0))
        return 0;
    return s.serverPort();
}

QImage Obraz(const QIcon& ikona)
{
    return ikona.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
}

std::vector<std::string> Linie(const std::string& tekst, const std::string& separator)
{
    // A trailing separator gives a trailing empty element, e.g. "a\r\nb\r\n" gives {"a", "b", ""};
    // an empty text gives one empty string.
    std::vector<std::string> wynik;
    size_t p = 0;
    for (;;) {
        const size_t k = tekst.find(separator, p);
        if (k == std::string::npos) {
            wynik.push_back(tekst.substr(p));
            return wynik;
        }
        wynik.push_back(tekst.substr(p, k - p));
        p = k + separator.size();
    }
}

std::string TOknoTestowe::TrescMemKom() const
{
    return Win1250::zQString(memKom->toPlainText());
}

void TOknoTestowe::CzekajNaGlownymWatku(int ms)
{
    // The caption is taken while the wait runs, so it shows what the operator would see then, or a
    // placeholder when no waiting window is open.
    NapisyPodczasCzekania.push_back(frmOknoOczekiwania ? Win1250::zQString(frmOknoOczekiwania->lbNapis->text())
                                                       : std::string("<brak okna oczekiwania>"));
    CzasyCzekania.push_back(ms);
    // Without PrawdziweCzekanie the wait returns at once, keeping the tests from sleeping.
    if (PrawdziweCzekanie)
        TfrmMerkonZdalne::CzekajNaGlownymWatku(ms);
}

KatalogTestowy::KatalogTestowy() : FPoprzedniKatalogRoboczy(QDir::currentPath()), FPort(WolnyPort())
{
    EXPECT_TRUE(FTemp.isValid());
    EXPECT_NE(FPort, 0);
    Aktywuj();
}

KatalogTestowy::~KatalogTestowy()
{
    // Restores the working directory that was current at construction and clears the program
    // folder for later tests.
    QDir::setCurrent(FPoprzedniKatalogRoboczy);
    UstawKatalogProgramu(QString());
}

void KatalogTestowy::Aktywuj()
{
    UstawKatalogProgramu(FTemp.path());
    QDir::setCurrent(FTemp.path());
}

void KatalogTestowy::UstawIni(const std::string& ogolne, const std::string& dalej)
{
    // The port line comes first in [OGOLNE]; ogolne adds keys to that section and dalej appends
    // whole sections such as "[MERKON]...".
    ZapiszPlik(QStringLiteral("Wirmax.ini"),
               "[OGOLNE]\r\nNUMER_PORTU_TCP_IP=" + std::to_string(FPort) + "\r\n" + ogolne + dalej);
}

void KatalogTestowy::UstawMerkonIni(const std::string& tresc)
{
    QDir(FTemp.path()).mkpath(QStringLiteral("PANTOREL"));
    ZapiszPlik(QStringLiteral("PANTOREL/Merkon.ini"), tresc);
}

void KatalogTestowy::ZapiszPlik(const QString& nazwa, const std::string& bajty)
{
    QFile f(Sciezka(nazwa));
    // ASSERT_TRUE returns from this function on failure, so nothing is written.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << nazwa.toStdString();
    f.write(bajty.data(), qint64(bajty.size()));
}

std::string KatalogTestowy::CzytajPlik(const QString& nazwa) const
{
    QFile f(Sciezka(nazwa));
    // A missing file reads as an empty string, the same as an empty file.
    if (!f.open(QIODevice::ReadOnly))
        return std::string();
    return f.readAll().toStdString();
}

bool KatalogTestowy::Istnieje(const QString& nazwa) const
{
    return QFile::exists(Sciezka(nazwa));
}

std::unique_ptr<TOknoTestowe> KatalogTestowy::Uruchom()
{
    Aktywuj();
    auto okno = std::make_unique<TOknoTestowe>();
    okno->FormCreate();
    return okno;
}

std::unique_ptr<TOknoTestowe> KatalogTestowy::UruchomMimoBledu(std::string& klasa_bledu)
{
    Aktywuj();
    klasa_bledu.clear();
    auto okno = std::make_unique<TOknoTestowe>();
    try {
        okno->FormCreate();
    }
    catch (const Exception& e) {
        // Only Exception is caught; klasa_bledu stays empty when start-up succeeded, and the
        // half-started window is returned either way.
        klasa_bledu = e.ClassName();
    }
    return okno;
}

KlientTestowy::KlientTestowy(int port)
{
    FGniazdo.connectToHost(QHostAddress::LocalHost, quint16(port));
    // FPolaczony stays false if no connection is made within 5 seconds.
    FPolaczony = Czekaj([this] { return FGniazdo.state() == QAbstractSocket::ConnectedState; }, 5000);
}

void KlientTestowy::WyslijLinie(const std::string& linia)
{
    const std::string bajty = linia + "\r\n";
    FGniazdo.write(bajty.data(), qint64(bajty.size()));
    FGniazdo.flush();
}

bool KlientTestowy::CzytajLinie(std::string& linia, int ms)
{
    if (!Czekaj([this] { return FGniazdo.canReadLine(); }, ms))
        return false;
    QByteArray b = FGniazdo.readLine();
    // Strips every trailing CR and LF, so "abc\r\n" becomes "abc".
    while (b.endsWith('\n') || b.endsWith('\r'))
        b.chop(1);
    linia = b.toStdString();
    return true;
}

void KlientTestowy::Rozlacz()
{
    FGniazdo.disconnectFromHost();
    // The socket may already be unconnected right after disconnectFromHost, so the wait is skipped
    // then.
    if (FGniazdo.state() != QAbstractSocket::UnconnectedState)
        Czekaj([this] { return FGniazdo.state() == QAbstractSocket::UnconnectedState; }, 3000);
    FPolaczony = false;
}

std::string Wywolanie(const std::string& id, const std::string& funkcja, const std::vector<std::string>& wartosci)
{
    // Wywolanie("K", "f", {"x"}) gives
    // "\tK\tNF\tf\t\tLP\t1\t\tPR\tp1\t\tTP\tS\t\tWP\tx\t\tRS\t\t"; with no values it is
    // "\tK\tNF\tf\t\tRS\t\t".
    std::string l = "\t" + id + "\tNF\t" + funkcja + "\t\t";
    if (wartosci.empty())
        return l + "RS\t\t";
    l += "LP\t" + std::to_string(wartosci.size()) + "\t";
    for (size_t i = 0; i < wartosci.size(); ++i)
        l += "\tPR\tp" + std::to_string(i + 1) + "\t\tTP\tS\t\tWP\t" + wartosci[i] + "\t";
    return l + "\tRS\t\t";
}

bool UruchomDrugiProgram(QProcess& p, const QString& katalog, int port, bool bez_ekranu)
{
    // The second program gets its own ini with the given port and the printer setting off; false
    // if that file cannot be written.
    QFile f(QDir(katalog).filePath(QStringLiteral("Wirmax.ini")));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(("[OGOLNE]\r\nNUMER_PORTU_TCP_IP=" + std::to_string(port) +
             "\r\n[MERKON]\r\nWspolpracaZDrukarkaFiskalna=0\r\n")
                .c_str());
    f.close();
    if (bez_ekranu) {
        QProcessEnvironment srodowisko = QProcessEnvironment::systemEnvironment();
        // These variables are dropped from the child's environment when bez_ekranu is set.
        for (const char* zmienna : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            srodowisko.remove(QLatin1String(zmienna));
        p.setProcessEnvironment(srodowisko);
    }
    p.setWorkingDirectory(katalog);
    p.start(QStringLiteral(WIRMAX_BIN_DIR "/Wirmax"), {QStringLiteral("--katalog"), katalog});
    return p.waitForStarted(5000);
}
