// The operator's printer commands, the errors viewer and the handler of what
// nothing caught.
#include "Pomoc.h"

#include "Blad.h"
#include "OknoOczekiwania.h"
#include "Win1250.h"
#include "ZdalnyBledy.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

namespace {
// The newest entry of the error file: its text lines after the stamp line.
std::vector<std::string> NajnowszyWpis(const std::string& plik)
{
    const auto linie = Linie(plik, "\r\n");
    std::vector<std::string> wpis;
    if (linie.empty() || linie[0].find(PL(" => błąd: ")) == std::string::npos)
        return wpis;
    for (size_t i = 1; i < linie.size() && !linie[i].empty(); ++i)
        wpis.push_back(linie[i]);
    return wpis;
}

bool SekcjaWolna(TSekcjaKrytyczna& m)
{
    // Asked from another thread, as a connection would.
    return std::async(std::launch::async,
                      [&m] {
                          if (!m.try_lock())
                              return false;
                          m.unlock();
                          return true;
                      })
        .get();
}

std::string Dzis()
{
    return Win1250::zQString(QDate::currentDate().toString(QStringLiteral("yyyy.MM.dd")));
}
} // namespace

TEST(KomunikatDaty, RokPonizejStuToTenWiekAZlaDataToBlad)
{
    struct Przypadek {
        int32_t rok, miesiac, dzien;
        const char* data;  // null: raises
        const char* klasa; // class of the failure
    };
    const Przypadek przypadki[] = {
        {24, 3, 5, "2024.03.05", nullptr},        {2024, 3, 5, "2024.03.05", nullptr},
        {0, 1, 1, "2000.01.01", nullptr},         {99, 12, 31, "2099.12.31", nullptr},
        {100, 1, 1, "0100.01.01", nullptr},       {2024, 2, 29, "2024.02.29", nullptr},
        {2023, 2, 29, nullptr, "EConvertError"},  {2024, 0, 5, nullptr, "EConvertError"},
        {2024, 13, 1, nullptr, "EConvertError"},  {10000, 1, 1, nullptr, "EConvertError"},
        {2024, 70000, 1, nullptr, "ERangeError"}, {2024, 1, -1, nullptr, "ERangeError"},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(std::to_string(p.rok) + "-" + std::to_string(p.miesiac) + "-" + std::to_string(p.dzien));
        if (p.data) {
            EXPECT_EQ(TfrmMerkonZdalne::KomunikatDatyDrukarki(p.rok, p.miesiac, p.dzien),
                      std::string("Data ustawiona w drukarce: ") + p.data);
        }
        else {
            try {
                TfrmMerkonZdalne::KomunikatDatyDrukarki(p.rok, p.miesiac, p.dzien);
                ADD_FAILURE() << "no failure";
            }
            catch (const Exception& e) {
                EXPECT_EQ(e.ClassName(), p.klasa);
            }
        }
    }
}

TEST(PoleceniaDrukarki, TestDatyPokazujeDateDrukarkiPrzezDwieSekundy)
{
    KatalogTestowy k;
    k.UstawIni();
    auto okno = k.Uruchom();
    ASSERT_TRUE(okno->Protokol()->CzyZaladowanoSterownikPantorel());
    okno->PrawdziweCzekanie = true; // the one real pause of the suite
    const std::string przed = Dzis();
    okno->pmiTestPobraniaDatyZDrukarkiFiskalnej->trigger();
    const std::string po = Dzis();
    ASSERT_EQ(okno->NapisyPodczasCzekania.size(), 1u);
    const std::string napis = okno->NapisyPodczasCzekania[0];
    EXPECT_TRUE(napis == "Data ustawiona w drukarce: " + przed || napis == "Data ustawiona w drukarce: " + po) << napis;
    EXPECT_EQ(okno->CzasyCzekania, std::vector<int>{2000});
    EXPECT_EQ(frmOknoOczekiwania, nullptr);
    EXPECT_FALSE(k.Istnieje(QStringLiteral("Wirmax_bledy.txt")));
}

