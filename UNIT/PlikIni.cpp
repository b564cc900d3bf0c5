#include "PlikIni.h"

#include "Blad.h"
#include "NarzedziaTekstu.h"

#include <QFile>
#include <QSaveFile>

// Profile-file behaviour kept here:
// - Every call reads the file afresh; nothing is cached between calls.
// - Section lines are "[name]" (blanks around allowed); key lines are "key=value",
//   key and value trimmed on reading; ';' lines are comments. Where a name
//   repeats, the first occurrence counts, as the system's profile functions do.
// - A write rewrites the whole file atomically, keeping every other line byte for
//   byte (comments, blank lines, unknown text, their line ends). A new key goes
//   after the last non-blank line of its section; a new section goes at the end
//   of the file, after one blank line when the file does not already end with one.
// - New lines take the line end the file already uses (its first one), CR LF for
//   a new file.
// - Integers read as StrToInt reads them: decimal, or hexadecimal after "$", "x"
//   or "0x"; anything else (also an empty value) gives the default.

namespace {
using NarzedziaTekstu::Przytnij;
using NarzedziaTekstu::RowneBezWielkosci;

struct Linia {
    std::string tekst;
    std::string koniec; // "\r\n", "\n", "\r" or empty for a last line without one
};

struct Zawartosc {
    bool istnieje = false;
    std::vector<Linia> linie;
};

Zawartosc Wczytaj(const QString& sciezka, bool blad_gdy_nieczytelny)
{
    Zawartosc z;
    QFile f(sciezka);
    if (!f.exists()) return z;
    if (!f.open(QIODevice::ReadOnly)) {
        if (blad_gdy_nieczytelny) throw EFOpenError(NarzedziaTekstu::KomunikatOtwarcia(sciezka, f.errorString()));
        return z;
    }
    const QByteArray dane = f.readAll();
    z.istnieje = true;
    const std::string_view t(dane.constData(), size_t(dane.size()));
    size_t poczatek = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] != '\r' && t[i] != '\n') continue;
        const size_t dl_konca = (t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n') ? 2 : 1;
        z.linie.push_back({std::string(t.substr(poczatek, i - poczatek)), std::string(t.substr(i, dl_konca))});
        i += dl_konca - 1;
        poczatek = i + 1;
    }
    if (poczatek < t.size()) z.linie.push_back({std::string(t.substr(poczatek)), std::string()});
    return z;
}

// The name of a section line, or false when the line opens no section.
bool NazwaSekcji(const std::string& linia, std::string& nazwa)
{
    const std::string p = Przytnij(linia);
    if (p.empty() || p[0] != '[') return false;
    const size_t zamkniecie = p.find(']');
    if (zamkniecie == std::string::npos) return false;
    nazwa = Przytnij(std::string_view(p).substr(1, zamkniecie - 1));
    return true;
}

// Key and value of a key line, or false for comments and lines without '='.
bool KluczIWartosc(const std::string& linia, std::string& klucz, std::string& wartosc)
{
    const std::string p = Przytnij(linia);
    if (p.empty() || p[0] == ';' || p[0] == '[') return false;
    const size_t rowna = p.find('=');
    if (rowna == std::string::npos) return false;
    klucz = Przytnij(std::string_view(p).substr(0, rowna));
    wartosc = Przytnij(std::string_view(p).substr(rowna + 1));
    return true;
}

// Index of the first line of the section's body and one past its end; false when absent.
bool ZnajdzSekcje(const std::vector<Linia>& linie, const std::string& sekcja, size_t& od, size_t& do_)
{
    std::string nazwa;
    for (size_t i = 0; i < linie.size(); ++i) {
        if (!NazwaSekcji(linie[i].tekst, nazwa) || !RowneBezWielkosci(nazwa, sekcja)) continue;
        od = i + 1;
        do_ = od;
        while (do_ < linie.size() && !NazwaSekcji(linie[do_].tekst, nazwa)) ++do_;
        return true;
    }
    return false;
}

// Index of the key's line within the section, or npos.
size_t ZnajdzKlucz(const std::vector<Linia>& linie, size_t od, size_t do_, const std::string& klucz, std::string* wartosc)
{
    std::string k, w;
    for (size_t i = od; i < do_; ++i) {
        if (!KluczIWartosc(linie[i].tekst, k, w) || !RowneBezWielkosci(k, klucz)) continue;
        if (wartosc) *wartosc = w;
        return i;
    }
    return std::string::npos;
}

bool CzytajWartosc(const QString& sciezka, const std::string& sekcja, const std::string& klucz, std::string& wartosc)
{
    const Zawartosc z = Wczytaj(sciezka, false);
    size_t od = 0, do_ = 0;
    if (!ZnajdzSekcje(z.linie, sekcja, od, do_)) return false;
    return ZnajdzKlucz(z.linie, od, do_, klucz, &wartosc) != std::string::npos;
}

