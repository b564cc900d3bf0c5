#pragma once
// The simulated fiscal printer behind the C interface. Every method answers a
// result code of MerkonKody.h; failures that have no code (files that cannot be
// written, the serial port held by another program) are raised as exceptions
// and reach the error channel at the C boundary. Not thread-safe by itself: the
// boundary holds one lock around every call.
#include "Blad.h"
#include "MerkonApi.h"
#include "MerkonParagon.h"

#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

WIRMAX_KLASA_BLEDU(EComPort, Exception) // the serial port cannot be opened

namespace Merkon {

// Merkon.ini as last read.
struct TKonfiguracja {
    std::string typ;
    std::string wersja;
    std::string numer_unikatowy;
    std::string port;
    std::string stanowisko;
    std::string kod_obslugujacego;
    bool drukarka_wylaczona = false;
    bool brak_papieru = false;
    bool port_zajety = false;
    int32_t tolerancja_daty_min = 0;
    int32_t opoznienie_ms = 0;
};

struct TTowar {
    std::string nazwa;
    int litera = 0;
};

// What the printer remembers between loads (the state file).
struct TStan {
    int64_t numer_paragonu = 0;
    int64_t numer_raportu_dobowego = 0;
    int64_t przesuniecie_zegara_min = 0;
    std::array<int32_t, LICZBA_STAWEK> stawki{};
    std::string wyswietlacz_rodzaj; // TEKST (mkWyswietlacz, with its code), NAPIS, KWOTA, ZEGAR
    int32_t wyswietlacz_kod = 0;
    std::string wyswietlacz_tekst;
    std::array<int64_t, 2> otwarcia_szuflad{};
    std::map<int, std::string> grafiki; // slot -> Base64 without blanks
    std::string stanowisko;
    std::string kod_obslugujacego;
    std::array<int64_t, LICZBA_STAWEK> sumy_dobowe{}; // gross sales since the last daily report, grosze
    std::array<int64_t, LICZBA_STAWEK> sumy_narastajace{};
    int64_t paragony_dobowe = 0;
    int64_t anulowane_dobowe = 0;
    std::vector<TTowar> towary;             // names bound to their tax letter
    std::vector<TTowar> towary_zablokowane; // names refused for another letter
    std::vector<std::string> ostatni_dokument;
    TStan();
};

class TDrukarka {
  public:
    int32_t Zaladuj(const char16_t* katalog);
    int32_t Zwolnij();
    void ZamknijPort();
    int32_t InicjujPort();
    int32_t Opcje(); // mkOpcjeDrukarek, mkOpcjeAktywnejDrukarki
    bool Opcje2();   // mkOpcjeDrukarek2: works without a loaded driver
    void UstawTrybCichy(bool cichy) { FCichy = cichy; }
    std::string OpisBledu(int32_t kod) const;

    int32_t PonowDrukowanie();
    int32_t AnulujParagon();
    int32_t RaportDobowy();
    int32_t WykonajRaportDobowy(double data);
    int32_t RaportOkresowy();
    int32_t DrukujTowaryZablokowane();
    int32_t ZdalneWylaczenie();
    int32_t WyswietlZegar();
    int32_t WyslijStawki(const std::array<double, LICZBA_STAWEK>& stawki);
    int32_t Wyswietlacz(int32_t kod, const char* tekst, int32_t dlugosc);
    int32_t WyswietlNapis(const char* napis);
    int32_t WyswietlKwote(double kwota);
    int32_t PrzestawCzas(int32_t ile_minut);
    int32_t OtworzSzuflade(int32_t numer);
    int32_t WydrukNiefiskalny(const char* tresc);
    int32_t PobierzDate(int32_t* rok, int32_t* miesiac, int32_t* dzien);
    int32_t PobierzCzas(int32_t* godzina, int32_t* minuta);
    int32_t Stan(MkTekstRef* opis);
    int32_t NumerStanowiska(MkTekstRef* numer);
    int32_t KodObslugujacego(MkTekstRef* kod);
    int32_t NumerUnikatowy(MkTekstRef* numer);
    int32_t NumerOstatniegoParagonu(MkTekstRef* numer);
    int32_t WersjaDrukarki(MkTekstRef* typ, MkTekstRef* wersja);
    int32_t DrukujParagon(const MkDokument* paragon, double data_i_czas, bool sprawdz_date);
    int32_t PotwierdzenieSprzedazy(const MkDokument* dokument);
    int32_t WgrajGrafike(int32_t numer, const char16_t* base64);

  private:
    // MK_OK when the printer can take a command: driver loaded, port open,
    // printer answering and, for printouts, paper in it.
    int32_t Gotowa(bool wydruk);
    void CzytajKonfiguracje();
    void CzytajStan();
    void ZapiszStan(const TStan& stan) const;
    // Every change of state goes through a copy: it becomes the printer's state
    // only once its file is written, so a call refused with an error has changed
    // nothing.
    void Zatwierdz(TStan nowy);
    QString Plik(const char* nazwa) const { return FKatalog + QString::fromLatin1(nazwa); }
    QDateTime Zegar() const;
    // Appends the printout to the paper roll.
    void Drukuj(const std::vector<std::string>& linie);
    // A printout and the state it leads to, both or neither. The state file is
    // written first, so nothing goes on paper that the printer cannot remember
    // (a receipt or report number above all); a roll that cannot be written puts
    // the earlier state back. A fiscal or non-fiscal document is kept for
    // mkPonowDrukowanieDokumentu when `zapamietaj`.
    void DrukujIZatwierdz(const std::vector<std::string>& linie, TStan nowy, bool zapamietaj);
    int32_t Paragon(const MkDokument* dokument, double data_i_czas, bool sprawdz_date, bool potwierdzenie);
    int32_t WykonajRaport();
    std::vector<std::string> Naglowek(const std::string& tytul, const std::string& prawa) const;

    QString FKatalog; // with the trailing separator; empty before the first load
    bool FZaladowany = false;
    bool FKonfiguracjaWczytana = false;
    bool FZdalnieWylaczona = false;
    bool FPortOtwarty = false;
    bool FCichy = false;
    TKonfiguracja FKonf;
    TStan FStan;
};

} // namespace Merkon
