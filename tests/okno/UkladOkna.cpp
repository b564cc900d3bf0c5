// Where the controls sit, the window placement kept across starts, and the
// screenshot of the window with traffic (under a real X server).
#include "Pomoc.h"

#include "Win1250.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QWindow>

#include <cstdio>

namespace {
QRect W(const QWidget* w, const QWidget* okno)
{
    return QRect(w->mapTo(okno, QPoint(0, 0)), w->size());
}

// The design: a 39-pixel panel on top with the two buttons on the left and the
// check box held to the right edge, the memo in the middle, a 39-pixel panel with
// "Wyczyść" at the bottom, and the status bar under it.
void SprawdzUklad(TfrmMerkonZdalne& okno)
{
    const int szer = okno.width(), wys = okno.height();
    const QRect gora = W(okno.pnlGorny, &okno), dol = W(okno.pnlDolny, &okno), memo = W(okno.memKom, &okno);
    const QRect status = W(okno.StatusBar1, &okno);
    EXPECT_EQ(gora, QRect(0, 0, szer, 39));
    const QRect konfig = W(okno.btnKonfigDrukarki, &okno), bledy = W(okno.btnBledy, &okno);
    const QRect na_wierzchu = W(okno.cbNaWierzchu, &okno);
    EXPECT_TRUE(gora.contains(konfig) && gora.contains(bledy) && gora.contains(na_wierzchu));
    EXPECT_LE(konfig.left(), 10);
    EXPECT_LT(konfig.right(), bledy.left());
    EXPECT_LT(bledy.right(), na_wierzchu.left());
    EXPECT_LE(szer - 1 - na_wierzchu.right(), 12);
    EXPECT_EQ(memo.top(), gora.bottom() + 1);
    EXPECT_EQ(memo.bottom() + 1, dol.top());
    EXPECT_EQ(memo.width(), szer);
    EXPECT_EQ(dol.height(), 39);
    EXPECT_EQ(dol.width(), szer);
    EXPECT_EQ(dol.bottom() + 1, status.top());
    EXPECT_EQ(status.bottom() + 1, wys);
    const QRect wyczysc = W(okno.btnWyczysc, &okno);
    EXPECT_TRUE(dol.contains(wyczysc));
    EXPECT_LE(wyczysc.left(), 10);
    EXPECT_EQ(Win1250::zQString(okno.btnWyczysc->text()), PL("Wyczyść"));
    EXPECT_EQ(Win1250::zQString(okno.btnKonfigDrukarki->text()), "Konfiguracja drukarki");
    EXPECT_EQ(Win1250::zQString(okno.btnBledy->text()), PL("Błędy"));
    EXPECT_EQ(Win1250::zQString(okno.cbNaWierzchu->text()), "okno na wierzchu");
    EXPECT_EQ(okno.StatusPanel0->text(), QStringLiteral("Aktywny"));
    EXPECT_EQ(okno.StatusPanel0->width(), 100);
    EXPECT_TRUE(status.contains(W(okno.StatusPanel0, &okno)));
    // Each text fits its control.
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{okno.btnKonfigDrukarki, okno.btnBledy,
                                                                      okno.btnWyczysc, okno.cbNaWierzchu})
        EXPECT_GE(b->width(), b->sizeHint().width()) << b->objectName().toStdString();
}

// Widening the window keeps the check box at the right edge and the buttons where they were.
void SprawdzKotwiczenie(TfrmMerkonZdalne& okno)
{
    const int odstep = okno.width() - W(okno.cbNaWierzchu, &okno).right();
    const QPoint przycisk = W(okno.btnBledy, &okno).topLeft();
    okno.resize(okno.width() + 150, okno.height() + 60);
    Czekaj([] { return false; }, 50);
    EXPECT_EQ(okno.width() - W(okno.cbNaWierzchu, &okno).right(), odstep);
    EXPECT_EQ(W(okno.btnBledy, &okno).topLeft(), przycisk);
    EXPECT_EQ(okno.pnlGorny->height(), 39);
    EXPECT_EQ(okno.pnlDolny->height(), 39);
    okno.resize(okno.width() - 150, okno.height() - 60);
    Czekaj([] { return false; }, 50);
}

