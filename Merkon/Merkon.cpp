/*
 * Merkon: a fiscal printer simulator behind the fiscal driver's C interface, so
 * the whole system runs, is shown and is tested without a printer.
 *
 * Everything lives in the driver folder handed to mkZaladujSterownik (created
 * when missing):
 *
 *   Merkon.ini        settings, read on every load and by the options calls;
 *                     created with the defaults below, missing keys are added.
 *     [DRUKARKA]
 *       Typ=SYMULATOR FP-1          printer type (mkWersjaDrukarki)
 *       Wersja=1.00                 printer version (mkWersjaDrukarki)
 *       NumerUnikatowy=SYM12345678  unique number, printed on every fiscal document
 *       Port=COM1                   serial port named in messages
 *     [OBSLUGA]
 *       NumerStanowiska=1           workstation number (mkNumerStanowiska)
 *       KodObslugujacego=01         operator code (mkKodObslugujacego)
 *     [AWARIE]                      failures to simulate, 1 = on
 *       DrukarkaWylaczona=0         the printer does not answer any command
 *       BrakPapieru=0               printouts refused, queries answered
 *       PortZajety=0                the port is held by another program: loading fails with EComPort
 *     [SYMULACJA]
 *       TolerancjaDatyMin=60        how far (minutes) a receipt's date may be from the
 *                                   printer's clock when the caller asks for the check
 *       OpoznienieMs=0              delay of every printer command, to simulate a slow printer
 *
 *   Merkon_stan.ini   what the printer remembers (replaced atomically after every change):
 *                     [LICZNIKI] receipt and daily report numbers, clock offset
 *                     in minutes, drawer openings; [STAWKI] A..F ("23,00", "ZW",
 *                     "NIEAKTYWNA"); [SUMY_DOBOWE] and [SUMY_NARASTAJACE] sales in
 *                     grosze per letter; [WYSWIETLACZ] the customer display;
 *                     [OBSLUGA]; [GRAFIKI] Base64 per slot; [TOWARY] and
 *                     [TOWARY_ZABLOKOWANE] names bound to a tax letter;
 *                     [OSTATNI_DOKUMENT] the lines of the last printout.
 *
 *   rolka.txt         the paper roll: every printout appended as Windows-1250
 *                     text with CR LF line ends.
 *
 * The receipt document: sale lines in sections POZYCJA1, POZYCJA2, ... (up to
 * the first missing one) with NAZWA, ILOSC (default 1, up to 3 decimals), CENA
 * and STAWKA (letter A..F); the payment in PLATNOSC (FORMA, KWOTA); the total
 * in NAGLOWEK SUMA ("10.00" or "10,00"; without it the total is not checked).
 *
 * Result codes are in MerkonKody.h. A failure without a code (a file that cannot
 * be written, the port held by another program) goes to the error channel with
 * its class name and message; no exception leaves the library.
 */
#include "MerkonApi.h"

#include "Blad.h"
#include "MerkonDrukarka.h"
#include "MerkonKody.h"

#include <mutex>

namespace {

std::mutex g_blokada;
Merkon::TDrukarka g_drukarka;

struct TKanalBledu {
    bool jest = false;
    std::string klasa;
    std::string komunikat;
} g_blad;

void ZapiszBlad(std::string klasa, std::string komunikat)
{
    g_blad.jest = true;
    g_blad.klasa = std::move(klasa);
    g_blad.komunikat = std::move(komunikat);
}

// Runs one call under the lock with a fresh error channel; an exception becomes
// the channel's content and a result code, since nothing may cross the C boundary.
// mkOpisBledu leaves the channel as it is: the host may ask for the description
// of a failed call's code before it asks the channel about that call.
template <typename F> int32_t Wywolaj(F&& f, bool czysc_kanal = true)
{
    std::lock_guard<std::mutex> blokada(g_blokada);
    if (czysc_kanal)
        g_blad = TKanalBledu();
    try {
        return f();
    }
    catch (const EComPort& e) {
        ZapiszBlad(e.ClassName(), e.Message());
        return MK_BLAD_PORT_ZAJETY;
    }
    catch (const Exception& e) {
        ZapiszBlad(e.ClassName(), e.Message());
    }
    catch (const std::exception& e) {
        ZapiszBlad("Exception", e.what());
    }
    catch (...) {
        ZapiszBlad("Exception", "Unknown failure inside the printer driver");
    }
    return MK_BLAD_WEWNETRZNY;
}

} // namespace

