#pragma once
// Conversions of parameter texts. Each first reads the text the way a Polish
// Windows locale reads it for OLE Automation (sign and blanks, decimal comma,
// dd.mm.yyyy or yyyy-mm-dd dates with an optional hh:nn[:ss]), then falls back
// to the program's own forms: a plain decimal integer, a real with ",", a date
// "yyyy.mm.dd" or a number of days since 30 December 1899. Anything else raises
// EConvertError with a message naming the text.
#include <cstdint>
#include <string>

int32_t TekstNaInt(const std::string& tekst);     // a fraction rounds half to even; out of range raises
double TekstNaReal(const std::string& tekst);
double TekstNaDataCzas(const std::string& tekst); // days since 30.12.1899, time as the fraction

// Date-time as days since 30 December 1899 and back.
double KodujDataCzas(int rok, int miesiac, int dzien, int godzina = 0, int minuta = 0, int sekunda = 0, int ms = 0);
void DekodujDataCzas(double dt, int& rok, int& miesiac, int& dzien, int& godzina, int& minuta, int& sekunda, int& ms);
// Real as text with a decimal comma and no exponent where possible ("12,5", "3").
std::string RealNaTekst(double wartosc);
