// Windows-1250 text, exceptions, the text log and the system helpers.
#include "Blad.h"
#include "LogTekstowy.h"
#include "PlikIni.h"
#include "Pomoc.h"
#include "Procedury.h"
#include "ProceduryWin.h"
#include "Rejestr.h"
#include "WersjaZasob.h"
#include "Win1250.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

// ---------------------------------------------------------------- Windows-1250

TEST(Win1250, PolskieLiteryIZnakiSpozaStrony)
{
    // PL converts UTF-8 source text to single-byte Windows-1250, turning each lower and upper
    // Polish letter into one byte.
    EXPECT_EQ(PL("zażółć gęślą jaźń"), "za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1");
    EXPECT_EQ(PL("ZAŻÓŁĆ GĘŚLĄ JAŹŃ"), "ZA\xAF\xD3\xA3\xC6 G\xCA\x8CL\xA5 JA\x8F\xD1");
    // Typographic marks that are in the code page also map to one byte each.
    EXPECT_EQ(PL("€ „cytat” – ˙"), "\x80 \x84" "cytat\x94 \x96 \xFF");
    EXPECT_EQ(PL("日本"), "??");                  // not in the code page
    // Each byte of an incomplete UTF-8 sequence becomes its own '?': the lone lead byte gives one
    // and the two-byte fragment gives two.
    EXPECT_EQ(PL("a\xC5" "b\xE2\x82"), "a?b??"); // broken UTF-8 sequences
    // doUtf8 converts in the other direction.
    EXPECT_EQ(Win1250::doUtf8("\xA3\xF3\x64\x9F"), "Łódź");
}

TEST(Win1250, KazdyBajtWracaBezZmian)
{
    std::string wszystkie;
    // All 256 byte values, zero and control bytes included, must come back unchanged through
    // UTF-8, QString and UTF-16.
    for (int i = 0; i < 256; ++i) wszystkie.push_back(char(i));
    EXPECT_EQ(Win1250::zUtf8(Win1250::doUtf8(wszystkie)), wszystkie);
    EXPECT_EQ(Win1250::zQString(Win1250::doQString(wszystkie)), wszystkie);
    EXPECT_EQ(Win1250::zUtf16(Win1250::doUtf16(wszystkie)), wszystkie);
    EXPECT_EQ(Win1250::doQString("\xFF").at(0).unicode(), 0x02D9); // the wire's line-break stand-in
}

// ---------------------------------------------------------------- EWyjatek

TEST(Blad, CreateFmt)
{
    // Both a std::string and a C string fill %s.
    const EWyjatek e = EWyjatek::CreateFmt(PL("Paragon nie zawiera klucza %s w sekcji %s."),
                                           TRodzajWyjatkuProgramisty::rwpInformacja, std::string("ID"), "NAGLOWEK");
    EXPECT_EQ(e.Message(), PL("Paragon nie zawiera klucza ID w sekcji NAGLOWEK."));
    EXPECT_EQ(e.ClassName(), "EWyjatek");
    EXPECT_EQ(e.RodzajWyjatku(), TRodzajWyjatkuProgramisty::rwpInformacja);
    // %% prints one percent sign, and %d takes a long long argument as well as an int.
    EXPECT_EQ(EWyjatek::CreateFmt("%d%% z %d", TRodzajWyjatkuProgramisty::rwpBlad, 50, -3LL).Message(), "50% z -3");
    // A format with too few arguments raises EConvertError.
    EXPECT_THROW(EWyjatek::CreateFmt("%s i %s", TRodzajWyjatkuProgramisty::rwpBlad, "jeden"), EConvertError);
    const EFCreateError plik("x");
    const Exception& ogolny = plik;
    // ClassName follows the object's real type when called through a base reference.
    EXPECT_EQ(ogolny.ClassName(), "EFCreateError");
}

// ---------------------------------------------------------------- TLogTekstowy

class LogTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(kat.isValid()); }
    QTemporaryDir kat;
};

TEST_F(LogTest, BezFlagWpisToDokladnieTekst)
{
    const QString plik = kat.filePath("log.txt");
    // Judging by the outputs below, the first flag adds the date prefix and the second the closing
    // CRLF; here neither is added.
    TLogTekstowy log(plik, false, false);
    log.Loguj("a");
    // Dopisz appends under the same rules, with no separator.
    log.Dopisz("b");
    EXPECT_EQ(CzytajPlik(plik), "ab");
    TLogTekstowy drugi(plik, false, true); // an existing file is appended to, never truncated
    drugi.Loguj(PL("żółw\r\nbez prefiksu"));
    // An embedded CRLF is written as it is, and the closing line end is added only once.
    EXPECT_EQ(CzytajPlik(plik), "ab" + PL("żółw") + "\r\nbez prefiksu\r\n");
}

