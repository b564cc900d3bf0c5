// The printer simulator driven through its C interface, as the server drives
// it: every test loads the driver from a folder of its own.
#include "IniPamiec.h"
#include "Konwersje.h"
#include "MerkonApi.h"
#include "MerkonKody.h"
#include "PlikIni.h"
#include "Win1250.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

// Setter handed to the driver: copies exactly dlugosc bytes into the std::string behind kontekst,
// so results may hold any byte, zero included.
void UstawString(void* kontekst, const char* dane, int32_t dlugosc)
{
    static_cast<std::string*>(kontekst)->assign(dane, static_cast<size_t>(dlugosc));
}

// Packs the string's current data and size, the string itself as context and UstawString as
// setter. The driver writes results through the setter, so the string must outlive the call.
MkTekstRef Ref(std::string& s)
{
    return MkTekstRef{s.data(), static_cast<int32_t>(s.size()), &s, &UstawString};
}

// Asks the driver for the text of a code; the result stays empty if the setter is never called.
std::string Opis(int32_t kod)
{
    std::string s;
    MkTekstRef r = Ref(s);
    mkOpisBledu(&r, kod);
    return s;
}

struct TWyjatek {
    bool jest = false;
    std::string klasa, komunikat;
};

// mkPobierzWyjatek returns 1 when a failure is pending. The tests show it is handed out once, so
// this call also empties the channel.
TWyjatek Wyjatek()
{
    TWyjatek w;
    MkTekstRef k = Ref(w.klasa), m = Ref(w.komunikat);
    w.jest = mkPobierzWyjatek(&k, &m) == 1;
    return w;
}

// Latin-1 maps every byte to one character, so any byte string compares. Case is folded for ASCII
// and Latin-1 letters only.
bool RowneBezWielkosci(const std::string& a, const std::string& b)
{
    return QString::fromLatin1(a).compare(QString::fromLatin1(b), Qt::CaseInsensitive) == 0;
}

// A receipt document kept in memory, read and written through MkDokument as the
// server's INI document is.
class TDokumentTestowy {
  public:
    // Sections and keys are found ignoring case. A new section or key is appended, and an existing
    // key's value is replaced in place, so insertion order is kept for Sekcje and Klucze.
    void Ustaw(const std::string& sekcja, const std::string& klucz, const std::string& wartosc)
    {
        TSekcja* s = Znajdz(sekcja);
        if (!s)
            s = &FSekcje.emplace_back(TSekcja{sekcja, {}});
        for (auto& [k, w] : s->klucze)
            if (RowneBezWielkosci(k, klucz)) {
                w = wartosc;
                return;
            }
        s->klucze.emplace_back(klucz, wartosc);
    }
    // Removes every section whose name matches, ignoring case.
    void UsunSekcje(const std::string& sekcja)
    {
        std::erase_if(FSekcje, [&](const TSekcja& s) { return RowneBezWielkosci(s.nazwa, sekcja); });
    }
    // Returns the first match; nullopt and an empty string differ, which the NUMER_PAR checks rely
    // on.
    std::optional<std::string> Wartosc(const std::string& sekcja, const std::string& klucz) const
    {
        for (const TSekcja& s : FSekcje)
            if (RowneBezWielkosci(s.nazwa, sekcja))
                for (const auto& [k, w] : s.klucze)
                    if (RowneBezWielkosci(k, klucz))
                        return w;
        return std::nullopt;
    }
    // Rebuilt on every call, so the context points at this object. A copy, such as the value
    // PrzykladowyParagon returns or the one Drukuj takes, therefore never hands out a pointer to
    // the object it was copied from.
    const MkDokument* Dokument()
    {
        FDokument = MkDokument{this, &Czytaj, &Zapisz, &Sekcje, &Klucze};
        return &FDokument;
    }

  private:
    struct TSekcja {
        std::string nazwa;
        std::vector<std::pair<std::string, std::string>> klucze;
    };
    TSekcja* Znajdz(const std::string& nazwa)
    {
        for (TSekcja& s : FSekcje)
            if (RowneBezWielkosci(s.nazwa, nazwa))
                return &s;
        return nullptr;
    }
    // Returns 0 for a missing key; otherwise passes the value through the caller's setter and
    // returns 1.
    static int32_t Czytaj(void* k, const char* sekcja, const char* klucz, MkTekstRef* wartosc)
    {
        auto w = static_cast<TDokumentTestowy*>(k)->Wartosc(sekcja, klucz);
        if (!w)
            return 0;
        wartosc->ustaw(wartosc->kontekst, w->data(), static_cast<int32_t>(w->size()));
        return 1;
    }
    // Goes through Ustaw, so the driver can add keys and sections; this is how NUMER_PAR and
    // NR_URZADZENIA_FISK come back.
    static void Zapisz(void* k, const char* sekcja, const char* klucz, const char* wartosc)
    {
        static_cast<TDokumentTestowy*>(k)->Ustaw(sekcja, klucz, wartosc);
    }
    // Calls the setter once per section, in insertion order.
    static void Sekcje(void* k, MkTekstRef* nazwa)
    {
        for (const TSekcja& s : static_cast<TDokumentTestowy*>(k)->FSekcje)
            nazwa->ustaw(nazwa->kontekst, s.nazwa.data(), static_cast<int32_t>(s.nazwa.size()));
    }
    // An unknown section gives no call at all.
    static void Klucze(void* k, const char* sekcja, MkTekstRef* nazwa)
    {
        if (TSekcja* s = static_cast<TDokumentTestowy*>(k)->Znajdz(sekcja))
            for (const auto& kw : s->klucze)
                nazwa->ustaw(nazwa->kontekst, kw.first.data(), static_cast<int32_t>(kw.first.size()));
    }
    std::vector<TSekcja> FSekcje;
    MkDokument FDokument{};
};

// 2 x 3,50 at B (8 %) and 0,5 x 6,00 at A (23 %): 10,00 in all, paid 20,00.
TDokumentTestowy PrzykladowyParagon()
{
    TDokumentTestowy d;
    d.Ustaw("NAGLOWEK", "ID", "A1");
    d.Ustaw("NAGLOWEK", "SUMA", "10.00");
    d.Ustaw("NAGLOWEK", "CZY_WYDRUKOWANY", "0");
    d.Ustaw("POZYCJA1", "NAZWA", PL("Chleb żytni"));
    d.Ustaw("POZYCJA1", "ILOSC", "2");
    // CENA here uses a comma while ILOSC 0.5 and CENA 6.00 use a dot; the roll checks show both
    // forms are read.
    d.Ustaw("POZYCJA1", "CENA", "3,50");
    d.Ustaw("POZYCJA1", "STAWKA", "B");
    d.Ustaw("POZYCJA2", "NAZWA", "Cukier");
    d.Ustaw("POZYCJA2", "ILOSC", "0.5");
    d.Ustaw("POZYCJA2", "CENA", "6.00");
    d.Ustaw("POZYCJA2", "STAWKA", "A");
    d.Ustaw("PLATNOSC", "FORMA", PL("Gotówka"));
    d.Ustaw("PLATNOSC", "KWOTA", "20,00");
    d.Ustaw("STOPKA", "STANOWISKO", "K1");
    return d;
}

