// The tray icon's hint and error appearance, a first start, and a start that fails.
#include "Pomoc.h"

#include "Blad.h"
#include "SerwerTcp.h"
#include "Win1250.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSystemTrayIcon>
#include <QTcpServer>

namespace {
const std::string BLEDNA_PODPOWIEDZ = PL("Wirmax - wystąpiły błędy.\nZobacz plik Wirmax_bledy.txt");

std::string Podpowiedz(const TfrmMerkonZdalne& okno)
{
    return Win1250::zQString(okno.PodpowiedzTray());
}

// How many entries the error file holds (each opens with its stamp line).
size_t IloscWpisow(const std::string& plik)
{
    size_t n = 0;
    for (size_t p = 0; (p = plik.find(PL(" => błąd: \r\n"), p)) != std::string::npos; ++p)
        ++n;
    return n;
}
} // namespace

TEST(PodpowiedzTray, WirmaxWersjaIPortNajwyzej64Znaki)
{
    const std::string w40(40, 'v'), w49(49, 'v'), w60(60, 'v');
    struct Przypadek {
        std::string wersja;
        int32_t port;
        std::string podpowiedz;
    };
    const Przypadek przypadki[] = {
        {"1.0.0.1", 9200, "Wirmax\nWersja: 1.0.0.1\nPort: 9200"},
        {"", 9200, "Wirmax\nPort: 9200"}, // no version record: no version line
        {"2.5.0.17", 0, "Wirmax\nWersja: 2.5.0.17\nPort: 0"},
        {"1.2  ", 65535, "Wirmax\nWersja: 1.2\nPort: 65535"}, // each added line is trimmed
        // A long version cuts the port line short, or off.
        {w40, 9200, "Wirmax\nWersja: " + w40 + "\nPort: 92"},
        {w49, 9200, "Wirmax\nWersja: " + w49},
        {w60, 9200, ("Wirmax\nWersja: " + w60).substr(0, 64)},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.wersja);
        const std::string wynik = TfrmMerkonZdalne::PodpowiedzTrayZwykla(p.wersja, p.port);
        EXPECT_EQ(wynik, p.podpowiedz);
        EXPECT_LE(wynik.size(), 64u);
    }
}

TEST(Start, PierwszyStartBezPlikuUstawienTworzyGoIPokazujeTylkoIkone)
{
    // Without a settings file the port is the default 9200, which the machine may use.
    {
        QTcpServer proba;
        if (!proba.listen(QHostAddress::Any, 9200))
            GTEST_SKIP() << "port 9200 is taken on this machine";
    }
    KatalogTestowy k;
    ASSERT_FALSE(k.Istnieje(QStringLiteral("Wirmax.ini")));
    std::string klasa;
    auto okno = k.UruchomMimoBledu(klasa);
    if (klasa == "ESocketError")
        GTEST_SKIP() << "port 9200 was taken meanwhile";
    ASSERT_EQ(klasa, "");

    const std::string ini = k.CzytajPlik(QStringLiteral("Wirmax.ini"));
    EXPECT_NE(ini.find("NUMER_PORTU_TCP_IP=9200"), std::string::npos) << ini;
    EXPECT_FALSE(okno->isVisible());
    EXPECT_EQ(okno->StatusPanel0->text(), QStringLiteral("Aktywny"));
    ASSERT_FALSE(okno->WersjaPlikuStr().empty()); // this test binary carries a version record
    EXPECT_EQ(Podpowiedz(*okno), "Wirmax\nWersja: " + okno->WersjaPlikuStr() + "\nPort: 9200");
    EXPECT_EQ(Obraz(okno->FTrayIcon->icon()), Obraz(okno->windowIcon()));
    EXPECT_FALSE(okno->CzyIkonyMigaja());

    KlientTestowy c(9200);
    ASSERT_TRUE(c.Polaczony());
    c.WyslijLinie(Wywolanie("P", "mkTestujPolaczenieZWirmax"));
    std::string odpowiedz;
    ASSERT_TRUE(c.CzytajLinie(odpowiedz));
    EXPECT_EQ(odpowiedz, "\tRS\tP\t0\t");
}