TEST_F(LogTest, PrefiksDatyICzasu)
{
    const QString plik = kat.filePath("log.txt");
    TLogTekstowy log(plik, true, true);
    // Taken one second early because the prefix has whole-second resolution and could otherwise
    // read as earlier than przed.
    const QDateTime przed = QDateTime::currentDateTime().addMSecs(-1000);
    log.Loguj("");
    log.Loguj("tekst\r\ndruga");
    const QDateTime po = QDateTime::currentDateTime();

    const std::string tresc = CzytajPlik(plik);
    // Traced: a 23-byte prefix and CRLF for the empty entry, then a 23-byte prefix, the 12 bytes
    // of "tekst\r\ndruga" and CRLF; the prefix is not repeated after the inner line break.
    ASSERT_EQ(tresc.size(), 23u + 2 + 23 + 12 + 2);
    EXPECT_EQ(tresc.substr(23, 2), "\r\n");
    EXPECT_EQ(tresc.substr(25 + 23), "tekst\r\ndruga\r\n");
    for (size_t poczatek : {size_t(0), size_t(25)}) {
        const QString prefiks = QString::fromLatin1(tresc.substr(poczatek, 23));
        // The prefix "[yyyy.MM.dd HH:mm:ss]: " is 23 characters and is parsed back to check it
        // falls between przed and po.
        const QDateTime kiedy = QDateTime::fromString(prefiks, QStringLiteral("[yyyy.MM.dd HH:mm:ss]: "));
        ASSERT_TRUE(kiedy.isValid()) << prefiks.toStdString();
        EXPECT_GE(kiedy, przed);
        EXPECT_LE(kiedy, po);
    }
    // The helper adds the same 23-byte prefix, so "x" becomes 23 + 1 = 24 bytes.
    EXPECT_EQ(TLogTekstowy::DodajDateICzasDoTekstuNaPoczatku("x").size(), 24u);
}

TEST_F(LogTest, BrakKataloguToBladUtworzeniaIBrakPliku)
{
    const QString plik = kat.filePath("nie_ma/log.txt");
    TLogTekstowy log(plik, true, true);
    try {
        log.Loguj("a");
        FAIL() << "no error";
    } catch (const EFCreateError& e) {
        // The message gives the path in quotes followed by the system's error text.
        EXPECT_EQ(e.Message(), "Cannot create file \"" + plik.toStdString() + "\". No such file or directory");
    }
    EXPECT_THROW(log.Loguj("b"), EFCreateError); // stays usable, fails again
    // The failed attempts create neither a file nor a folder.
    EXPECT_TRUE(ZawartoscKatalogu(kat.path()).isEmpty());

    // Something that exists but cannot be opened for appending.
    ASSERT_TRUE(QDir(kat.path()).mkdir("katalog.txt"));
    // When the path exists but is a folder, the error is EFOpenError rather than EFCreateError.
    EXPECT_THROW(TLogTekstowy(kat.filePath("katalog.txt"), false, false).Loguj("a"), EFOpenError);
}

// ---------------------------------------------------------------- WersjaPliku