// Some traffic for the view: two calls on one connection.
void Ruch(TfrmMerkonZdalne& okno, int port)
{
    KlientTestowy c(port);
    ASSERT_TRUE(c.Polaczony());
    std::string odpowiedz;
    c.WyslijLinie(Wywolanie("Z1", "mkTestujPolaczenieZWirmax"));
    ASSERT_TRUE(c.CzytajLinie(odpowiedz));
    c.WyslijLinie(Wywolanie("Z2", "mkNumerUnikatowy", {""}));
    ASSERT_TRUE(c.CzytajLinie(odpowiedz));
    c.Rozlacz();
    ASSERT_TRUE(Czekaj(
        [&] { return Win1250::zQString(okno.memKom->toPlainText()).find(PL("Rozłączony")) != std::string::npos; }));
}
} // namespace

TEST(UkladOkna, KontrolkiNaMiejscachProjektu)
{
    KatalogTestowy k;
    k.UstawIni("LOGUJ_KOMUNIKACJE=T\r\n");
    auto okno = k.Uruchom();
    ASSERT_TRUE(okno->isVisible());
    Czekaj([] { return false; }, 50);
    // The designed size and place on a first start.
    EXPECT_EQ(okno->geometry(), QRect(568, 498, 389, 366));
    SprawdzUklad(*okno);
    SprawdzKotwiczenie(*okno);
    EXPECT_FALSE(okno->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(okno->windowFlags() & Qt::WindowMinimizeButtonHint);
}

TEST(UkladOkna, PolozenieINaWierzchuZapisanePrzyZamknieciuIPrzywrocone)
{
    struct Przypadek {
        const char* nazwa;
        QRect polozenie;
        bool na_wierzchu;
        std::function<void(TfrmMerkonZdalne&)> zamknij;
    };
    const Przypadek przypadki[] = {
        {"krzyzyk", QRect(120, 80, 500, 420), true, [](TfrmMerkonZdalne& o) { o.close(); }},
        {"Zamknij", QRect(30, 40, 420, 300), false, [](TfrmMerkonZdalne& o) { o.mZamknij->trigger(); }},
    };
    KatalogTestowy k;
    k.UstawIni("LOGUJ_KOMUNIKACJE=T\r\n");
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        {
            auto okno = k.Uruchom();
            okno->setGeometry(p.polozenie);
            if (okno->cbNaWierzchu->isChecked() != p.na_wierzchu)
                okno->cbNaWierzchu->click();
            // Ticking takes effect at once.
            EXPECT_EQ(bool(okno->windowFlags() & Qt::WindowStaysOnTopHint), p.na_wierzchu);
            EXPECT_TRUE(okno->isVisible());
            p.zamknij(*okno);
        }
        const std::string ini = k.CzytajPlik(QStringLiteral("Wirmax.ini"));
        const auto& g = p.polozenie;
        const std::string okno_ini = "[Okno]\r\nWysokosc=" + std::to_string(g.height()) +
                                     "\r\nSzerokosc=" + std::to_string(g.width()) +
                                     "\r\nLewo=" + std::to_string(g.x()) + "\r\nGora=" + std::to_string(g.y()) +
                                     "\r\nNaWierzchu=" + (p.na_wierzchu ? "1" : "0") + "\r\n";
        EXPECT_NE(ini.find(okno_ini), std::string::npos) << ini;

        auto okno = k.Uruchom();
        EXPECT_EQ(okno->geometry(), p.polozenie);
        EXPECT_EQ(okno->cbNaWierzchu->isChecked(), p.na_wierzchu);
        EXPECT_EQ(bool(okno->windowFlags() & Qt::WindowStaysOnTopHint), p.na_wierzchu);
        EXPECT_TRUE(okno->isVisible());
    }
}