std::string KoniecLiniiPliku(const std::vector<Linia>& linie)
{
    for (const Linia& l : linie)
        if (!l.koniec.empty()) return l.koniec;
    return "\r\n";
}
} // namespace

TPlikIni::TPlikIni(QString sciezka) : FSciezka(std::move(sciezka)) {}

bool TPlikIni::KluczIstnieje(const std::string& sekcja, const std::string& klucz) const
{
    std::string w;
    return CzytajWartosc(FSciezka, sekcja, klucz, w);
}

std::string TPlikIni::CzytajStr(const std::string& sekcja, const std::string& klucz, const std::string& domyslna) const
{
    std::string w;
    return CzytajWartosc(FSciezka, sekcja, klucz, w) ? w : domyslna;
}

int32_t TPlikIni::CzytajInt(const std::string& sekcja, const std::string& klucz, int32_t domyslna) const
{
    std::string w;
    if (!CzytajWartosc(FSciezka, sekcja, klucz, w)) return domyslna;
    int32_t wynik = 0;
    return NarzedziaTekstu::SprobujStrNaInt(w, wynik) ? wynik : domyslna;
}

bool TPlikIni::CzytajBool(const std::string& sekcja, const std::string& klucz, bool domyslna) const
{
    return CzytajInt(sekcja, klucz, domyslna ? 1 : 0) != 0;
}

namespace {
// Adds the line "klucz=wartosc" (replacing the key when present); with no key,
// only makes sure that the section exists.
void ZapiszLinie(const QString& sciezka, const std::string& sekcja, const std::string* klucz, const std::string& wartosc)
{
    Zawartosc z = Wczytaj(sciezka, true);
    std::vector<Linia>& linie = z.linie;
    const std::string koniec = KoniecLiniiPliku(linie);

    size_t od = 0, do_ = 0;
    if (ZnajdzSekcje(linie, sekcja, od, do_)) {
        if (!klucz) return;
        const std::string nowa = *klucz + "=" + wartosc;
        const size_t k = ZnajdzKlucz(linie, od, do_, *klucz, nullptr);
        if (k != std::string::npos) {
            linie[k].tekst = nowa;
        } else {
            size_t gdzie = do_;
            while (gdzie > od && Przytnij(linie[gdzie - 1].tekst).empty()) --gdzie;
            if (linie[gdzie - 1].koniec.empty()) linie[gdzie - 1].koniec = koniec;
            linie.insert(linie.begin() + std::ptrdiff_t(gdzie), Linia{nowa, koniec});
        }
    } else {
        if (!linie.empty()) {
            if (linie.back().koniec.empty()) linie.back().koniec = koniec;
            if (!Przytnij(linie.back().tekst).empty()) linie.push_back({std::string(), koniec});
        }
        linie.push_back({"[" + sekcja + "]", koniec});
        if (klucz) linie.push_back({*klucz + "=" + wartosc, koniec});
    }

    std::string dane;
    for (const Linia& l : linie) dane += l.tekst + l.koniec;
    QSaveFile f(sciezka);
    if (!f.open(QIODevice::WriteOnly))
        throw EFCreateError(NarzedziaTekstu::KomunikatUtworzenia(sciezka, f.errorString()));
    if (f.write(dane.data(), qint64(dane.size())) != qint64(dane.size()) || !f.commit())
        throw EFCreateError(NarzedziaTekstu::KomunikatUtworzenia(sciezka, f.errorString()));
}
} // namespace

void TPlikIni::ZapiszStr(const std::string& sekcja, const std::string& klucz, const std::string& wartosc)
{
    ZapiszLinie(FSciezka, sekcja, &klucz, wartosc);
}

void TPlikIni::DodajSekcje(const std::string& sekcja) { ZapiszLinie(FSciezka, sekcja, nullptr, std::string()); }

bool TPlikIni::SekcjaIstnieje(const std::string& sekcja) const
{
    size_t od = 0, do_ = 0;
    return ZnajdzSekcje(Wczytaj(FSciezka, false).linie, sekcja, od, do_);
}

void TPlikIni::ZapiszInt(const std::string& sekcja, const std::string& klucz, int32_t wartosc)
{
    ZapiszStr(sekcja, klucz, std::to_string(wartosc));
}

void TPlikIni::ZapiszBool(const std::string& sekcja, const std::string& klucz, bool wartosc)
{
    ZapiszStr(sekcja, klucz, wartosc ? "1" : "0");
}

std::string TPlikIni::Tresc() const
{
    std::string wynik;
    for (const Linia& l : Wczytaj(FSciezka, true).linie) wynik += l.tekst + "\r\n";
    return wynik;
}