// SUMA equals the price and no ILOSC is set. The tax lines in the tests match a quantity of one,
// for example 12,30 at 23 % giving 2,30.
TDokumentTestowy JednaPozycja(const std::string& nazwa, const std::string& cena, const std::string& stawka)
{
    TDokumentTestowy d;
    d.Ustaw("NAGLOWEK", "SUMA", cena);
    d.Ustaw("POZYCJA1", "NAZWA", nazwa);
    d.Ustaw("POZYCJA1", "CENA", cena);
    d.Ustaw("POZYCJA1", "STAWKA", stawka);
    return d;
}

// Local time shifted by whole minutes, encoded by KodujDataCzas. The tests take std::floor of it
// as the date alone.
double Teraz(int przesuniecie_min = 0)
{
    const QDateTime t = QDateTime::currentDateTime().addSecs(przesuniecie_min * 60LL);
    return KodujDataCzas(t.date().year(), t.date().month(), t.date().day(), t.time().hour(), t.time().minute(),
                         t.time().second());
}

// A line of the roll that begins with `lewy` and ends with `prawy`.
bool JestLinia(const std::string& rolka, const std::string& lewy, const std::string& prawy)
{
    size_t poczatek = 0;
    while (poczatek < rolka.size()) {
        size_t koniec = rolka.find("\r\n", poczatek);
        if (koniec == std::string::npos)
            koniec = rolka.size();
        const std::string linia = rolka.substr(poczatek, koniec - poczatek);
        if (linia.rfind(lewy, 0) == 0 && linia.size() >= lewy.size() + prawy.size() &&
            linia.compare(linia.size() - prawy.size(), prawy.size(), prawy) == 0)
            return true;
        // Skips the CR LF; when no CR LF was found koniec is the size, so the loop ends.
        poczatek = koniec + 2;
    }
    return false;
}

// The search restarts one byte after each hit, so overlapping hits are counted too.
size_t IleRazy(const std::string& tekst, const std::string& szukany)
{
    size_t n = 0;
    for (size_t p = tekst.find(szukany); p != std::string::npos; p = tekst.find(szukany, p + 1))
        ++n;
    return n;
}

// Each test gets a fresh temporary folder. The driver is reached only through global C functions,
// so TearDown closes the port, releases the driver and drains any pending failure so the next test
// starts clean.
class MerkonTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(FTmp.isValid()); }
    void TearDown() override
    {
        // Return codes are ignored, since a test may already have released the driver.
        mkZamknijPort();
        mkZwolnijSterownik();
        Wyjatek();
    }
    // The PANTOREL subfolder is not created here; the first load creates it.
    QString Katalog() const { return FTmp.path() + "/PANTOREL/"; }
    int32_t Zaladuj() const
    {
        // The UTF-16 copy lives until mkZaladujSterownik returns.
        const std::u16string sciezka = Katalog().toStdU16String();
        return mkZaladujSterownik(sciezka.c_str());
    }
    TPlikIni Ini() const { return TPlikIni(Katalog() + "Merkon.ini"); }
    // An empty string when the roll file is absent or cannot be opened, so an empty result also
    // means nothing was printed yet.
    std::string Rolka() const
    {
        QFile f(Katalog() + "rolka.txt");
        if (!f.open(QIODevice::ReadOnly))
            return std::string();
        return f.readAll().toStdString();
    }
    std::string ZeStanu(const std::string& sekcja, const std::string& klucz) const
    {
        // Read afresh on each call, so the test sees what the driver last stored; "(brak)" marks a
        // missing key.
        return TIniPamiec(Katalog() + "Merkon_stan.ini").Czytaj(sekcja, klucz, "(brak)");
    }
    std::string Wyswietlacz() const
    {
        const std::string s = ZeStanu("WYSWIETLACZ", "Tekst");
        // Drops one pair of enclosing quotes, and only when the value starts and ends with one.
        return s.size() >= 2 && s.front() == '"' && s.back() == '"' ? s.substr(1, s.size() - 2) : s;
    }
    static std::string NumerParagonu()
    {
        // Pre-filled so that a call that does not write the result shows up as a mismatch.
        std::string s = "stara wartosc";
        MkTekstRef r = Ref(s);
        EXPECT_EQ(MK_OK, mkNumerOstatniegoParagonu(&r));
        return s;
    }
    // Takes the document by value; date 0 with no date check unless asked.
    static int32_t Drukuj(TDokumentTestowy d, double data = 0, int32_t sprawdz_date = 0)
    {
        return mkDrukujParagon(d.Dokument(), data, sprawdz_date);
    }

    QTemporaryDir FTmp;
};

TEST_F(MerkonTest, PierwszeZaladowanieTworzyFolderIKonfiguracjeZDomyslnymi)
{
    // The folder must not exist yet, so the load itself has to create it together with Merkon.ini.
    ASSERT_FALSE(QDir(Katalog()).exists());
    ASSERT_EQ(MK_OK, Zaladuj());
    EXPECT_FALSE(Wyjatek().jest);

    const TPlikIni ini = Ini();
    EXPECT_EQ("SYMULATOR FP-1", ini.CzytajStr("DRUKARKA", "Typ", ""));
    EXPECT_EQ("COM1", ini.CzytajStr("DRUKARKA", "Port", ""));
    for (const char* przelacznik : {"DrukarkaWylaczona", "BrakPapieru", "PortZajety"}) {
        EXPECT_TRUE(ini.KluczIstnieje("AWARIE", przelacznik)) << przelacznik;
        // Read with default true, so a missing key would fail as well.
        EXPECT_FALSE(ini.CzytajBool("AWARIE", przelacznik, true)) << przelacznik;
    }
    EXPECT_EQ(0, ini.CzytajInt("SYMULACJA", "OpoznienieMs", -1));

    // Pre-filled outputs catch a call that does not write its result.
    std::string typ = "x", wersja = "y", unikatowy, stanowisko, kod;
    MkTekstRef rt = Ref(typ), rw = Ref(wersja), ru = Ref(unikatowy), rs = Ref(stanowisko), rk = Ref(kod);
    ASSERT_EQ(MK_OK, mkWersjaDrukarki(&rt, &rw));
    EXPECT_EQ("SYMULATOR FP-1", typ);
    EXPECT_EQ(ini.CzytajStr("DRUKARKA", "Wersja", "?"), wersja);
    ASSERT_EQ(MK_OK, mkNumerUnikatowy(&ru));
    EXPECT_EQ(ini.CzytajStr("DRUKARKA", "NumerUnikatowy", "?"), unikatowy);
    ASSERT_EQ(MK_OK, mkNumerStanowiska(&rs));
    ASSERT_EQ(MK_OK, mkKodObslugujacego(&rk));
    EXPECT_EQ(ini.CzytajStr("OBSLUGA", "NumerStanowiska", "?"), stanowisko);
    EXPECT_EQ(ini.CzytajStr("OBSLUGA", "KodObslugujacego", "?"), kod);
    // A fresh printer starts with receipt number 0.
    EXPECT_EQ("0", NumerParagonu());

    int32_t rok = 0, miesiac = 0, dzien = 0;
    ASSERT_EQ(MK_OK, mkPobierzDate(&rok, &miesiac, &dzien));
    EXPECT_GE(rok, 2000);

    std::string stan;
    MkTekstRef rst = Ref(stan);
    ASSERT_EQ(MK_OK, mkSTAN_DRUKARKI(&rst));
    EXPECT_NE(std::string::npos, stan.find("COM1"));
    EXPECT_EQ(std::string::npos, stan.find('\n')); // one line: it travels inside a protocol line
}

