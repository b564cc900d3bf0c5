#include "Konwersje.h"

#include "Blad.h"
#include "NarzedziaTekstu.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

// What the locale layer accepts, and what it deliberately leaves out:
// - numbers: blanks around, one leading sign, digits, the Polish thousands
//   separator (non-breaking space, byte 0xA0) between digits of the integer part,
//   a decimal comma, an exponent "E[sign]digits". Currency signs, parentheses,
//   trailing signs and "&H" hexadecimal are not accepted.
// - integers: a fraction rounds half to even ("2,5" gives 2, "3,5" gives 4); a
//   value outside the 32-bit range is rejected and, since the fallback rejects it
//   as well, ends as EConvertError (never ERangeError).
// - dates: "d.m.yyyy" and "yyyy-m-d" (day and month of one or two digits, the
//   year of four), optionally followed by blanks and "h:n" or "h:n:s"; a time
//   alone counts from day 0. Month names and two-digit years are not accepted.
// The fallbacks are StrToInt (decimal, "$"/"0x" hexadecimal), a real with ","
// (already covered by the locale layer, so not tried twice), a date in the
// program's short format "yyyy.mm.dd" with the same optional time, and a real
// number of days.

namespace {
bool Odstep(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool Cyfra(char c) { return c >= '0' && c <= '9'; }

// A parsed number: (-1 if ujemna) * cyfry * 10^wykladnik; cyfry without leading
// or trailing zeros, empty for zero.
struct Liczba {
    bool ujemna = false;
    std::string cyfry;
    long wykladnik = 0;
};

bool ParsujLiczbe(std::string_view s, bool separator_tysiecy, Liczba& l)
{
    size_t i = 0;
    while (i < s.size() && Odstep(s[i])) ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        l.ujemna = s[i] == '-';
        ++i;
    }
    std::string cyfry;
    long przesuniecie = 0; // digits after the comma lower the exponent
    bool sa_cyfry = false;
    while (i < s.size()) {
        if (Cyfra(s[i])) {
            cyfry.push_back(s[i++]);
            sa_cyfry = true;
        } else if (separator_tysiecy && static_cast<unsigned char>(s[i]) == 0xA0 && sa_cyfry && i + 1 < s.size() &&
                   Cyfra(s[i + 1])) {
            ++i;
        } else {
            break;
        }
    }
    if (i < s.size() && s[i] == ',') {
        ++i;
        while (i < s.size() && Cyfra(s[i])) {
            cyfry.push_back(s[i++]);
            --przesuniecie;
            sa_cyfry = true;
        }
    }
    if (!sa_cyfry) return false;
    long wykladnik = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool ujemny = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
            ujemny = s[i] == '-';
            ++i;
        }
        if (i >= s.size() || !Cyfra(s[i])) return false;
        for (; i < s.size() && Cyfra(s[i]); ++i)
            if (wykladnik < 1000000) wykladnik = wykladnik * 10 + (s[i] - '0');
        if (ujemny) wykladnik = -wykladnik;
    }
    while (i < s.size() && Odstep(s[i])) ++i;
    if (i != s.size()) return false;

    const size_t pierwsza = cyfry.find_first_not_of('0');
    if (pierwsza == std::string::npos) {
        l.cyfry.clear();
        l.wykladnik = 0;
        return true;
    }
    const size_t ostatnia = cyfry.find_last_not_of('0');
    przesuniecie += long(cyfry.size() - 1 - ostatnia);
    l.cyfry = cyfry.substr(pierwsza, ostatnia - pierwsza + 1);
    l.wykladnik = wykladnik + przesuniecie;
    return true;
}

// Rounds half to even; false when the result does not fit 32 bits.
bool LiczbaNaInt(const Liczba& l, int32_t& wynik)
{
    if (l.cyfry.empty()) {
        wynik = 0;
        return true;
    }
    const long dl = long(l.cyfry.size());
    const long calkowite = dl + l.wykladnik; // digits before the decimal point
    if (calkowite > 10) return false;
    int64_t w = 0;
    for (long k = 0; k < calkowite; ++k) w = w * 10 + (k < dl ? l.cyfry[size_t(k)] - '0' : 0);
    if (calkowite >= 0 && calkowite < dl) {
        // The fraction begins at digit `calkowite`; trailing zeros were stripped,
        // so it is exactly one half when it is the single digit 5.
        const char pierwsza = l.cyfry[size_t(calkowite)];
        const bool polowa = pierwsza == '5' && calkowite + 1 == dl;
        if (pierwsza > '5' || (pierwsza == '5' && !polowa) || (polowa && (w % 2) != 0)) ++w;
    }
    if (l.ujemna) w = -w;
    if (w < INT32_MIN || w > INT32_MAX) return false;
    wynik = int32_t(w);
    return true;
}

bool LiczbaNaReal(const Liczba& l, double& wynik)
{
    if (l.cyfry.empty()) {
        wynik = 0.0;
        return true;
    }
    // Digits and exponent only, so the C library's locale cannot interfere.
    const std::string t = (l.ujemna ? "-" : "") + l.cyfry + "e" + std::to_string(l.wykladnik);
    const double w = std::strtod(t.c_str(), nullptr);
    if (std::isinf(w)) return false;
    wynik = w;
    return true;
}

