#pragma once
// Append-only text log: the file is opened, appended to and closed for every
// entry, so what is on disk is complete after each call.
#include <QString>
#include <string>

class TLogTekstowy {
public:
    TLogTekstowy(QString pelna_nazwa_pliku, bool czy_dodawac_date_wpisu, bool czy_dodawac_znak_nowej_linii);
    // Raises EFOpenError / EFCreateError when the file cannot be opened or created.
    void Loguj(const std::string& str);
    void Dopisz(const std::string& str) { Loguj(str); }
    // "[yyyy.mm.dd hh:nn:ss]: " of the current local time, then str.
    static std::string DodajDateICzasDoTekstuNaPoczatku(const std::string& str);
    const QString& NazwaPliku() const { return FNazwapliku; }

private:
    QString FNazwapliku;
    bool FCzyDodawacDateWpisu;
    bool FCzyDodawacZnakNowejLinii;
};
