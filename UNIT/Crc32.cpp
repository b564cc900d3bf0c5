/*
 * Builds the reflected CRC-32 lookup table at compile time and checksums byte buffers with it, one
 * table lookup per byte. The text form runs the same checksum and prints it as eight hex digits.
 */
#include "Crc32.h"

#include <cstdio>

namespace {
constexpr uint32_t WIELOMIAN = 0xEDB88320u; // reflected 0x04C11DB7

struct Tablica {
    uint32_t t[256];
    constexpr Tablica() : t()
    {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            // Each of the eight steps shifts out one bit and XORs in the polynomial when that bit
            // was 1, so entry i holds the effect of byte i on the register.
            for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ WIELOMIAN : c >> 1;
            t[i] = c;
        }
    }
};
constexpr Tablica TABLICA;
} // namespace

// Computed at compile time rather than typed out, so no entry can be mistyped.
const uint32_t Crc32Table[256] = {
#define W(i) TABLICA.t[i]
#define W8(i) W(i), W(i + 1), W(i + 2), W(i + 3), W(i + 4), W(i + 5), W(i + 6), W(i + 7)
#define W64(i) W8(i), W8(i + 8), W8(i + 16), W8(i + 24), W8(i + 32), W8(i + 40), W8(i + 48), W8(i + 56)
    W64(0), W64(64), W64(128), W64(192)
#undef W64
#undef W8
#undef W
};

uint32_t GetMemoryStreamCrc32(const void* dane, size_t dlugosc)
{
    const auto* b = static_cast<const unsigned char*>(dane);
    // The register starts at all ones and is inverted at the end, so an empty buffer gives 0.
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < dlugosc; ++i) crc = (crc >> 8) ^ Crc32Table[(crc ^ b[i]) & 0xFF];
    return ~crc;
}

std::string ObliczCRCLancucha(std::string_view s)
{
    // Eight digits plus the terminating zero.
    char bufor[9];
    std::snprintf(bufor, sizeof bufor, "%08X", static_cast<unsigned>(GetMemoryStreamCrc32(s.data(), s.size())));
    return bufor;
}