[[noreturn]] void BladKonwersji(const std::string& tekst, const char* rodzaj)
{
    throw EConvertError("'" + tekst + "' is not a valid " + rodzaj);
}

// ---- dates ----

int64_t DniOdEpokiUnix(int64_t r, int64_t m, int64_t d)
{
    r -= m <= 2;
    const int64_t era = (r >= 0 ? r : r - 399) / 400;
    const int64_t roku_ery = r - era * 400;
    const int64_t dnia_roku = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t dnia_ery = roku_ery * 365 + roku_ery / 4 - roku_ery / 100 + dnia_roku;
    return era * 146097 + dnia_ery - 719468;
}

void DataZDniOdEpokiUnix(int64_t z, int& rok, int& miesiac, int& dzien)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t dnia_ery = z - era * 146097;
    const int64_t roku_ery = (dnia_ery - dnia_ery / 1460 + dnia_ery / 36524 - dnia_ery / 146096) / 365;
    const int64_t dnia_roku = dnia_ery - (365 * roku_ery + roku_ery / 4 - roku_ery / 100);
    const int64_t mp = (5 * dnia_roku + 2) / 153;
    dzien = int(dnia_roku - (153 * mp + 2) / 5 + 1);
    miesiac = int(mp < 10 ? mp + 3 : mp - 9);
    rok = int(roku_ery + era * 400 + (miesiac <= 2));
}

constexpr int64_t DNI_1899_12_30 = -25569; // day 0 relative to 1970-01-01
constexpr int64_t MS_NA_DOBE = 86400000;

bool Przestepny(int r) { return (r % 4 == 0 && r % 100 != 0) || r % 400 == 0; }

bool DataPoprawna(int r, int m, int d)
{
    static const int dni[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (r < 1 || r > 9999 || m < 1 || m > 12 || d < 1) return false;
    return d <= dni[m - 1] + (m == 2 && Przestepny(r) ? 1 : 0);
}

bool CzasPoprawny(int g, int n, int s, int ms)
{
    return g >= 0 && g < 24 && n >= 0 && n < 60 && s >= 0 && s < 60 && ms >= 0 && ms < 1000;
}

double Zloz(int r, int m, int d, int g, int n, int s, int ms)
{
    const double dzien = double(DniOdEpokiUnix(r, m, d) - DNI_1899_12_30);
    const double czas = double(((int64_t(g) * 60 + n) * 60 + s) * 1000 + ms) / double(MS_NA_DOBE);
    // Before day 0 the time of day still counts forward from midnight.
    return dzien >= 0 ? dzien + czas : dzien - czas;
}

// A reader over the text that takes numbers of a bounded number of digits.
struct Czytnik {
    std::string_view s;
    size_t i = 0;

    bool Numer(int min_cyfr, int max_cyfr, int& w)
    {
        int n = 0;
        w = 0;
        while (i < s.size() && Cyfra(s[i]) && n < max_cyfr) {
            w = w * 10 + (s[i++] - '0');
            ++n;
        }
        return n >= min_cyfr && !(i < s.size() && Cyfra(s[i]));
    }
    bool Znak(char c)
    {
        if (i < s.size() && s[i] == c) {
            ++i;
            return true;
        }
        return false;
    }
    bool Odstepy()
    {
        const size_t p = i;
        while (i < s.size() && Odstep(s[i])) ++i;
        return i > p;
    }
    bool Koniec() const { return i == s.size(); }
};

enum class KolejnoscDaty { DzienMiesiacRok, RokMiesiacDzien };

bool CzytajDate(Czytnik& c, KolejnoscDaty k, char sep, int& r, int& m, int& d)
{
    if (k == KolejnoscDaty::DzienMiesiacRok)
        return c.Numer(1, 2, d) && c.Znak(sep) && c.Numer(1, 2, m) && c.Znak(sep) && c.Numer(4, 4, r);
    return c.Numer(4, 4, r) && c.Znak(sep) && c.Numer(1, 2, m) && c.Znak(sep) && c.Numer(1, 2, d);
}

bool CzytajCzas(Czytnik& c, int& g, int& n, int& s)
{
    s = 0;
    if (!(c.Numer(1, 2, g) && c.Znak(':') && c.Numer(1, 2, n))) return false;
    if (c.Znak(':') && !c.Numer(1, 2, s)) return false;
    return true;
}

// A date of the given order and separator, optionally followed by a time; or a time alone.
bool CzytajDataCzas(std::string_view tekst, KolejnoscDaty k, char sep, bool sam_czas, double& wynik)
{
    Czytnik c{tekst};
    c.Odstepy();
    int r = 0, m = 0, d = 0, g = 0, n = 0, s = 0;
    const size_t start = c.i;
    if (CzytajDate(c, k, sep, r, m, d)) {
        const size_t przed_czasem = c.i;
        if (c.Odstepy() && !c.Koniec()) {
            if (!CzytajCzas(c, g, n, s)) return false;
        } else {
            c.i = przed_czasem;
        }
        c.Odstepy();
        if (!c.Koniec() || !DataPoprawna(r, m, d) || !CzasPoprawny(g, n, s, 0)) return false;
        wynik = Zloz(r, m, d, g, n, s, 0);
        return true;
    }
    if (!sam_czas) return false;
    c.i = start;
    if (!CzytajCzas(c, g, n, s)) return false;
    c.Odstepy();
    if (!c.Koniec() || !CzasPoprawny(g, n, s, 0)) return false;
    wynik = Zloz(1899, 12, 30, g, n, s, 0);
    return true;
}
} // namespace

