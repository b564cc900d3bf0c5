#include "OknoOczekiwania.h"

#include "Win1250.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include <cstdlib>

TfrmOknoOczekiwania* frmOknoOczekiwania = nullptr;
const char* const S_PROSZE_CZEKAC = "Proszę czekać...";

namespace {
QRect ObszarEkranu()
{
    const QScreen* ekran = QGuiApplication::primaryScreen();
    return ekran ? ekran->geometry() : QRect();
}

int LewaKrawedzNaSrodku(const QWidget* okno)
{
    const QRect ekran = ObszarEkranu();
    return ekran.x() + (ekran.width() - okno->width()) / 2;
}

// Runs when the application object goes away, so a window nobody closed does not
// outlive the widget machinery; nothing may escape at that point.
void ZamknijPrzyKoncuProgramu()
{
    try {
        ZamknijOknoOczekiwania();
    }
    catch (...) {
    }
}
} // namespace

TfrmOknoOczekiwania::TfrmOknoOczekiwania(QWidget* AOwner)
    : QWidget(AOwner, Qt::Window | Qt::FramelessWindowHint), pnlPodklad(new QFrame(this)),
      pnlNapis(new QFrame(pnlPodklad)), lbNapis(new QLabel(pnlNapis)), FWysokoscBazowa(94)
{
    setObjectName(QStringLiteral("frmOknoOczekiwania"));
    pnlPodklad->setObjectName(QStringLiteral("pnlPodklad"));
    pnlNapis->setObjectName(QStringLiteral("pnlNapis"));
    lbNapis->setObjectName(QStringLiteral("lbNapis"));

    QFont czcionka = QGuiApplication::font();
    czcionka.setPointSize(8);
    setFont(czcionka);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);

    pnlPodklad->setFrameStyle(QFrame::NoFrame);

    // A 1 px raised edge around a 1 px sunken one.
    pnlNapis->setFrameStyle(QFrame::Box | QFrame::Raised);
    pnlNapis->setLineWidth(1);
    pnlNapis->setMidLineWidth(0);

    QFont czcionkaNapisu = czcionka;
    czcionkaNapisu.setPointSize(10);
    czcionkaNapisu.setBold(true);
    lbNapis->setFont(czcionkaNapisu);
    lbNapis->setAlignment(Qt::AlignCenter);
    lbNapis->setWordWrap(false);
    lbNapis->setAutoFillBackground(false);

    resize(294, FWysokoscBazowa);
    pnlPodklad->setGeometry(rect());
    pnlNapis->setGeometry(39, 13, 220, 68);
    UlozNapis();
}

TfrmOknoOczekiwania::~TfrmOknoOczekiwania()
{
    // The owner may take the window down with itself; nobody must reach it then.
    if (frmOknoOczekiwania == this)
        frmOknoOczekiwania = nullptr;
}

void TfrmOknoOczekiwania::UstalRozmiarOkna()
{
    const QFontMetrics miara(lbNapis->font());
    const int szerokoscTekstu = miara.horizontalAdvance(lbNapis->text());
    if (lbNapis->width() < szerokoscTekstu) {
        if (szerokoscTekstu < 400) {
            resize(szerokoscTekstu + 32, height());
        }
        else {
            // A wide text wraps in a window of bounded width, one line taller.
            lbNapis->setWordWrap(true);
            resize(432, miara.height() + FWysokoscBazowa);
        }
    }
    // Set here and not only in resizeEvent: a hidden window gets its resize
    // event only when shown, and the label must be measured right away.
    pnlPodklad->setGeometry(rect());
    pnlNapis->setGeometry(4, 4, pnlPodklad->width() - 8, pnlPodklad->height() - 8);
    UlozNapis();
}

void TfrmOknoOczekiwania::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    pnlPodklad->setGeometry(rect());
}

void TfrmOknoOczekiwania::UlozNapis()
{
    lbNapis->setGeometry(pnlNapis->contentsRect());
}

void WyswietlOknoOczekiwania(QWidget* AOwner, const std::string& tekst)
{
    if (frmOknoOczekiwania) {
        // The default text gives way to a more specific one, never the reverse.
        const QString domyslny = QString::fromUtf8(S_PROSZE_CZEKAC);
        if (frmOknoOczekiwania->lbNapis->text() == domyslny && Win1250::doQString(tekst) != domyslny)
            NapisOknoOczekiwania(tekst);
        return;
    }
    auto* okno = new TfrmOknoOczekiwania(AOwner);
    frmOknoOczekiwania = okno;
    qAddPostRoutine(ZamknijPrzyKoncuProgramu);
    okno->lbNapis->setText(Win1250::doQString(tekst));
    okno->UstalRozmiarOkna();
    const QRect ekran = ObszarEkranu();
    okno->move(LewaKrawedzNaSrodku(okno), ekran.y() + (ekran.height() - okno->height()) / 2);
    okno->show();
    // The caller keeps the main thread busy next, so no event loop would paint it.
    okno->repaint();
}

void NapisOknoOczekiwania(const std::string& tekst)
{
    TfrmOknoOczekiwania* okno = frmOknoOczekiwania;
    if (!okno)
        return;
    okno->lbNapis->setText(Win1250::doQString(tekst));
    okno->UstalRozmiarOkna();
    okno->lbNapis->repaint();
    okno->pnlPodklad->repaint();
    const int lewa = LewaKrawedzNaSrodku(okno);
    // Small differences are left alone so the window does not jump about.
    if (std::abs(lewa - okno->x()) > 10) {
        okno->move(lewa, okno->y());
        okno->repaint();
    }
}

void ZamknijOknoOczekiwania()
{
    TfrmOknoOczekiwania* okno = frmOknoOczekiwania;
    if (!okno)
        return;
    qRemovePostRoutine(ZamknijPrzyKoncuProgramu);
    okno->close();
    frmOknoOczekiwania = nullptr;
    delete okno;
}
