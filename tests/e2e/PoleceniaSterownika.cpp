// Every driver command through the real server and the printer simulator: the
// answer line, what the simulated printer did, and what it kept.
#include "SerwerTestowy.h"

#include "IniPamiec.h"
#include "MerkonApi.h"
#include "Win1250.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QLibrary>

#include <functional>

namespace {
// Bytes of the Polish "błąd" in Windows-1250, as the error file writes it.
const std::string S_WPIS_BLEDU = " => b\xB3\xB9"
                                 "d: \r\n";

std::string Linia(int kod)
{
    return "\tRS\tI\t" + std::to_string(kod) + "\t";
}

std::string Linia(const std::vector<std::string>& wartosci, int kod)
{
    std::string l = "\tRS\tI\tPR\t";
    for (const auto& w : wartosci)
        l += w + "\t";
    return l + std::to_string(kod) + "\t";
}

// One call, its single answer line; parameterless commands go in their NF + RS form.
std::string Odp(SerwerTestowy& s, const std::string& funkcja, const std::vector<std::string>& wartosci = {})
{
    Zadanie z{"I", funkcja, wartosci, wartosci.empty()};
    const auto linie = s.Wywolaj(z);
    return linie.empty() ? std::string("<brak odpowiedzi>") : linie[0];
}

std::string ZeStanu(const SerwerTestowy& s, const std::string& sekcja, const std::string& klucz)
{
    return TIniPamiec(s.Katalog() + "/PANTOREL/Merkon_stan.ini").Czytaj(sekcja, klucz, "(brak)");
}

std::string Rolka(const SerwerTestowy& s)
{
    return s.CzytajPlik(QStringLiteral("PANTOREL/rolka.txt"));
}

// The message line of the newest error-file entry (entries go newest first).
std::string NajnowszyWpis(const SerwerTestowy& s)
{
    const std::string t = s.PlikBledow();
    const size_t p = t.find(S_WPIS_BLEDU);
    if (p == std::string::npos)
        return "(brak wpisu)";
    const size_t od = p + S_WPIS_BLEDU.size();
    return t.substr(od, t.find("\r\n", od) - od);
}

size_t Ile(const std::string& tekst, const std::string& wzor)
{
    size_t n = 0;
    for (size_t p = 0; (p = tekst.find(wzor, p)) != std::string::npos; p += wzor.size())
        ++n;
    return n;
}

std::string Dzis(const char* format, int dni = 0)
{
    return QDate::currentDate().addDays(dni).toString(QString::fromLatin1(format)).toStdString();
}

// The printer's date or time as it should answer, read on both sides of the call,
// so a minute or midnight passing during the call does not fail the test.
template <typename F>
::testing::AssertionResult RownaZegarowi(const std::function<std::string()>& oczekiwana, F&& wywolanie)
{
    const std::string przed = oczekiwana();
    const std::string odp = wywolanie();
    const std::string po = oczekiwana();
    if (odp == przed || odp == po)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "odpowiedz " << odp << ", oczekiwana " << przed << " albo " << po;
}

std::string LiniaDaty(int dni)
{
    const QDate d = QDate::currentDate().addDays(dni);
    return Linia({std::to_string(d.year()), std::to_string(d.month()), std::to_string(d.day())}, 0);
}

std::string LiniaCzasu(int minut)
{
    const QTime t = QDateTime::currentDateTime().addSecs(minut * 60).time();
    return Linia({std::to_string(t.hour()), std::to_string(t.minute())}, 0);
}

class PoleceniaSterownika : public ::testing::Test {
  protected:
    void Uruchom(const std::string& merkon_ini = std::string())
    {
        // The detail log shows whether and when the library was called.
        s.UstawIni("[OGOLNE]\r\nZapisLoguDebug=1\r\n");
        if (!merkon_ini.empty())
            s.UstawMerkonIni(merkon_ini);
        ASSERT_TRUE(s.Uruchom()) << s.StandardowyBlad().toStdString();
    }
    SerwerTestowy s;
};
} // namespace