// Changing Merkon.ini alone is not enough: mkOpcjeDrukarek rereads it.
TEST_F(MerkonTest, ZmienioneUstawieniaDzialajaPoWywolaniuOpcji)
{
    ASSERT_EQ(MK_OK, Zaladuj());
    Ini().ZapiszStr("DRUKARKA", "Typ", "SYMULATOR FP-2");
    ASSERT_EQ(MK_OK, mkOpcjeDrukarek());
    std::string typ, wersja;
    MkTekstRef rt = Ref(typ), rw = Ref(wersja);
    ASSERT_EQ(MK_OK, mkWersjaDrukarki(&rt, &rw));
    EXPECT_EQ("SYMULATOR FP-2", typ);

    // mkOpcjeDrukarek2 is used while the driver is released: the folder is remembered.
    ASSERT_EQ(MK_OK, mkZwolnijSterownik());
    Ini().ZapiszStr("DRUKARKA", "Port", "COM7");
    // Compared with 1 rather than MK_OK; the new port then shows in the error text.
    EXPECT_EQ(1, mkOpcjeDrukarek2(0));
    EXPECT_NE(std::string::npos, Opis(MK_BLAD_DRUKARKA_NIE_ODPOWIADA).find("COM7"));
}

TEST_F(MerkonTest, BezZaladowanegoSterownikaPoleceniaOdmawiaja)
{
    ASSERT_EQ(MK_OK, Zaladuj());
    ASSERT_EQ(MK_OK, mkZwolnijSterownik());
    int32_t a = 0, b = 0, c = 0;
    std::string s;
    MkTekstRef r = Ref(s);
    // After release every command, a second release included, gives STEROWNIK_NIE_ZALADOWANY and
    // records no failure.
    EXPECT_EQ(MK_BLAD_STEROWNIK_NIE_ZALADOWANY, mkPobierzDate(&a, &b, &c));
    EXPECT_EQ(MK_BLAD_STEROWNIK_NIE_ZALADOWANY, mkNumerUnikatowy(&r));
    EXPECT_EQ(MK_BLAD_STEROWNIK_NIE_ZALADOWANY, Drukuj(PrzykladowyParagon()));
    EXPECT_EQ(MK_BLAD_STEROWNIK_NIE_ZALADOWANY, mkOpcjeDrukarek());
    EXPECT_EQ(MK_BLAD_STEROWNIK_NIE_ZALADOWANY, mkZwolnijSterownik());
    EXPECT_FALSE(Wyjatek().jest);
    // still answered without a driver
    EXPECT_EQ(MK_OK, mkUstawCzyTrybCichy(1));
    EXPECT_EQ(PL("Nieznany kod błędu: 999."), Opis(999));
    EXPECT_EQ(PL("Sterownik drukarki fiskalnej nie jest załadowany."), Opis(MK_BLAD_STEROWNIK_NIE_ZALADOWANY));
}

TEST_F(MerkonTest, LicznikiZegarStawkiIOstatniDokumentPrzetrwajaPonowneZaladowanie)
{
    ASSERT_EQ(MK_OK, Zaladuj());
    ASSERT_EQ(MK_OK, Drukuj(PrzykladowyParagon()));
    // 2 * 24 * 60 = 2880 minutes, so the printer clock runs two days ahead.
    ASSERT_EQ(MK_OK, mkPrzestawCzas(2 * 24 * 60));
    // A 23, B 8, C 5, D inactive, E exempt, F 0 %; after the reload D is refused and F accepted.
    ASSERT_EQ(MK_OK, mkWyslijStawkiPodatkowe(23, 8, 5, MK_STAWKA_NIEAKTYWNA, MK_STAWKA_ZWOLNIONA, 0));
    ASSERT_EQ(MK_OK, mkOtworzSzuflade(1));
    ASSERT_EQ(MK_OK, mkRaportDobowy());
    ASSERT_EQ(MK_OK, mkWydrukNiefiskalny("Tekst do kopii"));

    ASSERT_EQ(MK_OK, mkZwolnijSterownik());
    ASSERT_EQ(MK_OK, Zaladuj());

    EXPECT_EQ("1", NumerParagonu());
    // The date is read between two captures of today plus two days, so a midnight crossing cannot
    // fail the test.
    const QDate przed = QDate::currentDate().addDays(2);
    int32_t rok = 0, miesiac = 0, dzien = 0;
    ASSERT_EQ(MK_OK, mkPobierzDate(&rok, &miesiac, &dzien));
    const QDate po = QDate::currentDate().addDays(2);
    const QDate zegar(rok, miesiac, dzien);
    EXPECT_TRUE(zegar == przed || zegar == po) << zegar.toString().toStdString();
    EXPECT_EQ("1", ZeStanu("LICZNIKI", "OtwarciaSzuflady1"));

    ASSERT_EQ(MK_OK, mkPonowDrukowanieDokumentu());
    // The copy reprints the last document, so its text appears twice.
    EXPECT_EQ(2u, IleRazy(Rolka(), "Tekst do kopii"));
    EXPECT_NE(std::string::npos, Rolka().find("KOPIA"));

    EXPECT_EQ(MK_BLAD_NIEZNANA_STAWKA, Drukuj(JednaPozycja("Woda", "2,00", "D")));
    ASSERT_EQ(MK_OK, Drukuj(JednaPozycja("Woda", "2,00", "F")));
    EXPECT_EQ("2", NumerParagonu());

    // the daily report counter went on from the report before the reload
    ASSERT_EQ(MK_OK, mkRaportDobowy());
    // The daily report before the reload was number 1, so this one ends its line with "nr 2".
    EXPECT_TRUE(JestLinia(Rolka(), "", "nr 2"));
    EXPECT_NE(std::string::npos, Rolka().find("RAPORT DOBOWY"));
}

