// Decoding of request lines and the dispatcher's own paths, without a server.
#include "Blad.h"
#include "SynchroZWatkiemGlownym.h"
#include "WIRMAXProtokol.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <regex>
#include <thread>

namespace {
using TKoniec = TZdekodowaneZadanie::TKoniec;

// Turns the decoded parameters into their values, writing "<puste>" for an entry never filled so
// it differs from a filled empty value; a null TabPar gives an empty list.
std::vector<std::string> Wartosci(const TZdekodowaneZadanie& z)
{
    std::vector<std::string> w;
    if (z.TabPar)
        for (const auto& p : *z.TabPar) w.push_back(p.wypelniony ? p.wartosc : "<puste>");
    return w;
}
} // namespace

TEST(Tokenizer, PoleLiczySieTylkoZTabulatoremZaNim)
{
    std::string x = "stare";
    // Get puts the text before the first separator into x and returns what follows that separator.
    auto reszta = TProtokol::Get('\t', x, "ab\tcd");
    EXPECT_EQ(x, "ab");
    EXPECT_EQ(reszta, "cd");
    reszta = TProtokol::Get('\t', x, reszta);
    EXPECT_EQ(x, ""); // no TAB: empty field, the text stays
    EXPECT_EQ(reszta, "cd");
    // A lone TAB gives an empty field and leaves nothing behind.
    reszta = TProtokol::Get('\t', x, "\t");
    EXPECT_EQ(x, "");
    EXPECT_EQ(reszta, "");
}

// Each case gives the line, how decoding must end and the function name; every case also expects
// the GUID "G", even when the NF marker is absent and the name stays empty.
TEST(Dekodowanie, TabelaPrzypadkow)
{
    struct Przypadek {
        const char* opis;
        std::string linia;
        TKoniec koniec;
        std::string funkcja;
        std::vector<std::string> wartosci;
    } przypadki[] = {
        {"bez parametrow", "\tG\tNF\tmkF\t\tRS\t\t", TKoniec::Wykonaj, "mkF", {}},
        {"dowolna kolejnosc pozycji", "\tG\tNF\tmkF\t\tLP\t2\t\tWP\t1\t\tPR\ta\t\tTP\tt\t\tTP\tt\t\tWP\t2\t\tPR\tb\t\tRS\t\t",
         TKoniec::Wykonaj, "mkF", {"1", "2"}},
        {"pusta wartosc to wartosc", "\tG\tNF\tmkF\t\tLP\t1\t\tPR\ta\t\tTP\tt\t\tWP\t\t\tRS\t\t", TKoniec::Wykonaj, "mkF",
         {""}},
        // An empty name leaves type and value gathered; they are stored with the next
        // name, and the last entry stays unfilled.
        {"pusta nazwa przesuwa parametry",
         "\tG\tNF\tmkF\t\tLP\t2\t\tPR\t\t\tTP\tt\t\tWP\tv1\t\tPR\tb\t\tTP\tt\t\tWP\tv2\t\tRS\t\t", TKoniec::Wykonaj, "mkF",
         {"v1", "<puste>"}},
        {"obce znaczniki sa liczone", "\tG\tNF\tmkF\t\tLP\t1\t\tXX\t1\t\tPR\ta\t\tTP\tt\t\tRS\t\t", TKoniec::Wykonaj,
         "mkF", {"<puste>"}},
        {"liczba zero", "\tG\tNF\tmkF\t\tLP\t0\t\tRS\t\t", TKoniec::LiczbaZero, "mkF", {}},
        {"RS bez tabulatora", "\tG\tNF\tmkF\t\tLP\t1\t\tPR\ta\t\tTP\tt\t\tWP\tv\t\tRS", TKoniec::BrakRS, "mkF", {}},
        {"za malo pozycji", "\tG\tNF\tmkF\t\tLP\t3\t\tPR\ta\t\tTP\tt\t\tWP\tv\t\tRS\t\t", TKoniec::BrakRS, "mkF", {}},
        {"ogromna liczba", "\tG\tNF\tmkF\t\tLP\t2000000000\t\tRS\t\t", TKoniec::BrakRS, "mkF", {}},
        {"brak NF", "\tG\tXX\tmkF\t\tRS\t\t", TKoniec::Wykonaj, "", {}},
    };
    for (const auto& p : przypadki) {
        const auto z = TProtokol::ZdekodujSekwencje(p.linia);
        EXPECT_EQ(z.koniec, p.koniec) << p.opis;
        EXPECT_EQ(z.guid_operacji, "G") << p.opis;
        EXPECT_EQ(z.NazwaFunkcji, p.funkcja) << p.opis;
        // Values are compared only for lines that end in Wykonaj, since the other endings are
        // checked for their kind alone.
        if (p.koniec == TKoniec::Wykonaj) {
            EXPECT_EQ(Wartosci(z), p.wartosci) << p.opis;
        }
    }
}