TEST_F(PoleceniaSterownika, KazdePolecenieOdpowiadaWynikiemSymulatora)
{
    // Values that only the simulator's settings can give, so getters are seen to pass them on.
    Uruchom(PL("[DRUKARKA]\r\nTyp=DRUKARKA Ż-7\r\nWersja=3.14\r\nNumerUnikatowy=ABC99887766\r\n"
               "[OBSLUGA]\r\nNumerStanowiska=12\r\nKodObslugujacego=ZK\r\n"));
    struct Przypadek {
        std::string funkcja;
        std::vector<std::string> wartosci;
        std::string oczekiwana;
    } przypadki[] = {
        {"mkInicjujPort", {}, Linia(0)},
        {"mkOpcjeAktywnejDrukarki", {}, Linia(0)},
        {"mkOpcjeDrukarek", {}, Linia(0)},
        {"mkPonowDrukowanieDokumentu", {}, Linia(12)}, // nothing printed yet
        {"mkWersjaDrukarki", {"typ", "wersja"}, Linia({PL("DRUKARKA Ż-7"), "3.14"}, 0)},
        {"mkNumerUnikatowy", {"stary"}, Linia({"ABC99887766"}, 0)},
        {"mkNumerStanowiska", {""}, Linia({"12"}, 0)},
        {"mkKodObslugujacego", {"x"}, Linia({"ZK"}, 0)},
        {"mkNumerOstatniegoParagonu", {"x"}, Linia({"0"}, 0)},
        {"mkOtworzSzuflade", {"2"}, Linia(0)},
        {"mkOtworzSzuflade", {"3"}, Linia(8)},
        {"mkWyswietlNapisNaWyswietlaczu", {PL("Dzień dobry")}, Linia(0)},
        {"mkWyswietlKwoteNaWyswietlaczu", {"12,5"}, Linia(0)},
        {"mkWyswietlKwoteNaWyswietlaczu", {"1E13"}, Linia(8)},
        {"mkWyswietlacz", {"1", "abc", "3"}, Linia(0)},
        {"mkWyswietlacz", {"1", "abc", "-1"}, Linia(8)},
        {"mkPrzestawCzas", {"0"}, Linia(0)},
        {"mkPrzestawCzas", {"600000"}, Linia(8)},
        {"mkWyslijStawkiPodatkowe", {"23", "8", "5", "0", "100", "101"}, Linia(0)},
        {"mkWyslijStawkiPodatkowe", {"23", "8", "5", "0", "100", "150"}, Linia(8)},
        {"mkWgrajGrafikeZParametruBase64", {"0", "QUJD"}, Linia(0)},
        {"mkWgrajGrafikeZParametruBase64", {"10", "QUJD"}, Linia(8)},
        {"mkOpisBledu", {"0"}, Linia({PL("Operacja zakończona poprawnie.")}, 0)},
        {"mkOpisBledu",
         {"2"},
         Linia({PL("Brak papieru w drukarce.") + "\xFF" + PL("Załóż nową rolkę papieru i zamknij pokrywę drukarki.")},
               0)},
        {"mkOpisBledu",
         {"9"},
         Linia({PL("Nie można otworzyć portu COM1.") + "\xFF" + PL("Port jest zajęty przez inny program.")}, 0)},
        {"mkOpisBledu", {"-2"}, Linia({PL("Nieznany kod błędu: -2.")}, 0)},
        {"mkWydrukNiefiskalny", {"tekst"}, Linia(0)},
        {"mkPonowDrukowanieDokumentu", {}, Linia(0)},
        {"mkAnulujParagon", {}, Linia(0)},
        {"mkRaportDobowy", {}, Linia(0)},
        {"mkRaportFiskalnyOkresowy", {}, Linia(0)},
        {"mkDrukujTowaryZablokowane", {}, Linia(0)},
        {"mkWyswietlZegarNaWyswietlaczu", {}, Linia(0)},
        {"mkZamknijPort", {}, Linia(0)},
        {"mkZdalneWylaczenieDrukarki", {}, Linia(0)},
    };
    for (const auto& p : przypadki)
        EXPECT_EQ(Odp(s, p.funkcja, p.wartosci), p.oczekiwana) << p.funkcja;
    // Each call went to the library between its two detail-log lines, in the order sent.
    const std::string log = s.LogSzczegolowy();
    size_t poz = log.find("]: mkZaladujSterownik po\r\n"); // the start-up load comes first
    for (const auto& p : przypadki) {
        const size_t przed = log.find("]: " + p.funkcja + " przed\r\n", poz);
        ASSERT_NE(przed, std::string::npos) << p.funkcja;
        poz = log.find("]: " + p.funkcja + " po\r\n", przed);
        ASSERT_NE(poz, std::string::npos) << p.funkcja;
    }
    // A library result is no error of the server.
    EXPECT_EQ(s.IloscWpisowBledow(), 0) << s.PlikBledow();
    // The calls reached the printer.
    EXPECT_EQ(ZeStanu(s, "LICZNIKI", "OtwarciaSzuflady2"), "1");
    EXPECT_EQ(ZeStanu(s, "LICZNIKI", "NumerRaportuDobowego"), "1");
    EXPECT_EQ(ZeStanu(s, "STAWKI", "E"), "ZW");
    EXPECT_EQ(ZeStanu(s, "STAWKI", "F"), "NIEAKTYWNA");
    EXPECT_EQ(ZeStanu(s, "GRAFIKI", "Grafika0"), "QUJD");
    EXPECT_EQ(ZeStanu(s, "WYSWIETLACZ", "Rodzaj"), "ZEGAR");
    const std::string rolka = Rolka(s);
    for (const char* wydruk : {"PARAGON ANULOWANY", "RAPORT DOBOWY FISKALNY", "RAPORT FISKALNY OKRESOWY",
                               "TOWARY ZABLOKOWANE", "*** KOPIA ***", "WGRANIE GRAFIKI"})
        EXPECT_EQ(Ile(rolka, wydruk), 1u) << wydruk;
}