extern "C" {

MK_API int32_t mkPobierzWyjatek(MkTekstRef* klasa, MkTekstRef* komunikat)
{
    std::lock_guard<std::mutex> blokada(g_blokada);
    if (!g_blad.jest)
        return 0;
    const TKanalBledu blad = std::move(g_blad);
    g_blad = TKanalBledu();
    try {
        if (klasa && klasa->ustaw)
            klasa->ustaw(klasa->kontekst, blad.klasa.data(), static_cast<int32_t>(blad.klasa.size()));
        if (komunikat && komunikat->ustaw)
            komunikat->ustaw(komunikat->kontekst, blad.komunikat.data(), static_cast<int32_t>(blad.komunikat.size()));
    }
    catch (...) {
        // the caller's setter failed; the failure has been handed over as far as it would go
    }
    return 1;
}

MK_API int32_t mkZaladujSterownik(const char16_t* katalog_sterownika)
{
    return Wywolaj([&] { return g_drukarka.Zaladuj(katalog_sterownika); });
}

MK_API int32_t mkZwolnijSterownik(void)
{
    return Wywolaj([] { return g_drukarka.Zwolnij(); });
}

MK_API void mkZamknijPort(void)
{
    Wywolaj([] {
        g_drukarka.ZamknijPort();
        return MK_OK;
    });
}

MK_API int32_t mkInicjujPort(void)
{
    return Wywolaj([] { return g_drukarka.InicjujPort(); });
}

MK_API int32_t mkOpcjeAktywnejDrukarki(void)
{
    return Wywolaj([] { return g_drukarka.Opcje(); });
}

MK_API int32_t mkOpcjeDrukarek(void)
{
    return Wywolaj([] { return g_drukarka.Opcje(); });
}

MK_API int32_t mkPonowDrukowanieDokumentu(void)
{
    return Wywolaj([] { return g_drukarka.PonowDrukowanie(); });
}

MK_API int32_t mkAnulujParagon(void)
{
    return Wywolaj([] { return g_drukarka.AnulujParagon(); });
}

MK_API int32_t mkRaportDobowy(void)
{
    return Wywolaj([] { return g_drukarka.RaportDobowy(); });
}

MK_API int32_t mkRaportFiskalnyOkresowy(void)
{
    return Wywolaj([] { return g_drukarka.RaportOkresowy(); });
}

MK_API int32_t mkDrukujTowaryZablokowane(void)
{
    return Wywolaj([] { return g_drukarka.DrukujTowaryZablokowane(); });
}

MK_API int32_t mkZdalneWylaczenieDrukarki(void)
{
    return Wywolaj([] { return g_drukarka.ZdalneWylaczenie(); });
}

MK_API int32_t mkWyswietlZegarNaWyswietlaczu(void)
{
    return Wywolaj([] { return g_drukarka.WyswietlZegar(); });
}

MK_API int32_t mkWyslijStawkiPodatkowe(double a, double b, double c, double d, double e, double f)
{
    return Wywolaj([&] { return g_drukarka.WyslijStawki({a, b, c, d, e, f}); });
}

MK_API int32_t mkWyswietlacz(int32_t kod_napisu, const char* tekst, int32_t dlugosc_tekstu)
{
    return Wywolaj([&] { return g_drukarka.Wyswietlacz(kod_napisu, tekst, dlugosc_tekstu); });
}

MK_API int32_t mkPrzestawCzas(int32_t ile_minut)
{
    return Wywolaj([&] { return g_drukarka.PrzestawCzas(ile_minut); });
}

MK_API int32_t mkOtworzSzuflade(int32_t numer)
{
    return Wywolaj([&] { return g_drukarka.OtworzSzuflade(numer); });
}

MK_API void mkOpisBledu(MkTekstRef* opis, int32_t kod)
{
    Wywolaj(
        [&] {
            if (opis && opis->ustaw) {
                const std::string tekst = g_drukarka.OpisBledu(kod);
                opis->ustaw(opis->kontekst, tekst.data(), static_cast<int32_t>(tekst.size()));
            }
            return MK_OK;
        },
        false);
}

MK_API int32_t mkWyswietlNapisNaWyswietlaczu(const char* napis)
{
    return Wywolaj([&] { return g_drukarka.WyswietlNapis(napis); });
}

MK_API int32_t mkWydrukNiefiskalny(const char* tresc)
{
    return Wywolaj([&] { return g_drukarka.WydrukNiefiskalny(tresc); });
}

MK_API int32_t mkWyswietlKwoteNaWyswietlaczu(double kwota)
{
    return Wywolaj([&] { return g_drukarka.WyswietlKwote(kwota); });
}

MK_API int32_t mkPobierzDate(int32_t* rok, int32_t* miesiac, int32_t* dzien)
{
    return Wywolaj([&] { return g_drukarka.PobierzDate(rok, miesiac, dzien); });
}

MK_API int32_t mkPobierzCzas(int32_t* godzina, int32_t* minuta)
{
    return Wywolaj([&] { return g_drukarka.PobierzCzas(godzina, minuta); });
}

MK_API int32_t mkSTAN_DRUKARKI(MkTekstRef* opisy_bitow_statusu)
{
    return Wywolaj([&] { return g_drukarka.Stan(opisy_bitow_statusu); });
}

MK_API int32_t mkNumerStanowiska(MkTekstRef* numer)
{
    return Wywolaj([&] { return g_drukarka.NumerStanowiska(numer); });
}

MK_API int32_t mkKodObslugujacego(MkTekstRef* kod)
{
    return Wywolaj([&] { return g_drukarka.KodObslugujacego(kod); });
}

MK_API int32_t mkNumerUnikatowy(MkTekstRef* numer)
{
    return Wywolaj([&] { return g_drukarka.NumerUnikatowy(numer); });
}

MK_API int32_t mkNumerOstatniegoParagonu(MkTekstRef* numer)
{
    return Wywolaj([&] { return g_drukarka.NumerOstatniegoParagonu(numer); });
}

MK_API int32_t mkWersjaDrukarki(MkTekstRef* typ_drukarki, MkTekstRef* wersja_drukarki)
{
    return Wywolaj([&] { return g_drukarka.WersjaDrukarki(typ_drukarki, wersja_drukarki); });
}

MK_API int32_t mkWykonajRaportDobowy(double data)
{
    return Wywolaj([&] { return g_drukarka.WykonajRaportDobowy(data); });
}

MK_API int32_t mkDrukujParagon(const MkDokument* paragon, double data_i_czas, int32_t sprawdz_date)
{
    return Wywolaj([&] { return g_drukarka.DrukujParagon(paragon, data_i_czas, sprawdz_date != 0); });
}

MK_API int32_t mkPotwierdzenieSprzedazy_eVarnolit(const MkDokument* dokument)
{
    return Wywolaj([&] { return g_drukarka.PotwierdzenieSprzedazy(dokument); });
}

MK_API int32_t mkWgrajGrafikeZParametruBase64(int32_t numer_grafiki, const char16_t* grafika_base64)
{
    return Wywolaj([&] { return g_drukarka.WgrajGrafike(numer_grafiki, grafika_base64); });
}

MK_API int32_t mkOpcjeDrukarek2(uint32_t uchwyt)
{
    (void)uchwyt; // no dialog: the options are edited in Merkon.ini
    return Wywolaj([] { return g_drukarka.Opcje2() ? 1 : 0; }) == 1 ? 1 : 0;
}

MK_API int32_t mkUstawCzyTrybCichy(int32_t czy_cichy)
{
    // The simulator never shows a window, so quiet mode changes nothing visible.
    return Wywolaj([&] {
        g_drukarka.UstawTrybCichy(czy_cichy != 0);
        return MK_OK;
    });
}

} // extern "C"