namespace {
// Writes the lowest bajty bytes of wartosc at gdzie, least significant byte first.
void Wpisz(std::string& b, size_t gdzie, uint64_t wartosc, int bajty)
{
    for (int k = 0; k < bajty; ++k) b[gdzie + size_t(k)] = char((wartosc >> (8 * k)) & 0xFF);
}

// A minimal little-endian ELF file: header, name table, the version section, section headers.
std::string ZbudujElf(bool elf64, const std::string& rekord, const char* nazwa_sekcji = WIRMAX_SEKCJA_WERSJI)
{
    // The ELF header is 52 bytes for 32-bit and 64 for 64-bit, and each section header entry is 40
    // or 64 bytes.
    const size_t naglowek = elf64 ? 64 : 52, wpis = elf64 ? 64 : 40;
    // The name table has an empty name at 0, ".shstrtab" at 1 and the version section name at 11,
    // right after the 11 bytes "\0.shstrtab\0". These offsets are the sh_name values used below.
    const std::string nazwy = std::string("\0.shstrtab\0", 11) + nazwa_sekcji + std::string(1, '\0');
    const size_t o_nazw = naglowek, o_rekordu = o_nazw + nazwy.size(), o_sekcji = o_rekordu + rekord.size();
    // Header, names, record and three section headers follow each other, and the buffer starts
    // zeroed so every field not written stays 0.
    std::string b(o_sekcji + 3 * wpis, '\0');
    // The magic comes first, then the class byte (set on the next line), data encoding 1 for
    // little-endian, and version 1.
    b.replace(0, 7, "\x7F" "ELF\x00\x01\x01", 7);
    b[4] = elf64 ? 2 : 1;
    b.replace(o_nazw, nazwy.size(), nazwy);
    b.replace(o_rekordu, rekord.size(), rekord);
    // Sets e_shoff, then e_shentsize, e_shnum = 3 and e_shstrndx = 1, at the standard offsets for
    // each class.
    Wpisz(b, elf64 ? 0x28 : 0x20, o_sekcji, elf64 ? 8 : 4);
    Wpisz(b, elf64 ? 0x3A : 0x2E, wpis, 2);
    Wpisz(b, elf64 ? 0x3C : 0x30, 3, 2);
    Wpisz(b, elf64 ? 0x3E : 0x32, 1, 2);
    // Entry 0 is the null section, entry 1 the name table (type 3, SHT_STRTAB) and entry 2 the
    // version record (type 1, SHT_PROGBITS).
    const struct {
        uint64_t nazwa, typ, offset, rozmiar;
    } sekcje[] = {{0, 0, 0, 0}, {1, 3, o_nazw, nazwy.size()}, {11, 1, o_rekordu, rekord.size()}};
    for (size_t i = 0; i < 3; ++i) {
        const size_t p = o_sekcji + i * wpis;
        Wpisz(b, p, sekcje[i].nazwa, 4);
        Wpisz(b, p + 4, sekcje[i].typ, 4);
        // sh_offset and sh_size sit at 24 and 32 in a 64-bit entry and at 16 and 20 in a 32-bit
        // one.
        Wpisz(b, p + (elf64 ? 24 : 16), sekcje[i].offset, elf64 ? 8 : 4);
        Wpisz(b, p + (elf64 ? 32 : 20), sekcje[i].rozmiar, elf64 ? 8 : 4);
    }
    return b;
}

// The record is 8 bytes of magic followed by four 16-bit little-endian numbers, 16 bytes in all,
// so 65535 fills one field.
std::string Rekord(const char* magic, unsigned a, unsigned b, unsigned c, unsigned d)
{
    std::string r(magic, 8);
    for (unsigned v : {a, b, c, d}) r += {char(v & 0xFF), char(v >> 8)};
    return r;
}

std::string Wersja(const QString& plik, bool* wynik = nullptr)
{
    // Seeded with text so the result shows whether a failed lookup clears the output; "<brak>"
    // appears only when it was cleared.
    std::string w = "stara wartosc";
    const bool ok = WersjaPliku(plik, w);
    if (wynik) *wynik = ok;
    return ok ? w : (w.empty() ? "<brak>" : "<brak, lecz tekst niepusty: " + w + ">");
}
} // namespace

TEST(WersjaPliku, ZbudowanePlikiWykonywalne)
{
    // Both the helper binary and the running test program must yield their version records.
    EXPECT_EQ(Wersja(QStringLiteral(WIRMAX_POMOCNIK_WERSJI)), "5.1.2600.0");
    EXPECT_EQ(Wersja(QCoreApplication::applicationFilePath()), WIRMAX_WERSJA_PROJEKTU);
}

