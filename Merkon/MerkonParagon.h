#pragma once
// Amounts and the receipt document as the simulated printer reads them. Money
// is counted in grosze and quantities in thousandths, so every comparison is
// exact.
#include "MerkonApi.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Merkon {

// Rates in hundredths of a percent (2300 = 23 %), plus the two special values.
constexpr int32_t STAWKA_ZW = 10000;
constexpr int32_t STAWKA_NIEAKTYWNA = 10100;
constexpr int LICZBA_STAWEK = 6; // letters A..F

// A non-negative decimal with "." or "," and at most `miejsca` decimals, scaled
// by 10^miejsca ("10,5" with 2 places gives 1050). False for anything else,
// also for more than `maks_cyfr_calk` digits before the separator.
bool CzytajDziesietna(std::string_view tekst, int miejsca, int maks_cyfr_calk, int64_t& wynik);
// "1234,50": grosze with a decimal comma.
std::string KwotaNaTekst(int64_t grosze);
// "2", "0,5", "1,25": thousandths without trailing zeros.
std::string IloscNaTekst(int64_t tysieczne);
// "23,00%", "ZW" or "---" for an inactive letter.
std::string StawkaNaTekst(int32_t setne);
// Tax included in a gross amount at the rate, rounded half up to a grosz.
int64_t PodatekZBrutto(int64_t brutto, int32_t stawka_setne);
// Left text, then the right text aligned to the printout's width (at least one blank between).
std::string DoPrawej(const std::string& lewy, const std::string& prawy);
std::string Wysrodkuj(const std::string& tekst);
constexpr int SZEROKOSC_WYDRUKU = 40;

struct TPozycja {
    std::string nazwa;
    int64_t ilosc = 0; // thousandths
    int64_t cena = 0;  // grosze
    int64_t wartosc = 0;
    int litera = 0; // 0 = A
};

struct TParagon {
    std::vector<TPozycja> pozycje;
    bool jest_suma = false;
    int64_t suma = 0; // NAGLOWEK SUMA in grosze
    std::string forma_platnosci;
    bool jest_kwota = false;
    int64_t kwota = 0;
    int64_t SumaPozycji() const;
};

// Reads the sale lines, SUMA and the payment and checks them the way the printer
// does (empty receipt, line syntax, tax letter against the active rates, the
// total). MK_OK or the refusal code.
int32_t CzytajParagon(const MkDokument& dokument, const std::array<int32_t, LICZBA_STAWEK>& stawki, TParagon& paragon);

// A key of the document; false when it is absent.
bool CzytajKlucz(const MkDokument& dokument, const char* sekcja, const char* klucz, std::string& wartosc);

} // namespace Merkon