TEST_F(MerkonTest, ParagonDrukujeSieZNumeremDataINumeremUnikatowym)
{
    ASSERT_EQ(MK_OK, Zaladuj());
    TDokumentTestowy d = PrzykladowyParagon();
    // No date check is asked for, so the date only goes on the roll.
    ASSERT_EQ(MK_OK, mkDrukujParagon(d.Dokument(), Teraz(), 0));
    EXPECT_FALSE(Wyjatek().jest);
    EXPECT_EQ("1", NumerParagonu());
    EXPECT_FALSE(d.Wartosc("NAGLOWEK", "NUMER_PAR").has_value()); // nothing written back

    const std::string rolka = Rolka();
    EXPECT_NE(std::string::npos, rolka.find("PARAGON FISKALNY"));
    // The heading line starts with today's date and ends with the receipt number.
    EXPECT_TRUE(JestLinia(rolka, QDate::currentDate().toString("yyyy-MM-dd").toStdString(), "nr 1"));
    EXPECT_NE(std::string::npos, rolka.find(PL("Chleb żytni\r\n")));
    // 2 x 3,50 = 7,00 at B and 0,5 x 6,00 = 3,00 at A. The tax inside gross amounts is 3,00 * 23 /
    // 123 = 0,56 and 7,00 * 8 / 108 = 0,52, 1,08 in all. Paid 20,00 less 10,00 gives change of
    // 10,00.
    EXPECT_TRUE(JestLinia(rolka, "   2 x 3,50", "7,00 B"));
    EXPECT_TRUE(JestLinia(rolka, "   0,5 x 6,00", "3,00 A"));
    EXPECT_TRUE(JestLinia(rolka, "PTU A 23,00%", "0,56"));
    EXPECT_TRUE(JestLinia(rolka, "PTU B 8,00%", "0,52"));
    EXPECT_TRUE(JestLinia(rolka, "SUMA PTU", "1,08"));
    EXPECT_TRUE(JestLinia(rolka, "SUMA PLN", "10,00"));
    EXPECT_TRUE(JestLinia(rolka, PL("Gotówka"), "20,00"));
    EXPECT_TRUE(JestLinia(rolka, "Reszta", "10,00"));
    // The unique number from the default configuration is printed on the receipt.
    EXPECT_NE(std::string::npos, rolka.find("SYM12345678"));

    // A receipt without SUMA is printed unchecked; the next number follows on.
    TDokumentTestowy bez_sumy = PrzykladowyParagon();
    bez_sumy.Ustaw("NAGLOWEK", "SUMA", "");
    ASSERT_EQ(MK_OK, Drukuj(bez_sumy));
    EXPECT_EQ("2", NumerParagonu());
    EXPECT_TRUE(JestLinia(Rolka(), "", "nr 2"));
}

TEST_F(MerkonTest, OdrzuconyParagonNieZmieniaLicznikowAniRolki)
{
    struct TPrzypadek {
        const char* opis;
        std::function<void(TDokumentTestowy&)> zmiana;
        int32_t kod;
    };
    // F is inactive in the default rates. 10,01 differs from the computed 10,00 by one grosz, and
    // a SUMA that is no amount counts as a mismatch.
    const TPrzypadek przypadki[] = {
        {"stawka spoza A..F", [](TDokumentTestowy& d) { d.Ustaw("POZYCJA2", "STAWKA", "G"); }, MK_BLAD_NIEZNANA_STAWKA},
        {"stawka nieaktywna", [](TDokumentTestowy& d) { d.Ustaw("POZYCJA2", "STAWKA", "F"); }, MK_BLAD_NIEZNANA_STAWKA},
        {"suma o grosz inna", [](TDokumentTestowy& d) { d.Ustaw("NAGLOWEK", "SUMA", "10,01"); },
         MK_BLAD_NIEZGODNA_SUMA},
        {"suma nie jest kwota", [](TDokumentTestowy& d) { d.Ustaw("NAGLOWEK", "SUMA", "dziesiec"); },
         MK_BLAD_NIEZGODNA_SUMA},
        {"bez POZYCJA1", [](TDokumentTestowy& d) { d.UsunSekcje("POZYCJA1"); }, MK_BLAD_PUSTY_PARAGON},
        {"bledna cena", [](TDokumentTestowy& d) { d.Ustaw("POZYCJA1", "CENA", "3,5x"); },
         MK_BLAD_NIEPRAWIDLOWA_POZYCJA},
        {"brak nazwy", [](TDokumentTestowy& d) { d.Ustaw("POZYCJA1", "NAZWA", ""); }, MK_BLAD_NIEPRAWIDLOWA_POZYCJA},
    };
    ASSERT_EQ(MK_OK, Zaladuj());
    // Each case starts from a fresh receipt and is sent both as a print and as a sale
    // confirmation; both must refuse with the same code and write nothing back.
    for (const TPrzypadek& p : przypadki) {
        TDokumentTestowy d = PrzykladowyParagon();
        p.zmiana(d);
        EXPECT_EQ(p.kod, mkDrukujParagon(d.Dokument(), Teraz(), 0)) << p.opis;
        EXPECT_EQ(p.kod, mkPotwierdzenieSprzedazy_eVarnolit(d.Dokument())) << p.opis;
        EXPECT_FALSE(d.Wartosc("NAGLOWEK", "NUMER_PAR").has_value()) << p.opis;
    }
    // Seven refusals, twice each, left the counter, the roll and the daily count untouched.
    EXPECT_EQ("0", NumerParagonu());
    EXPECT_EQ("", Rolka());
    EXPECT_EQ("0", ZeStanu("SUMY_DOBOWE", "Paragony"));
}

