/*
 * Google Test cases for the client library: the tab-separated request line built byte for byte,
 * the 0xFF line-break coding, the parsing of RS answer lines and the rule for which functions
 * answer with an intermediate line. Polaczenie is then driven over loopback TCP against a scripted
 * one-connection server. Each parameterised case carries a name that PrintTo and the instantiation
 * lambdas use in test listings. Each connection test starts SztucznySerwer first, and its
 * constructor waits for the port. The test then connects and calls, and compares the lines or the
 * exception type, the elapsed time and the exact bytes the server received.
 */
#include "Win1250.h"
#include "WirmaxKlientLib.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

using namespace WirmaxKlient;
using namespace std::chrono_literals;

namespace {

// ---------------------------------------------------------------- request line

struct PrzypadekZadania {
    // Printed instead of the bytes and used as the generated test name, so it must stay a plain
    // identifier.
    const char* nazwa;
    std::string id;
    std::string funkcja;
    // Each Parametr is brace-built from name, type and value, in the order the request lists them.
    std::vector<Parametr> parametry;
    // The exact request bytes, TABs and the closing CR LF included.
    std::string oczekiwane;
};

// Cases are named in test listings instead of dumped as bytes.
void PrintTo(const PrzypadekZadania& p, std::ostream* os) { *os << p.nazwa; }

class BudowanieZadania : public testing::TestWithParam<PrzypadekZadania> {};

TEST_P(BudowanieZadania, BajtWBajt)
{
    const PrzypadekZadania& p = GetParam();
    EXPECT_EQ(ZbudujZadanie(p.id, p.funkcja, p.parametry), p.oczekiwane);
}

// Reading DwaParametry: TAB id TAB NF TAB function TAB, then TAB LP TAB count TAB, then per
// parameter TAB PR TAB name TAB, TAB TP TAB type TAB, TAB WP TAB value TAB, and last TAB RS TAB
// TAB CR LF. With no parameters the LP block is left out. An empty id leaves an empty field, and
// an empty value still gets its WP field.
INSTANTIATE_TEST_SUITE_P(
    Przypadki, BudowanieZadania,
    testing::Values(
        PrzypadekZadania{"BezParametrow", "ID-1", "mkTestujPolaczenieZWirmax", {},
                         "\tID-1\tNF\tmkTestujPolaczenieZWirmax\t\tRS\t\t\r\n"},
        PrzypadekZadania{"DwaParametry", "7", "mkWersjaDrukarki", {{"typ", "S", "a b"}, {"wersja", "S", ""}},
                         "\t7\tNF\tmkWersjaDrukarki\t\tLP\t2\t"
                         "\tPR\ttyp\t\tTP\tS\t\tWP\ta b\t"
                         "\tPR\twersja\t\tTP\tS\t\tWP\t\t"
                         "\tRS\t\t\r\n"},
        // Bytes above 0x7F, 0xFF among them, pass unchanged.
        PrzypadekZadania{"BajtyWin1250", "", "mkWydrukNiefiskalny", {{"p1", "S", "\xB9\xFF" "b"}},
                         "\t\tNF\tmkWydrukNiefiskalny\t\tLP\t1\t\tPR\tp1\t\tTP\tS\t\tWP\t\xB9\xFF" "b\t\tRS\t\t\r\n"}),
    [](const auto& info) { return std::string(info.param.nazwa); });

TEST(BudowanieZadania, WartosciDostajaNazwyKolejneITypS)
{
    // The overload taking plain strings names them p1, p2, p3 in order and gives each type S. It
    // keeps the empty middle value as its own block, so the count is 3.
    EXPECT_EQ(ZbudujZadanie("5", "mkPobierzDate", std::vector<std::string>{"0", "", "17"}),
              "\t5\tNF\tmkPobierzDate\t\tLP\t3\t"
              "\tPR\tp1\t\tTP\tS\t\tWP\t0\t"
              "\tPR\tp2\t\tTP\tS\t\tWP\t\t"
              "\tPR\tp3\t\tTP\tS\t\tWP\t17\t"
              "\tRS\t\t\r\n");
}

TEST(KoniecLinii, ZamianaNaFFIZPowrotem)
{
    // Both CR LF and a lone LF become one 0xFF each, so LF CR LF turns into two bytes. A CR not
    // followed by LF is copied as it is, at the end of the text too.
    const std::pair<std::string, std::string> przypadki[] = {
        {"a\r\nb\nc", "a\xFF" "b\xFF" "c"},
        {"\n\r\n", "\xFF\xFF"},
        {"samotne\rCR", "samotne\rCR"}, // only a CR LF pair or a LF is a line break
        {"koniec\r", "koniec\r"},
        {"", ""},
    };
    for (const auto& [wejscie, oczekiwane] : przypadki) EXPECT_EQ(KoniecLiniiNaFF(wejscie), oczekiwane) << wejscie;

    // The way back gives a bare LF for each 0xFF, not CR LF, and leaves other high bytes alone, so
    // a CR LF input does not come back byte for byte.
    EXPECT_EQ(FFNaKoniecLinii("a\xFF\xFF" "b\xB9"), "a\n\nb\xB9");
}

// After conversion the four Polish letters take one byte each, and both the typed character and
// the LF end as 0xFF: six bytes after "za".
TEST(KoniecLinii, PolskieZnakiZUtf8ZostajaJednymBajtem)
{
    // "˙" is the character of byte 0xFF; a typed one must not differ from a line break.
    EXPECT_EQ(KoniecLiniiNaFF(Win1250::zUtf8("zażółć\n˙")), "za\xBF\xF3\xB3\xE6\xFF\xFF");
}

// ---------------------------------------------------------------- answer line

struct PrzypadekOdpowiedzi {
    const char* nazwa;
    std::string linia;
    std::string id;
    // Whether the PR marker follows the id.
    bool czyPR;
    // The fields between PR and the code, empty ones kept.
    std::vector<std::string> wartosci;
    int kod;
};

void PrintTo(const PrzypadekOdpowiedzi& p, std::ostream* os) { *os << p.nazwa; }

class ParsowanieOdpowiedzi : public testing::TestWithParam<PrzypadekOdpowiedzi> {};

TEST_P(ParsowanieOdpowiedzi, Pola)
{
    const PrzypadekOdpowiedzi& p = GetParam();
    // nullopt marks a line outside the RS form; the ASSERT stops the case before odp is
    // dereferenced.
    const std::optional<Odpowiedz> odp = ParsujOdpowiedz(p.linia);
    ASSERT_TRUE(odp.has_value());
    EXPECT_EQ(odp->id, p.id);
    EXPECT_EQ(odp->czyPR, p.czyPR);
    EXPECT_EQ(odp->wartosci, p.wartosci);
    EXPECT_EQ(odp->kod, p.kod);
}

// Each field ends with a TAB and the last field is the code. In Wartosci the line splits into id
// 9, PR, values 2024, 5, 17 and code 0. A value may hold 0xFF or be empty, the id may be empty,
// and PR may be followed straight by the code.
INSTANTIATE_TEST_SUITE_P(
    Przypadki, ParsowanieOdpowiedzi,
    testing::Values(
        PrzypadekOdpowiedzi{"BezWartosci", "\tRS\tabc\t0\t", "abc", false, {}, 0},
        PrzypadekOdpowiedzi{"Wartosci", "\tRS\t9\tPR\t2024\t5\t17\t0\t", "9", true, {"2024", "5", "17"}, 0},
        PrzypadekOdpowiedzi{"UjemnyKodIPusteWartosci", "\tRS\t1\tPR\tko\xB3o\xFFx\t\t\t\t\t-1\t", "1", true,
                            {"ko\xB3o\xFFx", "", "", "", ""}, -1},
        PrzypadekOdpowiedzi{"UjemnyKodBezWartosci", "\tRS\t\t-2\t", "", false, {}, -2},
        PrzypadekOdpowiedzi{"PRBezWartosci", "\tRS\t1\tPR\t101\t", "1", true, {}, 101}),
    [](const auto& info) { return std::string(info.param.nazwa); });

TEST(ParsowanieOdpowiedzi, LinieSpozaFormyRS)
{
    // Every line must give nullopt. Among them are device text that is no RS line, a wrong leading
    // marker and a code too large for an int.
    const std::string linie[] = {
        "nie rozpoznane polecenie",
        "Nieprawid\xB3owy klucz w paragonie.",
        "",
        "\tRS\t1\t0",          // the code counts only with a TAB behind it
        "\tRS\t1\t0\tnadmiar", // text after the last TAB
        "\tRS\t1\tabc\t",      // code is no number
        "\tRS\t1\t\t",         // empty code
        "\tRS\t1\t5\t0\t",     // values without "PR"
        "\tRS\t1\tPR\t",       // "PR" and no code
        "\tXS\t1\t0\t",
        "RS\t1\t0\t",
        "\tRS\t1\t99999999999\t",
    };
    for (const std::string& linia : linie) EXPECT_FALSE(ParsujOdpowiedz(linia).has_value()) << linia;
}

TEST(ParsowanieOdpowiedzi, LiniaPosredniaTylkoDlaFunkcjiDwuliniowych)
{
    // True only when the function is one of the two named here and the line is an RS line with no
    // PR and code 0.
    EXPECT_TRUE(CzyLiniaPosrednia("mkZdalnyDrukujParagon", "\tRS\tg1\t0\t"));
    EXPECT_TRUE(CzyLiniaPosrednia("mkPotwierdzenieSprzedazy_eVarnolit", "\tRS\tg1\t0\t"));
    // A finished stored-receipt print answers once, with values and code 0.
    EXPECT_FALSE(CzyLiniaPosrednia("mkZdalnyDrukujParagon", "\tRS\tg1\tPR\t12\tFP1\t\t0\t"));
    EXPECT_FALSE(CzyLiniaPosrednia("mkZdalnyDrukujParagon", "\tRS\tg1\tPR\tbrak\t\t\t-1\t"));
    EXPECT_FALSE(CzyLiniaPosrednia("mkZdalnyDrukujParagon", "Nieprawid\xB3owy klucz w paragonie."));
    // A non-zero code is not the intermediate line, even for a two-line function.
    EXPECT_FALSE(CzyLiniaPosrednia("mkPotwierdzenieSprzedazy_eVarnolit", "\tRS\tg1\t3\t"));
    EXPECT_FALSE(CzyLiniaPosrednia("mkTestujPolaczenieZWirmax", "\tRS\tg1\t0\t"));
    // The function name is matched with its case, so the lower-case spelling does not count.
    EXPECT_FALSE(CzyLiniaPosrednia("mkzdalnydrukujparagon", "\tRS\tg1\t0\t"));
}

// ---------------------------------------------------------------- connection

// A one-connection server on its own thread: takes one request line, then plays
// its script and keeps the connection open until the test ends.
class SztucznySerwer {
public:
    // One scripted action: wait opoznienieMs, then either write bajty or, with zamknij, close the
    // socket and end the script.
    struct Krok {
        int opoznienieMs;
        std::string bajty;
        bool zamknij = false;
    };

