/*
 * Reads a file's version from a named ELF section without loading the file. Also makes GUID text
 * and reads the "T" flag. WersjaPliku creates a CzytnikElf for each call. Its Wersja method parses
 * the ELF identification and header, locates the section header table, and reads the section-name
 * table. It then finds the section named WIRMAX_SEKCJA_WERSJI and decodes four numbers that follow
 * an 8-byte marker. Every read goes through Czytaj, which checks it against the file size, so a
 * malformed or truncated file gives false.
 */
#include "Procedury.h"

#include "WersjaZasob.h"

#include <QFile>
#include <QUuid>

#include <cstring>
#include <vector>

namespace {
// The version record is read from the file itself, never by loading it: a
// library loaded only to learn its version would run its constructors.
class CzytnikElf {
public:
    explicit CzytnikElf(const QString& plik) : FPlik(plik) {}

    bool Wersja(std::string& wersja)
    {
        if (!FPlik.open(QIODevice::ReadOnly)) return false;
        unsigned char ident[16];
        if (!Czytaj(0, ident, sizeof ident)) return false;
        if (std::memcmp(ident, "\x7F" "ELF", 4) != 0) return false;
        // EI_CLASS must be 1 (32-bit) or 2 (64-bit), and EI_DATA 1 (little-endian) or 2
        // (big-endian). Both are set here because every later Pole call depends on them.
        if (ident[4] != 1 && ident[4] != 2) return false;
        if (ident[5] != 1 && ident[5] != 2) return false;
        F64 = ident[4] == 2;
        FLittleEndian = ident[5] == 1;

        uint64_t shoff = 0, shentsize = 0, shnum = 0, shstrndx = 0;
        // These are the offsets of e_shoff, e_shentsize, e_shnum and e_shstrndx in the 64-bit and
        // 32-bit ELF headers.
        if (!Pole(F64 ? 0x28 : 0x20, F64 ? 8 : 4, shoff) || !Pole(F64 ? 0x3A : 0x2E, 2, shentsize) ||
            !Pole(F64 ? 0x3C : 0x30, 2, shnum) || !Pole(F64 ? 0x3E : 0x32, 2, shstrndx))
            return false;
        // An entry shorter than a full section header (64 or 40 bytes) would make the field reads
        // run into the next entry.
        if (shoff == 0 || shentsize < (F64 ? 64u : 40u)) return false;
        FShoff = shoff;
        FShentsize = shentsize;
        // Many sections: the real count and name-table index live in section 0.
        if (shnum == 0 && !PoleSekcji(0, F64 ? 32 : 20, F64 ? 8 : 4, shnum)) return false;
        // 0xFFFF is SHN_XINDEX. The real index is then sh_link of entry 0, at offset 40 in 64-bit
        // files or 24 in 32-bit files.
        if (shstrndx == 0xFFFF && !PoleSekcji(0, F64 ? 40 : 24, 4, shstrndx)) return false;
        // The cap of one million entries bounds the search loop.
        if (shnum == 0 || shnum > 1000000 || shstrndx >= shnum) return false;

        std::vector<char> nazwy;
        // The name table is capped at 16 MiB (16 << 20 bytes).
        if (!DaneSekcji(shstrndx, 16u << 20, nazwy)) return false;
        const std::string_view szukana(WIRMAX_SEKCJA_WERSJI);
        for (uint64_t i = 0; i < shnum; ++i) {
            uint64_t nazwa = 0;
            if (!PoleSekcji(i, 0, 4, nazwa)) return false;
            // The name and its terminating zero must both fit in the table. With 20 bytes of
            // names, offset 10 and a 10-character name, 20 >= 20, so the entry is skipped.
            if (nazwa + szukana.size() >= nazwy.size()) continue;
            if (std::memcmp(nazwy.data() + nazwa, szukana.data(), szukana.size()) != 0 ||
                nazwy[size_t(nazwa + szukana.size())] != '\0')
                continue;
            std::vector<char> rekord;
            // At least 16 bytes are needed: the 8-byte marker and four 2-byte numbers.
            if (!DaneSekcji(i, 4096, rekord) || rekord.size() < 16) return false;
            if (std::memcmp(rekord.data(), WIRMAX_MAGIC_WERSJI, 8) != 0) return false;
            const auto* b = reinterpret_cast<const unsigned char*>(rekord.data()) + 8;
            for (int k = 0; k < 4; ++k) {
                if (k) wersja += '.';
                // The numbers are always little-endian, whatever the file's byte order. Bytes 0x1B
                // 0x00 give 27.
                wersja += std::to_string(unsigned(b[2 * k]) | (unsigned(b[2 * k + 1]) << 8));
            }
            // The first section with a matching name decides the result; a bad marker there
            // returns false without looking further.
            return true;
        }
        return false;
    }

private:
    bool Czytaj(uint64_t pozycja, void* cel, uint64_t ile)
    {
        // The check is written as ile > size - pozycja so that pozycja + ile cannot overflow.
        if (pozycja > uint64_t(FPlik.size()) || ile > uint64_t(FPlik.size()) - pozycja) return false;
        return FPlik.seek(qint64(pozycja)) && FPlik.read(static_cast<char*>(cel), qint64(ile)) == qint64(ile);
    }

    bool Pole(uint64_t pozycja, int bajty, uint64_t& wartosc)
    {
        unsigned char b[8];
        if (!Czytaj(pozycja, b, uint64_t(bajty))) return false;
        wartosc = 0;
        // For a big-endian file the bytes are taken in reverse order. The 2 bytes 0x00 0x40 give
        // 64.
        for (int k = 0; k < bajty; ++k) wartosc |= uint64_t(b[FLittleEndian ? k : bajty - 1 - k]) << (8 * k);
        return true;
    }

    bool PoleSekcji(uint64_t indeks, uint64_t przesuniecie, int bajty, uint64_t& wartosc)
    {
        return Pole(FShoff + indeks * FShentsize + przesuniecie, bajty, wartosc);
    }

    bool DaneSekcji(uint64_t indeks, uint64_t limit, std::vector<char>& dane)
    {
        uint64_t typ = 0, offset = 0, rozmiar = 0;
        // These are sh_type at offset 4, and sh_offset and sh_size at 24 and 32 (64-bit) or 16 and
        // 20 (32-bit).
        if (!PoleSekcji(indeks, 4, 4, typ) || !PoleSekcji(indeks, F64 ? 24 : 16, F64 ? 8 : 4, offset) ||
            !PoleSekcji(indeks, F64 ? 32 : 20, F64 ? 8 : 4, rozmiar))
            return false;
        const uint64_t SHT_NOBITS = 8;
        // An SHT_NOBITS section has no bytes in the file, so its offset points at no data.
        if (typ == SHT_NOBITS || rozmiar > limit) return false;
        dane.resize(size_t(rozmiar));
        return Czytaj(offset, dane.data(), rozmiar);
    }

    QFile FPlik;
    bool F64 = true;
    bool FLittleEndian = true;
    uint64_t FShoff = 0;
    uint64_t FShentsize = 0;
};
} // namespace

bool WersjaPliku(const QString& plik, std::string& wersja)
{
    // The output is cleared first, so any failure leaves it empty.
    wersja.clear();
    std::string w;
    try {
        CzytnikElf czytnik(plik);
        if (!czytnik.Wersja(w)) return false;
    } catch (...) {
        return false; // e.g. out of memory on a hostile section size: no version
    }
    wersja = w;
    return true;
}

std::string ZwrocNowyGuidJakoString()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
}

bool LancNaLog(const std::string& lancuch) { return lancuch == "T"; }