TEST_F(PoleceniaSterownika, KodSterownikaBezWartosciGdyDrukarkaNieDziala)
{
    // Which commands the simulator refuses, and with what, for a printer switched off
    // and for a printer without paper.
    enum Rodzaj { Port, Zapytanie, Polecenie, Wydruk };
    struct Przypadek {
        std::string funkcja;
        std::vector<std::string> wartosci;
        Rodzaj rodzaj;
    };
    const std::vector<Przypadek> przypadki = {
        {"mkInicjujPort", {}, Port},
        {"mkOpcjeAktywnejDrukarki", {}, Port},
        {"mkOpcjeDrukarek", {}, Port},
        {"mkPobierzDate", {"1", "2", "3"}, Zapytanie},
        {"mkPobierzCzas", {"1", "2"}, Zapytanie},
        {"mkSTAN_DRUKARKI", {"x"}, Zapytanie},
        {"mkWersjaDrukarki", {"x", "y"}, Zapytanie},
        {"mkNumerUnikatowy", {"x"}, Zapytanie},
        {"mkNumerOstatniegoParagonu", {"x"}, Zapytanie},
        {"mkNumerStanowiska", {"x"}, Zapytanie},
        {"mkKodObslugujacego", {"x"}, Zapytanie},
        {"mkWyslijStawkiPodatkowe", {"22", "7", "5", "0", "100", "101"}, Polecenie},
        {"mkWyswietlacz", {"1", "abc", "3"}, Polecenie},
        {"mkPrzestawCzas", {"5"}, Polecenie},
        {"mkWyswietlNapisNaWyswietlaczu", {"abc"}, Polecenie},
        {"mkWyswietlKwoteNaWyswietlaczu", {"1"}, Polecenie},
        {"mkOtworzSzuflade", {"1"}, Polecenie},
        {"mkWyswietlZegarNaWyswietlaczu", {}, Polecenie},
        {"mkWgrajGrafikeZParametruBase64", {"1", "QUJD"}, Polecenie},
        {"mkPonowDrukowanieDokumentu", {}, Wydruk},
        {"mkAnulujParagon", {}, Wydruk},
        {"mkRaportDobowy", {}, Wydruk},
        {"mkRaportFiskalnyOkresowy", {}, Wydruk},
        {"mkDrukujTowaryZablokowane", {}, Wydruk},
        {"mkWykonajRaportDobowy", {Dzis("dd.MM.yyyy")}, Wydruk},
        {"mkWydrukNiefiskalny", {"abc"}, Wydruk},
    };
    struct Awaria {
        const char* opis;
        std::string merkon_ini;
        std::function<int(Rodzaj)> kod;
    } awarie[] = {
        {"drukarka wylaczona", "", [](Rodzaj r) { return r == Port ? 0 : 1; }},
        {"brak papieru", "[AWARIE]\r\nBrakPapieru=1\r\n", [](Rodzaj r) { return r == Wydruk ? 2 : 0; }},
    };
    for (const auto& a : awarie) {
        SCOPED_TRACE(a.opis);
        SerwerTestowy serwer;
        if (!a.merkon_ini.empty())
            serwer.UstawMerkonIni(a.merkon_ini);
        ASSERT_TRUE(serwer.Uruchom());
        // Switched off after the start: with the printer off the start-up load fails.
        if (a.merkon_ini.empty()) {
            ASSERT_EQ(Odp(serwer, "mkZdalneWylaczenieDrukarki"), Linia(0));
        }
        const std::string rolka_przed = Rolka(serwer);
        for (const auto& p : przypadki) {
            const int kod = a.kod(p.rodzaj);
            const std::string odp = Odp(serwer, p.funkcja, p.wartosci);
            if (kod != 0 || p.rodzaj != Zapytanie) {
                EXPECT_EQ(odp, Linia(kod)) << p.funkcja; // getters send no values with a non-zero result
            }
            else {
                EXPECT_TRUE(odp.rfind("\tRS\tI\tPR\t", 0) == 0 && odp.size() > 12 &&
                            odp.substr(odp.size() - 3) == "\t0\t")
                    << p.funkcja << ": " << odp;
            }
        }
        // These two answer whatever the printer does.
        EXPECT_EQ(Odp(serwer, "mkZamknijPort"), Linia(0));
        const std::string opis = Odp(serwer, "mkOpisBledu", {"1"});
        EXPECT_EQ(opis, Linia({PL("Drukarka nie odpowiada.") + "\xFF" +
                               PL("Sprawdź, czy drukarka jest włączona i podłączona do portu COM1.")},
                              0));
        EXPECT_EQ(serwer.IloscWpisowBledow(), 0) << serwer.PlikBledow();
        // Nothing came out of the printer.
        EXPECT_EQ(Rolka(serwer), rolka_przed);
    }
}

