/*
 * Turns a receipt handed over through the MkDokument callbacks into a TParagon, and formats
 * amounts, quantities and rates for printouts. CzytajParagon reads sections POZYCJA1, POZYCJA2 and
 * so on, in order, through CzytajKlucz, and checks each value with CzytajDziesietna and the active
 * rates. It then compares the optional NAGLOWEK SUMA with the line total and reads the payment.
 * Every amount is an integer: grosze, thousandths of a quantity, hundredths of a percent.
 */
#include "MerkonParagon.h"

#include "MerkonKody.h"
#include "NarzedziaTekstu.h"
#include "Win1250.h"

#include <algorithm>
#include <cctype>

namespace Merkon {

namespace {

using NarzedziaTekstu::Przytnij;

// Section names match regardless of letter case, compared byte by byte after toupper.
bool RowneAscii(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// MkTekstRef callback: it replaces the target string with the given bytes, and null data or a
// length of zero or less leaves it empty.
void UstawString(void* kontekst, const char* dane, int32_t dlugosc)
{
    auto* s = static_cast<std::string*>(kontekst);
    if (dane && dlugosc > 0)
        s->assign(dane, static_cast<size_t>(dlugosc));
    else
        s->clear();
}

// Appends one entry per call, even an empty one, so the vector holds one entry for each name the
// document reports.
void DodajSekcje(void* kontekst, const char* dane, int32_t dlugosc)
{
    auto* v = static_cast<std::vector<std::string>*>(kontekst);
    v->emplace_back(dane && dlugosc > 0 ? std::string(dane, static_cast<size_t>(dlugosc)) : std::string());
}

std::vector<std::string> Sekcje(const MkDokument& dokument)
{
    std::vector<std::string> sekcje;
    MkTekstRef ref{nullptr, 0, &sekcje, &DodajSekcje};
    dokument.sekcje(dokument.kontekst, &ref);
    return sekcje;
}

// Adding half the divisor before truncating rounds half up, e.g. quantity 1500 times price 333
// gives 499500, and (499500 + 500) / 1000 = 500 grosze. The 128-bit numerator keeps large products
// from overflowing.
int64_t ZaokraglijIloraz(__int128 licznik, int64_t mianownik)
{
    // half up for the non-negative amounts of a receipt
    return static_cast<int64_t>((licznik + mianownik / 2) / mianownik);
}

} // namespace

// Accepts only digits with at most one '.' or ','. The result is scaled by 10^miejsca, so "12,5"
// with miejsca 2 gives 12 and 5, padded to 50, which is 1250. Signs, blanks, extra fraction digits
// (no rounding) and more than maks_cyfr_calk significant integer digits are refused. "5." passes
// as 500.
bool CzytajDziesietna(std::string_view tekst, int miejsca, int maks_cyfr_calk, int64_t& wynik)
{
    int64_t calk = 0, ulamek = 0;
    int znaczace = 0, cyfr_ulamka = 0;
    bool separator = false, cyfra = false;
    for (char c : tekst) {
        if (c == '.' || c == ',') {
            if (separator)
                return false;
            separator = true;
        }
        else if (c >= '0' && c <= '9') {
            cyfra = true;
            if (!separator) {
                if (calk == 0 && c == '0')
                    continue; // leading zeros do not count
                if (++znaczace > maks_cyfr_calk)
                    return false;
                calk = calk * 10 + (c - '0');
            }
            else {
                if (++cyfr_ulamka > miejsca)
                    return false;
                ulamek = ulamek * 10 + (c - '0');
            }
        }
        else
            return false;
    }
    // A lone separator or empty text has no digit and is refused.
    if (!cyfra)
        return false;
    for (int i = cyfr_ulamka; i < miejsca; ++i)
        ulamek *= 10;
    int64_t skala = 1;
    for (int i = 0; i < miejsca; ++i)
        skala *= 10;
    wynik = calk * skala + ulamek;
    return true;
}

std::string KwotaNaTekst(int64_t grosze)
{
    std::string znak = grosze < 0 ? "-" : "";
    // The magnitude is taken in unsigned arithmetic so that the most negative value does not
    // overflow.
    uint64_t g = grosze < 0 ? 0 - static_cast<uint64_t>(grosze) : static_cast<uint64_t>(grosze);
    std::string grosze_txt = std::to_string(g % 100);
    if (grosze_txt.size() < 2)
        grosze_txt.insert(0, "0");
    return znak + std::to_string(g / 100) + "," + grosze_txt;
}

// 1500 prints as "1,5", 1005 as "1,005" and 2000 as "2". The fraction is padded to three digits,
// its trailing zeros dropped, and whole numbers get no comma.
std::string IloscNaTekst(int64_t tysieczne)
{
    std::string wynik = std::to_string(tysieczne / 1000);
    int64_t reszta = tysieczne % 1000;
    if (reszta != 0) {
        std::string u = std::to_string(reszta);
        u.insert(0, 3 - u.size(), '0');
        while (!u.empty() && u.back() == '0')
            u.pop_back();
        wynik += "," + u;
    }
    return wynik;
}

std::string StawkaNaTekst(int32_t setne)
{
    if (setne == STAWKA_ZW)
        return "ZW";
    if (setne == STAWKA_NIEAKTYWNA)
        return "---";
    return KwotaNaTekst(setne) + "%";
}

// Tax already contained in a gross amount is brutto × r / (10000 + r). At 23% (2300), 12300 grosze
// gives 2300. A zero rate, ZW and the inactive marker give no tax.
int64_t PodatekZBrutto(int64_t brutto, int32_t stawka_setne)
{
    if (stawka_setne <= 0 || stawka_setne >= STAWKA_ZW)
        return 0;
    return ZaokraglijIloraz(static_cast<__int128>(brutto) * stawka_setne, 10000 + stawka_setne);
}

// The right text ends at column SZEROKOSC_WYDRUKU. When both parts together reach the width, a
// single space joins them and the line runs longer.
std::string DoPrawej(const std::string& lewy, const std::string& prawy)
{
    if (prawy.empty())
        return lewy;
    size_t zajete = lewy.size() + prawy.size();
    size_t odstep = zajete < SZEROKOSC_WYDRUKU ? SZEROKOSC_WYDRUKU - zajete : 1;
    return lewy + std::string(odstep, ' ') + prawy;
}

// Only left padding is added, half of the free width rounded down.
std::string Wysrodkuj(const std::string& tekst)
{
    if (tekst.size() >= SZEROKOSC_WYDRUKU)
        return tekst;
    return std::string((SZEROKOSC_WYDRUKU - tekst.size()) / 2, ' ') + tekst;
}

int64_t TParagon::SumaPozycji() const
{
    int64_t suma = 0;
    for (const TPozycja& p : pozycje)
        suma += p.wartosc;
    return suma;
}

// Returns false when the callback reports the key absent; a found value is trimmed of blanks.
bool CzytajKlucz(const MkDokument& dokument, const char* sekcja, const char* klucz, std::string& wartosc)
{
    std::string s;
    MkTekstRef ref{nullptr, 0, &s, &UstawString};
    if (dokument.czytaj(dokument.kontekst, sekcja, klucz, &ref) == 0)
        return false;
    wartosc = Przytnij(s);
    return true;
}

int32_t CzytajParagon(const MkDokument& dokument, const std::array<int32_t, LICZBA_STAWEK>& stawki, TParagon& paragon)
{
    // Reset first, so an error return leaves no data from an earlier receipt, only the lines read
    // so far.
    paragon = TParagon();
    const std::vector<std::string> sekcje = Sekcje(dokument);
    auto istnieje = [&](const std::string& nazwa) {
        return std::any_of(sekcje.begin(), sekcje.end(),
                           [&](const std::string& s) { return RowneAscii(Przytnij(s), nazwa); });
    };

    // Numbering must be contiguous: the first missing number ends the lines, and later sections
    // are ignored.
    for (int n = 1;; ++n) {
        const std::string sekcja = "POZYCJA" + std::to_string(n);
        if (!istnieje(sekcja))
            break;
        TPozycja p;
        std::string ilosc, cena, stawka;
        if (!CzytajKlucz(dokument, sekcja.c_str(), "NAZWA", p.nazwa) || p.nazwa.empty() ||
            p.nazwa.size() > SZEROKOSC_WYDRUKU)
            return MK_BLAD_NIEPRAWIDLOWA_POZYCJA;
        // A missing ILOSC means one unit (1000). A given one needs at most 3 decimals and 5
        // integer digits, and must not be zero.
        if (!CzytajKlucz(dokument, sekcja.c_str(), "ILOSC", ilosc))
            p.ilosc = 1000;
        else if (!CzytajDziesietna(ilosc, 3, 5, p.ilosc) || p.ilosc == 0)
            return MK_BLAD_NIEPRAWIDLOWA_POZYCJA;
        if (!CzytajKlucz(dokument, sekcja.c_str(), "CENA", cena) || !CzytajDziesietna(cena, 2, 8, p.cena) ||
            p.cena == 0)
            return MK_BLAD_NIEPRAWIDLOWA_POZYCJA;
        if (!CzytajKlucz(dokument, sekcja.c_str(), "STAWKA", stawka) || stawka.size() != 1)
            return MK_BLAD_NIEZNANA_STAWKA;
        // The letter is case-insensitive and becomes an index counted from 'A'. Rates marked
        // inactive refuse the sale.
        const int litera = std::toupper(static_cast<unsigned char>(stawka[0])) - 'A';
        if (litera < 0 || litera >= LICZBA_STAWEK || stawki[static_cast<size_t>(litera)] == STAWKA_NIEAKTYWNA)
            return MK_BLAD_NIEZNANA_STAWKA;
        p.litera = litera;
        p.wartosc = ZaokraglijIloraz(static_cast<__int128>(p.ilosc) * p.cena, 1000);
        paragon.pozycje.push_back(std::move(p));
    }
    if (paragon.pozycje.empty())
        return MK_BLAD_PUSTY_PARAGON;

    std::string suma;
    // An empty SUMA counts as absent. A given one must equal the rounded line total exactly.
    if (CzytajKlucz(dokument, "NAGLOWEK", "SUMA", suma) && !suma.empty()) {
        paragon.jest_suma = true;
        if (!CzytajDziesietna(suma, 2, 10, paragon.suma) || paragon.suma != paragon.SumaPozycji())
            return MK_BLAD_NIEZGODNA_SUMA;
    }

    // Without a payment form, cash is assumed.
    if (!CzytajKlucz(dokument, "PLATNOSC", "FORMA", paragon.forma_platnosci) || paragon.forma_platnosci.empty())
        paragon.forma_platnosci = PL("Gotówka");
    std::string kwota;
    // KWOTA is optional and is only parsed here, not compared with the total.
    if (CzytajKlucz(dokument, "PLATNOSC", "KWOTA", kwota) && !kwota.empty()) {
        if (!CzytajDziesietna(kwota, 2, 10, paragon.kwota))
            return MK_BLAD_NIEPRAWIDLOWY_PARAMETR;
        paragon.jest_kwota = true;
    }
    return MK_OK;
}

} // namespace Merkon
