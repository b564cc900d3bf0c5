/*
 * Tests the single waiting window driven by free functions: WyswietlOknoOczekiwania shows it or
 * reuses the one in the global frmOknoOczekiwania, NapisOknoOczekiwania changes its text and size,
 * and ZamknijOknoOczekiwania destroys it. The helpers build texts of a given pixel width in the
 * label's font and read the label back as Windows-1250 bytes. The fixture closes the window in
 * TearDown, so each test starts with none. The cases cover centring, the width rules, no
 * shrinking, repositioning only past a 10 px drift, text replacement between callers, immediate
 * repaint and destruction with the owner.
 */
#include "OknoOczekiwania.h"
#include "Win1250.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTest>

namespace {
QRect Ekran()
{
    return QGuiApplication::primaryScreen()->geometry();
}

// The shortest text made of Polish words whose width in the font reaches
// `szerokosc` pixels; spaces let a wrapped label break it.
std::string TekstOSzerokosci(const QFont& czcionka, int szerokosc)
{
    const QFontMetrics miara(czcionka);
    // The phrase ends in a space, so a repeated cycle still gives break points for wrapping.
    const QString slowa = QString::fromUtf8("Trwa ładowanie sterownika drukarki fiskalnej ");
    QString tekst;
    // Characters are added one at a time, so the result is the shortest prefix of the repeated
    // phrase whose advance is at least szerokosc; its real width can be a few pixels over.
    for (int i = 0; miara.horizontalAdvance(tekst) < szerokosc; ++i)
        tekst += slowa[i % slowa.size()];
    return Win1250::zQString(tekst);
}

QFont CzcionkaNapisu()
{
    // Made the same way for every window, so a throw-away one tells the font.
    TfrmOknoOczekiwania wzor(nullptr);
    // A temporary window with no owner, destroyed when the function returns; only its label font
    // is kept.
    return wzor.lbNapis->font();
}

int SzerokoscTekstu(const std::string& tekst)
{
    // Converts the bytes back to QString, so the width is measured on the same text the window
    // receives.
    return QFontMetrics(CzcionkaNapisu()).horizontalAdvance(Win1250::doQString(tekst));
}

int LiczbaOkienOczekiwania()
{
    // Counts top-level widgets of the window type, so a second or leaked window shows up even if
    // the global points at only one.
    int liczba = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<TfrmOknoOczekiwania*>(w))
            ++liczba;
    return liczba;
}

std::string Napis()
{
    // Needs an open window: it dereferences the global without a check.
    return Win1250::zQString(frmOknoOczekiwania->lbNapis->text());
}

class OknoOczekiwania : public ::testing::Test {
  protected:
    // Closing after every test keeps the global window from leaking into the next one.
    void TearDown() override { ZamknijOknoOczekiwania(); }
};

TEST_F(OknoOczekiwania, PokazujeTekstNieModalnieNaSrodkuEkranu)
{
    const std::string tekst = PL("Trwa ładowanie sterownika drukarki fiskalnej...");
    WyswietlOknoOczekiwania(nullptr, tekst);
    ASSERT_NE(frmOknoOczekiwania, nullptr);
    TfrmOknoOczekiwania* okno = frmOknoOczekiwania;
    EXPECT_EQ(Napis(), tekst);
    EXPECT_TRUE(okno->isVisible());
    EXPECT_FALSE(okno->isModal());
    // Non-modal also means no other modal widget is active while it shows.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(okno->windowFlags() & Qt::FramelessWindowHint);
    // Centred on the primary screen with integer halving: a 1920 px screen and a 294 px window
    // give x = (1920 - 294) / 2 = 813.
    EXPECT_EQ(okno->x(), Ekran().x() + (Ekran().width() - okno->width()) / 2);
    EXPECT_EQ(okno->y(), Ekran().y() + (Ekran().height() - okno->height()) / 2);
    EXPECT_TRUE(okno->lbNapis->font().bold());
    EXPECT_EQ(okno->lbNapis->alignment(), Qt::AlignCenter);
}