TEST_F(PoleceniaSterownika, ZdalneZwolnienieIZaladowanieSterownika)
{
    Uruchom();
    EXPECT_EQ(Odp(s, "mkZdalneWylaczenieDrukarki"), Linia(0));
    EXPECT_EQ(Odp(s, "mkNumerUnikatowy", {"x"}), Linia(1));
    EXPECT_EQ(Odp(s, "mkZwolnijSterownik"), Linia(0));
    // The server still counts the driver as loaded: calls reach the released library.
    EXPECT_EQ(Odp(s, "mkNumerUnikatowy", {"x"}), Linia(3));
    EXPECT_EQ(Odp(s, "mkZamknijPort"), Linia(0));
    EXPECT_EQ(Odp(s, "mkZwolnijSterownik"), Linia(3));
    // Loaded again from the program's PANTOREL folder: its settings are read anew
    // and the printer answers again.
    const std::string ini = s.CzytajPlik(QStringLiteral("PANTOREL/Merkon.ini"));
    ASSERT_NE(ini.find("NumerUnikatowy=SYM12345678"), std::string::npos) << ini;
    {
        QFile f(s.Katalog() + "/PANTOREL/Merkon.ini");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        std::string nowy = ini;
        nowy.replace(nowy.find("SYM12345678"), 11, "NOWY0000001");
        f.write(nowy.data(), qint64(nowy.size()));
    }
    EXPECT_EQ(Odp(s, "mkZaladujSterownik"), Linia(0));
    EXPECT_EQ(Odp(s, "mkNumerUnikatowy", {"x"}), Linia({"NOWY0000001"}, 0));
    EXPECT_EQ(s.IloscWpisowBledow(), 0) << s.PlikBledow();
}

TEST_F(PoleceniaSterownika, BladZgloszonyPrzezSterownik)
{
    Uruchom();
    // The port becomes taken by another program: the simulator reads its settings
    // again on the options call, and the port is opened anew after mkZamknijPort.
    const std::string ini = s.CzytajPlik(QStringLiteral("PANTOREL/Merkon.ini"));
    const size_t poz = ini.find("PortZajety=0");
    ASSERT_NE(poz, std::string::npos) << ini;
    auto ZapiszMerkonIni = [&](const std::string& t) {
        QFile f(s.Katalog() + "/PANTOREL/Merkon.ini");
        return f.open(QIODevice::WriteOnly) && f.write(t.data(), qint64(t.size())) == qint64(t.size());
    };
    ASSERT_TRUE(ZapiszMerkonIni(std::string(ini).replace(poz, 12, "PortZajety=1")));
    EXPECT_EQ(Odp(s, "mkOpcjeDrukarek"), Linia(0));
    EXPECT_EQ(Odp(s, "mkZamknijPort"), Linia(0));
    // A guarded command turns the library's failure into 101 and one entry.
    EXPECT_EQ(Odp(s, "mkPobierzDate", {"0", "0", "0"}), Linia(101));
    EXPECT_EQ(s.IloscWpisowBledow(), 1);
    EXPECT_EQ(NajnowszyWpis(s), "funkcja: mkPobierzDate - Unable to open com port COM1");
    // An unguarded one lets it leave the dispatcher: no answer line; the
    // connection goes on with the next request.
    {
        Klient k(s.Port());
        k.WyslijLinie(Zadanie{"A", "mkInicjujPort", {}, true}.Linia());
        k.WyslijLinie(Zadanie{"B", "mkTestujPolaczenieZWirmax", {}, true}.Linia());
        std::string l;
        ASSERT_TRUE(k.CzytajLinie(l));
        EXPECT_EQ(l, "\tRS\tB\t0\t");
    }
    ASSERT_TRUE(Czekaj([&] { return s.IloscWpisowBledow() == 2; }, 3000)) << s.PlikBledow();
    EXPECT_EQ(NajnowszyWpis(s), PL("Wyjątek: EComPort, treść: Unable to open com port COM1"));
    ASSERT_TRUE(ZapiszMerkonIni(ini));
    EXPECT_EQ(Odp(s, "mkInicjujPort"), Linia(0));
    EXPECT_TRUE(RownaZegarowi([] { return LiniaDaty(0); }, [&] { return Odp(s, "mkPobierzDate", {"0", "0", "0"}); }));
}