TEST_F(MerkonTest, DataParagonuSprawdzanaWzgledemZegaraDrukarki)
{
    ASSERT_EQ(MK_OK, Zaladuj());
    // Tolerance of 30 minutes, taken up by the options call that follows.
    Ini().ZapiszInt("SYMULACJA", "TolerancjaDatyMin", 30);
    ASSERT_EQ(MK_OK, mkOpcjeAktywnejDrukarki());

    EXPECT_EQ(MK_BLAD_DATA_POZA_TOLERANCJA, Drukuj(PrzykladowyParagon(), Teraz(45), 1));
    EXPECT_EQ(MK_BLAD_DATA_POZA_TOLERANCJA, Drukuj(PrzykladowyParagon(), Teraz(-45), 1));
    EXPECT_EQ("0", NumerParagonu());
    EXPECT_EQ("", Rolka());
    EXPECT_EQ(MK_OK, Drukuj(PrzykladowyParagon(), Teraz(45), 0)); // no check asked for
    // Plus 20 minutes is within 30, while plus or minus 45 is not.
    EXPECT_EQ(MK_OK, Drukuj(PrzykladowyParagon(), Teraz(20), 1));
    // the printer's clock, not the computer's, is what the date is compared with
    ASSERT_EQ(MK_OK, mkPrzestawCzas(60));
    // With the clock 60 minutes ahead, the current time is 60 minutes off and plus 45 is only 15
    // off. Three receipts then stand printed.
    EXPECT_EQ(MK_BLAD_DATA_POZA_TOLERANCJA, Drukuj(PrzykladowyParagon(), Teraz(0), 1));
    EXPECT_EQ(MK_OK, Drukuj(PrzykladowyParagon(), Teraz(45), 1));
    EXPECT_EQ("3", NumerParagonu());
}

TEST_F(MerkonTest, PotwierdzenieSprzedazyZapisujeNumeryDoDokumentu)
{
    ASSERT_EQ(MK_OK, Zaladuj());
    // The first receipt takes number 1, so the confirmation becomes number 2.
    ASSERT_EQ(MK_OK, Drukuj(PrzykladowyParagon()));
    TDokumentTestowy d = PrzykladowyParagon();
    ASSERT_EQ(MK_OK, mkPotwierdzenieSprzedazy_eVarnolit(d.Dokument()));
    EXPECT_EQ("2", NumerParagonu());
    // The confirmation writes its number and the unique number back into the document through
    // Zapisz.
    EXPECT_EQ("2", d.Wartosc("NAGLOWEK", "NUMER_PAR").value_or("(brak)"));
    EXPECT_EQ("SYM12345678", d.Wartosc("NAGLOWEK", "NR_URZADZENIA_FISK").value_or("(brak)"));
    EXPECT_NE(std::string::npos, Rolka().find(PL("Potwierdzenie sprzedaży")));
    EXPECT_TRUE(JestLinia(Rolka(), "", "nr 2"));
}

TEST_F(MerkonTest, TenSamTowarZInnaStawkaJestZablokowany)
{
    ASSERT_EQ(MK_OK, Zaladuj());
    ASSERT_EQ(MK_OK, Drukuj(JednaPozycja("Mleko", "3,00", "B")));
    // Names match ignoring case, so MLEKO is the same product and a different rate is refused
    // without using a number.
    EXPECT_EQ(MK_BLAD_TOWAR_ZABLOKOWANY, Drukuj(JednaPozycja("MLEKO", "3,00", "A")));
    EXPECT_EQ("1", NumerParagonu());
    // The rate letter is also read ignoring case: b is the same rate B, so this one prints.
    ASSERT_EQ(MK_OK, Drukuj(JednaPozycja("Mleko", "3,00", "b")));
    ASSERT_EQ(MK_OK, mkDrukujTowaryZablokowane());
    const std::string rolka = Rolka();
    EXPECT_NE(std::string::npos, rolka.find("TOWARY ZABLOKOWANE"));
    EXPECT_TRUE(JestLinia(rolka, "Mleko", "B"));
}

TEST_F(MerkonTest, WydrukNiefiskalnyTrafiaNaRolkeZPodzialemLinii)
{
    ASSERT_EQ(MK_OK, Zaladuj());
    const std::string tekst = PL("Zażółć gęślą\r\njaźń\r\n\r\nkoniec");
    ASSERT_EQ(MK_OK, mkWydrukNiefiskalny(tekst.c_str()));
    // CR LF breaks, the empty line among them, go on the roll unchanged, and the text ends with
    // one more CR LF.
    EXPECT_NE(std::string::npos, Rolka().find(tekst + "\r\n"));
}

TEST_F(MerkonTest, BlednaStawkaNieZmieniaZadnejStawki)
{
    ASSERT_EQ(MK_OK, Zaladuj());
    const double nan = std::nan("");
    // Negative, above 100, 99.999 and NaN are each refused, both in the first and in the last
    // position, while 99.99 is accepted further down.
    const double bledne[] = {-1, 99.999, 100.5, 150, nan};
    for (double b : bledne) {
        EXPECT_EQ(MK_BLAD_NIEPRAWIDLOWY_PARAMETR, mkWyslijStawkiPodatkowe(b, 8, 5, 0, MK_STAWKA_ZWOLNIONA, 5)) << b;
        EXPECT_EQ(MK_BLAD_NIEPRAWIDLOWY_PARAMETR, mkWyslijStawkiPodatkowe(23, 8, 5, 0, 5, b)) << b;
    }
    // F stays inactive and A keeps 23 %
    EXPECT_EQ(MK_BLAD_NIEZNANA_STAWKA, Drukuj(JednaPozycja("Woda", "2,00", "F")));
    // 12,30 * 23 / 123 = 2,30, so A still holds 23 %.
    ASSERT_EQ(MK_OK, Drukuj(JednaPozycja("Sok", "12,30", "A")));
    EXPECT_TRUE(JestLinia(Rolka(), "PTU A 23,00%", "2,30"));

    ASSERT_EQ(MK_OK, mkWyslijStawkiPodatkowe(10, 8, 5, 0, MK_STAWKA_ZWOLNIONA, 99.99));
    ASSERT_EQ(MK_OK, Drukuj(JednaPozycja("Kawa", "11,00", "A")));
    // 11,00 * 10 / 110 = 1,00 at the new 10 % rate; F, now 99.99, is accepted.
    EXPECT_TRUE(JestLinia(Rolka(), "PTU A 10,00%", "1,00"));
    ASSERT_EQ(MK_OK, Drukuj(JednaPozycja("Woda", "2,00", "F")));
    ASSERT_EQ(MK_OK, Drukuj(JednaPozycja("Bilet", "5,00", "E")));
    EXPECT_TRUE(JestLinia(Rolka(), PL("Sprzedaż zwolniona E"), "5,00"));
}

