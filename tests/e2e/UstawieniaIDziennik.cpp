// Settings file, error file, detail log and the driver's lifecycle, through the real server.
#include "SerwerTestowy.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QRegularExpression>

#include <regex>

namespace {
// Counts non-overlapping matches, since the search resumes after each whole match: "aaaa" with
// "aa" gives 2.
size_t Ile(const std::string& tekst, const std::string& wzor)
{
    size_t n = 0;
    for (size_t p = 0; (p = tekst.find(wzor, p)) != std::string::npos; p += wzor.size()) ++n;
    return n;
}

// Free means the connect is refused; when something does listen, a real connection is opened and
// closed at once.
bool PortWolny(int port)
{
    Klient k(port);
    return !k.Polaczony();
}
} // namespace

// A fresh folder with no settings, so the server must write all defaults itself on the first
// start.
TEST(Ustawienia, PierwszyStartZapisujeSiedemKluczyZWartosciamiDomyslnymi)
{
    SerwerTestowy s;
    ASSERT_TRUE(s.Uruchom());
    const std::string ini = s.CzytajPlik("Wirmax.ini");
    for (const char* klucz : {"IloscSekundOczekiwaniaNaPakiet=30", "ZapisLoguDebug=0", "TimeOutPolaczeniaSek=0",
                              "WspolpracaZDrukarkaFiskalna=1", "ZwalniajSterownikPoCzasieBezczynnosciSek=0",
                              "PodtrzymujPolaczenieZDrukarkaPoCzasieBezczynnosciSek=0"})
        EXPECT_NE(ini.find(klucz), std::string::npos) << klucz << "\n" << ini;
    EXPECT_NE(ini.find("NUMER_PORTU_TCP_IP=" + std::to_string(s.Port())), std::string::npos);
    EXPECT_EQ(ini.find("LOGUJ_KOMUNIKACJE"), std::string::npos);
    // The [ELZAB_ETA] section must be written before [MERKON].
    EXPECT_LT(ini.find("[ELZAB_ETA]"), ini.find("[MERKON]"));
    // Detail logging is off: no log folder at all.
    EXPECT_FALSE(s.PlikIstnieje("WirmaxLogi"));
    // The window section is only checked after the stop, because it is added when the server
    // closes.
    s.Zatrzymaj();
    // The first close adds the window section and keeps the rest.
    const std::string po = s.CzytajPlik("Wirmax.ini");
    for (const char* klucz : {"[Okno]", "Wysokosc=366", "Szerokosc=389", "Lewo=568", "Gora=498", "NaWierzchu=0"})
        EXPECT_NE(po.find(klucz), std::string::npos) << klucz << "\n" << po;
}

TEST(Ustawienia, PortZLiterNasluchujeNa9200IZostawiaLitery)
{
    // The server's fallback port is fixed, so the test cannot run if another program holds it.
    if (!PortWolny(9200)) GTEST_SKIP() << "port 9200 is taken on this machine";
    SerwerTestowy s;
    // The ini names the port key itself, so Uruchom adds no fixture port and the letters reach the
    // server unchanged.
    s.UstawIni("[OGOLNE]\r\nNUMER_PORTU_TCP_IP=abc\r\n");
    // Started by hand: the fixture waits on its own port.
    ASSERT_FALSE(s.Uruchom(1500)); // nothing listens on the fixture's port
    ASSERT_TRUE(Czekaj([] { return !PortWolny(9200); }, 5000));
    Klient k(9200);
    // Sent raw rather than through Wywolaj, because Wywolaj connects to the fixture's port, not
    // 9200.
    k.WyslijLinie("\tA\tNF\tmkTestujPolaczenieZWirmax\t\tRS\t\t");
    std::string l;
    ASSERT_TRUE(k.CzytajLinie(l));
    EXPECT_EQ(l, "\tRS\tA\t0\t");
    // The server must leave the invalid value in the file instead of overwriting it with 9200.
    EXPECT_NE(s.CzytajPlik("Wirmax.ini").find("NUMER_PORTU_TCP_IP=abc"), std::string::npos);
}

