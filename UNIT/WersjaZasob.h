#pragma once
// The version record that stands in for a Windows VERSIONINFO resource.
// Layout inside the section: 8-byte magic "WXVERSN1", then four little-endian
// 16-bit parts of the file version, most significant first.
#include <cstdint>

#define WIRMAX_SEKCJA_WERSJI ".wirmax_wersja"
#define WIRMAX_MAGIC_WERSJI "WXVERSN1"

#define WIRMAX_OSADZ_WERSJE(a, b, c, d)                                                       \
    extern "C" __attribute__((used, section(WIRMAX_SEKCJA_WERSJI)))                           \
    const unsigned char wirmax_rekord_wersji[16] = {                                          \
        'W', 'X', 'V', 'E', 'R', 'S', 'N', '1',                                               \
        (unsigned char)((a) & 0xFF), (unsigned char)(((a) >> 8) & 0xFF),                      \
        (unsigned char)((b) & 0xFF), (unsigned char)(((b) >> 8) & 0xFF),                      \
        (unsigned char)((c) & 0xFF), (unsigned char)(((c) >> 8) & 0xFF),                      \
        (unsigned char)((d) & 0xFF), (unsigned char)(((d) >> 8) & 0xFF)};