TEST(PoleceniaDrukarki, TestyLadujaNiezaladowanySterownikNajpierw)
{
    KatalogTestowy k;
    k.UstawIni("", "[MERKON]\r\nWspolpracaZDrukarkaFiskalna=0\r\n");
    k.UstawMerkonIni("[DRUKARKA]\r\nNumerUnikatowy=ABC98765\r\n");
    struct Przypadek {
        QAction* TfrmMerkonZdalne::*polecenie;
        std::string napis;
    };
    const Przypadek przypadki[] = {
        {&TfrmMerkonZdalne::pmiTestPolaczeniaZDrukarkaFiskalna, PL("Połączono z drukarką o numerze: ABC98765")},
        // The load closes the one waiting window on its way out; the date test opens
        // it again, so the operator still sees the date.
        {&TfrmMerkonZdalne::pmiTestPobraniaDatyZDrukarkiFiskalnej, "Data ustawiona w drukarce: " + Dzis()},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.napis);
        auto okno = k.Uruchom();
        // Printer items hidden with the printer setting off, the date test stays.
        EXPECT_FALSE(okno->pmiTestPolaczeniaZDrukarkaFiskalna->isVisible());
        EXPECT_FALSE(okno->pmiKonfiguracjaDrukarkiFiskalnej->isVisible());
        EXPECT_TRUE(okno->pmiTestPobraniaDatyZDrukarkiFiskalnej->isVisible());
        ASSERT_FALSE(okno->Protokol()->CzyZaladowanoSterownikPantorel());
        (okno.get()->*p.polecenie)->trigger();
        EXPECT_TRUE(okno->Protokol()->CzyZaladowanoSterownikPantorel());
        EXPECT_EQ(okno->NapisyPodczasCzekania, std::vector<std::string>{p.napis});
        EXPECT_EQ(frmOknoOczekiwania, nullptr);
    }
    EXPECT_FALSE(k.Istnieje(QStringLiteral("Wirmax_bledy.txt")));
}

TEST(PoleceniaDrukarki, NieudanePolecenieZostawiaWpisNieobsluzonegoBledu)
{
    KatalogTestowy k;
    // The printer setting off, so start-up does not try the held port itself.
    k.UstawIni("LOGUJ_KOMUNIKACJE=T\r\n", "[MERKON]\r\nWspolpracaZDrukarkaFiskalna=0\r\n");
    k.UstawMerkonIni("[AWARIE]\r\nPortZajety=1\r\n");
    auto okno = k.Uruchom();
    struct Przypadek {
        std::function<void()> wywolaj;
        const char* nadawca;
    };
    const Przypadek przypadki[] = {
        {[&] { okno->pmiTestPolaczeniaZDrukarkaFiskalna->trigger(); }, "QAction"},
        {[&] { okno->pmiTestPobraniaDatyZDrukarkiFiskalnej->trigger(); }, "QAction"},
        {[&] { okno->pmiKonfiguracjaDrukarkiFiskalnej->trigger(); }, "QAction"},
        {[&] { okno->btnKonfigDrukarki->click(); }, "QPushButton"},
    };
    size_t wpisow = 0;
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nadawca);
        p.wywolaj();
        const std::string plik = k.PlikBledow();
        const auto wpis = NajnowszyWpis(plik);
        ASSERT_GE(wpis.size(), 5u) << plik;
        EXPECT_EQ(wpis[0], PL("Nieobsłużony błąd:"));
        EXPECT_EQ(wpis[1], std::string("Nadawca: ") + p.nadawca);
        EXPECT_EQ(wpis[2], PL("Klasa błędu: Exception"));
        EXPECT_EQ(wpis[3], PL("Komunikat błędu: Próba komunikacji z drukarką fiskalną nie powiodła się."));
        EXPECT_NE(wpis[4].find("COM1"), std::string::npos) << wpis[4]; // the driver's own message follows
        // One entry per command; the waiting window closed, the lock released, nothing on screen but the window.
        size_t n = 0;
        for (size_t i = 0; (i = plik.find(PL("Nieobsłużony błąd:"), i)) != std::string::npos; ++i)
            ++n;
        EXPECT_EQ(n, ++wpisow);
        EXPECT_EQ(frmOknoOczekiwania, nullptr);
        EXPECT_TRUE(SekcjaWolna(*okno->SekcjaKrytycznaWatkuGlownego()));
        EXPECT_TRUE(okno->NapisyPodczasCzekania.empty());
        for (QWidget* w : QApplication::topLevelWidgets())
            EXPECT_TRUE(w == okno.get() || !w->isVisible()) << w->metaObject()->className();
        EXPECT_TRUE(okno->CzyIkonyMigaja());
    }
    // The recorded error also shows in the traffic view.
    EXPECT_NE(okno->TrescMemKom().find(PL("Nieobsłużony błąd:")), std::string::npos);
}