TEST(PlikBledow, WpisyOdNajnowszegoZLiniaDatyIPustaLiniaZamykajaca)
{
    SerwerTestowy s;
    ASSERT_TRUE(s.Uruchom());
    // Each connection sends an unknown function, then a known one, and waits for one reply line
    // before closing, so the server has handled the requests.
    for (const char* nazwa : {"mkPierwsza", "mkDruga"}) {
        Klient k(s.Port());
        k.WyslijLinie(std::string("\tA\tNF\t") + nazwa + "\t\tRS\t\t");
        k.WyslijLinie("\tB\tNF\tmkTestujPolaczenieZWirmax\t\tRS\t\t");
        std::string l;
        ASSERT_TRUE(k.CzytajLinie(l));
    }
    // Polls for exactly two entries, up to 3 s, before the whole file is matched.
    ASSERT_TRUE(Czekaj([&] { return s.IloscWpisowBledow() == 2; }, 3000));
    const std::string t = s.PlikBledow();
    // regex_match must cover the whole file: exactly two entries, newest (mkDruga) first, each a
    // timestamped header, an exception line and a blank line.
    const std::regex wzor("\\d{4}\\.\\d{2}\\.\\d{2} \\d{2}:\\d{2}:\\d{2} => b\xB3\xB9" "d: \r\n"
                          "Wyj\xB9tek: Exception, tre\x9C\xE6: Nierozpoznana nazwa funkcji: mkDruga\r\n\r\n"
                          "\\d{4}\\.\\d{2}\\.\\d{2} \\d{2}:\\d{2}:\\d{2} => b\xB3\xB9" "d: \r\n"
                          "Wyj\xB9tek: Exception, tre\x9C\xE6: Nierozpoznana nazwa funkcji: mkPierwsza\r\n\r\n");
    EXPECT_TRUE(std::regex_match(t, wzor)) << t;
}

TEST(LogSzczegolowy, NazwaPlikuILinieWywolania)
{
    SerwerTestowy s;
    s.UstawIni("[OGOLNE]\r\nZapisLoguDebug=1\r\n");
    // The date is taken before the start, because the log folder is named by year and two-digit
    // month.
    const QDate dzis = QDate::currentDate();
    ASSERT_TRUE(s.Uruchom());
    EXPECT_EQ(s.Wywolaj({"G", "mkTestujPolaczenieZWirmax", {}, true}), std::vector<std::string>{"\tRS\tG\t0\t"});
    s.Zatrzymaj();
    QDir folder(s.Katalog() + QStringLiteral("/WirmaxLogi/") + QString::number(dzis.year()) + "/" +
                dzis.toString(QStringLiteral("MM")));
    const auto pliki = folder.entryList({QStringLiteral("WirmaxDebug_*.log")}, QDir::Files);
    ASSERT_EQ(pliki.size(), 1) << folder.path().toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^WirmaxDebug_\\d{8}_\\d{6}\\.log$")).match(pliki[0]).hasMatch());
    const std::string log = s.LogSzczegolowy();
    const std::regex linia("\\[\\d{4}\\.\\d{2}\\.\\d{2} \\d{2}:\\d{2}:\\d{2}\\]: MerkonZdekodujIWykonajSekwecje\r\n");
    EXPECT_TRUE(std::regex_search(log, linia)) << log;
    // The steps of one request, in order.
    size_t poz = 0;
    // Each search starts where the previous step was found (not after it), so the steps must
    // appear in this order; ASSERT stops at the first missing one.
    for (const char* krok : {"tcpServerConnect", "tcpServerExecute", "odczytano MSG:", "zatrzymano timery",
                             "MerkonZdekodujIWykonajSekwecje", "mkTestujPolaczenieZWirmax koniec",
                             "MerkonZdekodujIWykonajSekwecje koniec", "tcpServerExecute koniec",
                             "Wy\xB3" "adowanie okienka z pami\xEA" "ci"}) {
        const size_t p = log.find(krok, poz);
        ASSERT_NE(p, std::string::npos) << krok;
        poz = p;
    }
}

TEST(CyklSterownika, LadowanieNaZadanieGdyWspolpracaWylaczona)
{
    SerwerTestowy s;
    s.UstawIni("[OGOLNE]\r\nZapisLoguDebug=1\r\n[MERKON]\r\nWspolpracaZDrukarkaFiskalna=0\r\n");
    ASSERT_TRUE(s.Uruchom());
    // With the co-operation setting at 0 the driver is not loaded during the start.
    EXPECT_EQ(Ile(s.LogSzczegolowy(), "ZaladujSterownikPantorel\r\n"), 0u);
    EXPECT_EQ(s.Wywolaj({"G", "mkTestujPolaczenieZWirmax", {}, true}), std::vector<std::string>{"\tRS\tG\t0\t"});
    EXPECT_EQ(s.Wywolaj({"H", "mkTestujPolaczenieZWirmax", {}, true}), std::vector<std::string>{"\tRS\tH\t0\t"});
    const std::string log = s.LogSzczegolowy();
    // Two calls load the driver only once, and the load comes after the first request was decoded.
    EXPECT_EQ(Ile(log, "ZaladujSterownikPantorel koniec"), 1u) << log;
    EXPECT_LT(log.find("MerkonZdekodujIWykonajSekwecje"), log.find("ZaladujSterownikPantorel"));
}

