/*
 * The X-macro MERKON_FUNKCJE lists each library function once, with its return type and
 * parameters. The class expands it into one function pointer field per entry, and the constructor
 * expands it again to resolve them. Adding a function therefore takes one entry here plus a
 * wrapper member, and each wrapper converts program types (std::string, std::u16string,
 * TIniPamiec, bool) to the raw pointers and integers the library takes.
 */
#pragma once
// The fiscal driver library as the program sees it: loaded by base name from the
// executable's folder, every function resolved at load time, every call checked
// for a failure left in the library's error channel, which is raised here as an
// EObcyWyjatek keeping the library's class name and message.
#include "MerkonApi.h"

#include <QLibrary>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>

class TIniPamiec;

// Display code of a receipt's total.
constexpr int32_t wyswRazem = MK_WYSW_RAZEM;

// Each entry is name, return type and parenthesised parameter list. The name is stringised for
// lookup, so it must match the exported symbol exactly. MkTekstRef* parameters are outputs the
// library writes through, and MkDokument* parameters lend it a document.
#define MERKON_FUNKCJE(X)                                                                                           \
    X(mkPobierzWyjatek, int32_t, (MkTekstRef*, MkTekstRef*))                                                       \
    X(mkZaladujSterownik, int32_t, (const char16_t*))                                                              \
    X(mkZwolnijSterownik, int32_t, (void))                                                                         \
    X(mkZamknijPort, void, (void))                                                                                 \
    X(mkInicjujPort, int32_t, (void))                                                                              \
    X(mkOpcjeAktywnejDrukarki, int32_t, (void))                                                                    \
    X(mkOpcjeDrukarek, int32_t, (void))                                                                            \
    X(mkPonowDrukowanieDokumentu, int32_t, (void))                                                                 \
    X(mkAnulujParagon, int32_t, (void))                                                                            \
    X(mkRaportDobowy, int32_t, (void))                                                                             \
    X(mkRaportFiskalnyOkresowy, int32_t, (void))                                                                   \
    X(mkDrukujTowaryZablokowane, int32_t, (void))                                                                  \
    X(mkZdalneWylaczenieDrukarki, int32_t, (void))                                                                 \
    X(mkWyswietlZegarNaWyswietlaczu, int32_t, (void))                                                              \
    X(mkWyslijStawkiPodatkowe, int32_t, (double, double, double, double, double, double))                         \
    X(mkWyswietlacz, int32_t, (int32_t, const char*, int32_t))                                                     \
    X(mkPrzestawCzas, int32_t, (int32_t))                                                                          \
    X(mkOtworzSzuflade, int32_t, (int32_t))                                                                        \
    X(mkOpisBledu, void, (MkTekstRef*, int32_t))                                                                   \
    X(mkWyswietlNapisNaWyswietlaczu, int32_t, (const char*))                                                       \
    X(mkWydrukNiefiskalny, int32_t, (const char*))                                                                 \
    X(mkWyswietlKwoteNaWyswietlaczu, int32_t, (double))                                                            \
    X(mkPobierzDate, int32_t, (int32_t*, int32_t*, int32_t*))                                                      \
    X(mkPobierzCzas, int32_t, (int32_t*, int32_t*))                                                                \
    X(mkSTAN_DRUKARKI, int32_t, (MkTekstRef*))                                                                     \
    X(mkNumerStanowiska, int32_t, (MkTekstRef*))                                                                   \
    X(mkKodObslugujacego, int32_t, (MkTekstRef*))                                                                  \
    X(mkNumerUnikatowy, int32_t, (MkTekstRef*))                                                                    \
    X(mkNumerOstatniegoParagonu, int32_t, (MkTekstRef*))                                                           \
    X(mkWersjaDrukarki, int32_t, (MkTekstRef*, MkTekstRef*))                                                       \
    X(mkWykonajRaportDobowy, int32_t, (double))                                                                    \
    X(mkDrukujParagon, int32_t, (const MkDokument*, double, int32_t))                                              \
    X(mkPotwierdzenieSprzedazy_eVarnolit, int32_t, (const MkDokument*))                                            \
    X(mkWgrajGrafikeZParametruBase64, int32_t, (int32_t, const char16_t*))                                         \
    X(mkOpcjeDrukarek2, int32_t, (uint32_t))                                                                       \
    X(mkUstawCzyTrybCichy, int32_t, (int32_t))