TEST(IkonaTray, ZapisanyBladMigaIkonaAWcisniecieWracaDoZwyklej)
{
    KatalogTestowy k;
    k.UstawIni();
    auto okno = k.Uruchom();
    const std::string zwykla = Podpowiedz(*okno);
    const QImage obraz_zwykly = Obraz(okno->FTrayIcon->icon());
    ASSERT_EQ(obraz_zwykly, Obraz(okno->windowIcon()));

    for (int runda = 0; runda < 2; ++runda) {
        SCOPED_TRACE(runda);
        // A call of a name the dispatcher does not know is recorded as an error.
        KlientTestowy c(k.Port());
        c.WyslijLinie(Wywolanie("E", "mkNieznanaFunkcja"));
        ASSERT_TRUE(Czekaj([&] { return okno->CzyIkonyMigaja(); }));
        EXPECT_EQ(IloscWpisow(k.PlikBledow()), size_t(runda + 1));
        EXPECT_EQ(Podpowiedz(*okno), BLEDNA_PODPOWIEDZ);

        const QImage pierwszy = Obraz(okno->FTrayIcon->icon());
        EXPECT_NE(pierwszy, obraz_zwykly);
        if (runda == 0) {
            // Two images, both unlike the normal one, take turns every half second.
            ASSERT_TRUE(Czekaj([&] { return Obraz(okno->FTrayIcon->icon()) != pierwszy; }, 2000));
            const QImage drugi = Obraz(okno->FTrayIcon->icon());
            EXPECT_NE(drugi, obraz_zwykly);
            ASSERT_TRUE(Czekaj([&] { return Obraz(okno->FTrayIcon->icon()) == pierwszy; }, 2000));
        }

        // A mouse button pressed on the icon (here the one that opens the menu).
        emit okno->FTrayIcon->activated(QSystemTrayIcon::Context);
        EXPECT_FALSE(okno->CzyIkonyMigaja());
        EXPECT_EQ(Podpowiedz(*okno), zwykla);
        EXPECT_EQ(Obraz(okno->FTrayIcon->icon()), obraz_zwykly);
        if (runda == 0) {
            Przetwarzaj(600); // past the next turn of the images
            EXPECT_EQ(Obraz(okno->FTrayIcon->icon()), obraz_zwykly);
        }
        c.Rozlacz();
    }
}

TEST(Start, ZajetyPortKonczyStartAleMenuDzialaAPierwszyDzialaDalej)
{
    KatalogTestowy pierwszy_kat;
    pierwszy_kat.UstawIni("", "[MERKON]\r\nWspolpracaZDrukarkaFiskalna=0\r\n");
    auto pierwszy = pierwszy_kat.Uruchom();

    KatalogTestowy drugi_kat;
    drugi_kat.ZapiszPlik(QStringLiteral("Wirmax.ini"),
                         "[OGOLNE]\r\nNUMER_PORTU_TCP_IP=" + std::to_string(pierwszy_kat.Port()) + "\r\n");
    std::string klasa;
    auto drugi = drugi_kat.UruchomMimoBledu(klasa);
    EXPECT_EQ(klasa, "ESocketError");
    // Start-up ended at the listener: no status, the designed icon without a hint.
    EXPECT_FALSE(drugi->Serwer()->Active());
    EXPECT_TRUE(drugi->StatusPanel0->text().isEmpty());
    EXPECT_TRUE(drugi->PodpowiedzTray().isEmpty());
    EXPECT_EQ(Obraz(drugi->FTrayIcon->icon()), Obraz(drugi->windowIcon()));
    EXPECT_FALSE(drugi->CzyIkonyMigaja());
    // The driver was loaded before the listener failed; the menu still reaches it.
    drugi->pmiTestPolaczeniaZDrukarkaFiskalna->trigger();
    ASSERT_EQ(drugi->NapisyPodczasCzekania.size(), 1u);
    EXPECT_EQ(drugi->NapisyPodczasCzekania[0], PL("Połączono z drukarką o numerze: SYM12345678"));
    EXPECT_FALSE(drugi_kat.Istnieje(QStringLiteral("Wirmax_bledy.txt")));

    // The first one still serves its clients.
    pierwszy_kat.Aktywuj();
    KlientTestowy c(pierwszy_kat.Port());
    c.WyslijLinie(Wywolanie("Z", "mkTestujPolaczenieZWirmax"));
    std::string odpowiedz;
    ASSERT_TRUE(c.CzytajLinie(odpowiedz));
    EXPECT_EQ(odpowiedz, "\tRS\tZ\t0\t");
    c.Rozlacz();
    // The second frees its driver and stops the shared hand-off to the main thread; the first goes first.
    pierwszy.reset();
    drugi.reset();
}

TEST(Start, DrugiProgramBezEkranuNaZajetymPorcieKonczySieZBledem)
{
    KatalogTestowy k;
    k.UstawIni("", "[MERKON]\r\nWspolpracaZDrukarkaFiskalna=0\r\n");
    auto okno = k.Uruchom();

    QTemporaryDir drugi;
    ASSERT_TRUE(drugi.isValid());
    QProcess p;
    ASSERT_TRUE(UruchomDrugiProgram(p, drugi.path(), k.Port(), true));
    // The first one keeps serving while the second starts and fails.
    ASSERT_TRUE(Czekaj([&] { return p.state() == QProcess::NotRunning; }, 15000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 1);
    const QString blad = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(blad.count(QStringLiteral("Wirmax: ")), 1) << blad.toStdString();

    KlientTestowy c(k.Port());
    c.WyslijLinie(Wywolanie("D", "mkTestujPolaczenieZWirmax"));
    std::string odpowiedz;
    ASSERT_TRUE(c.CzytajLinie(odpowiedz));
    EXPECT_EQ(odpowiedz, "\tRS\tD\t0\t");
}