int32_t TekstNaInt(const std::string& tekst)
{
    Liczba l;
    int32_t wynik = 0;
    if (ParsujLiczbe(tekst, true, l) && LiczbaNaInt(l, wynik)) return wynik;
    if (NarzedziaTekstu::SprobujStrNaInt(tekst, wynik)) return wynik;
    BladKonwersji(tekst, "integer value");
}

double TekstNaReal(const std::string& tekst)
{
    Liczba l;
    double wynik = 0;
    if (ParsujLiczbe(tekst, true, l) && LiczbaNaReal(l, wynik)) return wynik;
    BladKonwersji(tekst, "floating point value");
}

double TekstNaDataCzas(const std::string& tekst)
{
    double wynik = 0;
    if (CzytajDataCzas(tekst, KolejnoscDaty::DzienMiesiacRok, '.', true, wynik)) return wynik;
    if (CzytajDataCzas(tekst, KolejnoscDaty::RokMiesiacDzien, '-', false, wynik)) return wynik;
    if (CzytajDataCzas(tekst, KolejnoscDaty::RokMiesiacDzien, '.', false, wynik)) return wynik;
    Liczba l;
    if (ParsujLiczbe(tekst, false, l) && LiczbaNaReal(l, wynik)) return wynik;
    BladKonwersji(tekst, "date and time");
}

double KodujDataCzas(int rok, int miesiac, int dzien, int godzina, int minuta, int sekunda, int ms)
{
    if (!DataPoprawna(rok, miesiac, dzien)) throw EConvertError("Invalid argument to date encode");
    if (!CzasPoprawny(godzina, minuta, sekunda, ms)) throw EConvertError("Invalid argument to time encode");
    return Zloz(rok, miesiac, dzien, godzina, minuta, sekunda, ms);
}

void DekodujDataCzas(double dt, int& rok, int& miesiac, int& dzien, int& godzina, int& minuta, int& sekunda, int& ms)
{
    rok = miesiac = dzien = godzina = minuta = sekunda = ms = 0;
    // Outside 0001-01-01 .. 9999-12-31 there is no date to give.
    if (!std::isfinite(dt) || dt < -693594.0 || dt >= 2958466.0) return;
    // Rounded to the millisecond first, so 23:59:59.9996 becomes the next midnight.
    const int64_t t = std::llround(dt * double(MS_NA_DOBE));
    const int64_t dni = t / MS_NA_DOBE;           // toward zero, as the date part of a negative value
    const int64_t czas = std::llabs(t % MS_NA_DOBE); // the fraction is the time of day either way
    DataZDniOdEpokiUnix(dni + DNI_1899_12_30, rok, miesiac, dzien);
    godzina = int(czas / 3600000);
    minuta = int(czas / 60000 % 60);
    sekunda = int(czas / 1000 % 60);
    ms = int(czas % 1000);
}

std::string RealNaTekst(double wartosc)
{
    if (std::isnan(wartosc)) return "NAN";
    if (std::isinf(wartosc)) return wartosc > 0 ? "INF" : "-INF";
    if (wartosc == 0) return "0";
    // 15 significant digits; plain notation unless the exponent is 15 or more or
    // the value is below 0.00001.
    char bufor[40];
    std::snprintf(bufor, sizeof bufor, "%.14e", wartosc);
    std::string t(bufor);
    const size_t e = t.find('e');
    const int wykladnik = std::atoi(t.c_str() + e + 1);
    std::string cyfry;
    for (size_t i = 0; i < e; ++i)
        if (Cyfra(t[i])) cyfry.push_back(t[i]);
    while (cyfry.size() > 1 && cyfry.back() == '0') cyfry.pop_back();
    const std::string znak = wartosc < 0 ? "-" : "";
    if (wykladnik >= 15 || wykladnik < -5) {
        std::string w = znak + cyfry.substr(0, 1);
        if (cyfry.size() > 1) w += "," + cyfry.substr(1);
        return w + "E" + std::to_string(wykladnik);
    }
    if (wykladnik < 0) return znak + "0," + std::string(size_t(-wykladnik - 1), '0') + cyfry;
    const size_t calkowite = size_t(wykladnik) + 1;
    if (cyfry.size() <= calkowite) return znak + cyfry + std::string(calkowite - cyfry.size(), '0');
    return znak + cyfry.substr(0, calkowite) + "," + cyfry.substr(calkowite);
}