TEST(Dekodowanie, LiczbaParametrowNieLiczbowaLubUjemnaToBlad)
{
    // A count that is not a number raises EConvertError, and a negative one raises ERangeError,
    // rather than ending as BrakRS.
    EXPECT_THROW(TProtokol::ZdekodujSekwencje("\tG\tNF\tmkF\t\tLP\tabc\t\tRS\t\t"), EConvertError);
    EXPECT_THROW(TProtokol::ZdekodujSekwencje("\tG\tNF\tmkF\t\tLP\t-1\t\tRS\t\t"), ERangeError);
}

namespace {
class OknoTestowe : public IOknoProtokolu {
public:
    void ZaladujSterownikPantorel() override { ++ladowan; }
    // The bool adds 0 or 1, so only calls that set the error appearance are counted.
    void TrayUstaw(bool czy_blad) override { bledy_tray += czy_blad; }
    bool LogujKomunikacje() const override { return loguj; }
    void DodajDoWidokuRuchu(const std::string& t) override { widok.push_back(t); }
    TSterownikMerkon& Sterownik() override { throw Exception("brak sterownika w tescie"); }
    int ladowan = 0, bledy_tray = 0;
    bool loguj = false;
    std::vector<std::string> widok;
};

class Dyspozytor : public ::testing::Test {
protected:
    // The protocol takes the event queue, task list and answer list by address; the error file is
    // placed in this fixture's temporary folder, so each test starts without one.
    Dyspozytor() : p(&kolejka, &zadania, &odpowiedzi)
    {
        p.UstawOkno(&okno);
        p.UstawPlikBledow(QDir(temp.path()).filePath("Wirmax_bledy.txt"));
    }
    // Gives answer number nr for the guid as text: "<brak>" when there is none, "<koniec bez
    // linii>" when the answer only marks the end, otherwise the line with "|ostatnia" added when
    // it is the last one.
    std::string Odpowiedz(const std::string& guid, int nr = 1)
    {
        std::string msg;
        bool ost = false, bez = false;
        if (!odpowiedzi.OdbierzOdpowiedz(guid, nr, msg, ost, bez)) return "<brak>";
        return bez ? "<koniec bez linii>" : msg + (ost ? "|ostatnia" : "");
    }
    // These members are declared before p, so they are already constructed when p's constructor
    // receives their addresses.
    QTemporaryDir temp;
    TKolejkaZdarzenDoPrezentacji kolejka;
    TListaZadanZWatkowIndyDoGlownego zadania;
    TListaOdpowiedziZWatkuGlownegoDoIndy odpowiedzi;
    OknoTestowe okno;
    TProtokol p;
};
} // namespace

TEST_F(Dyspozytor, PrzebiegBierzeNajstarszeZadanieIZnaczyKoniecNieudanego)
{
    zadania.DodajZadanie("T1", "\tA\tNF\tmkNieznana\t\tRS\t\t");
    zadania.DodajZadanie("T2", "\tB\tNF\tmkZwrocWersjeProtokoluWirmax\t\tRS\t\t");
    // The first run takes T1, the oldest task, and its unknown function raises; the second run
    // then takes T2.
    EXPECT_THROW(p.MerkonZdekodujIWykonajSekwecje(), Exception);
    p.MerkonZdekodujIWykonajSekwecje();
    EXPECT_EQ(Odpowiedz("T2"), "\tRS\tB\tPR\t2\t0\t|ostatnia");
    // The owner of the failed task learns that no line will come.
    EXPECT_EQ(Odpowiedz("T1"), "<koniec bez linii>");
    EXPECT_EQ(okno.ladowan, 2); // the driver is asked for on every run while it is not loaded
    // An empty task list is a synchronisation error.
    try {
        p.MerkonZdekodujIWykonajSekwecje();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "B\xB3\xB9" "d synchronizacji zadania pomi\xEA" "dzy w\xB9tkami");
    }
}