TEST(CyklSterownika, ZwolnienieIPodtrzymaniePoBezczynnosci)
{
    // Release after 10 s idle; the next call loads the driver again.
    SerwerTestowy zw;
    zw.UstawIni("[OGOLNE]\r\nZapisLoguDebug=1\r\n[MERKON]\r\nZwalniajSterownikPoCzasieBezczynnosciSek=-3\r\n");
    // Keep-alive every 10 s (5 is raised to 10) wins over the release setting.
    SerwerTestowy pd;
    pd.UstawIni("[OGOLNE]\r\nZapisLoguDebug=1\r\n[MERKON]\r\nZwalniajSterownikPoCzasieBezczynnosciSek=30\r\n"
                "PodtrzymujPolaczenieZDrukarkaPoCzasieBezczynnosciSek=5\r\n");
    ASSERT_TRUE(zw.Uruchom());
    // Both servers start before any wait, so their idle timers run side by side; the 14 s wait on
    // zw covers its 10 s idle time plus slack.
    ASSERT_TRUE(pd.Uruchom());
    EXPECT_EQ(zw.Wywolaj({"A", "mkTestujPolaczenieZWirmax", {}, true}).size(), 1u);
    EXPECT_EQ(pd.Wywolaj({"A", "mkTestujPolaczenieZWirmax", {}, true}).size(), 1u);
    ASSERT_TRUE(Czekaj([&] { return zw.LogSzczegolowy().find("ZwolnijSterownikPantorel koniec") != std::string::npos; },
                       14000));
    // By now well over 10 s have passed since pd's call, so its keep-alive should already have
    // logged a connection.
    ASSERT_TRUE(Czekaj(
        [&] { return Ile(pd.LogSzczegolowy(), "Po\xB3\xB9" "czono z drukark\xB9 o numerze: SYM12345678") >= 1; },
        4000));
    std::string log = zw.LogSzczegolowy();
    // The port is closed before the driver is released.
    EXPECT_LT(log.find("mkZamknijPort przed"), log.find("mkZwolnijSterownik po"));
    EXPECT_EQ(Ile(log, "ZaladujSterownikPantorel koniec"), 1u);
    // A call after the release must load the driver a second time.
    EXPECT_EQ(zw.Wywolaj({"B", "mkTestujPolaczenieZWirmax", {}, true}).size(), 1u);
    EXPECT_EQ(Ile(zw.LogSzczegolowy(), "ZaladujSterownikPantorel koniec"), 2u);
    const std::string plog = pd.LogSzczegolowy();
    EXPECT_EQ(Ile(plog, "ZwolnijSterownikPantorel"), 0u);
    EXPECT_NE(plog.find("Podtrzymanie po\xB3\xB9" "czenia z drukark\xB9 pocz\xB9tek\r\n"), std::string::npos);
}

TEST(CyklSterownika, PortZajetyKonczyStartPrzedNasluchem)
{
    SerwerTestowy s;
    // The file goes under PANTOREL in the program folder, and its settings make the driver fail to
    // open its port.
    s.UstawMerkonIni("[AWARIE]\r\nPortZajety=1\r\n");
    // false because the process ends before it ever listens; the next line then waits for that
    // end.
    EXPECT_FALSE(s.Uruchom(5000));
    ASSERT_TRUE(s.CzekajNaKoniec(5000));
    EXPECT_NE(s.KodWyjscia(), 0);
    const std::string blad = s.StandardowyBlad().toStdString();
    // Shown once, in the replaced form (UTF-8 on the terminal).
    EXPECT_EQ(Ile(blad, "Próba komunikacji z drukarką fiskalną nie powiodła się.\r\nUnable to open com port"), 1u)
        << blad;
    // The server must not have opened its TCP port before giving up.
    EXPECT_TRUE(PortWolny(s.Port()));
}

TEST(CyklSterownika, DrukarkaWylaczonaKonczyStartOpisemSterownika)
{
    SerwerTestowy s;
    s.UstawMerkonIni("[AWARIE]\r\nDrukarkaWylaczona=1\r\n");
    EXPECT_FALSE(s.Uruchom(5000));
    ASSERT_TRUE(s.CzekajNaKoniec(5000));
    const std::string blad = s.StandardowyBlad().toStdString();
    // The start fails with the driver's own description of the failure on stderr.
    EXPECT_NE(blad.find("Drukarka nie odpowiada."), std::string::npos) << blad;
    EXPECT_TRUE(PortWolny(s.Port()));
}
