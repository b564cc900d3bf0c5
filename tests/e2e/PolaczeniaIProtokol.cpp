// The connection handling and the dispatcher core, through the real server.
#include "SerwerTestowy.h"

#include <gtest/gtest.h>

#include <thread>

namespace {
const std::string TAB = "\t";

class Polaczenia : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(s.Uruchom()) << s.StandardowyBlad().toStdString(); }
    SerwerTestowy s;
};

// A fixture sharing one running server between the cases of a table.
std::string Odpowiedz(SerwerTestowy& s, const std::string& linia)
{
    Klient k(s.Port());
    k.WyslijLinie(linia);
    std::string l;
    return k.CzytajLinie(l, 5000) ? l : std::string("<brak>");
}
} // namespace

TEST_F(Polaczenia, WbudowaneWywolaniaOdpowiadajaBajtWBajt)
{
    struct Przypadek {
        std::string linia, oczekiwana;
    } przypadki[] = {
        // NF item then directly RS: no parameters.
        {"\tG1\tNF\tmkTestujPolaczenieZWirmax\t\tRS\t\t", "\tRS\tG1\t0\t"},
        {"\tG2\tNF\tmkZwrocWersjeProtokoluWirmax\t\tRS\t\t", "\tRS\tG2\tPR\t2\t0\t"},
        // Parameters are not read, whatever their item order; ignored fields may hold anything.
        {"\tG3\tNF\tmkZwrocWersjeProtokoluWirmax\tx\tLP\t1\ty\tWP\tv\tz\tTP\tt\t\tPR\tn\t\tRS\t\t",
         "\tRS\tG3\tPR\t2\t0\t"},
        {"\t\tNF\tmkTestujPolaczenieZWirmax\t\tLP\t2\t\tTP\tt\t\tPR\ta\t\tWP\t\t\tPR\tb\t\tWP\t1\t\tTP\ti\t\tRS\t\t",
         "\tRS\t\t0\t"},
    };
    for (const auto& p : przypadki) EXPECT_EQ(Odpowiedz(s, p.linia), p.oczekiwana) << p.linia;
    EXPECT_EQ(s.IloscWpisowBledow(), 0);
}

TEST_F(Polaczenia, ZadanieBezWykonaniaDostajeOdpowiedzKonczaca)
{
    // Count 0, and a closing RS without a TAB behind it: nothing runs, the client
    // still gets one terminating line with -1 instead of waiting for ever.
    for (const std::string linia : {"\tA\tNF\tmkTestujPolaczenieZWirmax\t\tLP\t0\t\tRS\t\t",
                                    "\tA\tNF\tmkTestujPolaczenieZWirmax\t\tLP\t1\t\tPR\ta\t\tTP\tb\t\tWP\tc\t\tRS",
                                    "\tA\tNF\tmkTestujPolaczenieZWirmax\t\tLP\t1000000\t\tRS\t\t"}) {
        const std::string odp = Odpowiedz(s, linia);
        ASSERT_EQ(odp.rfind("\tRS\tA\tPR\t", 0), 0u) << linia;
        EXPECT_EQ(odp.substr(odp.size() - 4), "\t-1\t") << linia;
    }
    EXPECT_EQ(s.IloscWpisowBledow(), 0);
}

TEST_F(Polaczenia, NieznanaNazwaNieDostajeOdpowiedziIDajeJedenWpisBledu)
{
    Klient k(s.Port());
    k.WyslijLinie("\tX\tNF\tmktestujpolaczeniezwirmax\t\tRS\t\t"); // letter case counts
    k.WyslijLinie("\tY\tNF\tmkTestujPolaczenieZWirmax\t\tRS\t\t");
    std::string l;
    ASSERT_TRUE(k.CzytajLinie(l));
    EXPECT_EQ(l, "\tRS\tY\t0\t"); // the first request got no line, the connection goes on
    ASSERT_TRUE(Czekaj([&] { return s.IloscWpisowBledow() == 1; }, 3000));
    const std::string bledy = s.PlikBledow();
    EXPECT_NE(bledy.find("Wyj\xB9tek: Exception, tre\x9C\xE6: Nierozpoznana nazwa funkcji: mktestujpolaczeniezwirmax"),
              std::string::npos)
        << bledy;
}

