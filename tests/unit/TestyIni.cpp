// The two INI classes and the CRC-32 that seals receipts.
#include "Blad.h"
#include "Crc32.h"
#include "IniPamiec.h"
#include "PlikIni.h"
#include "Pomoc.h"
#include "Win1250.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

// ---------------------------------------------------------------- CRC-32

TEST(Crc32, ZnaneWartosci)
{
    // Results are eight uppercase hex digits, and the empty string gives all zeros.
    EXPECT_EQ(ObliczCRCLancucha("abc"), "352441C2");
    EXPECT_EQ(ObliczCRCLancucha(""), "00000000");
    EXPECT_EQ(ObliczCRCLancucha("123456789"), "CBF43926"); // the usual check value
    // The numeric form gives the same CRC as an unsigned value for a raw buffer with an explicit
    // length of 9 bytes.
    EXPECT_EQ(GetMemoryStreamCrc32("123456789", 9), 0xCBF43926u);
    // Leading zeros kept, bytes above 127 taken unsigned.
    EXPECT_EQ(ObliczCRCLancucha(std::string("\xFF", 1)), "FF000000");
    // Two table entries are checked directly, so a wrongly built table is caught apart from the
    // whole-string checks.
    EXPECT_EQ(Crc32Table[1], 0x77073096u);
    EXPECT_EQ(Crc32Table[255], 0x2D02EF8Du);
}

// ---------------------------------------------------------------- TIniPamiec

TEST(IniPamiec, OdczytNormalizujeTekst)
{
    TIniPamiec ini;
    // The input mixes CRLF, LF and lone CR line ends, with a key before any section, comments,
    // blank lines, padding around names and values, and a line without '='.
    ini.UstawTekst("przed=sekcja\r\n"
                   "; komentarz\n"
                   "  [ NAGLOWEK ]  \r"
                   "\tID  =  A1 \n"
                   "\n"
                   "   ;ID=zly\n"
                   "SUMA= 10.00\r\n"
                   "  samotna linia  \r\n"
                   "[STOPKA]\n"
                   "STANOWISKO=K1=K2");
    // In the normalised output the key before the first section and the comment lines are gone,
    // names and values are trimmed, and the bare line is kept trimmed. Every line ends in CRLF and
    // each section is followed by one blank line.
    EXPECT_EQ(ini.TekstPostac(), "[NAGLOWEK]\r\nID=A1\r\nSUMA=10.00\r\nsamotna linia\r\n\r\n"
                                 "[STOPKA]\r\nSTANOWISKO=K1=K2\r\n\r\n");
    EXPECT_EQ(ini.Czytaj("STOPKA", "STANOWISKO", "?"), "K1=K2"); // everything after the first '='
}

TEST(IniPamiec, PrzykladParagonuIJegoSuma)
{
    TIniPamiec ini;
    ini.Zapisz("NAGLOWEK", "ID", "A1");
    ini.Zapisz("NAGLOWEK", "SUMA", "10.00");
    ini.Zapisz("STOPKA", "STANOWISKO", "K1");
    const std::string tekst = ini.TekstPostac();
    EXPECT_EQ(tekst, "[NAGLOWEK]\r\nID=A1\r\nSUMA=10.00\r\n\r\n[STOPKA]\r\nSTANOWISKO=K1\r\n\r\n");
    // Traced: the header section takes 12+7+12 bytes plus a 2-byte blank line, 33 in all, and the
    // footer takes 10+15+2, 27, which gives 60.
    EXPECT_EQ(tekst.size(), 60u);
    // The CRC is taken over exactly this CRLF text, so any change to the output format changes the
    // seal.
    EXPECT_EQ(ObliczCRCLancucha(tekst), "D75133F6");
}