    // Blocks until the server thread reports its port, or 0 if listen failed, so a test can
    // connect as soon as the object exists. Dzialaj uses the promise only for that one set_value,
    // which happens before get returns here.
    explicit SztucznySerwer(std::vector<Krok> kroki) : FKroki(std::move(kroki))
    {
        std::promise<quint16> port;
        std::future<quint16> portPrzyszly = port.get_future();
        FWatek = std::thread([this, &port] { Dzialaj(port); });
        FPort = portPrzyszly.get();
    }
    // Sets FKoniec so the read and idle loops stop within one wait, then joins. The 10 s wait for
    // a connection does not look at FKoniec, so with no client the destructor can wait that long.
    ~SztucznySerwer()
    {
        FKoniec = true;
        FWatek.join();
    }

    quint16 Port() const { return FPort; }
    // Returns a copy taken under the mutex, since the server thread appends to FOdebrane.
    std::string Odebrane() const
    {
        std::lock_guard blokada(FMutex);
        return FOdebrane;
    }

private:
    // Runs on the worker thread with blocking waitFor calls, so no event loop is needed; port 0
    // lets the system choose a free port.
    void Dzialaj(std::promise<quint16>& port)
    {
        QTcpServer serwer;
        if (!serwer.listen(QHostAddress::LocalHost, 0)) {
            port.set_value(0);
            return;
        }
        port.set_value(serwer.serverPort());
        // With no client within 10 s the script is not played.
        if (!serwer.waitForNewConnection(10000)) return;
        std::unique_ptr<QTcpSocket> gniazdo(serwer.nextPendingConnection());
        // Reads until the received bytes hold an LF, so exactly one request line is awaited; bytes
        // after the LF in the same read are kept too.
        while (!FKoniec && Odebrane().find('\n') == std::string::npos) {
            if (gniazdo->waitForReadyRead(50)) {
                const QByteArray dane = gniazdo->readAll();
                std::lock_guard blokada(FMutex);
                FOdebrane.append(dane.constData(), size_t(dane.size()));
            }
        }
        // Steps run in order, and each delay counts from the end of the step before.
        for (const Krok& krok : FKroki) {
            std::this_thread::sleep_for(std::chrono::milliseconds(krok.opoznienieMs));
            if (krok.zamknij) {
                // Closing ends the thread at once; later steps are not played.
                gniazdo->disconnectFromHost();
                gniazdo->waitForDisconnected(1000);
                return;
            }
            gniazdo->write(krok.bajty.data(), qint64(krok.bajty.size()));
            // Each chunk is pushed out before the next delay, so the client sees separate
            // arrivals.
            gniazdo->waitForBytesWritten(1000);
        }
        while (!FKoniec && gniazdo->state() == QAbstractSocket::ConnectedState) gniazdo->waitForReadyRead(20);
    }