TEST_F(PoleceniaSterownika, DataICzasDrukarkiIPrzestawienieZegara)
{
    Uruchom();
    // Plain decimal numbers, whatever the client's starting values were.
    EXPECT_TRUE(RownaZegarowi([] { return LiniaDaty(0); },
                              [&] {
                                  return Odp(s, "mkPobierzDate", {"0099", "-1", "0"});
                              }));
    EXPECT_TRUE(RownaZegarowi([] { return LiniaCzasu(0); }, [&] { return Odp(s, "mkPobierzCzas", {"7", "7"}); }));

    EXPECT_EQ(Odp(s, "mkPrzestawCzas", {"2880"}), Linia(0));
    EXPECT_TRUE(RownaZegarowi([] { return LiniaDaty(2); }, [&] { return Odp(s, "mkPobierzDate", {"0", "0", "0"}); }));
    // Two days and an hour and a half back.
    EXPECT_EQ(Odp(s, "mkPrzestawCzas", {"-2970"}), Linia(0));
    EXPECT_TRUE(RownaZegarowi([] { return LiniaCzasu(-90); }, [&] { return Odp(s, "mkPobierzCzas", {"0", "0"}); }));
    EXPECT_TRUE(RownaZegarowi(
        [] {
            const QDate d = QDateTime::currentDateTime().addSecs(-90 * 60).date();
            return Linia({std::to_string(d.year()), std::to_string(d.month()), std::to_string(d.day())}, 0);
        },
        [&] {
            return Odp(s, "mkPobierzDate", {"0", "0", "0"});
        }));
    // A decimal comma in an integer is read and rounded.
    EXPECT_EQ(Odp(s, "mkPrzestawCzas", {"90,4"}), Linia(0));
    EXPECT_EQ(ZeStanu(s, "LICZNIKI", "PrzesuniecieZegaraMin"), "0");
    EXPECT_TRUE(RownaZegarowi([] { return LiniaCzasu(0); }, [&] { return Odp(s, "mkPobierzCzas", {"0", "0"}); }));
}

TEST_F(PoleceniaSterownika, RaportDobowyZDataWKazdejPostaci)
{
    Uruchom();
    // The report is refused for any day but the printer's; midnight may pass
    // between reading the date and the call, so that case is tried again.
    auto Raport = [&](const char* format) {
        for (int proba = 0; proba < 2; ++proba) {
            const QDateTime teraz = QDateTime::currentDateTime();
            const std::string odp =
                Odp(s, "mkWykonajRaportDobowy", {teraz.toString(QString::fromLatin1(format)).toStdString()});
            if (odp == Linia(0) || QDate::currentDate() == teraz.date())
                return odp;
        }
        return std::string("<dwie proby o polnocy>");
    };
    for (const char* format : {"dd.MM.yyyy", "yyyy-MM-dd", "yyyy.MM.dd", "d.M.yyyy hh:mm"})
        EXPECT_EQ(Raport(format), Linia(0)) << format;
    EXPECT_EQ(Odp(s, "mkWykonajRaportDobowy", {Dzis("dd.MM.yyyy", -1)}), Linia(7));
    EXPECT_EQ(Odp(s, "mkWykonajRaportDobowy", {"2026-02-31"}), Linia(101));
    EXPECT_EQ(NajnowszyWpis(s), "funkcja: mkWykonajRaportDobowy - '2026-02-31' is not a valid date and time");
    EXPECT_EQ(s.IloscWpisowBledow(), 1);

    const std::string rolka = Rolka(s);
    EXPECT_EQ(Ile(rolka, "RAPORT DOBOWY FISKALNY"), 4u);
    EXPECT_NE(rolka.find("nr 4\r\n"), std::string::npos);
    const std::string stan = Odp(s, "mkSTAN_DRUKARKI", {""});
    EXPECT_NE(stan.find("raporty dobowe: 4;"), std::string::npos) << stan;
}

TEST_F(PoleceniaSterownika, WydrukNiefiskalnyDostajeCRLFZamiastFF)
{
    Uruchom();
    EXPECT_EQ(Odp(s, "mkWydrukNiefiskalny", {PL("Zażółć") + "\xFF" + "B" + "\xFF\xFF" + "koniec"}), Linia(0));
    const std::string rolka = Rolka(s);
    EXPECT_NE(rolka.find(std::string(40, '-') + "\r\n" + PL("Zażółć") + "\r\nB\r\n\r\nkoniec\r\n" +
                         std::string(40, '-') + "\r\n"),
              std::string::npos)
        << rolka;
    EXPECT_EQ(rolka.find('\xFF'), std::string::npos);
}