TEST(IniPamiec, PowtorzeniaDzialajaNaOstatnimWystapieniu)
{
    TIniPamiec ini;
    // Section and key names compare without regard to letter case, and both the section [A]/[a]
    // and the key k/K appear twice.
    ini.UstawTekst("[A]\nk=1\nK=2\nx=0\n[b]\nk=3\n[a]\nk=4\nK=5\n");
    EXPECT_TRUE(ini.SekcjaIstnieje("B"));
    // Reading takes the last matching key of the last matching section, which is K=5 in the last
    // [a].
    EXPECT_EQ(ini.Czytaj("A", "k", "?"), "5");
    EXPECT_FALSE(ini.KluczIstnieje("a", "x")); // only the last [a] is searched

    ini.Zapisz("A", "k", "nowa"); // replaces K=5 in place, under the name as given
    ini.Usun("a", "K");           // removes that same line, the last k of the last [a]
    ini.Usun("a", "nie_ma");
    ini.Usun("nie_ma", "k");
    EXPECT_EQ(ini.TekstPostac(), "[A]\r\nk=1\r\nK=2\r\nx=0\r\n\r\n[b]\r\nk=3\r\n\r\n[a]\r\nk=4\r\n\r\n");
    EXPECT_EQ(ini.Czytaj("A", "K", "?"), "4");

    ini.Zapisz("A", "k", " z odstepami ");
    // A new key goes to the end of the last matching section, and an empty value is still written
    // as "nowy=".
    ini.Zapisz("a", "nowy", "");
    // An unknown section is appended at the end of the text, followed by its own blank line.
    ini.Zapisz("NOWA", "x", "1");
    EXPECT_EQ(ini.TekstPostac(), "[A]\r\nk=1\r\nK=2\r\nx=0\r\n\r\n[b]\r\nk=3\r\n\r\n[a]\r\nk= z odstepami \r\nnowy=\r\n\r\n"
                                 "[NOWA]\r\nx=1\r\n\r\n");
    EXPECT_TRUE(ini.KluczIstnieje("A", "NOWY")); // present with an empty value
    EXPECT_EQ(ini.Czytaj("A", "NOWY", "domyslna"), "");
    EXPECT_EQ(ini.Czytaj("A", "brak", "domyslna"), "domyslna");
    // Sections are listed in file order, with the spelling they were written with, duplicates
    // included.
    EXPECT_EQ(ini.Sekcje(), (std::vector<std::string>{"A", "b", "a", "NOWA"}));
    // Keys come only from the last matching section, the one that both [A] and [a] resolve to.
    EXPECT_EQ(ini.Klucze("A"), (std::vector<std::string>{"k", "nowy"}));
}

TEST(IniPamiec, PlikTamIZPowrotem)
{
    QTemporaryDir kat;
    ASSERT_TRUE(kat.isValid());
    const QString plik = kat.filePath("parag.tmp");

    // A missing file gives an empty document instead of an error.
    TIniPamiec pusty(plik); // no file: an empty receipt
    EXPECT_TRUE(pusty.Sekcje().empty());

    TIniPamiec ini(plik);
    ini.Zapisz("NAGLOWEK", "NAZWA", PL("Żółta łódź"));
    // The text is written as bytes, so the Windows-1250 letters produced by PL reach the file
    // unchanged.
    ini.ZapiszDoPliku();
    EXPECT_EQ(CzytajPlik(plik), "[NAGLOWEK]\r\nNAZWA=" + PL("Żółta łódź") + "\r\n\r\n");
    EXPECT_EQ(ZawartoscKatalogu(kat.path()), QStringList{"parag.tmp"}); // no temporary file left

    TIniPamiec znow(plik);
    // Reading back works with lowercase names, and the reloaded text equals the one saved.
    EXPECT_EQ(znow.Czytaj("naglowek", "nazwa", ""), PL("Żółta łódź"));
    EXPECT_EQ(znow.TekstPostac(), ini.TekstPostac());

    TIniPamiec bez_katalogu(kat.filePath("brak/parag.tmp"));
    bez_katalogu.Zapisz("A", "b", "c");
    // Saving to a path whose folder does not exist throws EFCreateError.
    EXPECT_THROW(bez_katalogu.ZapiszDoPliku(), EFCreateError);
}