TEST(WersjaPliku, RekordyIPlikiBezNiego)
{
    QTemporaryDir kat;
    ASSERT_TRUE(kat.isValid());
    // krotki_rekord keeps 15 of the 16 record bytes, inna_sekcja gives the section another name,
    // and uciety cuts the file at 100 bytes, before the section headers.
    const struct {
        const char* nazwa;
        std::string tresc;
        const char* oczekiwana;
    } przypadki[] = {
        {"elf32", ZbudujElf(false, Rekord(WIRMAX_MAGIC_WERSJI, 7, 8, 9, 65535)), "7.8.9.65535"},
        {"elf64", ZbudujElf(true, Rekord(WIRMAX_MAGIC_WERSJI, 1, 4, 0, 27)), "1.4.0.27"},
        {"zly_magic", ZbudujElf(true, Rekord("WXVERSN2", 1, 2, 3, 4)), "<brak>"},
        {"krotki_rekord", ZbudujElf(true, Rekord(WIRMAX_MAGIC_WERSJI, 1, 2, 3, 4).substr(0, 15)), "<brak>"},
        {"inna_sekcja", ZbudujElf(true, Rekord(WIRMAX_MAGIC_WERSJI, 1, 2, 3, 4), ".wirmax_wersjaX"), "<brak>"},
        {"uciety", ZbudujElf(true, Rekord(WIRMAX_MAGIC_WERSJI, 1, 2, 3, 4)).substr(0, 100), "<brak>"},
        {"tekst.txt", "To jest zwykly tekst, nie program.\r\n", "<brak>"},
        {"pusty", "", "<brak>"},
    };
    for (const auto& p : przypadki) {
        const QString plik = kat.filePath(QString::fromLatin1(p.nazwa));
        ZapiszPlik(plik, p.tresc);
        EXPECT_EQ(Wersja(plik), p.oczekiwana) << p.nazwa;
    }
    EXPECT_EQ(Wersja(kat.filePath("nie_ma")), "<brak>");
    // Both a missing path and a folder fail and clear the output.
    EXPECT_EQ(Wersja(kat.path()), "<brak>"); // a folder

    // The real program cut short before its section headers.
    const std::string pomocnik = CzytajPlik(QStringLiteral(WIRMAX_POMOCNIK_WERSJI));
    // Only the first half of the real binary is kept.
    ZapiszPlik(kat.filePath("pomocnik_uciety"), pomocnik.substr(0, pomocnik.size() / 2));
    EXPECT_EQ(Wersja(kat.filePath("pomocnik_uciety")), "<brak>");
}

// ---------------------------------------------------------------- small helpers

TEST(Procedury, NowyGuid)
{
    // The GUID is 36 characters with no braces: uppercase hex digits with dashes at positions 8,
    // 13, 18 and 23.
    const std::string g = ZwrocNowyGuidJakoString();
    ASSERT_EQ(g.size(), 36u) << g;
    for (size_t i = 0; i < g.size(); ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23)
            EXPECT_EQ(g[i], '-') << g;
        else
            EXPECT_TRUE((g[i] >= '0' && g[i] <= '9') || (g[i] >= 'A' && g[i] <= 'F')) << g;
    }
    // A second call gives a different value.
    EXPECT_NE(ZwrocNowyGuidJakoString(), g);
}

TEST(Procedury, LancNaLog)
{
    EXPECT_TRUE(LancNaLog("T"));
    // Only the exact single uppercase "T" is true; other case, padding and longer words are all
    // false.
    for (const char* nie : {"t", "", "TT", "Tak", " T", "T ", "N"}) EXPECT_FALSE(LancNaLog(nie)) << nie;
}

TEST(Procedury, ZwrocDlugaSciezke)
{
    QTemporaryDir kat;
    ASSERT_TRUE(kat.isValid());
    // A folder with a tilde in its name is created so that the path below contains a tilde.
    ASSERT_TRUE(QDir(kat.path()).mkdir("KATALO~1"));
    ZapiszPlik(kat.filePath("plik.so"), "x");
    const QString kanoniczny = QFileInfo(kat.filePath("plik.so")).canonicalFilePath();
    // An existing path with a tilde resolves to its canonical form, with "KATALO~1/.." collapsing
    // away.
    EXPECT_EQ(ZwrocDlugaSciezke(kat.filePath("KATALO~1/../plik.so")), kanoniczny);
    // A path that does not exist is returned unchanged, tilde included.
    EXPECT_EQ(ZwrocDlugaSciezke(kat.filePath("NIE_MA~1/plik.so")), kat.filePath("NIE_MA~1/plik.so"));
    EXPECT_EQ(ZwrocDlugaSciezke(QString()), QString());
}

// ---------------------------------------------------------------- registry

class RejestrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kat.isValid());
        // Both the value and whether it was set are saved, so TearDown can restore or remove the
        // variable and the tests stay independent.
        FPoprzedni = qgetenv("WIRMAX_REJESTR");
        FByl = qEnvironmentVariableIsSet("WIRMAX_REJESTR");
        // Points the registry file at the temporary folder through WIRMAX_REJESTR.
        UstawRejestr(kat.filePath("rejestr/rejestr.ini")); // the folder is created on first need
    }
    void TearDown() override
    {
        if (FByl)
            qputenv("WIRMAX_REJESTR", FPoprzedni);
        else
            qunsetenv("WIRMAX_REJESTR");
    }
    static void UstawRejestr(const QString& plik) { qputenv("WIRMAX_REJESTR", plik.toLocal8Bit()); }

    QTemporaryDir kat;
    const QUuid guid{QStringLiteral("{6d3a1c2b-0f4e-4a5b-9c8d-7e6f5a4b3c2d}")};
    // The section name holds the GUID in uppercase with braces, under InprocServer32.
    const std::string sekcja = "HKEY_CLASSES_ROOT\\CLSID\\{6D3A1C2B-0F4E-4A5B-9C8D-7E6F5A4B3C2D}\\InprocServer32";