TEST_F(PoleceniaSterownika, StawkiPodatkoweTylkoZSzesciomaPoprawnymiWartosciami)
{
    Uruchom();
    auto Stawki = [&] {
        std::string t;
        for (const char* l : {"A", "B", "C", "D", "E", "F"})
            t += ZeStanu(s, "STAWKI", l) + " ";
        return t;
    };
    const std::string domyslne = "23,00 8,00 5,00 0,00 ZW NIEAKTYWNA ";
    ASSERT_EQ(Stawki(), domyslne);

    EXPECT_EQ(Odp(s, "mkWyslijStawkiPodatkowe", {"12", "7", "4", "1", "2"}), Linia(101));
    EXPECT_EQ(s.LogSzczegolowy().find("mkWyslijStawkiPodatkowe przed"), std::string::npos);
    EXPECT_EQ(s.IloscWpisowBledow(), 1);
    EXPECT_EQ(NajnowszyWpis(s).rfind("funkcja: mkWyslijStawkiPodatkowe - ", 0), 0u) << NajnowszyWpis(s);
    EXPECT_EQ(Odp(s, "mkWyslijStawkiPodatkowe", {"12", "7", "4", "1", "2", "abc"}), Linia(101));
    EXPECT_EQ(Odp(s, "mkWyslijStawkiPodatkowe", {"12", "7", "4", "1", "2", "-1"}), Linia(8));
    EXPECT_EQ(Stawki(), domyslne);

    EXPECT_EQ(Odp(s, "mkWyslijStawkiPodatkowe", {"12,5", "7", "0", "101", "100", "4,75"}), Linia(0));
    EXPECT_EQ(Stawki(), "12,50 7,00 0,00 NIEAKTYWNA ZW 4,75 ");
    EXPECT_EQ(s.IloscWpisowBledow(), 2);
    // The printer prints with the new rates.
    EXPECT_EQ(Odp(s, "mkRaportDobowy"), Linia(0));
    EXPECT_NE(Rolka(s).find("A 12,50%"), std::string::npos) << Rolka(s);
}

TEST_F(PoleceniaSterownika, BlednyParametrDaje101IJedenWpisZNazwaFunkcji)
{
    Uruchom();
    struct Przypadek {
        std::string funkcja;
        std::vector<std::string> wartosci;
        std::string komunikat;
    } przypadki[] = {
        {"mkOtworzSzuflade", {"abc"}, "'abc' is not a valid integer value"},
        {"mkPrzestawCzas", {"xyz"}, "'xyz' is not a valid integer value"},
        {"mkOpisBledu", {"kod"}, "'kod' is not a valid integer value"},
        {"mkPobierzDate", {"2024", "maj", "1"}, "'maj' is not a valid integer value"},
        {"mkPobierzCzas", {"abc", "0"}, "'abc' is not a valid integer value"},
        {"mkWgrajGrafikeZParametruBase64", {"abc", "QUJD"}, "'abc' is not a valid integer value"},
        {"mkWyswietlKwoteNaWyswietlaczu", {"abc"}, "'abc' is not a valid floating point value"},
        {"mkWykonajRaportDobowy", {"abc"}, "'abc' is not a valid date and time"},
        // The text is read, the length is not: the display is not touched.
        {"mkWyswietlacz", {"1", "Tekst", "abc"}, "'abc' is not a valid integer value"},
        // Parameters that were not sent.
        {"mkPobierzDate", {"2024"}, PL("Brak parametru nr 2 w wywołaniu funkcji mkPobierzDate")},
        {"mkWersjaDrukarki", {"x"}, PL("Brak parametru nr 2 w wywołaniu funkcji mkWersjaDrukarki")},
        {"mkNumerUnikatowy", {}, PL("Brak parametru nr 1 w wywołaniu funkcji mkNumerUnikatowy")},
    };
    int wpisow = 0;
    for (const auto& p : przypadki) {
        const std::string wywolanie = "]: " + p.funkcja + " przed\r\n";
        const size_t wywolan = Ile(s.LogSzczegolowy(), wywolanie);
        EXPECT_EQ(Odp(s, p.funkcja, p.wartosci), Linia(101)) << p.funkcja;
        EXPECT_EQ(s.IloscWpisowBledow(), ++wpisow) << p.funkcja;
        EXPECT_EQ(NajnowszyWpis(s), "funkcja: " + p.funkcja + " - " + p.komunikat);
        EXPECT_EQ(Ile(s.LogSzczegolowy(), wywolanie), wywolan) << p.funkcja << ": the library was called";
    }
    // None of them reached the printer.
    EXPECT_EQ(Rolka(s), "");
    EXPECT_EQ(ZeStanu(s, "WYSWIETLACZ", "Rodzaj"), "ZEGAR");
    EXPECT_EQ(ZeStanu(s, "LICZNIKI", "PrzesuniecieZegaraMin"), "0");
}

