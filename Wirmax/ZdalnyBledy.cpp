#include "ZdalnyBledy.h"

#include "NarzedziaTekstu.h"

#include "Blad.h"
#include "Win1250.h"

#include <QFile>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QVBoxLayout>

TfrmZdalnyBledy::TfrmZdalnyBledy(QWidget* AOwner)
    : QDialog(AOwner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      memBledy(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("frmZdalnyBledy"));
    setWindowTitle(QString::fromUtf8("Błędy"));
    QFont czcionka = QGuiApplication::font();
    czcionka.setPointSize(8);
    setFont(czcionka);

    memBledy->setObjectName(QStringLiteral("memBledy"));
    memBledy->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    memBledy->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memBledy->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* uklad = new QVBoxLayout(this);
    uklad->setContentsMargins(0, 0, 0, 0);
    uklad->addWidget(memBledy);

    setFixedSize(453, 225);
    // Placed in the middle of the screen, not over the owner: moving it here also
    // keeps QDialog from re-centring it on its parent when shown.
    if (const QScreen* ekran = QGuiApplication::primaryScreen()) {
        const QRect obszar = ekran->geometry();
        move(obszar.x() + (obszar.width() - width()) / 2, obszar.y() + (obszar.height() - height()) / 2);
    }
}

void TfrmZdalnyBledy::Wczytaj(const QString& nazwa_pliku)
{
    QFile plik(nazwa_pliku);
    if (!plik.open(QIODevice::ReadOnly))
        throw EFOpenError(NarzedziaTekstu::KomunikatOtwarcia(nazwa_pliku, plik.errorString()));
    const QByteArray zawartosc = plik.readAll();
    if (plik.error() != QFileDevice::NoError)
        throw EInOutError("Cannot read file \"" + Win1250::zQString(nazwa_pliku) + "\". " +
                          Win1250::zQString(plik.errorString()));
    // setPlainText ends a line at CR LF, a lone CR and a lone LF alike.
    memBledy->setPlainText(Win1250::doQString(std::string_view(zawartosc.constData(), size_t(zawartosc.size()))));
}

void TfrmZdalnyBledy::Wyswietl(const QString& nazwa_pliku)
{
    Wczytaj(nazwa_pliku);
    exec();
}