struct PrzypadekRozmiaru {
    // Target width in pixels for TekstOSzerokosci; the text built from it can be slightly wider.
    int szerokoscTekstu;
    // Expected client width from the measured width of the text; 0 leaves the design width.
    int dodatekDoSzerokosci;
    // Non-zero gives a fixed expected width that overrides the measured text.
    int stalaSzerokosc;
    // Whether the label wraps, which also adds one line height to the 94 px window height.
    bool zawija;
};

class RozmiarOkna : public OknoOczekiwania, public ::testing::WithParamInterface<PrzypadekRozmiaru> {};

TEST_P(RozmiarOkna, DopasowujeSieDoTekstu)
{
    const PrzypadekRozmiaru p = GetParam();
    const std::string tekst = TekstOSzerokosci(CzcionkaNapisu(), p.szerokoscTekstu);
    const int zmierzona = SzerokoscTekstu(tekst);
    WyswietlOknoOczekiwania(nullptr, tekst);
    ASSERT_NE(frmOknoOczekiwania, nullptr);
    TfrmOknoOczekiwania* okno = frmOknoOczekiwania;
    const int wysokoscLinii = QFontMetrics(okno->lbNapis->font()).height();

    // Example: a 250 px target might measure 252 px, giving 252 + 32 = 284.
    const int szerokosc = p.stalaSzerokosc ? p.stalaSzerokosc : zmierzona + p.dodatekDoSzerokosci;
    EXPECT_EQ(okno->width(), szerokosc) << "tekst " << zmierzona << " px";
    EXPECT_EQ(okno->height(), p.zawija ? wysokoscLinii + 94 : 94);
    EXPECT_EQ(okno->lbNapis->wordWrap(), p.zawija);

    EXPECT_EQ(okno->pnlPodklad->geometry(), okno->rect());
    // The inner panel keeps a 4 px border on every side, so it is 8 px smaller than the window in
    // both directions.
    EXPECT_EQ(okno->pnlNapis->geometry(), QRect(4, 4, szerokosc - 8, okno->height() - 8));
    EXPECT_EQ(okno->lbNapis->geometry(), okno->pnlNapis->contentsRect());
    // The whole text fits: on one line, or wrapped within the label's height.
    if (p.zawija) {
        // heightForWidth gives the height the wrapped text needs at the label's current width.
        EXPECT_LE(okno->lbNapis->heightForWidth(okno->lbNapis->width()), okno->lbNapis->height());
    }
    else {
        EXPECT_GE(okno->lbNapis->width(), zmierzona);
    }
    EXPECT_EQ(okno->x(), Ekran().x() + (Ekran().width() - szerokosc) / 2);
}

// The label starts 216 px wide inside the designed panel; only a text wider than
// that resizes the window, and then by the text, so 250 px gives less than 294.
INSTANTIATE_TEST_SUITE_P(Szerokosci, RozmiarOkna,
                         ::testing::Values(PrzypadekRozmiaru{100, 0, 294, false}, PrzypadekRozmiaru{210, 0, 294, false},
                                           PrzypadekRozmiaru{250, 32, 0, false}, PrzypadekRozmiaru{300, 32, 0, false},
                                           PrzypadekRozmiaru{400, 0, 432, true}, PrzypadekRozmiaru{500, 0, 432, true}));

TEST_F(OknoOczekiwania, NapisPowiekszaOknoIWyrownujeJeWPoziomie)
{
    WyswietlOknoOczekiwania(nullptr, TekstOSzerokosci(CzcionkaNapisu(), 100));
    ASSERT_NE(frmOknoOczekiwania, nullptr);
    TfrmOknoOczekiwania* okno = frmOknoOczekiwania;
    // The vertical position is moved by hand so the next check can show that the new text leaves
    // it alone.
    okno->move(okno->x(), 17);

    const std::string dluzszy = TekstOSzerokosci(CzcionkaNapisu(), 300);
    NapisOknoOczekiwania(dluzszy);
    EXPECT_EQ(Napis(), dluzszy);
    // The window grows to the new text's width plus 32 and is centred again.
    EXPECT_EQ(okno->width(), SzerokoscTekstu(dluzszy) + 32);
    EXPECT_EQ(okno->x(), Ekran().x() + (Ekran().width() - okno->width()) / 2);
    EXPECT_EQ(okno->y(), 17) << "only the horizontal position follows the text";
}

