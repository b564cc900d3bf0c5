#pragma once
// The protocol object: decodes request lines on the main thread, runs the named
// function and posts the numbered response lines; keeps the error file and the
// detail log.
#include "KolejkaZdarzenDoPrezentacji.h"
#include "ListaOdpowiedziZWatkuGlownegoDoIndy.h"
#include "ListaZadanZWatkowIndyDoGlownego.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TLogTekstowy;
class TSterownikMerkon;
class Exception;

// What the protocol asks of the main window, and nothing more.
class IOknoProtokolu {
public:
    virtual ~IOknoProtokolu() = default;
    virtual void ZaladujSterownikPantorel() = 0;
    virtual void TrayUstaw(bool czy_blad) = 0;
    virtual bool LogujKomunikacje() const = 0;
    virtual void DodajDoWidokuRuchu(const std::string& tekst) = 0;
    virtual TSterownikMerkon& Sterownik() = 0;
};

extern const char* const S_NAZWA_PLIKU_BLEDU;

struct TParametrRek {
    std::string nazwa, typ, wartosc;
    bool wypelniony = false;
};

// One request line decoded: the operation id, the function name, the parameter
// table (absent without "LP") and whether the call is to run.
struct TZdekodowaneZadanie {
    enum class TKoniec { Wykonaj, LiczbaZero, BrakRS };
    std::string guid_operacji;
    std::string NazwaFunkcji;
    std::optional<std::vector<TParametrRek>> TabPar;
    TKoniec koniec = TKoniec::BrakRS;
};

class TProtokol {
public:
    TProtokol(TKolejkaZdarzenDoPrezentacji* kolejkaZdarzenDoPrezentacji,
              TListaZadanZWatkowIndyDoGlownego* listaZadanZWatkowIndyDoGlownego,
              TListaOdpowiedziZWatkuGlownegoDoIndy* listaOdpowiedziZWatkuGlownegoDoIndy);

    void UstawOkno(IOknoProtokolu* okno) { FOkno = okno; }
    // The error file, resolved once so that a later change of folder cannot move it.
    void UstawPlikBledow(const QString& sciezka) { FPlikBledow = sciezka; }
    const QString& PlikBledow() const { return FPlikBledow; }

    bool CzyZaladowanoSterownikPantorel() const { return FCzyZaladowanoSterownikPantorel; }
    void UstawCzyZaladowanoSterownikPantorel(bool w) { FCzyZaladowanoSterownikPantorel = w; }
    bool CzyLogowacInfoSzczegOWywolaniach() const { return FCzyLogowacInfoSzczegOWywolaniach; }
    void UstawCzyLogowacInfoSzczegOWywolaniach(bool w) { FCzyLogowacInfoSzczegOWywolaniach = w; }

    TLogTekstowy* Log = nullptr; // not owned

    void MerkonZdekodujIWykonajSekwecje();
    static std::string_view Get(char delim, std::string& x, std::string_view linia2);
    // Raises EConvertError for a count that is no integer, ERangeError for a negative one.
    static TZdekodowaneZadanie ZdekodujSekwencje(std::string_view sekwencja);

    void LogujSzczeg(const std::string& Tekst);
    void ZapiszBlad(const std::string& kom_bledu);

    const std::string& katalog_pliku_paragonu() const { return FKatalogPlikuParagonu; }

private:
    struct TPrzebieg;
    void Wykonaj(const TZadanieRek& zadanie, TPrzebieg& p);
    bool WykonajPolecenieSterownika(TPrzebieg& p);
    void PostujOdpowiedz(TPrzebieg& p, const std::string& linia, bool czy_ostatnia);
    TSterownikMerkon& S();

    bool FCzyZaladowanoSterownikPantorel = false;
    bool FCzyLogowacInfoSzczegOWywolaniach = false;
    TKolejkaZdarzenDoPrezentacji* FKolejkaZdarzenDoPrezentacji;
    TListaZadanZWatkowIndyDoGlownego* FListaZadanZWatkowIndyDoGlownego;
    TListaOdpowiedziZWatkuGlownegoDoIndy* FListaOdpowiedziZWatkuGlownegoDoIndy;
    std::string FKatalogPlikuParagonu;
    IOknoProtokolu* FOkno = nullptr;
    QString FPlikBledow;
};
