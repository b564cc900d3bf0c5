/*
 * Text helpers for Windows-1250 byte strings: trimming, comparison that ignores letter case, line
 * splitting, integer parsing in the StrToInt style, and file error messages. WielkaLitera and
 * RowneBezWielkosci both index one 256-entry upper-case table. That table is built on its first
 * use and kept for the rest of the run. No other state is shared.
 */
#include "NarzedziaTekstu.h"

#include "Win1250.h"

#include <array>

namespace NarzedziaTekstu {
namespace {
// Byte-to-byte upper-case table of Windows-1250, built once from Unicode case
// mapping so that Polish letters (ą→Ą, ł→Ł, ...) compare as the system does.
std::array<char, 256> ZbudujTabliceWielkich()
{
    std::array<char, 256> t{};
    for (int i = 0; i < 256; ++i) {
        const char b = char(i);
        t[size_t(i)] = b;
        // ASCII bytes are mapped directly, so only bytes 0x80 to 0xFF go through the Unicode round
        // trip.
        if (i < 0x80) {
            if (i >= 'a' && i <= 'z') t[size_t(i)] = char(i - 'a' + 'A');
            continue;
        }
        const QString u = Win1250::doQString(std::string_view(&b, 1)).toUpper();
        if (u.size() != 1) continue; // ß and the like keep their byte
        const std::string z = Win1250::zQString(u);
        // The byte is replaced only when its upper-case form converts back to a single byte other
        // than '?'. Otherwise the byte stays as it was.
        if (z.size() == 1 && z[0] != '?') t[size_t(i)] = z[0];
    }
    return t;
}

const std::array<char, 256>& TablicaWielkich()
{
    // A function-local static, so the table is built once, on the first call. C++ makes that first
    // initialisation thread-safe.
    static const std::array<char, 256> t = ZbudujTabliceWielkich();
    return t;
}

int WartoscHex(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
} // namespace

std::string Przytnij(std::string_view s)
{
    // Bytes are compared as unsigned. As a signed char, byte 0xA5 would be -91, which is <= 32, so
    // a letter at either end would be trimmed.
    size_t p = 0, k = s.size();
    while (p < k && static_cast<unsigned char>(s[p]) <= 32) ++p;
    while (k > p && static_cast<unsigned char>(s[k - 1]) <= 32) --k;
    return std::string(s.substr(p, k - p));
}

char WielkaLitera(char c) { return TablicaWielkich()[static_cast<unsigned char>(c)]; }

bool RowneBezWielkosci(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    const auto& t = TablicaWielkich();
    for (size_t i = 0; i < a.size(); ++i)
        if (t[static_cast<unsigned char>(a[i])] != t[static_cast<unsigned char>(b[i])]) return false;
    return true;
}

std::vector<std::string> PodzielNaLinie(std::string_view tekst)
{
    std::vector<std::string> linie;
    size_t poczatek = 0;
    for (size_t i = 0; i < tekst.size(); ++i) {
        if (tekst[i] != '\r' && tekst[i] != '\n') continue;
        linie.emplace_back(tekst.substr(poczatek, i - poczatek));
        // CR LF counts as one line end. For example, "a\r\n\nb" gives "a", "" and "b".
        if (tekst[i] == '\r' && i + 1 < tekst.size() && tekst[i + 1] == '\n') ++i;
        poczatek = i + 1;
    }
    // Empty input gives an empty vector.
    if (poczatek < tekst.size()) linie.emplace_back(tekst.substr(poczatek));
    return linie;
}

bool SprobujStrNaInt(std::string_view s, int32_t& wynik)
{
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    bool ujemna = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        ujemna = s[i] == '-';
        ++i;
    }
    bool hex = false;
    if (i < s.size() && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // A sign or prefix with no digits after it fails, so "", "-" and "$" all return false. Blanks
    // are skipped only at the start.
    if (i >= s.size()) return false;
    uint64_t w = 0;
    if (hex) {
        for (; i < s.size(); ++i) {
            const int h = WartoscHex(s[i]);
            if (h < 0) return false;
            w = w * 16 + uint64_t(h);
            // Leading zeros are allowed, but any value above 32 bits fails.
            if (w > 0xFFFFFFFFull) return false;
        }
        // A hexadecimal value is a bit pattern: $FFFFFFFF is -1.
        uint32_t wzor = static_cast<uint32_t>(w);
        // The negation wraps modulo 2^32, so "-$1" gives -1 and "-$FFFFFFFF" gives 1.
        if (ujemna) wzor = 0u - wzor;
        wynik = static_cast<int32_t>(wzor);
        return true;
    }
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        w = w * 10 + uint64_t(s[i] - '0');
        // The loop allows 2147483648 so that "-2147483648" can parse; the positive case is
        // rejected below. The check inside the loop also keeps w from overflowing on long digit
        // strings.
        if (w > 2147483648ull) return false;
    }
    if (!ujemna && w > 2147483647ull) return false;
    // The negation is done in 64 bits so that 2147483648 becomes INT32_MIN without overflowing.
    wynik = ujemna ? static_cast<int32_t>(-static_cast<int64_t>(w)) : static_cast<int32_t>(w);
    return true;
}

std::string KomunikatOtwarcia(const QString& plik, const QString& powod)
{
    return "Cannot open file \"" + Win1250::zQString(plik) + "\". " + Win1250::zQString(powod);
}

std::string KomunikatUtworzenia(const QString& plik, const QString& powod)
{
    return "Cannot create file \"" + Win1250::zQString(plik) + "\". " + Win1250::zQString(powod);
}
} // namespace NarzedziaTekstu