TEST_F(MerkonTest, WyswietlaczCzytaTylkoPodanaDlugoscIDoZera)
{
    ASSERT_EQ(MK_OK, Zaladuj());
    // heap buffers of the exact size, so that AddressSanitizer sees any read past them
    std::unique_ptr<char[]> bez_zera(new char[5]);
    std::memcpy(bez_zera.get(), "12,50", 5);
    // Five bytes with no terminator: the driver must stop at the given length.
    ASSERT_EQ(MK_OK, mkWyswietlacz(MK_WYSW_RAZEM, bez_zera.get(), 5));
    EXPECT_EQ("12,50", Wyswietlacz());
    EXPECT_EQ("2", ZeStanu("WYSWIETLACZ", "Kod"));

    std::unique_ptr<char[]> krotszy(new char[4]);
    std::memcpy(krotszy.get(), "7,5", 4);
    // A length of 100 over a four-byte buffer: reading stops at the terminating zero.
    ASSERT_EQ(MK_OK, mkWyswietlacz(MK_WYSW_RAZEM, krotszy.get(), 100));
    EXPECT_EQ("7,5", Wyswietlacz());

    // The length cuts the text to five bytes, leading spaces kept.
    ASSERT_EQ(MK_OK, mkWyswietlacz(MK_WYSW_RAZEM, "  123456", 5));
    EXPECT_EQ("  123", Wyswietlacz());
    ASSERT_EQ(MK_OK, mkWyswietlacz(MK_WYSW_RAZEM, "", 0));
    EXPECT_EQ("", Wyswietlacz());

    // A negative length is a parameter error.
    EXPECT_EQ(MK_BLAD_NIEPRAWIDLOWY_PARAMETR, mkWyswietlacz(MK_WYSW_RAZEM, "9", -1));
    ASSERT_EQ(MK_OK, mkWyswietlKwoteNaWyswietlaczu(3.5));
    // Amounts are shown with a comma and two decimals.
    EXPECT_EQ("3,50", Wyswietlacz());
    ASSERT_EQ(MK_OK, mkWyswietlZegarNaWyswietlaczu());
    EXPECT_EQ("ZEGAR", ZeStanu("WYSWIETLACZ", "Rodzaj"));
}

TEST_F(MerkonTest, KwotaNaWyswietlaczuZaokraglonaJakNaPapierze)
{
    ASSERT_EQ(MK_OK, Zaladuj());
    // 1.005 and 2.675 as doubles lie just below the half, yet must round up, as must -1.005 away
    // from zero, so plain rounding of the binary value is not what the display does.
    const std::pair<double, const char*> przypadki[] = {
        {0.29, "0,29"},
        {1.005, "1,01"},
        {2.675, "2,68"},
        {12.344, "12,34"},
        {-1.005, "-1,01"},
        {0.004, "0,00"},
        {999999999.99, "999999999,99"},
    };
    for (const auto& [kwota, tekst] : przypadki) {
        ASSERT_EQ(MK_OK, mkWyswietlKwoteNaWyswietlaczu(kwota)) << kwota;
        EXPECT_EQ(tekst, Wyswietlacz()) << kwota;
    }
}

TEST_F(MerkonTest, NieprawidloweParametryDajaKodParametru)
{
    ASSERT_EQ(MK_OK, Zaladuj());
    const std::u16string grafika = u"iVBORw0KGgoAAAANSUhEUg==";
    // Drawers run from 1 to MK_LICZBA_SZUFLAD and graphics from 0 to MK_LICZBA_GRAFIK - 1. Base64
    // must be non-null, non-empty, ASCII, a multiple of four long and padded only at the end, and
    // a two-year clock shift is too far.
    const std::pair<const char*, std::function<int32_t()>> wywolania[] = {
        {"szuflada 0", [] { return mkOtworzSzuflade(0); }},
        {"szuflada 3", [] { return mkOtworzSzuflade(MK_LICZBA_SZUFLAD + 1); }},
        {"zegar o dwa lata", [] { return mkPrzestawCzas(2 * 366 * 24 * 60); }},
        {"data raportu NaN", [] { return mkWykonajRaportDobowy(std::nan("")); }},
        {"data bez zmiennych", [] { return mkPobierzDate(nullptr, nullptr, nullptr); }},
        {"Base64 niepelny", [] { return mkWgrajGrafikeZParametruBase64(0, u"abc"); }},
        {"Base64 z = w srodku", [] { return mkWgrajGrafikeZParametruBase64(0, u"ab=c"); }},
        {"Base64 pusty", [] { return mkWgrajGrafikeZParametruBase64(0, u""); }},
        {"Base64 z polska litera", [] { return mkWgrajGrafikeZParametruBase64(0, u"QUJD\u0105AAA"); }},
        {"Base64 brak", [] { return mkWgrajGrafikeZParametruBase64(0, nullptr); }},
        {"grafika -1", [&] { return mkWgrajGrafikeZParametruBase64(-1, grafika.c_str()); }},
        {"grafika za ostatnia", [&] { return mkWgrajGrafikeZParametruBase64(MK_LICZBA_GRAFIK, grafika.c_str()); }},
        {"paragon brak", [] { return mkDrukujParagon(nullptr, 0, 0); }},
    };
    for (const auto& [opis, wywolanie] : wywolania)
        EXPECT_EQ(MK_BLAD_NIEPRAWIDLOWY_PARAMETR, wywolanie()) << opis;
    // None of the refused calls printed anything.
    EXPECT_EQ("", Rolka());

    ASSERT_EQ(MK_OK, mkWgrajGrafikeZParametruBase64(MK_LICZBA_GRAFIK - 1, grafika.c_str()));
    EXPECT_NE(std::string::npos, Rolka().find("WGRANIE GRAFIKI"));
    // 24 Base64 characters give 24 / 4 * 3 = 18 bytes less 2 padding, so 16 B.
    EXPECT_TRUE(JestLinia(Rolka(), "Rodzaj: PNG", "16 B"));
    ASSERT_EQ(MK_OK, mkOtworzSzuflade(MK_LICZBA_SZUFLAD));
    EXPECT_EQ("1", ZeStanu("LICZNIKI", "OtwarciaSzuflady2"));
}

TEST_F(MerkonTest, WylaczonaDrukarkaNieOdpowiadaAleSterownikSieLaduje)
{
    // With the printer switched off the driver still loads and records no failure; only printer
    // commands get NIE_ODPOWIADA.
    ASSERT_EQ(MK_OK, Zaladuj());
    Ini().ZapiszBool("AWARIE", "DrukarkaWylaczona", true);
    ASSERT_EQ(MK_OK, mkZwolnijSterownik());
    ASSERT_EQ(MK_OK, Zaladuj());
    EXPECT_FALSE(Wyjatek().jest);

    std::string typ, wersja;
    MkTekstRef rt = Ref(typ), rw = Ref(wersja);
    EXPECT_EQ(MK_BLAD_DRUKARKA_NIE_ODPOWIADA, mkWersjaDrukarki(&rt, &rw));
    EXPECT_EQ(MK_BLAD_DRUKARKA_NIE_ODPOWIADA, mkWyswietlZegarNaWyswietlaczu());
    EXPECT_EQ(MK_BLAD_DRUKARKA_NIE_ODPOWIADA, Drukuj(PrzykladowyParagon()));
    // The description names the configured port.
    EXPECT_EQ(PL("Drukarka nie odpowiada.\r\nSprawdź, czy drukarka jest włączona i podłączona do portu COM1."),
              Opis(MK_BLAD_DRUKARKA_NIE_ODPOWIADA));
    EXPECT_EQ("", Rolka());

    // switched on again in the settings: the options call makes it answer
    Ini().ZapiszBool("AWARIE", "DrukarkaWylaczona", false);
    // Switched on in the INI, the printer answers again after the options call.
    ASSERT_EQ(MK_OK, mkOpcjeDrukarek());
    EXPECT_EQ(MK_OK, mkWersjaDrukarki(&rt, &rw));
}

