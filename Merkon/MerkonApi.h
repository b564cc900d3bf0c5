/*
 * The fiscal driver's C interface: one function per driver function, same names
 * and argument order. Integers are 32-bit, date-times are doubles counting days
 * since 30 December 1899, texts are Windows-1250 bytes.
 *
 * A failure the driver cannot express as a result code (the serial port held by
 * another program, for instance) is left in the error channel: after every call
 * the host asks mkPobierzWyjatek, which hands over the failure's class name and
 * message once and clears it.
 */
#ifndef MERKON_API_H
#define MERKON_API_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#define MK_API __declspec(dllexport)
#else
#define MK_API __attribute__((visibility("default")))
#endif

/* Text by reference: the current content and a setter through which the library
 * replaces it. The host's setter copies the bytes, so the library never writes
 * into a buffer of the host and nothing is cut short. */
typedef struct MkTekstRef {
    const char* dane;  /* current content, not necessarily zero-terminated */
    int32_t dlugosc;   /* its length in bytes */
    void* kontekst;
    void (*ustaw)(void* kontekst, const char* dane, int32_t dlugosc);
} MkTekstRef;

/* The receipt document: an INI document of the host, read and written by
 * section and key (names compared without regard to letter case). */
typedef struct MkDokument {
    void* kontekst;
    /* 1 and the value handed to wartosc->ustaw when the key is present, else 0 */
    int32_t (*czytaj)(void* kontekst, const char* sekcja, const char* klucz, MkTekstRef* wartosc);
    /* writes the key, appending the section or key when missing */
    void (*zapisz)(void* kontekst, const char* sekcja, const char* klucz, const char* wartosc);
    /* hands every section name, in order, to nazwa->ustaw (one call per section) */
    void (*sekcje)(void* kontekst, MkTekstRef* nazwa);
    /* hands every key of the section, in order, to nazwa->ustaw */
    void (*klucze)(void* kontekst, const char* sekcja, MkTekstRef* nazwa);
} MkDokument;

/* Error channel: 1 when the last call failed; the failure's class name and message
 * go to the two setters and the channel is cleared. 0 otherwise. */
MK_API int32_t mkPobierzWyjatek(MkTekstRef* klasa, MkTekstRef* komunikat);

MK_API int32_t mkZaladujSterownik(const char16_t* katalog_sterownika);
MK_API int32_t mkZwolnijSterownik(void);
MK_API void mkZamknijPort(void);
MK_API int32_t mkInicjujPort(void);
MK_API int32_t mkOpcjeAktywnejDrukarki(void);
MK_API int32_t mkOpcjeDrukarek(void);
MK_API int32_t mkPonowDrukowanieDokumentu(void);
MK_API int32_t mkAnulujParagon(void);
MK_API int32_t mkRaportDobowy(void);
MK_API int32_t mkRaportFiskalnyOkresowy(void);
MK_API int32_t mkDrukujTowaryZablokowane(void);
MK_API int32_t mkZdalneWylaczenieDrukarki(void);
MK_API int32_t mkWyswietlZegarNaWyswietlaczu(void);
MK_API int32_t mkWyslijStawkiPodatkowe(double a, double b, double c, double d, double e, double f);
MK_API int32_t mkWyswietlacz(int32_t kod_napisu, const char* tekst, int32_t dlugosc_tekstu);
MK_API int32_t mkPrzestawCzas(int32_t ile_minut);
MK_API int32_t mkOtworzSzuflade(int32_t numer);
MK_API void mkOpisBledu(MkTekstRef* opis, int32_t kod);
MK_API int32_t mkWyswietlNapisNaWyswietlaczu(const char* napis);
MK_API int32_t mkWydrukNiefiskalny(const char* tresc);
MK_API int32_t mkWyswietlKwoteNaWyswietlaczu(double kwota);
MK_API int32_t mkPobierzDate(int32_t* rok, int32_t* miesiac, int32_t* dzien);
MK_API int32_t mkPobierzCzas(int32_t* godzina, int32_t* minuta);
MK_API int32_t mkSTAN_DRUKARKI(MkTekstRef* opisy_bitow_statusu);
MK_API int32_t mkNumerStanowiska(MkTekstRef* numer);
MK_API int32_t mkKodObslugujacego(MkTekstRef* kod);
MK_API int32_t mkNumerUnikatowy(MkTekstRef* numer);
MK_API int32_t mkNumerOstatniegoParagonu(MkTekstRef* numer);
MK_API int32_t mkWersjaDrukarki(MkTekstRef* typ_drukarki, MkTekstRef* wersja_drukarki);
MK_API int32_t mkWykonajRaportDobowy(double data);
MK_API int32_t mkDrukujParagon(const MkDokument* paragon, double data_i_czas, int32_t sprawdz_date);
MK_API int32_t mkPotwierdzenieSprzedazy_eVarnolit(const MkDokument* dokument);
MK_API int32_t mkWgrajGrafikeZParametruBase64(int32_t numer_grafiki, const char16_t* grafika_base64);
MK_API int32_t mkOpcjeDrukarek2(uint32_t uchwyt);
MK_API int32_t mkUstawCzyTrybCichy(int32_t czy_cichy);

/* Display code of a receipt's total. */
#define MK_WYSW_RAZEM 2

#ifdef __cplusplus
}
#endif

#endif
