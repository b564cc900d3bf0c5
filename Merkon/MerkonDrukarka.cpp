/*
 * Simulates the fiscal printer behind the C interface. A TDrukarka holds the settings read from
 * Merkon.ini (FKonf), the remembered printer state (FStan), and flags for loading, the open port
 * and remote switch-off. Every command first passes Gotowa, which checks that the driver is
 * loaded, applies the delay, reopens a closed port and reports the simulated failures. Printouts
 * are built as lines of text and appended to the roll. Commands that change the state work on a
 * copy of FStan and hand it to Zatwierdz or DrukujIZatwierdz, which write the whole state file
 * before the copy replaces FStan. Zaladuj must run first: it reads the configuration, then the
 * state, and the state takes the workstation and operator code from that configuration.
 */
#include "MerkonDrukarka.h"

#include "IniPamiec.h"
#include "MerkonKody.h"
#include "NarzedziaTekstu.h"
#include "PlikIni.h"
#include "Win1250.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <thread>

namespace Merkon {

namespace {

// Files in the driver folder. Key names of Merkon.ini are described in Merkon.cpp.
const char* const PLIK_KONFIGURACJI = "Merkon.ini";
// File names only; Plik turns each into a path inside the folder set by Zaladuj, so nothing here
// can be opened before a folder is known.
const char* const PLIK_STANU = "Merkon_stan.ini";
// Opened for appending on every printout and never read back by the simulator.
const char* const PLIK_ROLKI = "rolka.txt";

// A receipt line cannot be longer than the printout, and a goods database has a size.
constexpr size_t MAKS_TOWAROW = 2000;
// Shifting the clock by more than a year at once is surely a mistake of the caller.
constexpr int64_t MAKS_PRZESUNIECIE_MIN = 366LL * 24 * 60;
// Ten single shifts at most, so the stored offset stays within about ten years. CzytajStan clamps
// a hand-edited value to the same bound.
constexpr int64_t MAKS_LACZNE_PRZESUNIECIE_MIN = 10 * MAKS_PRZESUNIECIE_MIN;

// Tax rates in hundredths of a percent, letters A to F in order: 2300 is 23,00; 0 is a real 0,00
// rate. E is exempt and F inactive, through the two marker values.
const std::array<int32_t, LICZBA_STAWEK> STAWKI_DOMYSLNE = {2300, 800, 500, 0, STAWKA_ZW, STAWKA_NIEAKTYWNA};

using NarzedziaTekstu::Przytnij;

// The state file trims values when read back: texts whose blanks matter are kept in quotes.
std::string Cytuj(const std::string& s)
{
    // Every stored quote pair is added here, so Odcytuj strips exactly one pair. A text that is
    // itself "x" is stored as ""x"" and comes back as "x".
    return "\"" + s + "\"";
}
std::string Odcytuj(const std::string& s)
{
    // Strips only when both ends are quotes, so an unquoted value from an older or hand-edited
    // file is returned whole.
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"')
        return s.substr(1, s.size() - 2);
    return s;
}

// A customer display and a state file line cannot hold control characters.
std::string BezZnakowSterujacych(std::string s)
{
    // Only bytes below 32 are replaced. Polish letters of Windows-1250 lie above 127 and survive
    // because the test is on the unsigned byte.
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 32)
            c = ' ';
    return s;
}

// Reads a whole integer or falls back to the default. " 42 " gives 42 after trimming. "42x", an
// empty value and a number too large for 64 bits all give the default, because from_chars must
// consume every character and must not report an error.
int64_t CzytajLiczbe(const TIniPamiec& ini, const std::string& sekcja, const std::string& klucz, int64_t domyslna)
{
    const std::string s = Przytnij(ini.Czytaj(sekcja, klucz, std::string()));
    int64_t wynik = 0;
    auto [koniec, blad] = std::from_chars(s.data(), s.data() + s.size(), wynik);
    if (s.empty() || blad != std::errc() || koniec != s.data() + s.size())
        return domyslna;
    return wynik;
}

// Maps 0..5 to "A".."F"; callers pass only indices below LICZBA_STAWEK.
std::string LiteraStawki(int litera)
{
    return std::string(1, static_cast<char>('A' + litera));
}

// The two marker values get words so that the state file stays readable; any other rate is written
// through KwotaNaTekst, like "23,00" for 2300.
std::string StawkaDoStanu(int32_t setne)
{
    if (setne == STAWKA_ZW)
        return "ZW";
    if (setne == STAWKA_NIEAKTYWNA)
        return "NIEAKTYWNA";
    return KwotaNaTekst(setne);
}

// The reverse of StawkaDoStanu. On false, setne is left alone, so CzytajStan keeps the default
// rate of that letter.
bool StawkaZeStanu(const std::string& s, int32_t& setne)
{
    int64_t w = 0;
    if (s == "ZW")
        setne = STAWKA_ZW;
    else if (s == "NIEAKTYWNA")
        setne = STAWKA_NIEAKTYWNA;
    else if (CzytajDziesietna(s, 2, 2, w))
        setne = static_cast<int32_t>(w);
    else
        return false;
    return true;
}

// A goods entry "A|name": the name may hold any character but a line break.
std::string TowarDoStanu(const TTowar& t)
{
    // Stored as the letter, a bar, then the name, for example "B|Chleb"; the bar sits at a fixed
    // position, so the name itself may contain bars.
    return LiteraStawki(t.litera) + "|" + t.nazwa;
}
// At least three characters, so an empty name is refused. The letter must be A..F: "B|Chleb" gives
// letter 1 and name "Chleb", while "G|x" and "B:x" are refused and skipped.
bool TowarZeStanu(const std::string& s, TTowar& t)
{
    if (s.size() < 3 || s[1] != '|' || s[0] < 'A' || s[0] >= 'A' + LICZBA_STAWEK)
        return false;
    t.litera = s[0] - 'A';
    t.nazwa = s.substr(2);
    return true;
}

// Converted from Windows-1250 before comparing, so the case of Polish letters is ignored too:
// "ŻUBR" and "żubr" are one name.
bool RowneNazwyTowarow(const std::string& a, const std::string& b)
{
    return Win1250::doQString(a).compare(Win1250::doQString(b), Qt::CaseInsensitive) == 0;
}

// Linear search returning the first match. The pointer points into the vector and must not be kept
// across a push_back on that same vector.
const TTowar* ZnajdzTowar(const std::vector<TTowar>& towary, const std::string& nazwa)
{
    for (const TTowar& t : towary)
        if (RowneNazwyTowarow(t.nazwa, nazwa))
            return &t;
    return nullptr;
}

// Minutes only; the same format appears in headers and in the status line.
std::string DataCzasNaTekst(const QDateTime& czas)
{
    return czas.toString(QStringLiteral("yyyy-MM-dd HH:mm")).toStdString();
}

// Days since 30 December 1899 with the time as the fraction.
double NaDniOd1899(const QDateTime& czas)
{
    // The whole days count is negative before the base date. Example: noon on 31 December 1899
    // gives 1 + 0.5 = 1.5.
    return static_cast<double>(QDate(1899, 12, 30).daysTo(czas.date())) +
           czas.time().msecsSinceStartOfDay() / 86400000.0;
}

// One full print width of dashes, used as the separator under headers and between receipt parts.
std::string Kreska()
{
    return std::string(SZEROKOSC_WYDRUKU, '-');
}

// Callers check RefPoprawny first; this calls the setter without testing it.
void UstawTekst(MkTekstRef* ref, const std::string& tekst)
{
    ref->ustaw(ref->kontekst, tekst.data(), static_cast<int32_t>(tekst.size()));
}

// A reference is usable when it exists and has a setter; its current content is never read.
bool RefPoprawny(const MkTekstRef* ref)
{
    return ref && ref->ustaw;
}

// Grosze of an amount as the caller wrote it: rounded to millionths first, so
// 1,005 (held as 1,00499999...) goes up to 1,01 as it would on paper.
int64_t NaGrosze(double kwota)
{
    // Trace for 1.005: times 1e6 is 1004999.99..., which rounds to 1005000; divided by 1e4 that is
    // 100.5, and llround takes it away from zero to 101 grosze. For -1.005 the result is -101.
    return std::llround(std::round(kwota * 1e6) / 1e4);
}

bool ZnakBase64(char c)
{
    // Standard alphabet only; '=' is accepted separately and only at the end.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// Strict Base64: blanks and line breaks between the characters are allowed, as
// in wrapped text; padding only at the end; something must come out of it.
bool DekodujBase64(const char16_t* tekst, QByteArray& dane)
{
    // The longest encoding of the largest allowed graphic: every started group of three bytes
    // takes four characters. Longer input is refused while it is being read, before it is stored.
    const size_t maks_znakow = (MK_MAKS_GRAFIKA + 2) / 3 * 4;
    std::string s;
    // Reads up to the terminating zero. Whitespace is skipped, and any character above 127 refuses
    // the whole text.
    for (const char16_t* w = tekst; *w; ++w) {
        const char16_t c = *w;
        if (c == u' ' || c == u'\r' || c == u'\n' || c == u'\t')
            continue;
        if (c > 127 || s.size() >= maks_znakow)
            return false;
        s.push_back(static_cast<char>(c));
    }
    // Without blanks, the length must be a whole number of four-character groups.
    if (s.empty() || s.size() % 4 != 0)
        return false;
    size_t dopelnienie = 0;
    // At most two '=' at the end count as padding. A third, or one in the middle, then fails the
    // alphabet check: "====" fails on its first two characters.
    while (dopelnienie < 2 && s[s.size() - 1 - dopelnienie] == '=')
        ++dopelnienie;
    for (size_t i = 0; i < s.size() - dopelnienie; ++i)
        if (!ZnakBase64(s[i]))
            return false;
    // After the checks above, Qt's decoder sees only well-formed input; "QUJD" decodes to the
    // three bytes "ABC".
    dane = QByteArray::fromBase64(QByteArray::fromStdString(s));
    return !dane.isEmpty();
}

// A label for the upload confirmation only, taken from the leading bytes; the data is stored the
// same way whatever the label says.
std::string RodzajGrafiki(const QByteArray& dane)
{
    if (dane.startsWith("\x89PNG"))
        return "PNG";
    if (dane.startsWith("BM"))
        return "BMP";
    return PL("dane binarne");
}

} // namespace

// Every other member takes its in-class default; only the rates start from STAWKI_DOMYSLNE, so
// letters missing from the state file keep these values.
TStan::TStan() : stawki(STAWKI_DOMYSLNE) {}

// ---------------------------------------------------------------------------
// Configuration and state

void TDrukarka::CzytajKonfiguracje()
{
    // Read anew on every load and on every options and port call. A change in the file therefore
    // takes effect at the next such call, without restarting the host.
    TPlikIni ini(Plik(PLIK_KONFIGURACJI));
    // Keys missing from the file are added with their defaults, so a new or
    // older file always shows every setting there is to edit.
    auto tekst = [&](const char* sekcja, const char* klucz, const std::string& domyslna) {
        if (!ini.KluczIstnieje(sekcja, klucz)) {
            ini.ZapiszStr(sekcja, klucz, domyslna);
            return domyslna;
        }
        return Przytnij(ini.CzytajStr(sekcja, klucz, domyslna));
    };
    // Values outside the range are clamped rather than refused: a delay of 90000 becomes 60000,
    // and a negative tolerance becomes 0.
    auto liczba = [&](const char* sekcja, const char* klucz, int32_t domyslna, int32_t min, int32_t max) {
        if (!ini.KluczIstnieje(sekcja, klucz)) {
            ini.ZapiszInt(sekcja, klucz, domyslna);
            return domyslna;
        }
        return std::clamp(ini.CzytajInt(sekcja, klucz, domyslna), min, max);
    };
    // Missing switches are added as off, so a new file simulates no failure.
    auto przelacznik = [&](const char* sekcja, const char* klucz) {
        if (!ini.KluczIstnieje(sekcja, klucz)) {
            ini.ZapiszBool(sekcja, klucz, false);
            return false;
        }
        return ini.CzytajBool(sekcja, klucz, false);
    };

    TKonfiguracja k;
    k.typ = tekst("DRUKARKA", "Typ", "SYMULATOR FP-1");
    k.wersja = tekst("DRUKARKA", "Wersja", "1.00");
    k.numer_unikatowy = tekst("DRUKARKA", "NumerUnikatowy", "SYM12345678");
    k.port = tekst("DRUKARKA", "Port", "COM1");
    k.stanowisko = tekst("OBSLUGA", "NumerStanowiska", "1");
    k.kod_obslugujacego = tekst("OBSLUGA", "KodObslugujacego", "01");
    k.drukarka_wylaczona = przelacznik("AWARIE", "DrukarkaWylaczona");
    k.brak_papieru = przelacznik("AWARIE", "BrakPapieru");
    k.port_zajety = przelacznik("AWARIE", "PortZajety");
    k.tolerancja_daty_min = liczba("SYMULACJA", "TolerancjaDatyMin", 60, 0, 1000000);
    k.opoznienie_ms = liczba("SYMULACJA", "OpoznienieMs", 0, 0, 60000);
    // Both values are copied into FStan because the state reads them from the configuration, not
    // from the state file; CzytajStan carries them over from FStan.
    FKonf = k;
    FKonfiguracjaWczytana = true;
    FStan.stanowisko = FKonf.stanowisko;
    FStan.kod_obslugujacego = FKonf.kod_obslugujacego;
}

void TDrukarka::CzytajStan()
{
    // A missing or empty state file yields the defaults of TStan, so the first load starts at
    // receipt 0 and report 0.
    const TIniPamiec ini(Plik(PLIK_STANU));
    TStan s;
    // Negative counters from a hand-edited file are raised to 0, so the next number printed is at
    // least 1.
    s.numer_paragonu = std::max<int64_t>(0, CzytajLiczbe(ini, "LICZNIKI", "NumerParagonu", 0));
    s.numer_raportu_dobowego = std::max<int64_t>(0, CzytajLiczbe(ini, "LICZNIKI", "NumerRaportuDobowego", 0));
    s.przesuniecie_zegara_min = std::clamp<int64_t>(CzytajLiczbe(ini, "LICZNIKI", "PrzesuniecieZegaraMin", 0),
                                                    -MAKS_LACZNE_PRZESUNIECIE_MIN, MAKS_LACZNE_PRZESUNIECIE_MIN);
    // One counter per drawer, keys OtwarciaSzuflady1, OtwarciaSzuflady2 and so on, numbered from 1
    // as the drawer numbers are.
    for (size_t i = 0; i < s.otwarcia_szuflad.size(); ++i)
        s.otwarcia_szuflad[i] = CzytajLiczbe(ini, "LICZNIKI", "OtwarciaSzuflady" + std::to_string(i + 1), 0);
    for (int l = 0; l < LICZBA_STAWEK; ++l) {
        const size_t i = static_cast<size_t>(l);
        int32_t setne = 0;
        // A rate that cannot be read leaves the default of its letter in place. The sums have no
        // such check and fall back to 0.
        if (StawkaZeStanu(Przytnij(ini.Czytaj("STAWKI", LiteraStawki(l), std::string())), setne))
            s.stawki[i] = setne;
        s.sumy_dobowe[i] = CzytajLiczbe(ini, "SUMY_DOBOWE", LiteraStawki(l), 0);
        s.sumy_narastajace[i] = CzytajLiczbe(ini, "SUMY_NARASTAJACE", LiteraStawki(l), 0);
    }
    s.paragony_dobowe = CzytajLiczbe(ini, "SUMY_DOBOWE", "Paragony", 0);
    s.anulowane_dobowe = CzytajLiczbe(ini, "SUMY_DOBOWE", "Anulowane", 0);
    s.wyswietlacz_rodzaj = ini.Czytaj("WYSWIETLACZ", "Rodzaj", std::string());
    s.wyswietlacz_kod = static_cast<int32_t>(CzytajLiczbe(ini, "WYSWIETLACZ", "Kod", 0));
    s.wyswietlacz_tekst = Odcytuj(ini.Czytaj("WYSWIETLACZ", "Tekst", std::string()));
    // Slots are numbered from 0. Only non-empty entries go into the map, so an empty slot is
    // simply missing from it.
    for (int g = 0; g < MK_LICZBA_GRAFIK; ++g) {
        const std::string b64 = ini.Czytaj("GRAFIKI", "Grafika" + std::to_string(g), std::string());
        if (!b64.empty())
            s.grafiki[g] = b64;
    }
    // Key names are not used; entries come in the order Klucze lists them. A malformed entry is
    // dropped and disappears from the file at the next save.
    for (const std::string& klucz : ini.Klucze("TOWARY")) {
        TTowar t;
        if (TowarZeStanu(ini.Czytaj("TOWARY", klucz, std::string()), t))
            s.towary.push_back(t);
    }
    for (const std::string& klucz : ini.Klucze("TOWARY_ZABLOKOWANE")) {
        TTowar t;
        if (TowarZeStanu(ini.Czytaj("TOWARY_ZABLOKOWANE", klucz, std::string()), t))
            s.towary_zablokowane.push_back(t);
    }
    // The lines of the last printout, unquoted, in key order; PonowDrukowanie prints them again.
    for (const std::string& klucz : ini.Klucze("OSTATNI_DOKUMENT"))
        s.ostatni_dokument.push_back(Odcytuj(ini.Czytaj("OSTATNI_DOKUMENT", klucz, std::string())));
    // Kept from FStan, which CzytajKonfiguracje has just set, so the configured values win over
    // whatever the state file holds.
    s.stanowisko = FStan.stanowisko;
    s.kod_obslugujacego = FStan.kod_obslugujacego;
    FStan = std::move(s);
}

void TDrukarka::ZapiszStan(const TStan& s) const
{
    // The file is rebuilt from s alone. Clearing the text first drops sections and keys that s no
    // longer has, such as goods removed from a list.
    TIniPamiec ini(Plik(PLIK_STANU));
    ini.UstawTekst(std::string());
    ini.Zapisz("LICZNIKI", "NumerParagonu", std::to_string(s.numer_paragonu));
    ini.Zapisz("LICZNIKI", "NumerRaportuDobowego", std::to_string(s.numer_raportu_dobowego));
    ini.Zapisz("LICZNIKI", "PrzesuniecieZegaraMin", std::to_string(s.przesuniecie_zegara_min));
    for (size_t i = 0; i < s.otwarcia_szuflad.size(); ++i)
        ini.Zapisz("LICZNIKI", "OtwarciaSzuflady" + std::to_string(i + 1), std::to_string(s.otwarcia_szuflad[i]));
    for (int l = 0; l < LICZBA_STAWEK; ++l)
        ini.Zapisz("STAWKI", LiteraStawki(l), StawkaDoStanu(s.stawki[static_cast<size_t>(l)]));
    for (int l = 0; l < LICZBA_STAWEK; ++l)
        ini.Zapisz("SUMY_DOBOWE", LiteraStawki(l), std::to_string(s.sumy_dobowe[static_cast<size_t>(l)]));
    ini.Zapisz("SUMY_DOBOWE", "Paragony", std::to_string(s.paragony_dobowe));
    ini.Zapisz("SUMY_DOBOWE", "Anulowane", std::to_string(s.anulowane_dobowe));
    for (int l = 0; l < LICZBA_STAWEK; ++l)
        ini.Zapisz("SUMY_NARASTAJACE", LiteraStawki(l), std::to_string(s.sumy_narastajace[static_cast<size_t>(l)]));
    ini.Zapisz("WYSWIETLACZ", "Rodzaj", s.wyswietlacz_rodzaj);
    ini.Zapisz("WYSWIETLACZ", "Kod", std::to_string(s.wyswietlacz_kod));
    ini.Zapisz("WYSWIETLACZ", "Tekst", Cytuj(s.wyswietlacz_tekst));
    ini.Zapisz("OBSLUGA", "NumerStanowiska", s.stanowisko);
    ini.Zapisz("OBSLUGA", "KodObslugujacego", s.kod_obslugujacego);
    // Only filled slots are written, so a graphic never uploaded leaves no key.
    for (const auto& [slot, b64] : s.grafiki)
        ini.Zapisz("GRAFIKI", "Grafika" + std::to_string(slot), b64);
    // Renumbered from T1 on every save, so the key names carry no meaning; CzytajStan ignores
    // them.
    for (size_t i = 0; i < s.towary.size(); ++i)
        ini.Zapisz("TOWARY", "T" + std::to_string(i + 1), TowarDoStanu(s.towary[i]));
    for (size_t i = 0; i < s.towary_zablokowane.size(); ++i)
        ini.Zapisz("TOWARY_ZABLOKOWANE", "T" + std::to_string(i + 1), TowarDoStanu(s.towary_zablokowane[i]));
    for (size_t i = 0; i < s.ostatni_dokument.size(); ++i)
        ini.Zapisz("OSTATNI_DOKUMENT", "Linia" + std::to_string(i + 1), Cytuj(s.ostatni_dokument[i]));
    // Nothing reaches the disk before this call, so an exception from any step above leaves the
    // previous file in place.
    ini.ZapiszDoPliku();
}

QDateTime TDrukarka::Zegar() const
{
    // The printer clock is the computer clock shifted by the stored offset: with an offset of -90,
    // at 12:00 the printer shows 10:30.
    return QDateTime::currentDateTime().addSecs(FStan.przesuniecie_zegara_min * 60);
}

// The file is written before memory is changed. If writing throws, FStan keeps the old state, and
// memory still matches the last file written.
void TDrukarka::Zatwierdz(TStan nowy)
{
    ZapiszStan(nowy);
    FStan = std::move(nowy);
}

// Order matters. The new state is saved first, so a failure there prints nothing. If the roll then
// fails, the old state is written back and the failure is thrown again, so the file and FStan both
// stay as before the command.
void TDrukarka::DrukujIZatwierdz(const std::vector<std::string>& linie, TStan nowy, bool zapamietaj)
{
    // Only printouts that can be reprinted are remembered; a graphic upload confirmation passes
    // false, so the last document stays as it was.
    if (zapamietaj)
        nowy.ostatni_dokument = linie;
    ZapiszStan(nowy);
    try {
        Drukuj(linie);
    }
    catch (...) {
        try {
            // Restoring can fail too; the roll's exception is then rethrown instead.
            ZapiszStan(FStan);
        }
        catch (...) {
            // the roll's failure is the one to report
        }
        throw;
    }
    // Reached only after the roll holds the printout, so memory never runs ahead of paper.
    FStan = std::move(nowy);
}

void TDrukarka::Drukuj(const std::vector<std::string>& linie)
{
    std::string tekst;
    // Lines are taken as they are: wrapping and width are left to the callers that build them.
    for (const std::string& l : linie)
        tekst += l + "\r\n";
    tekst += "\r\n"; // a blank line between printouts, as where the paper is torn off
    QFile rolka(Plik(PLIK_ROLKI));
    // The roll only grows: appended, never rewritten, like paper coming out of the printer.
    if (!rolka.open(QIODevice::WriteOnly | QIODevice::Append))
        throw EFOpenError(PL("Nie można otworzyć pliku rolki papieru \"") + Win1250::zQString(rolka.fileName()) +
                          "\". " + Win1250::zQString(rolka.errorString()));
    // A short write counts as a failure as well, so a printout that lands only partly on the roll
    // is reported rather than taken as printed.
    if (rolka.write(tekst.data(), static_cast<qint64>(tekst.size())) != static_cast<qint64>(tekst.size()) ||
        !rolka.flush())
        throw EInOutError(PL("Nie można zapisać pliku rolki papieru \"") + Win1250::zQString(rolka.fileName()) +
                          "\". " + Win1250::zQString(rolka.errorString()));
}

// Four lines: the centred printer type, the centred title, the printer's date and time with prawa
// at the right, and a dash line. Paragon inserts its confirmation line just before that dash line.
std::vector<std::string> TDrukarka::Naglowek(const std::string& tytul, const std::string& prawa) const
{
    return {Wysrodkuj(FKonf.typ), Wysrodkuj(tytul), DoPrawej(DataCzasNaTekst(Zegar()), prawa), Kreska()};
}

// The checks run in this order: loaded, delay, port, printer off, paper. A printer that is
// switched off is reported even when the paper is out, and only printout commands (wydruk true)
// ever see the paper failure. The delay applies to refused commands as well.
int32_t TDrukarka::Gotowa(bool wydruk)
{
    if (!FZaladowany)
        return MK_BLAD_STEROWNIK_NIE_ZALADOWANY;
    if (FKonf.opoznienie_ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(FKonf.opoznienie_ms));
    // An exception here leaves FPortOtwarty false, so each later command tries the port again.
    if (!FPortOtwarty) {
        // a port closed by mkZamknijPort is opened again by the next command
        if (FKonf.port_zajety)
            throw EComPort("Unable to open com port " + FKonf.port);
        FPortOtwarty = true;
    }
    if (FKonf.drukarka_wylaczona || FZdalnieWylaczona)
        return MK_BLAD_DRUKARKA_NIE_ODPOWIADA;
    if (wydruk && FKonf.brak_papieru)
        return MK_BLAD_BRAK_PAPIERU;
    return MK_OK;
}

// ---------------------------------------------------------------------------
// Driver lifecycle

int32_t TDrukarka::Zaladuj(const char16_t* katalog)
{
    // A null or empty folder is refused before anything is changed, so the previous load stays in
    // force.
    if (!katalog || !*katalog)
        return MK_BLAD_NIEPRAWIDLOWY_PARAMETR;
    QString sciezka = QString::fromUtf16(katalog);
#ifndef _WIN32
    sciezka.replace(QLatin1Char('\\'), QLatin1Char('/')); // "PANTOREL\" written the Windows way
#endif
    // After this the path uses '/' only; the trailing slash is added so that the path always names
    // a folder.
    sciezka = QDir::fromNativeSeparators(sciezka);
    if (!sciezka.endsWith(QLatin1Char('/')))
        sciezka += QLatin1Char('/');
    // Cleared before the steps that can throw, so a load that fails partway leaves the driver
    // unloaded rather than half loaded.
    FZaladowany = false;
    FKatalog = sciezka;
    if (!QDir().mkpath(FKatalog))
        throw EFCreateError(PL("Nie można utworzyć folderu sterownika \"") + Win1250::zQString(FKatalog) + "\".");
    // The configuration must come before the state, which takes its workstation and operator code
    // from it.
    CzytajKonfiguracje();
    FZdalnieWylaczona = false;
    FPortOtwarty = false;
    // The port failure is thrown after the configuration is read and before the state is, so the
    // busy port is reported with its configured name.
    if (FKonf.port_zajety)
        throw EComPort("Unable to open com port " + FKonf.port);
    FPortOtwarty = true;
    // Saving straight back writes the state in its normalised form: clamped counters, default
    // rates and every section. A missing file is created this way.
    CzytajStan();
    ZapiszStan(FStan);
    FZaladowany = true;
    return MK_OK;
}

int32_t TDrukarka::Zwolnij()
{
    if (!FZaladowany)
        return MK_BLAD_STEROWNIK_NIE_ZALADOWANY;
    // The folder and the configuration stay, so mkOpisBledu and Opcje2 keep working after release.
    FZaladowany = false;
    FPortOtwarty = false;
    return MK_OK;
}

void TDrukarka::ZamknijPort()
{
    // Only the flag changes; the next command goes through Gotowa, which opens the port again or
    // reports it busy.
    if (FZaladowany)
        FPortOtwarty = false;
}

int32_t TDrukarka::InicjujPort()
{
    if (!FZaladowany)
        return MK_BLAD_STEROWNIK_NIE_ZALADOWANY;
    // Re-read first, so that turning PortZajety on or off in the file is seen here.
    CzytajKonfiguracje();
    FPortOtwarty = false;
    if (FKonf.port_zajety)
        throw EComPort("Unable to open com port " + FKonf.port);
    FPortOtwarty = true;
    return MK_OK;
}

int32_t TDrukarka::Opcje()
{
    if (!FZaladowany)
        return MK_BLAD_STEROWNIK_NIE_ZALADOWANY;
    CzytajKonfiguracje();
    return MK_OK;
}

// Works before any load once a folder has been given, and reports success even then, since there
// is no dialog to cancel.
bool TDrukarka::Opcje2()
{
    if (!FKatalog.isEmpty())
        CzytajKonfiguracje();
    return true;
}

std::string TDrukarka::OpisBledu(int32_t kod) const
{
    // Before any configuration has been read, the default port name is used in messages.
    const std::string port = FKonfiguracjaWczytana ? FKonf.port : std::string("COM1");
    switch (kod) {
    case MK_OK:
        return PL("Operacja zakończona poprawnie.");
    case MK_BLAD_DRUKARKA_NIE_ODPOWIADA:
        return PL("Drukarka nie odpowiada.\r\nSprawdź, czy drukarka jest włączona i podłączona do portu ") + port + ".";
    case MK_BLAD_BRAK_PAPIERU:
        return PL("Brak papieru w drukarce.\r\nZałóż nową rolkę papieru i zamknij pokrywę drukarki.");
    case MK_BLAD_STEROWNIK_NIE_ZALADOWANY:
        return PL("Sterownik drukarki fiskalnej nie jest załadowany.");
    case MK_BLAD_NIEZNANA_STAWKA:
        return PL("Pozycja paragonu ma nieznaną lub nieaktywną stawkę podatku.\r\n"
                  "Dozwolone są litery A do F o stawkach zaprogramowanych w drukarce.");
    case MK_BLAD_NIEZGODNA_SUMA:
        return PL("Suma pozycji paragonu nie zgadza się z sumą podaną w paragonie.");
    case MK_BLAD_PUSTY_PARAGON:
        return PL("Paragon nie zawiera żadnej pozycji sprzedaży.");
    case MK_BLAD_DATA_POZA_TOLERANCJA:
        return PL("Data dokumentu różni się od daty zegara drukarki bardziej, niż pozwala tolerancja.\r\n"
                  "Sprawdź datę w komputerze i w drukarce.");
    case MK_BLAD_NIEPRAWIDLOWY_PARAMETR:
        return PL("Nieprawidłowy parametr polecenia drukarki.");
    case MK_BLAD_PORT_ZAJETY:
        return PL("Nie można otworzyć portu ") + port + PL(".\r\nPort jest zajęty przez inny program.");
    case MK_BLAD_NIEPRAWIDLOWA_POZYCJA:
        return PL("Nieprawidłowa pozycja paragonu: brak nazwy albo błędna ilość lub cena.");
    case MK_BLAD_TOWAR_ZABLOKOWANY:
        return PL("Towar zablokowany: ta nazwa jest zapisana w drukarce z inną stawką podatku.");
    case MK_BLAD_BRAK_DOKUMENTU:
        return PL("Brak dokumentu do ponownego wydruku.");
    case MK_BLAD_WEWNETRZNY:
        return PL("Wewnętrzny błąd sterownika drukarki fiskalnej.");
    default:
        return PL("Nieznany kod błędu: ") + std::to_string(kod) + ".";
    }
}

// ---------------------------------------------------------------------------
// Printouts

int32_t TDrukarka::PonowDrukowanie()
{
    // Refused without paper like any printout, although the state is not changed.
    if (int32_t k = Gotowa(true))
        return k;
    if (FStan.ostatni_dokument.empty())
        return MK_BLAD_BRAK_DOKUMENTU;
    // The stored lines are framed by the two markers. Drukuj is called directly, so the copy is
    // not remembered: a second reprint gives the original again, not a copy of a copy.
    std::vector<std::string> linie = {Wysrodkuj("*** KOPIA ***")};
    linie.insert(linie.end(), FStan.ostatni_dokument.begin(), FStan.ostatni_dokument.end());
    linie.push_back(Wysrodkuj(PL("*** KOPIA - NIEFISKALNY ***")));
    Drukuj(linie);
    return MK_OK;
}

int32_t TDrukarka::AnulujParagon()
{
    if (int32_t k = Gotowa(true))
        return k;
    // Prints a cancellation slip and counts it in the day's cancelled receipts; the receipt number
    // is not advanced.
    std::vector<std::string> linie = Naglowek(PL("PARAGON ANULOWANY"), "");
    linie.push_back(DoPrawej(PL("Kasa: ") + FStan.stanowisko, PL("Kasjer: ") + FStan.kod_obslugujacego));
    linie.push_back(Wysrodkuj(FKonf.numer_unikatowy));
    TStan nowy = FStan;
    ++nowy.anulowane_dobowe;
    DrukujIZatwierdz(linie, std::move(nowy), true);
    return MK_OK;
}

// Shared by both daily report calls, which check readiness before calling it. The number on the
// printout is the stored number plus one and becomes the stored number only once it is on the
// roll.
int32_t TDrukarka::WykonajRaport()
{
    const int64_t numer = FStan.numer_raportu_dobowego + 1;
    std::vector<std::string> linie = Naglowek(PL("RAPORT DOBOWY FISKALNY"), "nr " + std::to_string(numer));
    int64_t sprzedaz = 0, podatek = 0;
    // Every letter gets its lines, inactive and exempt ones too, each with the tax worked out from
    // its gross day total.
    for (int l = 0; l < LICZBA_STAWEK; ++l) {
        const size_t i = static_cast<size_t>(l);
        const int64_t ptu = PodatekZBrutto(FStan.sumy_dobowe[i], FStan.stawki[i]);
        linie.push_back(DoPrawej(PL("Sprzedaż ") + LiteraStawki(l) + " " + StawkaNaTekst(FStan.stawki[i]),
                                 KwotaNaTekst(FStan.sumy_dobowe[i])));
        linie.push_back(DoPrawej("PTU " + LiteraStawki(l), KwotaNaTekst(ptu)));
        sprzedaz += FStan.sumy_dobowe[i];
        podatek += ptu;
    }
    linie.push_back(Kreska());
    linie.push_back(DoPrawej(PL("Łączna sprzedaż brutto"), KwotaNaTekst(sprzedaz)));
    linie.push_back(DoPrawej(PL("Łączna kwota PTU"), KwotaNaTekst(podatek)));
    linie.push_back(DoPrawej(PL("Liczba paragonów"), std::to_string(FStan.paragony_dobowe)));
    linie.push_back(DoPrawej(PL("Paragony anulowane"), std::to_string(FStan.anulowane_dobowe)));
    linie.push_back(Wysrodkuj(FKonf.numer_unikatowy));
    TStan nowy = FStan;
    nowy.numer_raportu_dobowego = numer;
    // Day totals and day counters start again at zero; the cumulative totals are kept for the
    // periodic report.
    nowy.sumy_dobowe.fill(0);
    nowy.paragony_dobowe = 0;
    nowy.anulowane_dobowe = 0;
    DrukujIZatwierdz(linie, std::move(nowy), true);
    return MK_OK;
}

int32_t TDrukarka::RaportDobowy()
{
    if (int32_t k = Gotowa(true))
        return k;
    return WykonajRaport();
}

int32_t TDrukarka::WykonajRaportDobowy(double data)
{
    if (int32_t k = Gotowa(true))
        return k;
    // The date must be a finite, non-negative number within the upper bound; anything else is a
    // parameter error, not a date error.
    if (!std::isfinite(data) || data < 0 || data > 2958466)
        return MK_BLAD_NIEPRAWIDLOWY_PARAMETR;
    // The report closes the printer's current day: a date of another day is refused.
    const int64_t dzien_drukarki = static_cast<int64_t>(std::floor(NaDniOd1899(Zegar())));
    // Only the day part is compared, the time is ignored: with the printer on day 45000, a date of
    // 45000.75 is accepted and 44999.99 is refused.
    if (static_cast<int64_t>(std::floor(data)) != dzien_drukarki)
        return MK_BLAD_DATA_POZA_TOLERANCJA;
    return WykonajRaport();
}

int32_t TDrukarka::RaportOkresowy()
{
    if (int32_t k = Gotowa(true))
        return k;
    std::vector<std::string> linie = Naglowek(PL("RAPORT FISKALNY OKRESOWY"), "");
    // Reads "1 - 0" when no daily report has been made yet.
    linie.push_back(DoPrawej(PL("Raporty dobowe"), "1 - " + std::to_string(FStan.numer_raportu_dobowego)));
    int64_t sprzedaz = 0, podatek = 0;
    for (int l = 0; l < LICZBA_STAWEK; ++l) {
        const size_t i = static_cast<size_t>(l);
        const int64_t ptu = PodatekZBrutto(FStan.sumy_narastajace[i], FStan.stawki[i]);
        linie.push_back(DoPrawej(PL("Sprzedaż ") + LiteraStawki(l) + " " + StawkaNaTekst(FStan.stawki[i]),
                                 KwotaNaTekst(FStan.sumy_narastajace[i])));
        linie.push_back(DoPrawej("PTU " + LiteraStawki(l), KwotaNaTekst(ptu)));
        sprzedaz += FStan.sumy_narastajace[i];
        podatek += ptu;
    }
    linie.push_back(Kreska());
    linie.push_back(DoPrawej(PL("Łączna sprzedaż brutto"), KwotaNaTekst(sprzedaz)));
    linie.push_back(DoPrawej(PL("Łączna kwota PTU"), KwotaNaTekst(podatek)));
    linie.push_back(Wysrodkuj(FKonf.numer_unikatowy));
    // No counter changes, but the report is remembered as the last document, so a reprint gives
    // this report.
    DrukujIZatwierdz(linie, FStan, true);
    return MK_OK;
}

int32_t TDrukarka::DrukujTowaryZablokowane()
{
    if (int32_t k = Gotowa(true))
        return k;
    std::vector<std::string> linie = Naglowek(PL("TOWARY ZABLOKOWANE"), "");
    // An empty list still prints a header and a line saying so, never a blank printout.
    if (FStan.towary_zablokowane.empty())
        linie.push_back(PL("Brak towarów zablokowanych."));
    for (const TTowar& t : FStan.towary_zablokowane)
        linie.push_back(DoPrawej(t.nazwa, LiteraStawki(t.litera)));
    linie.push_back(Kreska());
    linie.push_back(Wysrodkuj("NIEFISKALNY"));
    DrukujIZatwierdz(linie, FStan, true);
    return MK_OK;
}

int32_t TDrukarka::WydrukNiefiskalny(const char* tresc)
{
    if (int32_t k = Gotowa(true))
        return k;
    // Checked after Gotowa, so a printer that is switched off is reported before a null text.
    if (!tresc)
        return MK_BLAD_NIEPRAWIDLOWY_PARAMETR;
    std::vector<std::string> linie = {Wysrodkuj(FKonf.typ), Wysrodkuj("NIEFISKALNY"), Kreska()};
    // Lines as the caller broke them (CR LF, or a lone CR or LF); the roll ends each with CR LF.
    std::string linia;
    // Marks that characters have come since the last break, so the text after the final break is
    // kept; a break at the very end adds no empty line.
    bool jest_linia = false;
    for (const char* p = tresc; *p; ++p) {
        if (*p == '\r' || *p == '\n') {
            // A CR followed by LF is one break. Trace of "a\r\nb\n\nc": "a", "b", "", "c".
            if (*p == '\r' && p[1] == '\n')
                ++p;
            linie.push_back(linia);
            linia.clear();
            jest_linia = false;
        }
        else {
            linia.push_back(*p);
            jest_linia = true;
        }
    }
    if (jest_linia)
        linie.push_back(linia);
    linie.push_back(Kreska());
    linie.push_back(Wysrodkuj("NIEFISKALNY"));
    DrukujIZatwierdz(linie, FStan, true);
    return MK_OK;
}

// Shared by receipts and sale confirmations. The steps run in a fixed order: readiness, callbacks,
// parsing, date, goods binding, then printing. Each refusal before printing changes nothing,
// except a newly blocked name, which is saved on its own.
int32_t TDrukarka::Paragon(const MkDokument* dokument, double data_i_czas, bool sprawdz_date, bool potwierdzenie)
{
    if (int32_t k = Gotowa(true))
        return k;
    // The write callback is needed only for a confirmation, which writes the receipt number back;
    // klucze is never called here.
    if (!dokument || !dokument->czytaj || !dokument->sekcje || (potwierdzenie && !dokument->zapisz))
        return MK_BLAD_NIEPRAWIDLOWY_PARAMETR;
    TParagon p;
    // Parsed against the current rates, so an inactive letter is refused at this point together
    // with the other document errors.
    if (int32_t k = CzytajParagon(*dokument, FStan.stawki, p))
        return k;
    const QDateTime zegar = Zegar();
    if (sprawdz_date) {
        if (!std::isfinite(data_i_czas))
            return MK_BLAD_NIEPRAWIDLOWY_PARAMETR;
        // The gap in minutes in either direction. With a tolerance of 60, a document 61 minutes
        // ahead or behind the printer clock is refused.
        const double roznica_min = std::fabs(data_i_czas - NaDniOd1899(zegar)) * 24 * 60;
        if (roznica_min > FKonf.tolerancja_daty_min)
            return MK_BLAD_DATA_POZA_TOLERANCJA;
    }
    // The printer keeps every name it has sold bound to that tax letter; the
    // same name under another letter is refused and listed as blocked.
    std::vector<TTowar> w_paragonie;
    // Names already known to the printer are checked first, then names earlier on this receipt, so
    // one name under two letters on a single receipt is refused as well.
    for (const TPozycja& poz : p.pozycje) {
        const TTowar* t = ZnajdzTowar(FStan.towary, poz.nazwa);
        if (!t)
            t = ZnajdzTowar(w_paragonie, poz.nazwa);
        if (!t)
            w_paragonie.push_back({poz.nazwa, poz.litera});
        // The stored entry, with its own spelling and letter, is the one listed as blocked. A name
        // already on the list is not added again, and the refusal is returned either way.
        if (t && t->litera != poz.litera) {
            if (!ZnajdzTowar(FStan.towary_zablokowane, t->nazwa)) {
                TStan nowy = FStan;
                nowy.towary_zablokowane.push_back(*t);
                // Saved without a printout, so the blocked name survives even though the receipt
                // is refused.
                Zatwierdz(std::move(nowy));
            }
            return MK_BLAD_TOWAR_ZABLOKOWANY;
        }
    }

    // The stored number plus one; it becomes the stored number only once the printout is on the
    // roll.
    const int64_t numer = FStan.numer_paragonu + 1;
    std::vector<std::string> linie = Naglowek(PL("PARAGON FISKALNY"), "nr " + std::to_string(numer));
    if (potwierdzenie)
        linie.insert(linie.end() - 1, Wysrodkuj(PL("Potwierdzenie sprzedaży")));
    std::array<int64_t, LICZBA_STAWEK> sumy{};
    // Two lines per item: the name, then quantity times price with the value and letter at the
    // right; the values are summed per letter for the tax part.
    for (const TPozycja& poz : p.pozycje) {
        linie.push_back(poz.nazwa);
        linie.push_back(DoPrawej("   " + IloscNaTekst(poz.ilosc) + " x " + KwotaNaTekst(poz.cena),
                                 KwotaNaTekst(poz.wartosc) + " " + LiteraStawki(poz.litera)));
        sumy[static_cast<size_t>(poz.litera)] += poz.wartosc;
    }
    linie.push_back(Kreska());
    int64_t podatek = 0;
    for (int l = 0; l < LICZBA_STAWEK; ++l) {
        const size_t i = static_cast<size_t>(l);
        // Letters with nothing sold get no lines at all.
        if (sumy[i] == 0)
            continue;
        // Exempt sales show their total without any tax line and add nothing to the tax sum.
        if (FStan.stawki[i] == STAWKA_ZW) {
            linie.push_back(DoPrawej(PL("Sprzedaż zwolniona ") + LiteraStawki(l), KwotaNaTekst(sumy[i])));
            continue;
        }
        const int64_t ptu = PodatekZBrutto(sumy[i], FStan.stawki[i]);
        linie.push_back(DoPrawej(PL("Sprzedaż opodatkowana ") + LiteraStawki(l), KwotaNaTekst(sumy[i])));
        linie.push_back(DoPrawej("PTU " + LiteraStawki(l) + " " + StawkaNaTekst(FStan.stawki[i]), KwotaNaTekst(ptu)));
        podatek += ptu;
    }
    const int64_t suma = p.SumaPozycji();
    linie.push_back(DoPrawej("SUMA PTU", KwotaNaTekst(podatek)));
    linie.push_back(DoPrawej("SUMA PLN", KwotaNaTekst(suma)));
    // Without an amount paid, the total counts as paid exactly. Change appears only when the
    // payment exceeds the total; a smaller payment is printed as given.
    const int64_t wplata = p.jest_kwota ? p.kwota : suma;
    linie.push_back(DoPrawej(p.forma_platnosci, KwotaNaTekst(wplata)));
    if (wplata > suma)
        linie.push_back(DoPrawej("Reszta", KwotaNaTekst(wplata - suma)));
    linie.push_back(Kreska());
    linie.push_back(DoPrawej(PL("Kasa: ") + FStan.stanowisko, PL("Kasjer: ") + FStan.kod_obslugujacego));
    linie.push_back(Wysrodkuj(FKonf.numer_unikatowy));
    TStan nowy = FStan;
    nowy.numer_paragonu = numer;
    for (size_t i = 0; i < sumy.size(); ++i) {
        nowy.sumy_dobowe[i] += sumy[i];
        nowy.sumy_narastajace[i] += sumy[i];
    }
    ++nowy.paragony_dobowe;
    // Binds each new name to its letter for later receipts. Once the list holds MAKS_TOWAROW
    // names, further names are not stored and so are never checked.
    for (const TPozycja& poz : p.pozycje)
        if (nowy.towary.size() < MAKS_TOWAROW && !ZnajdzTowar(nowy.towary, poz.nazwa))
            nowy.towary.push_back({poz.nazwa, poz.litera});
    DrukujIZatwierdz(linie, std::move(nowy), true);
    // Written back only after the receipt is on the roll and saved, so a failed printout leaves
    // the host's document untouched.
    if (potwierdzenie) {
        const std::string numer_txt = std::to_string(numer);
        dokument->zapisz(dokument->kontekst, "NAGLOWEK", "NUMER_PAR", numer_txt.c_str());
        dokument->zapisz(dokument->kontekst, "NAGLOWEK", "NR_URZADZENIA_FISK", FKonf.numer_unikatowy.c_str());
    }
    return MK_OK;
}

int32_t TDrukarka::DrukujParagon(const MkDokument* paragon, double data_i_czas, bool sprawdz_date)
{
    return Paragon(paragon, data_i_czas, sprawdz_date, false);
}

int32_t TDrukarka::PotwierdzenieSprzedazy(const MkDokument* dokument)
{
    // The date is ignored because the check is switched off.
    return Paragon(dokument, 0, false, true);
}

// ---------------------------------------------------------------------------
// Commands without a printout

int32_t TDrukarka::ZdalneWylaczenie()
{
    if (int32_t k = Gotowa(false))
        return k;
    // Gotowa(false) lets this through without paper; afterwards every command reports the printer
    // as not answering.
    FZdalnieWylaczona = true; // until the driver is loaded again, as a printer switched off stays off
    return MK_OK;
}

int32_t TDrukarka::WyswietlZegar()
{
    if (int32_t k = Gotowa(false))
        return k;
    // Only the display state changes, nothing is printed, so it works without paper.
    TStan nowy = FStan;
    nowy.wyswietlacz_rodzaj = "ZEGAR";
    nowy.wyswietlacz_kod = 0;
    nowy.wyswietlacz_tekst.clear();
    Zatwierdz(std::move(nowy));
    return MK_OK;
}

int32_t TDrukarka::WyslijStawki(const std::array<double, LICZBA_STAWEK>& stawki)
{
    if (int32_t k = Gotowa(false))
        return k;
    std::array<int32_t, LICZBA_STAWEK> nowe{};
    for (size_t i = 0; i < stawki.size(); ++i) {
        const double s = stawki[i];
        // The marker values are compared exactly and before the range check, so they pass even
        // though they lie outside 0..99,99.
        if (s == MK_STAWKA_ZWOLNIONA)
            nowe[i] = STAWKA_ZW;
        else if (s == MK_STAWKA_NIEAKTYWNA)
            nowe[i] = STAWKA_NIEAKTYWNA;
        else {
            // The small margin keeps 99.99, which is not exact in binary, within the range.
            if (!std::isfinite(s) || s < 0 || s > 99.99 + 1e-9)
                return MK_BLAD_NIEPRAWIDLOWY_PARAMETR;
            const double setne = std::round(s * 100);
            // Example: 23 gives 2300 and 8.5 gives 850, but 8.555 gives 855.5 against a rounded
            // 856, a gap above the margin, so it is refused.
            if (std::fabs(setne - s * 100) > 1e-6)
                return MK_BLAD_NIEPRAWIDLOWY_PARAMETR; // more than two decimals
            nowe[i] = static_cast<int32_t>(setne);
        }
    }
    // All six rates are replaced together, and one bad value refuses the whole set.
    TStan nowy = FStan;
    nowy.stawki = nowe;
    Zatwierdz(std::move(nowy));
    return MK_OK;
}

int32_t TDrukarka::Wyswietlacz(int32_t kod, const char* tekst, int32_t dlugosc)
{
    if (int32_t k = Gotowa(false))
        return k;
    // A null text is allowed only with length 0, which gives an empty display text.
    if (kod < 0 || dlugosc < 0 || (!tekst && dlugosc > 0))
        return MK_BLAD_NIEPRAWIDLOWY_PARAMETR;
    // The text need not be terminated within the length, nor be as long: stop at
    // whichever comes first and never look further.
    size_t n = 0;
    // Example: with length 10 and "ABC" terminated, 3 bytes are taken; with length 2, only "AB".
    while (n < static_cast<size_t>(dlugosc) && tekst[n] != '\0')
        ++n;
    TStan nowy = FStan;
    nowy.wyswietlacz_rodzaj = "TEKST";
    nowy.wyswietlacz_kod = kod;
    nowy.wyswietlacz_tekst = BezZnakowSterujacych(std::string(tekst ? tekst : "", n));
    Zatwierdz(std::move(nowy));
    return MK_OK;
}

int32_t TDrukarka::WyswietlNapis(const char* napis)
{
    if (int32_t k = Gotowa(false))
        return k;
    if (!napis)
        return MK_BLAD_NIEPRAWIDLOWY_PARAMETR;
    TStan nowy = FStan;
    nowy.wyswietlacz_rodzaj = "NAPIS";
    nowy.wyswietlacz_kod = 0;
    nowy.wyswietlacz_tekst = BezZnakowSterujacych(napis);
    Zatwierdz(std::move(nowy));
    return MK_OK;
}

int32_t TDrukarka::WyswietlKwote(double kwota)
{
    if (int32_t k = Gotowa(false))
        return k;
    // Amounts of 1e12 or more, or not finite, are refused; smaller ones are rounded to grosze as
    // NaGrosze describes.
    if (!std::isfinite(kwota) || std::fabs(kwota) >= 1e12)
        return MK_BLAD_NIEPRAWIDLOWY_PARAMETR;
    TStan nowy = FStan;
    nowy.wyswietlacz_rodzaj = "KWOTA";
    nowy.wyswietlacz_kod = 0;
    nowy.wyswietlacz_tekst = KwotaNaTekst(NaGrosze(kwota));
    Zatwierdz(std::move(nowy));
    return MK_OK;
}

int32_t TDrukarka::PrzestawCzas(int32_t ile_minut)
{
    if (int32_t k = Gotowa(false))
        return k;
    // Summed in 64 bits, so adding the caller's 32-bit value cannot overflow.
    const int64_t nowe = FStan.przesuniecie_zegara_min + ile_minut;
    // A single shift may be at most 527040 minutes, one year of 366 days, and the total at most
    // ten of those: an offset of 5000000 plus 300000 is refused.
    if (std::abs(static_cast<int64_t>(ile_minut)) > MAKS_PRZESUNIECIE_MIN ||
        std::abs(nowe) > MAKS_LACZNE_PRZESUNIECIE_MIN)
        return MK_BLAD_NIEPRAWIDLOWY_PARAMETR;
    TStan nowy = FStan;
    nowy.przesuniecie_zegara_min = nowe;
    Zatwierdz(std::move(nowy));
    return MK_OK;
}

int32_t TDrukarka::OtworzSzuflade(int32_t numer)
{
    if (int32_t k = Gotowa(false))
        return k;
    // Drawers are numbered from 1; the counter array is indexed from 0.
    if (numer < 1 || numer > MK_LICZBA_SZUFLAD)
        return MK_BLAD_NIEPRAWIDLOWY_PARAMETR;
    TStan nowy = FStan;
    ++nowy.otwarcia_szuflad[static_cast<size_t>(numer - 1)];
    Zatwierdz(std::move(nowy));
    return MK_OK;
}

int32_t TDrukarka::PobierzDate(int32_t* rok, int32_t* miesiac, int32_t* dzien)
{
    if (int32_t k = Gotowa(false))
        return k;
    if (!rok || !miesiac || !dzien)
        return MK_BLAD_NIEPRAWIDLOWY_PARAMETR;
    // The date of the printer's clock, offset included, not of the computer.
    const QDate d = Zegar().date();
    *rok = d.year();
    *miesiac = d.month();
    *dzien = d.day();
    return MK_OK;
}

int32_t TDrukarka::PobierzCzas(int32_t* godzina, int32_t* minuta)
{
    if (int32_t k = Gotowa(false))
        return k;
    if (!godzina || !minuta)
        return MK_BLAD_NIEPRAWIDLOWY_PARAMETR;
    const QTime t = Zegar().time();
    *godzina = t.hour();
    *minuta = t.minute();
    return MK_OK;
}

int32_t TDrukarka::Stan(MkTekstRef* opis)
{
    if (int32_t k = Gotowa(false))
        return k;
    // Gotowa has just opened the port, so the text below can always report it as open.
    if (!RefPoprawny(opis))
        return MK_BLAD_NIEPRAWIDLOWY_PARAMETR;
    // One line: the text travels to clients unchanged, inside a line of the protocol.
    const std::string tekst =
        PL(FKonf.brak_papieru ? "Brak papieru" : "Drukarka gotowa") + PL("; tryb fiskalny; papier: ") +
        (FKonf.brak_papieru ? "brak" : "jest") + "; port " + FKonf.port +
        PL(": otwarty; paragon: zamknięty; ostatni paragon: ") + std::to_string(FStan.numer_paragonu) +
        "; raporty dobowe: " + std::to_string(FStan.numer_raportu_dobowego) + "; zegar: " + DataCzasNaTekst(Zegar());
    UstawTekst(opis, tekst);
    return MK_OK;
}

int32_t TDrukarka::NumerStanowiska(MkTekstRef* numer)
{
    if (int32_t k = Gotowa(false))
        return k;
    if (!RefPoprawny(numer))
        return MK_BLAD_NIEPRAWIDLOWY_PARAMETR;
    // The value comes from FStan, which takes it from the configuration on every read of
    // Merkon.ini.
    UstawTekst(numer, FStan.stanowisko);
    return MK_OK;
}

int32_t TDrukarka::KodObslugujacego(MkTekstRef* kod)
{
    if (int32_t k = Gotowa(false))
        return k;
    if (!RefPoprawny(kod))
        return MK_BLAD_NIEPRAWIDLOWY_PARAMETR;
    UstawTekst(kod, FStan.kod_obslugujacego);
    return MK_OK;
}

int32_t TDrukarka::NumerUnikatowy(MkTekstRef* numer)
{
    if (int32_t k = Gotowa(false))
        return k;
    if (!RefPoprawny(numer))
        return MK_BLAD_NIEPRAWIDLOWY_PARAMETR;
    UstawTekst(numer, FKonf.numer_unikatowy);
    return MK_OK;
}

int32_t TDrukarka::NumerOstatniegoParagonu(MkTekstRef* numer)
{
    if (int32_t k = Gotowa(false))
        return k;
    if (!RefPoprawny(numer))
        return MK_BLAD_NIEPRAWIDLOWY_PARAMETR;
    UstawTekst(numer, std::to_string(FStan.numer_paragonu));
    return MK_OK;
}

int32_t TDrukarka::WersjaDrukarki(MkTekstRef* typ, MkTekstRef* wersja)
{
    if (int32_t k = Gotowa(false))
        return k;
    if (!RefPoprawny(typ) || !RefPoprawny(wersja))
        return MK_BLAD_NIEPRAWIDLOWY_PARAMETR;
    UstawTekst(typ, FKonf.typ);
    UstawTekst(wersja, FKonf.wersja);
    return MK_OK;
}

int32_t TDrukarka::WgrajGrafike(int32_t numer, const char16_t* base64)
{
    if (int32_t k = Gotowa(false))
        return k;
    QByteArray dane;
    // The size is checked after decoding, against the decoded bytes. Slots run from 0 to one below
    // MK_LICZBA_GRAFIK.
    if (numer < 0 || numer >= MK_LICZBA_GRAFIK || !base64 || !DekodujBase64(base64, dane) ||
        dane.size() > MK_MAKS_GRAFIKA)
        return MK_BLAD_NIEPRAWIDLOWY_PARAMETR;
    TStan nowy = FStan;
    // Stored as re-encoded Base64, so blanks and line breaks of the caller's text are not kept.
    nowy.grafiki[numer] = dane.toBase64().toStdString();
    // The printer confirms the upload on paper when it has some; the graphic is stored either way.
    if (FKonf.brak_papieru) {
        Zatwierdz(std::move(nowy));
        return MK_OK;
    }
    std::vector<std::string> linie = Naglowek(PL("WGRANIE GRAFIKI"), "nr " + std::to_string(numer));
    linie.push_back(DoPrawej(PL("Rodzaj: ") + RodzajGrafiki(dane), std::to_string(dane.size()) + " B"));
    linie.push_back(Wysrodkuj("NIEFISKALNY"));
    // Not remembered, so a reprint still gives the last receipt or report.
    DrukujIZatwierdz(linie, std::move(nowy), false);
    return MK_OK;
}

} // namespace Merkon