// Holds a QLibrary, which derives from QObject, so objects of this class cannot be copied.
class TSterownikMerkon {
public:
    // Loads "<folder>/Merkon" (the platform adds lib/.so or .dll); raises when the
    // library or one of its functions is missing.
    explicit TSterownikMerkon(const QString& katalog_biblioteki);
    QString SciezkaPliku() const { return FBiblioteka.fileName(); }

    // The UTF-16 folder is passed as a null-terminated string.
    int32_t mkZaladujSterownik(const std::u16string& katalog_sterownika);
    int32_t mkZwolnijSterownik();
    // Returns nothing, yet a failure still surfaces as an exception from the error channel.
    void mkZamknijPort();
    int32_t mkInicjujPort();
    int32_t mkOpcjeAktywnejDrukarki();
    int32_t mkOpcjeDrukarek();
    int32_t mkPonowDrukowanieDokumentu();
    int32_t mkAnulujParagon();
    int32_t mkRaportDobowy();
    int32_t mkRaportFiskalnyOkresowy();
    int32_t mkDrukujTowaryZablokowane();
    int32_t mkZdalneWylaczenieDrukarki();
    int32_t mkWyswietlZegarNaWyswietlaczu();
    int32_t mkWyslijStawkiPodatkowe(double a, double b, double c, double d, double e, double f);
    // The text is handed with the length the caller gives; see the dispatcher for the limit.
    int32_t mkWyswietlacz(int32_t kod_napisu, const std::string& tekst, int32_t dlugosc_tekstu);
    int32_t mkPrzestawCzas(int32_t ile_minut);
    int32_t mkOtworzSzuflade(int32_t numer);
    // Returns the library's text for an error code, or an empty string if the library writes none.
    std::string mkOpisBledu(int32_t kod);
    int32_t mkWyswietlNapisNaWyswietlaczu(const std::string& napis);
    int32_t mkWydrukNiefiskalny(const std::string& tresc);
    int32_t mkWyswietlKwoteNaWyswietlaczu(double kwota);
    // Results come back through the references; the return value is the library's own result.
    int32_t mkPobierzDate(int32_t& rok, int32_t& miesiac, int32_t& dzien);
    int32_t mkPobierzCzas(int32_t& godzina, int32_t& minuta);
    // The output strings of these methods are written only when the library sets them; otherwise
    // they keep their previous contents.
    int32_t mkSTAN_DRUKARKI(std::string& opisy);
    int32_t mkNumerStanowiska(std::string& numer);
    int32_t mkKodObslugujacego(std::string& kod);
    int32_t mkNumerUnikatowy(std::string& numer);
    int32_t mkNumerOstatniegoParagonu(std::string& numer);
    int32_t mkWersjaDrukarki(std::string& typ, std::string& wersja);
    int32_t mkWykonajRaportDobowy(double data);
    // The receipt is lent to the library as a document for the length of the call, so the library
    // can read and write its sections and keys; sprawdz_date is passed on as 1 or 0.
    int32_t mkDrukujParagon(TIniPamiec& paragon, double data_i_czas, bool sprawdz_date);
    // Lends the document the same way mkDrukujParagon does, with no date.
    int32_t mkPotwierdzenieSprzedazy_eVarnolit(TIniPamiec& dokument);
    int32_t mkWgrajGrafikeZParametruBase64(int32_t numer_grafiki, const std::u16string& grafika_base64);
    // True when the library returns non-zero.
    bool mkOpcjeDrukarek2(uint32_t uchwyt);
    // The library's result is dropped.
    void mkUstawCzyTrybCichy(bool czy_cichy);

private:
    // Raises EObcyWyjatek when the library reports a pending failure; each wrapper calls it after
    // its library call.
    void SprawdzKanalBledow();
    // The p_ pointers point into this library, so it must stay loaded while any of them is used.
    QLibrary FBiblioteka;
// Declares one pointer per entry, null until the constructor resolves it.
#define MERKON_WSKAZNIK(nazwa, wynik, argumenty) wynik(*p_##nazwa) argumenty = nullptr;
    MERKON_FUNKCJE(MERKON_WSKAZNIK)
#undef MERKON_WSKAZNIK
};
