/*
 * Result codes of the printer simulator and the special tax rate values it
 * accepts. mkOpisBledu gives a Polish description of each code. The values are
 * stable: clients store and compare them.
 */
#ifndef MERKON_KODY_H
#define MERKON_KODY_H

#define MK_OK 0
/* The printer does not answer: switched off (Merkon.ini or mkZdalneWylaczenieDrukarki). */
#define MK_BLAD_DRUKARKA_NIE_ODPOWIADA 1
/* No paper: printing refused, queries still answered. */
#define MK_BLAD_BRAK_PAPIERU 2
/* Called before mkZaladujSterownik or after mkZwolnijSterownik. */
#define MK_BLAD_STEROWNIK_NIE_ZALADOWANY 3
/* A sale line with a tax letter other than A..F, or a letter whose rate is inactive. */
#define MK_BLAD_NIEZNANA_STAWKA 4
/* The sum of the sale lines differs from NAGLOWEK SUMA (or SUMA is no amount). */
#define MK_BLAD_NIEZGODNA_SUMA 5
/* A receipt without POZYCJA1. */
#define MK_BLAD_PUSTY_PARAGON 6
/* The receipt's date is farther from the printer's clock than the tolerance. */
#define MK_BLAD_DATA_POZA_TOLERANCJA 7
/* A parameter out of its range: rate, graphic, Base64 text, drawer, clock shift, null pointer... */
#define MK_BLAD_NIEPRAWIDLOWY_PARAMETR 8
/* The serial port is held by another program (the error channel carries EComPort). */
#define MK_BLAD_PORT_ZAJETY 9
/* A sale line without a name, or with a quantity or price that is no valid amount. */
#define MK_BLAD_NIEPRAWIDLOWA_POZYCJA 10
/* A goods name sold before under another tax letter: the printer keeps names bound to their rate. */
#define MK_BLAD_TOWAR_ZABLOKOWANY 11
/* mkPonowDrukowanieDokumentu with nothing printed yet. */
#define MK_BLAD_BRAK_DOKUMENTU 12
/* A failure inside the driver (a file that cannot be written...); details in the error channel. */
#define MK_BLAD_WEWNETRZNY 13

/* Tax rates are percentages 0..99.99 with at most two decimals; these two values
 * mark a letter as exempt from tax ("ZW") or as not in use (sales refused). */
#define MK_STAWKA_ZWOLNIONA 100.0
#define MK_STAWKA_NIEAKTYWNA 101.0

/* Cash drawers the simulated printer has: numbers 1..MK_LICZBA_SZUFLAD. */
#define MK_LICZBA_SZUFLAD 2
/* Graphics slots: numbers 0..MK_LICZBA_GRAFIK-1; a graphic holds at most MK_MAKS_GRAFIKA bytes. */
#define MK_LICZBA_GRAFIK 10
#define MK_MAKS_GRAFIKA 65536

#endif