// ---------------------------------------------------------------- TPlikIni

class PlikIniTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(kat.isValid()); }
    QString Sciezka() const { return kat.filePath("Wirmax.ini"); }
    QTemporaryDir kat;
};

TEST_F(PlikIniTest, OdczytBezWzgleduNaWielkoscLiterIPierwszeWystapienie)
{
    // The file holds a padded key, a commented-out duplicate, a later lowercase duplicate, an
    // empty value, and a second section whose name differs only in case.
    ZapiszPlik(Sciezka(), "[Ogolne]\r\n  Port = 9200 \r\n;Port=1\r\nport=2\r\nPUSTY=\r\n[ogolne]\r\nInny=x\r\n");
    TPlikIni ini(Sciezka());
    // Lookup ignores case, takes the first match and trims the value, so "9200" wins over port=2.
    EXPECT_EQ(ini.CzytajStr("OGOLNE", "PORT", "?"), "9200");
    EXPECT_TRUE(ini.KluczIstnieje("ogolne", "pusty"));
    EXPECT_EQ(ini.CzytajStr("ogolne", "pusty", "domyslna"), "");
    // Of the sections that match without regard to case, only the first is searched.
    EXPECT_FALSE(ini.KluczIstnieje("OGOLNE", "Inny")); // the second [ogolne] is not looked at
    EXPECT_FALSE(ini.KluczIstnieje("Brak", "Port"));
    EXPECT_EQ(ini.CzytajStr("Brak", "Port", "d"), "d");
    EXPECT_TRUE(ini.SekcjaIstnieje("OGOLNE"));
    // Case folding covers Polish letters too.
    ZapiszPlik(Sciezka(), PL("[Sekcja]\r\nŻÓŁW=1\r\n"));
    // The file was rewritten after ini was created, and the read sees the new text rather than the
    // text that existed at construction.
    EXPECT_EQ(ini.CzytajStr("sekcja", PL("żółw"), "?"), "1");
}

TEST_F(PlikIniTest, LiczbyIWartosciLogiczne)
{
    const struct {
        const char* tekst;
        int32_t wynik;
    } przypadki[] = {
        {"12", 12}, {" -7 ", -7}, {"0x1F", 31}, {"$10", 16}, {"abc", 99}, {"", 99}, {"1.5", 99}, {"1,5", 99},
        {"12abc", 99}, {"2147483648", 99}, {"-2147483648", INT32_MIN},
    };
    // Integers accept decimal, 0x and $ hex, and surrounding spaces. Anything else gives the
    // default 99: decimals with either separator, trailing text, or values beyond the int32 range.
    // -2147483648 is the lowest value accepted.
    for (const auto& p : przypadki) {
        ZapiszPlik(Sciezka(), std::string("[S]\r\nK=") + p.tekst + "\r\n");
        EXPECT_EQ(TPlikIni(Sciezka()).CzytajInt("S", "K", 99), p.wynik) << p.tekst;
    }
    ZapiszPlik(Sciezka(), "[S]\r\nJeden=1\r\nZero=0\r\nPiec=5\r\nSlowo=True\r\n");
    TPlikIni ini(Sciezka());
    // Any nonzero integer reads as true, and 0 reads as false.
    EXPECT_TRUE(ini.CzytajBool("S", "Jeden", false));
    EXPECT_FALSE(ini.CzytajBool("S", "Zero", true));
    EXPECT_TRUE(ini.CzytajBool("S", "Piec", false));
    EXPECT_TRUE(ini.CzytajBool("S", "Slowo", true)); // not an integer: the default
    EXPECT_FALSE(ini.CzytajBool("S", "Slowo", false));
    // A missing key gives the default.
    EXPECT_TRUE(ini.CzytajBool("S", "Brak", true));
}