    std::vector<Krok> FKroki;
    std::thread FWatek;
    quint16 FPort = 0;
    std::atomic<bool> FKoniec{false};
    // Guards FOdebrane; mutable so that the const Odebrane can lock it.
    mutable std::mutex FMutex;
    std::string FOdebrane;
};

enum class Blad { brak, czas, polaczenie };

struct PrzypadekWywolania {
    const char* nazwa;
    std::string funkcja;
    std::vector<SztucznySerwer::Krok> kroki;
    int czasMs;
    // Expected lines without CR LF; empty when an exception is expected.
    std::vector<std::string> linie;
    Blad blad;
    int najdluzejMs; // the call must end well before this
};

void PrintTo(const PrzypadekWywolania& p, std::ostream* os) { *os << p.nazwa; }

class WywolanieNaGniezdzie : public testing::TestWithParam<PrzypadekWywolania> {};

TEST_P(WywolanieNaGniezdzie, LinieOdpowiedziLubBlad)
{
    const PrzypadekWywolania& p = GetParam();
    SztucznySerwer serwer(p.kroki);
    // Port 0 means the server could not listen.
    ASSERT_NE(serwer.Port(), 0);
    Polaczenie polaczenie("127.0.0.1", serwer.Port(), p.czasMs);
    polaczenie.Polacz();
    // The request ends in CR LF, which is what the server waits for.
    const std::string zadanie = ZbudujZadanie("1", p.funkcja, std::vector<std::string>{"x"});

    // Only the Wywolaj call is timed, not connecting.
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::string> linie;
    Blad blad = Blad::brak;
    try {
        linie = polaczenie.Wywolaj(p.funkcja, zadanie);
    }
    catch (const ECzasOczekiwania&) {
        blad = Blad::czas;
    }
    catch (const EBladPolaczenia&) {
        blad = Blad::polaczenie;
    }
    const auto trwalo = std::chrono::steady_clock::now() - start;

    EXPECT_EQ(blad, p.blad);
    EXPECT_EQ(linie, p.linie);
    EXPECT_LT(trwalo, std::chrono::milliseconds(p.najdluzejMs));
    if (p.blad == Blad::czas) {
        // A time-out must not come early: with czasMs 400 the call lasts at least 380 ms, 20 ms
        // being allowed for timer slack.
        EXPECT_GE(trwalo, std::chrono::milliseconds(p.czasMs - 20));
    }
    // The server keeps whatever it read, so this also shows that nothing beyond the request was
    // sent.
    EXPECT_EQ(serwer.Odebrane(), zadanie);
}

// An RS answer with no PR and code 0: intermediate for the two two-line functions, final for any
// other.
const std::string kPosrednia = "\tRS\t1\t0\t\r\n";
// A final answer with PR, values 12, FP1 and three empty ones, and code 0.
const std::string kKoncowa = "\tRS\tdrugi\tPR\t12\tFP1\t\t\t\t0\t\r\n";

// JednaLiniaWKawalkach splits one line inside PR and just after a 0xFF byte, 100 ms apart, and
// expects it joined. DwieLinieNaraz gets both lines in one write. CzasNaDrugaLinie ends in a
// time-out even though the first line arrived. NiepelnaLiniaToCzas shows that a full RS text
// without CR LF is not yet a line. SerwerZamykaPolaczenie shows that a close in mid-line is a
// connection error, not a time-out.
INSTANTIATE_TEST_SUITE_P(
    Przypadki, WywolanieNaGniezdzie,
    testing::Values(
        PrzypadekWywolania{"JednaLiniaWKawalkach", "mkNumerUnikatowy",
                           {{0, "\tRS\t1\tP"}, {100, "R\tAB\xFF"}, {100, "12\t0\t\r\n"}}, 5000,
                           {"\tRS\t1\tPR\tAB\xFF" "12\t0\t"}, Blad::brak, 3000},
        // Without the two-line rule the client would return after the first line.
        PrzypadekWywolania{"DwieLinie", "mkZdalnyDrukujParagon", {{0, kPosrednia}, {300, kKoncowa}}, 5000,
                           {"\tRS\t1\t0\t", "\tRS\tdrugi\tPR\t12\tFP1\t\t\t\t0\t"}, Blad::brak, 3000},
        PrzypadekWywolania{"DwieLinieNaraz", "mkPotwierdzenieSprzedazy_eVarnolit", {{0, kPosrednia + kKoncowa}},
                           5000, {"\tRS\t1\t0\t", "\tRS\tdrugi\tPR\t12\tFP1\t\t\t\t0\t"}, Blad::brak, 3000},
        // A refusal before storing is the whole answer: the client must not wait for more.
        PrzypadekWywolania{"OdmowaBezDrugiejLinii", "mkZdalnyDrukujParagon",
                           {{0, "Nieprawid\xB3owy klucz w paragonie.\r\n"}}, 5000,
                           {"Nieprawid\xB3owy klucz w paragonie."}, Blad::brak, 3000},
        PrzypadekWywolania{"ZwyklaFunkcjaNieCzekaNaDruga", "mkTestujPolaczenieZWirmax", {{0, kPosrednia}}, 5000,
                           {"\tRS\t1\t0\t"}, Blad::brak, 3000},
        PrzypadekWywolania{"CzasBezOdpowiedzi", "mkTestujPolaczenieZWirmax", {}, 400, {}, Blad::czas, 3000},
        PrzypadekWywolania{"CzasNaDrugaLinie", "mkZdalnyDrukujParagon", {{0, kPosrednia}}, 400, {}, Blad::czas,
                           3000},
        PrzypadekWywolania{"NiepelnaLiniaToCzas", "mkTestujPolaczenieZWirmax", {{0, "\tRS\t1\t0\t"}}, 400, {},
                           Blad::czas, 3000},
        PrzypadekWywolania{"SerwerZamykaPolaczenie", "mkTestujPolaczenieZWirmax", {{0, "\tRS\t1"}, {50, "", true}},
                           5000, {}, Blad::polaczenie, 3000}),
    [](const auto& info) { return std::string(info.param.nazwa); });

TEST(Polaczenie, KolejneWywolaniaNaJednymPolaczeniu)
{
    // The second answer arrives together with the first; it must be kept for the next call.
    SztucznySerwer serwer({{0, "\tRS\ta\t0\t\r\n\tRS\tb\t5\t\r\n"}});
    Polaczenie polaczenie("127.0.0.1", serwer.Port(), 5000);
    polaczenie.Polacz();
    // mkTestujPolaczenieZWirmax is not a two-line function, so Wywolaj returns after the first
    // line and leaves the rest of the read buffered.
    EXPECT_EQ(polaczenie.Wywolaj("mkTestujPolaczenieZWirmax", ZbudujZadanie("a", "mkTestujPolaczenieZWirmax",
                                                                             std::vector<std::string>{})),
              std::vector<std::string>{"\tRS\ta\t0\t"});
    // CzytajLinie takes the second answer from that buffer; the server sends nothing more.
    EXPECT_EQ(polaczenie.CzytajLinie(), "\tRS\tb\t5\t");
}

TEST(Polaczenie, OdmowaPolaczeniaToBladPolaczenia)
{
    quint16 wolny = 0;
    {
        QTcpServer serwer;
        ASSERT_TRUE(serwer.listen(QHostAddress::LocalHost, 0));
        // Listening and then closing at the end of the block yields a port with no listener, so
        // connecting is refused.
        wolny = serwer.serverPort();
    }
    Polaczenie polaczenie("127.0.0.1", wolny, 5000);
    try {
        polaczenie.Polacz();
        // Reached only if Polacz did not throw.
        FAIL() << "connected to a closed port";
    }
    catch (const ECzasOczekiwania&) {
        FAIL() << "a refusal is not a time-out";
    }
    catch (const EBladPolaczenia& e) {
        // The message must name the port.
        EXPECT_NE(e.Message().find(std::to_string(wolny)), std::string::npos) << e.Message();
    }
    // After a failed Polacz the object reports no connection, and sending throws EBladPolaczenia.
    EXPECT_FALSE(polaczenie.CzyPolaczony());
    EXPECT_THROW(polaczenie.Wyslij("x"), EBladPolaczenia);
}

} // namespace

int main(int argc, char** argv)
{
    // Created before InitGoogleTest and before any test, so every test runs with a Qt application
    // object in place.
    QCoreApplication aplikacja(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