TEST_F(Dyspozytor, PozaWatkiemGlownymOdmawiaZanimCokolwiekTknie)
{
    zadania.DodajZadanie("T1", "\tA\tNF\tmkTestujPolaczenieZWirmax\t\tRS\t\t");
    std::string komunikat;
    // The call runs on another thread, so it must refuse with the message below and leave the one
    // queued task untouched.
    std::thread([&] {
        try {
            p.MerkonZdekodujIWykonajSekwecje();
        } catch (const Exception& e) {
            komunikat = e.Message();
        }
    }).join();
    EXPECT_EQ(komunikat, "Metoda MerkonZdekodujIWykonajSekwecje nie mo\xBF" "e by\xE6 wywo\xB3" "ana z innego w\xB9tku "
                         "ni\xBF g\xB3\xF3wny");
    EXPECT_EQ(zadania.Ilosc(), 1u);
}

TEST_F(Dyspozytor, BladWGalezizStrzezonejDaje101IJedenWpis)
{
    // Logging is on, so the error entry must also reach the traffic view.
    okno.loguj = true;
    // The driver is missing in this test, so any guarded driver call fails inside its branch.
    zadania.DodajZadanie("T1", "\tA\tNF\tmkNumerUnikatowy\t\tLP\t1\t\tPR\ta\t\tTP\tt\t\tWP\t\t\tRS\t\t");
    p.MerkonZdekodujIWykonajSekwecje();
    // A failure inside a guarded branch is answered with code 101 as the last line, not raised to
    // the caller.
    EXPECT_EQ(Odpowiedz("T1"), "\tRS\tA\t101\t|ostatnia");
    QFile f(p.PlikBledow());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const std::string tekst = f.readAll().toStdString();
    // The file must hold exactly one entry: a date and time stamp line, the function name with the
    // exception's message, then an empty line.
    EXPECT_TRUE(std::regex_match(tekst, std::regex("\\d{4}\\.\\d{2}\\.\\d{2} \\d{2}:\\d{2}:\\d{2} => b\xB3\xB9" "d: \r\n"
                                                   "funkcja: mkNumerUnikatowy - brak sterownika w tescie\r\n\r\n")))
        << tekst;
    EXPECT_EQ(okno.bledy_tray, 1);
    ASSERT_EQ(okno.widok.size(), 1u); // the entry also goes to the traffic view when it is on
}

TEST_F(Dyspozytor, PlikBledowNajnowszyNaGorzeZachowujeLinieWieloliniowe)
{
    // After two writes, the pattern expects the newer entry first, with its CR LF line break kept
    // inside the entry.
    p.ZapiszBlad("pierwszy");
    p.ZapiszBlad("drugi\r\nw dwoch liniach");
    QFile f(p.PlikBledow());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const std::string t = f.readAll().toStdString();
    const std::regex wzor("(\\d{4}\\.\\d{2}\\.\\d{2} \\d{2}:\\d{2}:\\d{2}) => b\xB3\xB9" "d: \r\ndrugi\r\nw dwoch liniach\r\n\r\n"
                          "(\\d{4}\\.\\d{2}\\.\\d{2} \\d{2}:\\d{2}:\\d{2}) => b\xB3\xB9" "d: \r\npierwszy\r\n\r\n");
    EXPECT_TRUE(std::regex_match(t, wzor)) << t;
    EXPECT_TRUE(okno.widok.empty()); // traffic view off: untouched
    // Writing leaves no ".tmp" file beside the error file.
    EXPECT_FALSE(QFile::exists(p.PlikBledow() + ".tmp"));
}

TEST_F(Dyspozytor, NiezapisywalnyPlikBledowDocieraDoWywolujacego)
{
    // A path inside folders that do not exist cannot be written; the failure must reach the caller
    // as EInOutError, and the tray icon is not switched to its error appearance.
    p.UstawPlikBledow(QDir(temp.path()).filePath("brak/folder/Wirmax_bledy.txt"));
    EXPECT_THROW(p.ZapiszBlad("x"), EInOutError);
    EXPECT_EQ(okno.bledy_tray, 0);
}