TEST_F(MerkonTest, ZdalneWylaczenieTrwaDoPonownegoZaladowania)
{
    ASSERT_EQ(MK_OK, Zaladuj());
    // After a remote switch-off neither the options call nor a port init brings the printer back;
    // only loading again does.
    ASSERT_EQ(MK_OK, mkZdalneWylaczenieDrukarki());
    int32_t g = 0, m = 0;
    EXPECT_EQ(MK_BLAD_DRUKARKA_NIE_ODPOWIADA, mkPobierzCzas(&g, &m));
    EXPECT_EQ(MK_BLAD_DRUKARKA_NIE_ODPOWIADA, mkWydrukNiefiskalny("x"));
    EXPECT_EQ(MK_OK, mkOpcjeDrukarek());
    EXPECT_EQ(MK_OK, mkInicjujPort());
    EXPECT_EQ(MK_BLAD_DRUKARKA_NIE_ODPOWIADA, mkPobierzCzas(&g, &m));

    // Loaded again without a release in between, and the clock answers.
    ASSERT_EQ(MK_OK, Zaladuj());
    // The hour is taken before and after, so the test cannot fail across the turn of an hour.
    const int przed = QTime::currentTime().hour();
    EXPECT_EQ(MK_OK, mkPobierzCzas(&g, &m));
    const int po = QTime::currentTime().hour();
    EXPECT_TRUE(g == przed || g == po) << g;
}

TEST_F(MerkonTest, BrakPapieruBlokujeWydrukiAleNieZapytania)
{
    ASSERT_EQ(MK_OK, Zaladuj());
    ASSERT_EQ(MK_OK, mkWydrukNiefiskalny("przed"));
    const std::string rolka_przed = Rolka();
    Ini().ZapiszBool("AWARIE", "BrakPapieru", true);
    ASSERT_EQ(MK_OK, mkOpcjeDrukarek());

    TDokumentTestowy d = PrzykladowyParagon();
    const double dzis = Teraz();
    // All nine printing calls must give BRAK_PAPIERU and leave the roll, the counter and the
    // document untouched.
    const std::pair<const char*, std::function<int32_t()>> wydruki[] = {
        {"paragon", [&] { return mkDrukujParagon(d.Dokument(), dzis, 0); }},
        {"potwierdzenie", [&] { return mkPotwierdzenieSprzedazy_eVarnolit(d.Dokument()); }},
        {"niefiskalny", [] { return mkWydrukNiefiskalny("tekst"); }},
        {"raport dobowy", [] { return mkRaportDobowy(); }},
        {"raport dobowy z data", [&] { return mkWykonajRaportDobowy(dzis); }},
        {"raport okresowy", [] { return mkRaportFiskalnyOkresowy(); }},
        {"anulowanie", [] { return mkAnulujParagon(); }},
        {"kopia", [] { return mkPonowDrukowanieDokumentu(); }},
        {"towary zablokowane", [] { return mkDrukujTowaryZablokowane(); }},
    };
    for (const auto& [opis, wywolanie] : wydruki)
        EXPECT_EQ(MK_BLAD_BRAK_PAPIERU, wywolanie()) << opis;
    EXPECT_EQ(rolka_przed, Rolka());
    EXPECT_EQ("0", NumerParagonu());
    EXPECT_FALSE(d.Wartosc("NAGLOWEK", "NUMER_PAR").has_value());

    std::string stan;
    MkTekstRef rs = Ref(stan);
    // Queries, the display and the drawer still work, and the status reports the missing paper.
    EXPECT_EQ(MK_OK, mkSTAN_DRUKARKI(&rs));
    EXPECT_NE(std::string::npos, stan.find("papier: brak"));
    EXPECT_EQ(MK_OK, mkWyswietlNapisNaWyswietlaczu("Zapraszamy"));
    EXPECT_EQ(MK_OK, mkOtworzSzuflade(1));

    // The description holds two non-empty parts separated by CR LF.
    const std::string opis = Opis(MK_BLAD_BRAK_PAPIERU);
    const size_t podzial = opis.find("\r\n");
    ASSERT_NE(std::string::npos, podzial);
    EXPECT_GT(podzial, 0u);
    EXPECT_LT(podzial + 2, opis.size());
}

TEST_F(MerkonTest, ZajetyPortToEComPortWKanaleBledu)
{
    ASSERT_EQ(MK_OK, Zaladuj());
    Ini().ZapiszBool("AWARIE", "PortZajety", true);

    // With the port busy, port init fails and records an EComPort failure naming the port.
    ASSERT_EQ(MK_BLAD_PORT_ZAJETY, mkInicjujPort());
    TWyjatek w = Wyjatek();
    EXPECT_TRUE(w.jest);
    EXPECT_EQ("EComPort", w.klasa);
    EXPECT_EQ("Unable to open com port COM1", w.komunikat);
    EXPECT_FALSE(Wyjatek().jest); // handed over once

    ASSERT_EQ(MK_OK, mkZwolnijSterownik());
    // The INI switch is read at load time, so loading fails too and leaves the driver unloaded.
    EXPECT_EQ(MK_BLAD_PORT_ZAJETY, Zaladuj());
    EXPECT_NE(std::string::npos, Opis(MK_BLAD_PORT_ZAJETY).find("COM1")); // leaves the channel alone
    w = Wyjatek();
    EXPECT_TRUE(w.jest);
    EXPECT_EQ("EComPort", w.klasa);
    EXPECT_EQ(0u, w.komunikat.rfind("Unable to open com port", 0));
    EXPECT_FALSE(Wyjatek().jest);
    int32_t a, b, c;
    // The driver is not loaded after the failed load.
    EXPECT_EQ(MK_BLAD_STEROWNIK_NIE_ZALADOWANY, mkPobierzDate(&a, &b, &c));
    EXPECT_FALSE(Wyjatek().jest); // a later call does not repeat the old failure

    Ini().ZapiszBool("AWARIE", "PortZajety", false);
    // With the switch cleared the load succeeds with no failure pending.
    EXPECT_EQ(MK_OK, Zaladuj());
    EXPECT_FALSE(Wyjatek().jest);
}