TEST_F(PoleceniaSterownika, WyswietlaczDostajeNajwyzejTekstKlienta)
{
    Uruchom();
    struct Przypadek {
        std::string kod, tekst, dlugosc;
        std::string odp, na_wyswietlaczu;
    } przypadki[] = {
        {"3", "Abc", "100", Linia(0), "Abc"},
        {"4", "Abcdef", "2", Linia(0), "Ab"},
        {"5", PL("Żółw"), "4", Linia(0), PL("Żółw")},
        {"6", "Abc", "2147483647", Linia(0), "Abc"},
        {"7", "", "10", Linia(0), ""},
        {"8", "Abc", "-1", Linia(8), ""}, // the library's refusal; the display keeps the last text
    };
    for (const auto& p : przypadki) {
        EXPECT_EQ(Odp(s, "mkWyswietlacz", {p.kod, p.tekst, p.dlugosc}), p.odp) << p.kod;
        EXPECT_EQ(ZeStanu(s, "WYSWIETLACZ", "Tekst"), "\"" + p.na_wyswietlaczu + "\"") << p.kod;
        EXPECT_EQ(ZeStanu(s, "WYSWIETLACZ", "Kod"), p.odp == Linia(0) ? p.kod : "7") << p.kod;
    }
    // The other two ways to the display: a text as sent, an amount read with a decimal comma.
    EXPECT_EQ(Odp(s, "mkWyswietlNapisNaWyswietlaczu", {PL("Dzień dobry")}), Linia(0));
    EXPECT_EQ(ZeStanu(s, "WYSWIETLACZ", "Tekst"), "\"" + PL("Dzień dobry") + "\"");
    EXPECT_EQ(Odp(s, "mkWyswietlKwoteNaWyswietlaczu", {"1,005"}), Linia(0));
    EXPECT_EQ(ZeStanu(s, "WYSWIETLACZ", "Rodzaj"), "KWOTA");
    EXPECT_EQ(ZeStanu(s, "WYSWIETLACZ", "Tekst"), "\"1,01\"");
    EXPECT_EQ(s.IloscWpisowBledow(), 0) << s.PlikBledow();
}

TEST_F(PoleceniaSterownika, GrafikaBase64PrzechodziBezZmian)
{
    Uruchom();
    // The 8 bytes that open every PNG file.
    EXPECT_EQ(Odp(s, "mkWgrajGrafikeZParametruBase64", {"1", "iVBORw0KGgo="}), Linia(0));
    EXPECT_EQ(ZeStanu(s, "GRAFIKI", "Grafika1"), "iVBORw0KGgo=");
    const std::string rolka = Rolka(s);
    EXPECT_NE(rolka.find("WGRANIE GRAFIKI"), std::string::npos);
    EXPECT_NE(rolka.find("PNG"), std::string::npos);
    // Blanks inside wrapped Base64 reach the library, which skips them.
    EXPECT_EQ(Odp(s, "mkWgrajGrafikeZParametruBase64", {"2", "QUJD REVG"}), Linia(0));
    EXPECT_EQ(ZeStanu(s, "GRAFIKI", "Grafika2"), "QUJDREVG");
    // Invalid Base64 is not checked here: the simulator's own code comes back.
    for (const std::string& zly : std::vector<std::string>{"QUJ", "QU=D", "QUJD!", "", PL("ŻÓŁW")})
        EXPECT_EQ(Odp(s, "mkWgrajGrafikeZParametruBase64", {"3", zly}), Linia(8)) << zly;
    EXPECT_EQ(ZeStanu(s, "GRAFIKI", "Grafika3"), "(brak)");
    EXPECT_EQ(s.IloscWpisowBledow(), 0) << s.PlikBledow();
}