TEST_F(OknoOczekiwania, NigdyNieZmniejszaOkna)
{
    WyswietlOknoOczekiwania(nullptr, TekstOSzerokosci(CzcionkaNapisu(), 500));
    ASSERT_NE(frmOknoOczekiwania, nullptr);
    TfrmOknoOczekiwania* okno = frmOknoOczekiwania;
    const QSize duzy = okno->size();
    // 432 is the largest width in the cases above, reached with wrapping.
    ASSERT_EQ(duzy.width(), 432);

    // Each shorter text, wrapped or not, must keep both the window and the inner panel at the
    // large size.
    for (int szerokosc : {100, 300, 410}) {
        const std::string tekst = TekstOSzerokosci(CzcionkaNapisu(), szerokosc);
        NapisOknoOczekiwania(tekst);
        EXPECT_EQ(Napis(), tekst);
        EXPECT_EQ(okno->size(), duzy) << "tekst " << szerokosc << " px";
        EXPECT_EQ(okno->pnlNapis->geometry(), QRect(4, 4, duzy.width() - 8, duzy.height() - 8));
    }
}

TEST_F(OknoOczekiwania, NapisPrzesuwaOknoTylkoGdyOdbiegaOWiecejNiz10Pikseli)
{
    const std::string tekst = PL("Test połączenia z drukarką fiskalną...");
    WyswietlOknoOczekiwania(nullptr, tekst);
    ASSERT_NE(frmOknoOczekiwania, nullptr);
    TfrmOknoOczekiwania* okno = frmOknoOczekiwania;
    // The centred x for this text; the width stays the same in the loop because the text is the
    // same.
    const int srodek = okno->x();
    for (int przesuniecie : {10, -10, 11, -11, 200}) {
        okno->move(srodek + przesuniecie, okno->y());
        NapisOknoOczekiwania(tekst);
        // Example: a shift of 10 stays at srodek + 10, while 11 or 200 snaps back to srodek.
        const int oczekiwana = std::abs(przesuniecie) > 10 ? srodek : srodek + przesuniecie;
        EXPECT_EQ(okno->x(), oczekiwana) << "przesuniecie " << przesuniecie;
    }
}

struct PrzypadekZastapienia {
    const char* pierwszy;
    const char* drugi;
    // Whether the second call's text is expected on screen instead of the first.
    bool drugiZastepuje;
};

class ZastepowanieNapisu : public OknoOczekiwania, public ::testing::WithParamInterface<PrzypadekZastapienia> {};

TEST_P(ZastepowanieNapisu, TylkoDomyslnyNapisUstepujeInnemu)
{
    const PrzypadekZastapienia p = GetParam();
    // A stack owner for the first call; the second call passes none.
    QWidget wlasciciel;
    WyswietlOknoOczekiwania(&wlasciciel, PL(p.pierwszy));
    ASSERT_NE(frmOknoOczekiwania, nullptr);
    TfrmOknoOczekiwania* pierwsze = frmOknoOczekiwania;

    WyswietlOknoOczekiwania(nullptr, PL(p.drugi));
    EXPECT_EQ(frmOknoOczekiwania, pierwsze) << "one window at a time";
    EXPECT_EQ(LiczbaOkienOczekiwania(), 1);
    EXPECT_EQ(pierwsze->parentWidget(), &wlasciciel) << "the second owner is not used";
    EXPECT_EQ(Napis(), PL(p.drugiZastepuje ? p.drugi : p.pierwszy));
    // Closed here, while wlasciciel still exists; the owner is destroyed when the body ends.
    ZamknijOknoOczekiwania();
}

INSTANTIATE_TEST_SUITE_P(
    Przypadki, ZastepowanieNapisu,
    ::testing::Values(PrzypadekZastapienia{"Proszę czekać...", "Trwa ładowanie sterownika...", true},
                      PrzypadekZastapienia{"Trwa ładowanie sterownika...", "Proszę czekać...", false},
                      PrzypadekZastapienia{"Trwa ładowanie sterownika...", "Test daty...", false},
                      PrzypadekZastapienia{"Proszę czekać...", "Proszę czekać...", false},
                      // Letter case counts: this is not the default text.
                      PrzypadekZastapienia{"proszę czekać...", "Test daty...", false}));

