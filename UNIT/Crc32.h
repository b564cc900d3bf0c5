#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern const uint32_t Crc32Table[256];
// Standard reflected CRC-32 (zlib, PKZIP).
uint32_t GetMemoryStreamCrc32(const void* dane, size_t dlugosc);
// CRC-32 of the bytes as 8 upper-case hexadecimal digits.
std::string ObliczCRCLancucha(std::string_view s);