TEST(Bledy, PrzegladarkaPokazujePlikBledowABrakPlikuToEFOpenError)
{
    KatalogTestowy k;
    k.UstawIni();
    auto okno = k.Uruchom();

    // The viewer is modal: read it and close it from the loop it runs.
    std::vector<std::string> widziane;
    int pokazan = 0;
    QTimer obserwator;
    QObject::connect(&obserwator, &QTimer::timeout, [&] {
        if (auto* d = qobject_cast<TfrmZdalnyBledy*>(QApplication::activeModalWidget())) {
            ++pokazan;
            widziane = Linie(Win1250::zQString(d->memBledy->toPlainText()), "\n");
            d->reject();
        }
    });
    obserwator.start(10);

    k.ZapiszPlik(QStringLiteral("Wirmax_bledy.txt"), PL("pierwsza linia zażółć\r\ndruga\r\n"));
    okno->btnBledy->click();
    EXPECT_EQ(pokazan, 1);
    EXPECT_EQ(widziane, (std::vector<std::string>{PL("pierwsza linia zażółć"), "druga", ""}));

    // The file is read from the folder fixed at start-up, not from the current one.
    QDir::setCurrent(QDir::tempPath());
    QFile::remove(k.Sciezka(QStringLiteral("Wirmax_bledy.txt")));
    EXPECT_THROW(okno->btnBledyClick(), EFOpenError);
    okno->btnBledy->click();
    Przetwarzaj(50);
    EXPECT_EQ(pokazan, 1);
    const auto wpis = NajnowszyWpis(k.PlikBledow());
    ASSERT_GE(wpis.size(), 4u) << k.PlikBledow();
    EXPECT_EQ(wpis[0], PL("Nieobsłużony błąd:"));
    EXPECT_EQ(wpis[1], "Nadawca: QPushButton");
    EXPECT_EQ(wpis[2], PL("Klasa błędu: EFOpenError"));
    EXPECT_EQ(wpis[3].rfind(PL("Komunikat błędu: Cannot open file"), 0), 0u) << wpis[3];
    k.Aktywuj();
}

TEST(PoleceniaDrukarki, ZajetaSekcjaNieBlokujeWatkuGlownegoAPolecenieCzekaNaKolej)
{
    KatalogTestowy k;
    k.UstawIni("LOGUJ_KOMUNIKACJE=T\r\n");
    auto okno = k.Uruchom();
    ASSERT_TRUE(okno->Protokol()->CzyZaladowanoSterownikPantorel());

    // A thread that holds the dispatcher lock the way a connection does while its run waits.
    std::mutex m;
    std::condition_variable cv;
    bool trzyma = false, pusc = false;
    std::thread posiadacz([&] {
        std::lock_guard<TSekcjaKrytyczna> sekcja(*okno->SekcjaKrytycznaWatkuGlownego());
        std::unique_lock<std::mutex> b(m);
        trzyma = true;
        cv.notify_all();
        cv.wait(b, [&] { return pusc; });
    });
    {
        std::unique_lock<std::mutex> b(m);
        cv.wait(b, [&] { return trzyma; });
    }
    // A real client's call queues behind it.
    KlientTestowy c(k.Port());
    const std::string zadanie = Wywolanie("K", "mkNumerUnikatowy", {""});
    c.WyslijLinie(zadanie);

    // An idle timer's firing is stale while a run holds the lock: it leaves the driver be.
    okno->tmrZwolnijSterownikTimer();
    okno->tmrPodtrzymujPolaczenieZDrukarkaTimer();
    EXPECT_TRUE(okno->Protokol()->CzyZaladowanoSterownikPantorel());

    okno->pmiTestPolaczeniaZDrukarkaFiskalna->trigger();
    okno->pmiTestPobraniaDatyZDrukarkiFiskalnej->trigger();
    // Back at once, nothing run yet, and the loop goes on: timers fire, events arrive.
    EXPECT_TRUE(okno->NapisyPodczasCzekania.empty());
    bool timer = false;
    QTimer::singleShot(50, [&] { timer = true; });
    EXPECT_TRUE(Czekaj([&] { return timer && okno->TrescMemKom().find("Odebrane: " + zadanie) != std::string::npos; }));
    Przetwarzaj(200);
    EXPECT_TRUE(okno->NapisyPodczasCzekania.empty());
    EXPECT_EQ(frmOknoOczekiwania, nullptr);

    {
        std::lock_guard<std::mutex> b(m);
        pusc = true;
    }
    cv.notify_all();
    posiadacz.join();
    std::string odpowiedz;
    ASSERT_TRUE(c.CzytajLinie(odpowiedz));
    EXPECT_NE(odpowiedz.find("SYM12345678"), std::string::npos) << odpowiedz;
    ASSERT_TRUE(Czekaj([&] { return okno->NapisyPodczasCzekania.size() == 2; }));
    // Each waits its own turn; which of the two gets the lock first is not fixed.
    auto napisy = okno->NapisyPodczasCzekania;
    std::sort(napisy.begin(), napisy.end());
    EXPECT_EQ(napisy, (std::vector<std::string>{"Data ustawiona w drukarce: " + Dzis(),
                                                PL("Połączono z drukarką o numerze: SYM12345678")}));
    EXPECT_FALSE(k.Istnieje(QStringLiteral("Wirmax_bledy.txt")));
    c.Rozlacz();
}