// Counts paint events of waiting-window labels, wherever they come from.
class LicznikMalowania : public QObject {
  public:
    // Incremented for each paint of any object named lbNapis, in any window.
    int liczba = 0;

  protected:
    bool eventFilter(QObject* obiekt, QEvent* zdarzenie) override
    {
        if (zdarzenie->type() == QEvent::Paint && obiekt->objectName() == QLatin1String("lbNapis"))
            ++liczba;
        // Returning false lets every event through, so counting does not change what is drawn.
        return false;
    }
};

TEST_F(OknoOczekiwania, NowyNapisMalowanyOdRazuBezPetliZdarzen)
{
    // The callers block the main thread right after changing the text, so it
    // must be drawn before the call returns, not by a later pass of the event loop.
    WyswietlOknoOczekiwania(nullptr, PL("Trwa ładowanie sterownika drukarki fiskalnej..."));
    ASSERT_NE(frmOknoOczekiwania, nullptr);
    // Waiting for exposure and flushing events first clears pending paints, so only paints caused
    // by the call below are counted.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frmOknoOczekiwania));
    QApplication::processEvents();

    LicznikMalowania licznik;
    qApp->installEventFilter(&licznik);
    NapisOknoOczekiwania(PL("Test połączenia z drukarką fiskalną..."));
    // Removed before any return to the event loop, so only paints done inside NapisOknoOczekiwania
    // count.
    qApp->removeEventFilter(&licznik);
    EXPECT_GT(licznik.liczba, 0);
}

TEST_F(OknoOczekiwania, BezOknaNapisIZamknijNicNieRobia)
{
    ASSERT_EQ(frmOknoOczekiwania, nullptr);
    // Both calls must be no-ops with no window open.
    NapisOknoOczekiwania(PL("Zmiana napisu"));
    ZamknijOknoOczekiwania();
    EXPECT_EQ(frmOknoOczekiwania, nullptr);
    EXPECT_EQ(LiczbaOkienOczekiwania(), 0);
}

TEST_F(OknoOczekiwania, ZamknijNiszczyOkno)
{
    WyswietlOknoOczekiwania(nullptr, PL(S_PROSZE_CZEKAC));
    // QPointer becomes null when the widget is deleted, so the test tells destruction apart from
    // just hiding.
    QPointer<TfrmOknoOczekiwania> okno = frmOknoOczekiwania;
    ASSERT_FALSE(okno.isNull());
    ZamknijOknoOczekiwania();
    EXPECT_TRUE(okno.isNull());
    EXPECT_EQ(frmOknoOczekiwania, nullptr);
    EXPECT_EQ(LiczbaOkienOczekiwania(), 0);

    // A later show starts a fresh window with its design size.
    WyswietlOknoOczekiwania(nullptr, TekstOSzerokosci(CzcionkaNapisu(), 100));
    ASSERT_NE(frmOknoOczekiwania, nullptr);
    // 294 by 94 is the design size, so nothing from the earlier window carries over.
    EXPECT_EQ(frmOknoOczekiwania->size(), QSize(294, 94));
}

TEST_F(OknoOczekiwania, ZniszczenieWlascicielaZwalniaOkno)
{
    auto* wlasciciel = new QWidget;
    WyswietlOknoOczekiwania(wlasciciel, PL(S_PROSZE_CZEKAC));
    QPointer<TfrmOknoOczekiwania> okno = frmOknoOczekiwania;
    ASSERT_FALSE(okno.isNull());
    EXPECT_EQ(okno->parentWidget(), wlasciciel);
    // An owned top-level window: deleting the owner deletes it too.
    EXPECT_TRUE(okno->isWindow()) << "a window of its own, not a child drawn inside the owner";

    delete wlasciciel;
    EXPECT_TRUE(okno.isNull());
    // The global is cleared as well, so the calls below find no window rather than a dangling
    // pointer.
    EXPECT_EQ(frmOknoOczekiwania, nullptr);
    // Nothing left to reach: these must not touch the destroyed window.
    NapisOknoOczekiwania(PL("Po zamknięciu"));
    ZamknijOknoOczekiwania();
    WyswietlOknoOczekiwania(nullptr, PL(S_PROSZE_CZEKAC));
    EXPECT_NE(frmOknoOczekiwania, nullptr);
}
} // namespace