TEST_F(Polaczenia, LiniaBezTabulatoraIKolejnoscZadanNaJednymPolaczeniu)
{
    Klient k(s.Port());
    // Three requests in one write; CR LF is read without the CR.
    k.Wyslij("hello\r\n\tA\tNF\tmkTestujPolaczenieZWirmax\t\tRS\t\t\r\n"
             "\tB\tNF\tmkZwrocWersjeProtokoluWirmax\t\tRS\t\t\n");
    std::string l;
    ASSERT_TRUE(k.CzytajLinie(l));
    EXPECT_EQ(l, "nie rozpoznane polecenie");
    ASSERT_TRUE(k.CzytajLinie(l));
    EXPECT_EQ(l, "\tRS\tA\t0\t");
    ASSERT_TRUE(k.CzytajLinie(l));
    EXPECT_EQ(l, "\tRS\tB\tPR\t2\t0\t");
    EXPECT_FALSE(k.CzyZamknietyPrzezSerwer(300));
}

TEST_F(Polaczenia, PustaLiniaZamykaPolaczenieBezOdpowiedzi)
{
    Klient k(s.Port());
    k.Wyslij("\r\n");
    EXPECT_TRUE(k.CzyZamknietyPrzezSerwer());
    std::string l;
    EXPECT_FALSE(k.CzytajLinie(l, 100));
}

TEST_F(Polaczenia, ZlyWejscieNieZatrzymujeSerwera)
{
    // 10 MB line, binary bytes, a truncated request, a client gone before its answer.
    {
        Klient k(s.Port());
        std::string duza = "\tD\tNF\tmkZwrocWersjeProtokoluWirmax\t\tLP\t1\t\tPR\ta\t\tTP\tb\t\tWP\t" +
                           std::string(10 * 1024 * 1024, 'x') + "\t\tRS\t\t";
        k.WyslijLinie(duza);
        std::string l;
        ASSERT_TRUE(k.CzytajLinie(l, 20000));
        EXPECT_EQ(l, "\tRS\tD\tPR\t2\t0\t");
    }
    {
        Klient k(s.Port());
        std::string binarne("\t\0\xFF\t\xFF\xFE\0\tNF\t\0\t\r\r\n", 15);
        k.Wyslij(binarne);
        k.Wyslij(std::string("\0\0\xFF\xFF\n", 5));
    }
    {
        Klient k(s.Port());
        k.Wyslij("\tT\tNF\tmkTestujPolaczenieZWirmax\t\tLP\t3\t\tPR"); // no line end, then gone
    }
    {
        Klient k(s.Port());
        k.WyslijLinie("\tZ\tNF\tmkTestujPolaczenieZWirmax\t\tRS\t\t");
        k.Zamknij(); // before the answer
    }
    EXPECT_EQ(Odpowiedz(s, "\tN\tNF\tmkTestujPolaczenieZWirmax\t\tRS\t\t"), "\tRS\tN\t0\t");
    EXPECT_TRUE(s.Dziala());
}