// Minimising hides the window to the tray, where a click brings it back; without
// a notification area the window is the only way in, so it stays.
void SprawdzMinimalizacje(TfrmMerkonZdalne& okno, bool zasobnik)
{
    okno.showMinimized();
    if (zasobnik) {
        ASSERT_TRUE(Czekaj([&] { return !okno.isVisible(); }, 3000));
        emit okno.FTrayIcon->activated(QSystemTrayIcon::Trigger);
        EXPECT_TRUE(okno.isVisible());
        EXPECT_FALSE(okno.isMinimized());
    }
    else {
        Przetwarzaj(100);
        EXPECT_TRUE(okno.isVisible());
    }
}

TEST(UkladOkna, MinimalizacjaBezZasobnikaNieChowaOkna)
{
    if (QSystemTrayIcon::isSystemTrayAvailable())
        GTEST_SKIP() << "this desktop has a notification area";
    KatalogTestowy k;
    k.UstawIni("LOGUJ_KOMUNIKACJE=T\r\n");
    auto okno = k.Uruchom();
    SprawdzMinimalizacje(*okno, false);
}

// The Ekran tests run through zrzut.sh under Xvfb (with trayer as the notification area).
TEST(Ekran, ZrzutOknaZRuchemDoPng)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server: run through tests/okno/zrzut.sh";
    const bool z_zasobnikiem = qEnvironmentVariable("WIRMAX_ZRZUT_ZASOBNIK") == QLatin1String("1");
    if (z_zasobnikiem) {
        ASSERT_TRUE(Czekaj([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 5000));
    }

    KatalogTestowy k;
    k.UstawIni("LOGUJ_KOMUNIKACJE=T\r\n");
    auto okno = k.Uruchom();
    okno->move(40, 60);
    ASSERT_TRUE(Czekaj([&] { return okno->isVisible() && okno->windowHandle() && okno->windowHandle()->isExposed(); }));
    Ruch(*okno, k.Port());
    SprawdzUklad(*okno);
    SprawdzKotwiczenie(*okno);
    if (z_zasobnikiem) {
        EXPECT_TRUE(okno->FTrayIcon->isVisible());
        EXPECT_TRUE(Czekaj([&] { return okno->FTrayIcon->geometry().isValid(); }, 3000));
    }
    Czekaj([] { return false; }, 200);

    const QString okno_png = QStringLiteral(WIRMAX_BUILD_DIR "/zrzut_okna.png");
    const QPixmap obraz = okno->grab();
    ASSERT_TRUE(obraz.save(okno_png)) << okno_png.toStdString();
    EXPECT_EQ(obraz.size(), okno->size());
    // The whole screen too, with the tray icon in the notification area.
    const QString ekran_png = QStringLiteral(WIRMAX_BUILD_DIR "/zrzut_ekranu.png");
    EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(ekran_png));
    std::printf("Zrzut okna: %s\nZrzut ekranu: %s\n", qPrintable(okno_png), qPrintable(ekran_png));
    SprawdzMinimalizacje(*okno, z_zasobnikiem);
}

TEST(Ekran, NieudanyStartPokazujeKomunikatAZamykaSieNaSIGTERM)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server: run through tests/okno/zrzut.sh";
    KatalogTestowy k;
    k.UstawIni("", "[MERKON]\r\nWspolpracaZDrukarkaFiskalna=0\r\n");
    auto pierwszy = k.Uruchom();

    // A second program on the same port, with a display: the message goes to a box
    // and the program stays up with its tray menu.
    QTemporaryDir drugi;
    ASSERT_TRUE(drugi.isValid());
    QProcess p;
    ASSERT_TRUE(UruchomDrugiProgram(p, drugi.path(), k.Port(), false));
    EXPECT_FALSE(Czekaj([&] { return p.state() == QProcess::NotRunning; }, 1500));
    EXPECT_FALSE(p.readAllStandardError().contains("Wirmax: "));
    // SIGTERM while the box is up ends the program the way "Zamknij" does.
    p.terminate();
    ASSERT_TRUE(Czekaj([&] { return p.state() == QProcess::NotRunning; }, 5000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_NE(QFile(drugi.filePath(QStringLiteral("Wirmax.ini"))).size(), 0);
    {
        QFile f(drugi.filePath(QStringLiteral("Wirmax.ini")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll().contains("[Okno]")); // closed through FormClose
    }
}