namespace {
// The simulator loaded into the test process, as another program on the same
// computer would use it while the server is stopped: it prints one receipt.
struct DokumentIni : MkDokument {
    explicit DokumentIni(const std::string& tekst)
    {
        FIni.UstawTekst(tekst);
        kontekst = this;
        czytaj = [](void* k, const char* sekcja, const char* klucz, MkTekstRef* wartosc) -> int32_t {
            const auto& ini = static_cast<DokumentIni*>(k)->FIni;
            if (!ini.KluczIstnieje(sekcja, klucz))
                return 0;
            const std::string w = ini.Czytaj(sekcja, klucz, "");
            wartosc->ustaw(wartosc->kontekst, w.data(), int32_t(w.size()));
            return 1;
        };
        zapisz = [](void* k, const char* sekcja, const char* klucz, const char* wartosc) {
            static_cast<DokumentIni*>(k)->FIni.Zapisz(sekcja, klucz, wartosc);
        };
        sekcje = [](void* k, MkTekstRef* nazwa) {
            for (const auto& n : static_cast<DokumentIni*>(k)->FIni.Sekcje())
                nazwa->ustaw(nazwa->kontekst, n.data(), int32_t(n.size()));
        };
        klucze = [](void* k, const char* sekcja, MkTekstRef* nazwa) {
            for (const auto& n : static_cast<DokumentIni*>(k)->FIni.Klucze(sekcja))
                nazwa->ustaw(nazwa->kontekst, n.data(), int32_t(n.size()));
        };
    }
    TIniPamiec FIni;
};

::testing::AssertionResult DrukujParagonPozaSerwerem(const QString& katalog, const std::string& paragon)
{
    QLibrary biblioteka(QStringLiteral(WIRMAX_BIN_DIR "/Merkon"));
    if (!biblioteka.load())
        return ::testing::AssertionFailure() << biblioteka.errorString().toStdString();
    auto zaladuj = reinterpret_cast<decltype(&mkZaladujSterownik)>(biblioteka.resolve("mkZaladujSterownik"));
    auto drukuj = reinterpret_cast<decltype(&mkDrukujParagon)>(biblioteka.resolve("mkDrukujParagon"));
    auto zwolnij = reinterpret_cast<decltype(&mkZwolnijSterownik)>(biblioteka.resolve("mkZwolnijSterownik"));
    if (!zaladuj || !drukuj || !zwolnij)
        return ::testing::AssertionFailure() << "brak funkcji sterownika";
    const std::u16string folder = (katalog + "/PANTOREL/").toStdU16String();
    DokumentIni dokument(paragon);
    const int32_t z = zaladuj(folder.c_str());
    const int32_t d = z == 0 ? drukuj(&dokument, 0, 0) : -1;
    zwolnij();
    if (z != 0 || d != 0)
        return ::testing::AssertionFailure() << "zaladowanie " << z << ", paragon " << d;
    return ::testing::AssertionSuccess();
}
} // namespace

TEST_F(PoleceniaSterownika, StanDrukarkiPrzetrwaRestartSerwera)
{
    Uruchom();
    EXPECT_EQ(Odp(s, "mkWyslijStawkiPodatkowe", {"12,5", "7", "4", "0", "100", "101"}), Linia(0));
    EXPECT_EQ(Odp(s, "mkPrzestawCzas", {"2880"}), Linia(0));
    EXPECT_EQ(Odp(s, "mkWyswietlacz", {"1", "Zapamietany", "11"}), Linia(0));
    EXPECT_EQ(Odp(s, "mkOtworzSzuflade", {"2"}), Linia(0));
    EXPECT_EQ(Odp(s, "mkRaportDobowy"), Linia(0));
    ASSERT_EQ(s.Zatrzymaj(), 0);
    EXPECT_EQ(ZeStanu(s, "WYSWIETLACZ", "Tekst"), "\"Zapamietany\"");

    // A receipt printed while the server is down moves the receipt counter; it
    // is taxed with the rate sent before the stop.
    ASSERT_TRUE(DrukujParagonPozaSerwerem(
        s.Katalog(), "[NAGLOWEK]\r\nSUMA=10,00\r\n[POZYCJA1]\r\nNAZWA=Chleb\r\nCENA=10,00\r\nSTAWKA=A\r\n"));
    EXPECT_NE(Rolka(s).find("PTU A 12,50%"), std::string::npos) << Rolka(s);

    SerwerTestowy drugi(s.Katalog(), s.Port());
    ASSERT_TRUE(drugi.Uruchom()) << drugi.StandardowyBlad().toStdString();
    EXPECT_EQ(Odp(drugi, "mkNumerOstatniegoParagonu", {""}), Linia({"1"}, 0));
    EXPECT_TRUE(RownaZegarowi([] { return LiniaDaty(2); },
                              [&] {
                                  return Odp(drugi, "mkPobierzDate", {"0", "0", "0"});
                              }));
    const std::string stan = Odp(drugi, "mkSTAN_DRUKARKI", {""});
    EXPECT_NE(stan.find("ostatni paragon: 1; raporty dobowe: 1;"), std::string::npos) << stan;
    EXPECT_EQ(ZeStanu(drugi, "STAWKI", "A"), "12,50");
    EXPECT_EQ(ZeStanu(drugi, "STAWKI", "F"), "NIEAKTYWNA");
    EXPECT_EQ(ZeStanu(drugi, "LICZNIKI", "OtwarciaSzuflady2"), "1");
    // The start-up load puts the clock on the customer display, as after every start.
    EXPECT_EQ(ZeStanu(drugi, "WYSWIETLACZ", "Rodzaj"), "ZEGAR");
    // The last document is still there for a copy, and the report counter goes on.
    EXPECT_EQ(Odp(drugi, "mkPonowDrukowanieDokumentu"), Linia(0));
    EXPECT_EQ(Ile(Rolka(drugi), "PARAGON FISKALNY"), 2u);
    EXPECT_EQ(Odp(drugi, "mkRaportDobowy"), Linia(0));
    EXPECT_NE(Rolka(drugi).find("nr 2\r\n"), std::string::npos);
    EXPECT_EQ(drugi.IloscWpisowBledow(), 0) << drugi.PlikBledow();
}