TEST_F(PlikIniTest, NowyPlikZapisywanyAtomowo)
{
    // No file exists yet, and each write creates or rewrites it.
    TPlikIni ini(Sciezka());
    ini.ZapiszInt("ELZAB_ETA", "IloscSekundOczekiwaniaNaPakiet", 30);
    ini.ZapiszInt("OGOLNE", "NUMER_PORTU_TCP_IP", 9200);
    ini.ZapiszBool("OGOLNE", "ZapisLoguDebug", false);
    ini.ZapiszBool("MERKON", "WspolpracaZDrukarkaFiskalna", true);
    ini.ZapiszInt("ogolne", "numer_portu_tcp_ip", -1); // replaces, keeps its place
    // A new file gets CRLF line ends and a blank line between sections, but none after the last.
    // The replaced key keeps its position and takes the spelling given in the latest call.
    EXPECT_EQ(CzytajPlik(Sciezka()), "[ELZAB_ETA]\r\nIloscSekundOczekiwaniaNaPakiet=30\r\n\r\n"
                                     "[OGOLNE]\r\nnumer_portu_tcp_ip=-1\r\nZapisLoguDebug=0\r\n\r\n"
                                     "[MERKON]\r\nWspolpracaZDrukarkaFiskalna=1\r\n");
    // After the write only the target file is in the folder, with no temporary file beside it.
    EXPECT_EQ(ZawartoscKatalogu(kat.path()), QStringList{"Wirmax.ini"});
    EXPECT_EQ(ini.CzytajInt("OGOLNE", "NUMER_PORTU_TCP_IP", 0), -1);
}

TEST_F(PlikIniTest, ZapisZachowujeResztePliku)
{
    // LF line ends, a comment, text before the first section, a blank line that
    // separates sections and a last line without a line end.
    ZapiszPlik(Sciezka(), "wolny tekst\n[A]\n; uwaga\n  x = 1\n\n[B]\ny=2");
    TPlikIni ini(Sciezka());
    ini.ZapiszStr("a", "nowy", " w ");
    ini.ZapiszStr("B", "z", "3");
    ini.ZapiszStr("C", "q", "4");
    ini.ZapiszStr("A", "X", "9");
    // The file keeps its LF line ends, and "x = 1" is replaced in place by "X=9". New keys go
    // after the section's last key, before the blank separator. The missing line end after y=2 is
    // added, and [C] follows a blank line.
    EXPECT_EQ(CzytajPlik(Sciezka()), "wolny tekst\n[A]\n; uwaga\nX=9\nnowy= w \n\n[B]\ny=2\nz=3\n\n[C]\nq=4\n");
    EXPECT_EQ(ini.CzytajStr("A", "nowy", "?"), "w"); // values are trimmed on reading
    // Tresc returns the content with every line end turned into CRLF.
    EXPECT_EQ(ini.Tresc(), "wolny tekst\r\n[A]\r\n; uwaga\r\nX=9\r\nnowy= w \r\n\r\n[B]\r\ny=2\r\nz=3\r\n\r\n[C]\r\nq=4\r\n");
}

TEST_F(PlikIniTest, SekcjaBezKluczyIBledy)
{
    TPlikIni ini(Sciezka());
    EXPECT_EQ(ini.Tresc(), ""); // no file
    ini.DodajSekcje("HKEY_CLASSES_ROOT\\CLSID");
    // Adding a section that exists under another letter case changes nothing.
    ini.DodajSekcje("hkey_classes_root\\clsid"); // already there
    // A section with no keys is written as its header line alone.
    EXPECT_EQ(CzytajPlik(Sciezka()), "[HKEY_CLASSES_ROOT\\CLSID]\r\n");
    EXPECT_TRUE(ini.SekcjaIstnieje("HKEY_CLASSES_ROOT\\clsid"));

    TPlikIni bez_katalogu(kat.filePath("brak/Wirmax.ini"));
    EXPECT_THROW(bez_katalogu.ZapiszStr("A", "b", "c"), EFCreateError);
    // The failed write leaves no folder behind.
    EXPECT_FALSE(QFile::exists(kat.filePath("brak")));
    // Reading from the missing file gives the default instead of throwing.
    EXPECT_EQ(bez_katalogu.CzytajStr("A", "b", "d"), "d");
}
