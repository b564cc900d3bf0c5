#include "LogTekstowy.h"

#include "Blad.h"
#include "NarzedziaTekstu.h"

#include <QDateTime>
#include <QFile>

TLogTekstowy::TLogTekstowy(QString pelna_nazwa_pliku, bool czy_dodawac_date_wpisu, bool czy_dodawac_znak_nowej_linii)
    : FNazwapliku(std::move(pelna_nazwa_pliku)), FCzyDodawacDateWpisu(czy_dodawac_date_wpisu),
      FCzyDodawacZnakNowejLinii(czy_dodawac_znak_nowej_linii)
{
}

void TLogTekstowy::Loguj(const std::string& str)
{
    std::string wpis = FCzyDodawacDateWpisu ? DodajDateICzasDoTekstuNaPoczatku(str) : str;
    if (FCzyDodawacZnakNowejLinii) wpis += "\r\n";

    // Opened for each entry and closed again (QFile closes on every path), so
    // the file on disk is complete after each call. Folders are never created.
    QFile f(FNazwapliku);
    const bool istnial = f.exists();
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) {
        if (istnial) throw EFOpenError(NarzedziaTekstu::KomunikatOtwarcia(FNazwapliku, f.errorString()));
        throw EFCreateError(NarzedziaTekstu::KomunikatUtworzenia(FNazwapliku, f.errorString()));
    }
    // A short write (disk full) is not reported: the log must never stop its caller.
    f.write(wpis.data(), qint64(wpis.size()));
}

std::string TLogTekstowy::DodajDateICzasDoTekstuNaPoczatku(const std::string& str)
{
    return QDateTime::currentDateTime().toString(QStringLiteral("[yyyy.MM.dd HH:mm:ss]: ")).toStdString() + str;
}