TEST_F(Polaczenia, DwiesciePolaczenNaRaz)
{
    constexpr int N = 200;
    std::vector<std::unique_ptr<Klient>> klienci;
    for (int i = 0; i < N; ++i) klienci.push_back(std::make_unique<Klient>(s.Port()));
    for (int i = 0; i < N; ++i)
        klienci[size_t(i)]->WyslijLinie("\tK" + std::to_string(i) + "\tNF\tmkTestujPolaczenieZWirmax\t\tRS\t\t");
    int dobrych = 0;
    for (int i = 0; i < N; ++i) {
        std::string l;
        if (klienci[size_t(i)]->CzytajLinie(l, 30000) && l == "\tRS\tK" + std::to_string(i) + "\t0\t") ++dobrych;
    }
    EXPECT_EQ(dobrych, N);
    klienci.clear();
    EXPECT_EQ(Odpowiedz(s, "\tP\tNF\tmkTestujPolaczenieZWirmax\t\tRS\t\t"), "\tRS\tP\t0\t");
}

TEST_F(Polaczenia, ZatrzymanieZOtwartymiPolaczeniamiKonczySieCzysto)
{
    std::vector<std::unique_ptr<Klient>> klienci;
    for (int i = 0; i < 20; ++i) klienci.push_back(std::make_unique<Klient>(s.Port()));
    klienci[0]->WyslijLinie("\tA\tNF\tmkTestujPolaczenieZWirmax\t\tRS\t\t");
    std::string l;
    ASSERT_TRUE(klienci[0]->CzytajLinie(l));
    EXPECT_EQ(s.Zatrzymaj(15000), 0);
    EXPECT_TRUE(klienci[1]->CzyZamknietyPrzezSerwer(2000));
    // The window placement was saved on the way out.
    EXPECT_NE(s.CzytajPlik("Wirmax.ini").find("[Okno]"), std::string::npos);
}

TEST(PolaczeniaCzasOdczytu, BezczynnePolaczenieZamykaPoCzasieOdczytu)
{
    SerwerTestowy s;
    s.UstawIni("[OGOLNE]\r\nTimeOutPolaczeniaSek=5\r\n"); // 1..19 becomes 20 seconds
    ASSERT_TRUE(s.Uruchom());
    Klient bezczynny(s.Port()), drugi(s.Port());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(bezczynny.CzyZamknietyPrzezSerwer(15000));
    drugi.Wyslij("\tA\tNF\tmkTestujPolaczenieZWirmax\t\tRS\t\t"); // half a line: no LF
    EXPECT_TRUE(bezczynny.CzyZamknietyPrzezSerwer(10000));
    const auto sek = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(sek, 19);
    EXPECT_TRUE(drugi.CzyZamknietyPrzezSerwer(3000)); // an incomplete line counts as nothing read
    EXPECT_EQ(Odpowiedz(s, "\tB\tNF\tmkTestujPolaczenieZWirmax\t\tRS\t\t"), "\tRS\tB\t0\t");
}

TEST_F(Polaczenia, NieudanyPrzebiegCudzegoZadaniaNieGubiOdpowiedzi)
{
    // A run takes the oldest task, which may belong to another connection: when
    // that task fails, its owner gets no line and every other request still gets
    // its own answer.
    constexpr int N = 40;
    std::vector<std::unique_ptr<Klient>> klienci;
    for (int i = 0; i < N; ++i) klienci.push_back(std::make_unique<Klient>(s.Port()));
    for (int runda = 0; runda < 3; ++runda) {
        for (int i = 0; i < N; ++i) {
            if (i % 2) klienci[size_t(i)]->WyslijLinie("\tZ\tNF\tmkNieMaTakiej\t\tRS\t\t");
            klienci[size_t(i)]->WyslijLinie("\tK" + std::to_string(i) + "\tNF\tmkTestujPolaczenieZWirmax\t\tRS\t\t");
        }
        for (int i = 0; i < N; ++i) {
            std::string l;
            ASSERT_TRUE(klienci[size_t(i)]->CzytajLinie(l, 20000)) << "klient " << i << " runda " << runda;
            EXPECT_EQ(l, "\tRS\tK" + std::to_string(i) + "\t0\t");
        }
    }
    ASSERT_TRUE(Czekaj([&] { return s.IloscWpisowBledow() == 3 * N / 2; }, 10000)) << s.IloscWpisowBledow();
}