private:
    QByteArray FPoprzedni;
    bool FByl = false;
};

TEST_F(RejestrTest, BrakujacyKluczZostajeUtworzony)
{
    EXPECT_EQ(PlikRejestru(), kat.filePath("rejestr/rejestr.ini"));
    // With no stored key the lookup returns empty and writes the missing section as a header-only
    // entry, with the GUID in uppercase.
    EXPECT_EQ(PobierzSciezkePlikuCOM(guid), "");
    EXPECT_EQ(CzytajPlik(PlikRejestru()), "[" + sekcja + "]\r\n");

    std::string wart = "stara";
    // A failed read clears the output and still creates the section, with the path's leading
    // backslash dropped.
    EXPECT_FALSE(RejestrCzytajStr(TRejestrKorzen::HKEY_CURRENT_USER, "\\Software\\Wirmax", "Nazwa", wart));
    EXPECT_EQ(wart, "");
    EXPECT_TRUE(TPlikIni(PlikRejestru()).SekcjaIstnieje("HKEY_CURRENT_USER\\Software\\Wirmax"));
}

TEST_F(RejestrTest, ZapisanaSciezkaSerwera)
{
    TPlikIni rejestr(PlikRejestru());
    // The folder is made first because a TPlikIni write does not create a missing folder.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(PlikRejestru()).absolutePath()));
    // Stored under another letter case: keys compare without regard to it.
    const std::string klucz = "hkey_classes_root\\clsid\\{6d3a1c2b-0f4e-4a5b-9c8d-7e6f5a4b3c2d}\\inprocserver32";
    // "@" holds the server path read back by the lookup.
    rejestr.ZapiszStr(klucz, "@", "/nie/istnieje/MXKONF~1.so");
    rejestr.ZapiszStr(klucz, "ThreadingModel", "Apartment");
    EXPECT_EQ(PobierzSciezkePlikuCOM(guid), "/nie/istnieje/MXKONF~1.so"); // tilde but no such path: unchanged

    rejestr.ZapiszStr(klucz, "@", "/nie/istnieje/serwer.so");
    EXPECT_EQ(PobierzSciezkePlikuCOM(guid), "/nie/istnieje/serwer.so"); // no tilde: exactly as stored

    ASSERT_TRUE(QDir(kat.path()).mkdir("PROGRA~1"));
    ZapiszPlik(kat.filePath("serwer.so"), "x");
    rejestr.ZapiszStr(klucz, "@", kat.filePath("PROGRA~1/../serwer.so").toStdString());
    // A tilde in a path that exists makes the lookup return the canonical path.
    EXPECT_EQ(PobierzSciezkePlikuCOM(guid), QFileInfo(kat.filePath("serwer.so")).canonicalFilePath().toStdString());

    std::string wart;
    // The value name also matches without regard to letter case.
    EXPECT_TRUE(RejestrCzytajStr(TRejestrKorzen::HKEY_CLASSES_ROOT, "\\CLSID\\{6D3A1C2B-0F4E-4A5B-9C8D-7E6F5A4B3C2D}\\InprocServer32",
                                 "threadingmodel", wart));
    EXPECT_EQ(wart, "Apartment");
}

TEST_F(RejestrTest, MiejsceBezPrawZapisu)
{
    ZapiszPlik(kat.filePath("plik"), "x");
    // The folder cannot be created because a file already has that name.
    UstawRejestr(kat.filePath("plik/rejestr.ini")); // a file where the folder should be
    try {
        PobierzSciezkePlikuCOM(guid);
        FAIL() << "no error";
    } catch (const EWyjatek& e) {
        // The failure comes as a warning-kind EWyjatek asking to run from the Administrator
        // account, not as a file error.
        EXPECT_EQ(e.Message(), PL("Program wymaga inicjalizacji ustawień. Proszę uruchomić program z konta "
                                  "Administrator w systemie Windows."));
        EXPECT_EQ(e.RodzajWyjatku(), TRodzajWyjatkuProgramisty::rwpOstrzezenie);
    }
}