TEST_F(MerkonTest, BladZapisuRolkiTrafiaDoKanaluBledu)
{
    ASSERT_EQ(MK_OK, Zaladuj());
    // A folder at the roll's path makes writing the roll fail.
    ASSERT_TRUE(QDir().mkpath(Katalog() + "rolka.txt")); // a folder where the roll file should be
    const int32_t kod = mkWydrukNiefiskalny("tekst");
    // The write failure gives MK_BLAD_WEWNETRZNY, and the channel holds EFOpenError with the file
    // name.
    EXPECT_EQ(MK_BLAD_WEWNETRZNY, kod);
    const TWyjatek w = Wyjatek();
    ASSERT_TRUE(w.jest);
    EXPECT_EQ("EFOpenError", w.klasa);
    EXPECT_NE(std::string::npos, w.komunikat.find("rolka.txt"));
}

TEST_F(MerkonTest, NumerNaRolceZgadzaSieZLicznikiemGdyStanuNieMoznaZapisac)
{
    ASSERT_EQ(MK_OK, Zaladuj());
    ASSERT_EQ(MK_OK, Drukuj(PrzykladowyParagon()));
    ASSERT_EQ(MK_OK, mkRaportDobowy());
    // A folder where the state file should be: the printer cannot remember a new number.
    const QString stan = Katalog() + "Merkon_stan.ini";
    // The state file exists after the first receipt and report, so it can be replaced by a folder.
    ASSERT_TRUE(QFile::remove(stan));
    ASSERT_TRUE(QDir().mkpath(stan + "/zajety"));
    const std::string rolka = Rolka();
    // Receipt, confirmation, daily report and rate change all fail while the state cannot be
    // saved, each recording a failure.
    EXPECT_EQ(MK_BLAD_WEWNETRZNY, Drukuj(PrzykladowyParagon()));
    EXPECT_TRUE(Wyjatek().jest);
    TDokumentTestowy potwierdzenie = PrzykladowyParagon();
    EXPECT_EQ(MK_BLAD_WEWNETRZNY, mkPotwierdzenieSprzedazy_eVarnolit(potwierdzenie.Dokument()));
    EXPECT_TRUE(Wyjatek().jest);
    EXPECT_FALSE(potwierdzenie.Wartosc("NAGLOWEK", "NUMER_PAR").has_value());
    EXPECT_EQ(MK_BLAD_WEWNETRZNY, mkRaportDobowy());
    EXPECT_TRUE(Wyjatek().jest);
    EXPECT_EQ(MK_BLAD_WEWNETRZNY, mkWyslijStawkiPodatkowe(12, 7, 4, 0, MK_STAWKA_ZWOLNIONA, MK_STAWKA_NIEAKTYWNA));
    EXPECT_TRUE(Wyjatek().jest);
    // Refused means not printed: no number went on paper that the counter does not hold.
    EXPECT_EQ(rolka, Rolka());
    EXPECT_EQ("1", NumerParagonu());

    ASSERT_TRUE(QDir(stan).removeRecursively());
    // With the state writable again, the receipt takes number 2 and the report number 2.
    ASSERT_EQ(MK_OK, Drukuj(PrzykladowyParagon()));
    ASSERT_EQ(MK_OK, mkRaportDobowy());
    ASSERT_EQ(MK_OK, mkZwolnijSterownik());
    ASSERT_EQ(MK_OK, Zaladuj());
    EXPECT_EQ("2", NumerParagonu());
    EXPECT_EQ("2", ZeStanu("LICZNIKI", "NumerRaportuDobowego"));
    // ... and refused means not changed: the receipt was taxed at the old rate.
    EXPECT_TRUE(JestLinia(Rolka(), "PTU A 23,00%", "0,56"));
    EXPECT_EQ("23,00", ZeStanu("STAWKI", "A"));
    // receipt 2 and daily report 2, each printed once
    EXPECT_EQ(2u, IleRazy(Rolka(), "nr 2\r\n"));
    EXPECT_EQ(std::string::npos, Rolka().find("nr 3\r\n"));
}

TEST_F(MerkonTest, RaportDobowyZamykaDzienDrukarki)
{
    ASSERT_EQ(MK_OK, Zaladuj());
    ASSERT_EQ(MK_OK, Drukuj(PrzykladowyParagon()));
    ASSERT_EQ(MK_OK, mkAnulujParagon());
    // The whole part of Teraz is today, so minus one is yesterday and is refused.
    EXPECT_EQ(MK_BLAD_DATA_POZA_TOLERANCJA, mkWykonajRaportDobowy(std::floor(Teraz()) - 1));
    ASSERT_EQ(MK_OK, mkWykonajRaportDobowy(std::floor(Teraz())));
    std::string rolka = Rolka();
    EXPECT_NE(std::string::npos, rolka.find("PARAGON ANULOWANY"));
    // The day holds one 10,00 receipt and the one cancellation.
    EXPECT_TRUE(JestLinia(rolka, PL("Łączna sprzedaż brutto"), "10,00"));
    EXPECT_TRUE(JestLinia(rolka, PL("Liczba paragonów"), "1"));
    EXPECT_TRUE(JestLinia(rolka, PL("Paragony anulowane"), "1"));

    // the next report starts from zero, the periodic one keeps the running totals
    ASSERT_EQ(MK_OK, mkRaportDobowy());
    ASSERT_EQ(MK_OK, mkRaportFiskalnyOkresowy());
    rolka = Rolka();
    // The second daily report starts from zero.
    EXPECT_TRUE(JestLinia(rolka, PL("Łączna sprzedaż brutto"), "0,00"));
    // The periodic report covers daily reports 1 to 2.
    EXPECT_TRUE(JestLinia(rolka, "Raporty dobowe", "1 - 2"));
    // Three totals in all: two daily reports and the periodic one.
    EXPECT_EQ(3u, IleRazy(rolka, PL("Łączna sprzedaż brutto")));
    // Searched only from the periodic heading on, so its running total of 10,00 is what matches.
    EXPECT_TRUE(JestLinia(rolka.substr(rolka.find("RAPORT FISKALNY OKRESOWY")), PL("Łączna sprzedaż brutto"), "10,00"));
}

TEST_F(MerkonTest, OpoznienieSymulujeWolnaDrukarke)
{
    ASSERT_EQ(MK_OK, Zaladuj());
    Ini().ZapiszInt("SYMULACJA", "OpoznienieMs", 300);
    // The new delay takes effect after the options call, so one clock query lasts at least 300 ms.
    ASSERT_EQ(MK_OK, mkOpcjeDrukarek());
    QElapsedTimer zegar;
    zegar.start();
    int32_t g, m;
    ASSERT_EQ(MK_OK, mkPobierzCzas(&g, &m));
    EXPECT_GE(zegar.elapsed(), 300);
}

} // namespace
