#pragma once
// Small text helpers shared by the INI classes, the conversions and the log.
// Not part of the public surface of the units; kept in one place so that the
// two INI classes and the conversions agree on trimming, letter case and
// integer syntax.
#include <QString>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace NarzedziaTekstu {
// Removes every character with a code up to 32 at both ends.
std::string Przytnij(std::string_view s);
// Upper-case form of a Windows-1250 byte (Polish letters included).
char WielkaLitera(char c);
// Equal when the texts differ at most in letter case.
bool RowneBezWielkosci(std::string_view a, std::string_view b);
// Splits at CR LF, CR or LF; a line end at the very end adds no empty line.
std::vector<std::string> PodzielNaLinie(std::string_view tekst);
// A plain integer the way the program's StrToInt reads it: leading blanks, an
// optional sign, then decimal digits, or hexadecimal after "$", "x", "0x"
// (up to 8 digits, taken as a 32-bit pattern). Nothing may follow.
bool SprobujStrNaInt(std::string_view s, int32_t& wynik);
// "Cannot open file "path". reason" / "Cannot create file "path". reason".
std::string KomunikatOtwarcia(const QString& plik, const QString& powod);
std::string KomunikatUtworzenia(const QString& plik, const QString& powod);
} // namespace NarzedziaTekstu
