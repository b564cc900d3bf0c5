/*
 * Converts text between Windows-1250 bytes and Unicode as UTF-8, UTF-16 or QString. Bytes below
 * 0x80 pass through unchanged, and higher bytes go through the kGora table. The reverse direction
 * searches that table, so every conversion meets at naUnicode. A character the code page lacks, or
 * a malformed UTF-8 byte, becomes one '?'.
 */
#include "Win1250.h"

#include <array>

namespace {
// Unicode of bytes 0x80..0xFF. The five bytes the code page leaves undefined map
// to the C1 control of the same value, as Windows does, so every byte round-trips.
constexpr std::array<char16_t, 128> kGora = {
    0x20AC, 0, 0x201A, 0, 0x201E, 0x2026, 0x2020, 0x2021,
    0, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,};

// Each byte yields exactly one UTF-16 unit. A zero slot marks an undefined byte, which then
// returns its own value.
char16_t naUnicode(unsigned char b)
{
    if (b < 0x80) return b;
    char16_t u = kGora[b - 0x80];
    return u ? u : char16_t(b);
}

// A linear search through naUnicode, so the undefined bytes round-trip too. A code point above
// 0xFFFF never equals a char16_t and always gives '?'.
char zUnicode(char32_t u)
{
    if (u < 0x80) return char(u);
    for (int i = 0; i < 128; ++i)
        if (naUnicode(static_cast<unsigned char>(0x80 + i)) == u) return char(0x80 + i);
    return '?';
}

// Never throws. Example: C3 A9 has lead 0xC3 with c>>5 == 6, so n = 1 and u = 0x03. The
// continuation then gives (0x03<<6)|0x29 = 0xE9.
std::u32string dekodujUtf8(std::string_view s)
{
    std::u32string w;
    w.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        unsigned char c = s[i];
        int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // A lone continuation byte or a lead of 0xF8 and up gives n = -1. A sequence that would
        // run past the end is not tried, so a cut-off tail becomes one '?' per byte.
        if (n < 0 || i + size_t(n) >= s.size()) {
            w.push_back(U'?');
            ++i;
            continue;
        }
        char32_t u = n == 0 ? c : n == 1 ? (c & 0x1F) : n == 2 ? (c & 0x0F) : (c & 0x07);
        bool ok = true;
        for (int k = 1; k <= n; ++k) {
            unsigned char d = s[i + k];
            if ((d & 0xC0) != 0x80) { ok = false; break; }
            u = (u << 6) | (d & 0x3F);
        }
        // Only the lead byte is skipped, so the byte that broke the sequence is read again as a
        // possible new lead.
        if (!ok) { w.push_back(U'?'); ++i; continue; }
        w.push_back(u);
        i += n + 1;
    }
    return w;
}
} // namespace

namespace Win1250 {
std::string zUtf8(std::string_view utf8)
{
    std::string wynik;
    for (char32_t u : dekodujUtf8(utf8)) wynik.push_back(zUnicode(u));
    return wynik;
}

std::string doUtf8(std::string_view cp1250) { return doQString(cp1250).toStdString(); }

QString doQString(std::string_view cp1250)
{
    QString q;
    q.reserve(qsizetype(cp1250.size()));
    for (unsigned char b : cp1250) q.append(QChar(naUnicode(b)));
    return q;
}

std::string zQString(const QString& tekst)
{
    std::string wynik;
    wynik.reserve(size_t(tekst.size()));
    // Each UTF-16 unit is converted on its own, so a character outside the basic plane gives two
    // output bytes.
    for (QChar c : tekst) wynik.push_back(zUnicode(c.unicode()));
    return wynik;
}

std::u16string doUtf16(std::string_view cp1250)
{
    std::u16string w;
    w.reserve(cp1250.size());
    for (unsigned char b : cp1250) w.push_back(naUnicode(b));
    return w;
}

std::string zUtf16(std::u16string_view utf16)
{
    std::string wynik;
    wynik.reserve(utf16.size());
    for (char16_t c : utf16) wynik.push_back(zUnicode(c));
    return wynik;
}
} // namespace Win1250
