/*
 * Runs one client request on the main thread. MerkonZdekodujIWykonajSekwecje takes the oldest task
 * and passes it to Wykonaj with a TPrzebieg that holds the guid, parameters, result, output
 * parameters and next line number. ZdekodujSekwencje splits the TAB-separated request, and
 * WykonajPolecenieSterownika picks the driver call by the name's position in KOLEJNOSC_FUNKCJI.
 * Each task ends with one last response line, or, after an escaping exception, with an end marker.
 * Errors in the guarded commands become result 101 and an entry put at the top of the error file.
 */
#include "WIRMAXProtokol.h"

#include "Aplikacja_decl.h"
#include "Blad.h"
#include "KatalogProgramu.h"
#include "Konwersje.h"
#include "LogTekstowy.h"
#include "NarzedziaTekstu.h"
#include "Pantorel_dekl.h"
#include "SynchroZWatkiemGlownym.h"
#include "Win1250.h"

#include <QDateTime>
#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <array>

// A relative name, so QFile resolves it against the process's current directory.
const char* const S_NAZWA_PLIKU_BLEDU = "Wirmax_bledy.txt";

namespace {
constexpr int32_t I_WYNIK_BLAD_W_FUNKCJI = 101;
// Result sent for malformed requests that are refused without running anything.
constexpr int32_t I_WYNIK_ODMOWA = -1;

// Each CR LF pair becomes one 0xFF byte, so a multi-line text fits in one response line; a lone CR
// or LF stays. Example: "A\r\nB" gives "A\xFFB".
std::string ZamienCRLFNaFF(const std::string& s)
{
    std::string w;
    w.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
            w.push_back('\xFF');
            ++i;
        } else {
            w.push_back(s[i]);
        }
    }
    return w;
}

// Every 0xFF byte becomes CR LF, whether or not it came from ZamienCRLFNaFF.
std::string ZamienFFNaCRLF(const std::string& s)
{
    std::string w;
    w.reserve(s.size());
    for (char c : s) {
        if (c == '\xFF')
            w += "\r\n";
        else
            w.push_back(c);
    }
    return w;
}

// Dispatch order; a name selects the branch of its position (1-based).
constexpr std::array<const char*, 37> KOLEJNOSC_FUNKCJI = {
    "mkZaladujSterownik",
    "mkZwolnijSterownik",
    "mkInicjujPort",
    "mkZamknijPort",
    "mkOpcjeAktywnejDrukarki",
    "mkOpcjeDrukarek",
    "mkPonowDrukowanieDokumentu",
    "mkAnulujParagon",
    "mkRaportDobowy",
    "mkRaportFiskalnyOkresowy",
    "mkDrukujTowaryZablokowane",
    "mkWyswietlZegarNaWyswietlaczu",
    "mkZdalneWylaczenieDrukarki",
    "mkTestujPolaczenieZWirmax",
    "mkWyslijStawkiPodatkowe",
    "mkWyswietlacz",
    "mkPrzestawCzas",
    "mkOpisBledu",
    "mkWyswietlNapisNaWyswietlaczu",
    "mkWyswietlKwoteNaWyswietlaczu",
    "mkOtworzSzuflade",
    "mkPobierzDate",
    "mkPobierzCzas",
    "mkSTAN_DRUKARKI",
    "mkWersjaDrukarki",
    "mkNumerUnikatowy",
    "mkNumerOstatniegoParagonu",
    "mkNumerStanowiska",
    "mkKodObslugujacego",
    "mkDrukujParagon",
    "mkZdalnyDrukujParagon",
    "mkZdalnyUsunParagonZBufora",
    "mkZwrocWersjeProtokoluWirmax",
    "mkPotwierdzenieSprzedazy_eVarnolit",
    "mkWykonajRaportDobowy",
    "mkWydrukNiefiskalny",
    "mkWgrajGrafikeZParametruBase64",
};

// Branches that exist in this build; the others are answered as unknown names.
constexpr bool CzyGalazIstnieje(int nr) { return !(nr == 30 || nr == 31 || nr == 32 || nr == 34); }

// Returns the 1-based position of the name, or 0 for unknown names and for branches not in this
// build. Example: "mkOtworzSzuflade" gives 21, "mkZdalnyDrukujParagon" gives 0.
int NumerFunkcji(const std::string& nazwa)
{
    for (size_t i = 0; i < KOLEJNOSC_FUNKCJI.size(); ++i)
        if (nazwa == KOLEJNOSC_FUNKCJI[i]) return CzyGalazIstnieje(int(i + 1)) ? int(i + 1) : 0;
    return 0;
}
} // namespace

// Per-task state, filled by Wykonaj and read when the last line is built or an end marker is
// posted.
struct TProtokol::TPrzebieg {
    std::string guid_zadania;
    std::string guid_operacji;
    std::string NazwaFunkcji;
    std::optional<std::vector<TParametrRek>> TabPar;
    int32_t wynik = 0;
    std::string param_wy;
    int32_t numer_odpowiedzi = 0;
    // Set once the last line is posted, so a later exception adds no end marker.
    bool czy_ostatnia_wyslana = false;

    const TParametrRek& Par(size_t i) const
    {
        // A missing table, an index out of range or a slot never filled all raise ERangeError with
        // the 1-based number. Example: Par(2) on a two-slot table reports parameter 3.
        if (!TabPar || i >= TabPar->size() || !(*TabPar)[i].wypelniony)
            throw ERangeError(PL("Brak parametru nr ") + std::to_string(i + 1) + PL(" w wywołaniu funkcji ") +
                              NazwaFunkcji);
        return (*TabPar)[i];
    }
    int32_t Int(size_t i) const { return TekstNaInt(Par(i).wartosc); }
    double Real(size_t i) const { return TekstNaReal(Par(i).wartosc); }
    double Data(size_t i) const { return TekstNaDataCzas(Par(i).wartosc); }
    const std::string& Tekst(size_t i) const { return Par(i).wartosc; }
    // The parameter bytes are read as Windows-1250 and widened to UTF-16.
    std::u16string Szeroki(size_t i) const { return Win1250::doUtf16(Par(i).wartosc); }
    void Wyjscie(std::initializer_list<std::string> wartosci)
    {
        // Replaces any earlier output: marker first, then each value followed by the separator.
        // Example: {"A","B"} gives the marker plus "A", separator, "B", separator.
        param_wy = SZ_NZW_PARAM_PLUS;
        for (const auto& w : wartosci) param_wy += w + SZ_ZNAK__SEPARACJI;
    }
};

TProtokol::TProtokol(TKolejkaZdarzenDoPrezentacji* kolejkaZdarzenDoPrezentacji,
                     TListaZadanZWatkowIndyDoGlownego* listaZadanZWatkowIndyDoGlownego,
                     TListaOdpowiedziZWatkuGlownegoDoIndy* listaOdpowiedziZWatkuGlownegoDoIndy)
    : FKolejkaZdarzenDoPrezentacji(kolejkaZdarzenDoPrezentacji),
      FListaZadanZWatkowIndyDoGlownego(listaZadanZWatkowIndyDoGlownego),
      FListaOdpowiedziZWatkuGlownegoDoIndy(listaOdpowiedziZWatkuGlownegoDoIndy),
      FKatalogPlikuParagonu(KatalogProgramu().toStdString()), FPlikBledow(QString::fromLatin1(S_NAZWA_PLIKU_BLEDU))
{
}

TSterownikMerkon& TProtokol::S()
{
    // The driver is reached only through the main window, so without one every driver command
    // fails.
    if (!FOkno) throw Exception(PL("Brak okna głównego dla sterownika drukarki fiskalnej"));
    return FOkno->Sterownik();
}

// Splits at the first delim: the field goes to x and the rest is returned. Without a delim, x is
// emptied and the input is returned as it was, so a last field with no TAB after it is never read.
// Example: "A\tB" gives x "A" and rest "B"; a second call gives x "" and rest "B" again.
std::string_view TProtokol::Get(char delim, std::string& x, std::string_view linia2)
{
    const size_t poz = linia2.find(delim);
    if (poz == std::string_view::npos) {
        x.clear();
        return linia2;
    }
    x.assign(linia2.substr(0, poz));
    return linia2.substr(poz + 1);
}

void TProtokol::LogujSzczeg(const std::string& Tekst)
{
    // Off unless detail logging is enabled and a log exists.
    if (!FCzyLogowacInfoSzczegOWywolaniach || !Log) return;
    try {
        Log->Dopisz(Tekst);
    } catch (...) {
        // The detail log never disturbs its caller.
    }
}

void TProtokol::ZapiszBlad(const std::string& kom_bledu)
{
    // The new entry goes first: the whole old file is read, then written back after the entry and
    // a blank line. A failure to read or write throws.
    std::string stary;
    QFile plik(FPlikBledow);
    if (plik.exists()) {
        if (!plik.open(QIODevice::ReadOnly))
            throw EFOpenError(NarzedziaTekstu::KomunikatOtwarcia(FPlikBledow, plik.errorString()));
        stary = plik.readAll().toStdString();
        plik.close();
    }
    const std::string wpis =
        Win1250::zQString(QDateTime::currentDateTime().toString(QStringLiteral("yyyy.MM.dd HH:mm:ss"))) +
        PL(" => błąd: ") + "\r\n" + kom_bledu;
    std::string tekst;
    tekst.reserve(wpis.size() + stary.size() + 16);
    // Example: entry "T => błąd:" CR LF "msg" plus an old "X" gives lines T, msg, empty, X, each
    // ending in CR LF.
    const std::string calosc = wpis + "\r\n\r\n" + stary;
    // Read back as lines, as a string list does: every line then ends in CR LF.
    for (const auto& linia : NarzedziaTekstu::PodzielNaLinie(calosc)) {
        tekst.append(linia);
        tekst += "\r\n";
    }
    // QSaveFile writes to a temporary file and replaces the old one only on commit, so a failed
    // write leaves the old file whole.
    QSaveFile zapis(FPlikBledow);
    if (!zapis.open(QIODevice::WriteOnly) || zapis.write(tekst.data(), qint64(tekst.size())) != qint64(tekst.size()) ||
        !zapis.commit())
        throw EFCreateError(NarzedziaTekstu::KomunikatUtworzenia(FPlikBledow, zapis.errorString()));
    // Tray and traffic view are touched only when a window is set.
    if (FOkno) {
        FOkno->TrayUstaw(true);
        if (FOkno->LogujKomunikacje()) FOkno->DodajDoWidokuRuchu(wpis);
    }
}

void TProtokol::PostujOdpowiedz(TPrzebieg& p, const std::string& linia, bool czy_ostatnia)
{
    // Numbering starts at 1: the first post sends 0 + 1, then the counter becomes 1, the number
    // the waiting connection asks for first.
    FListaOdpowiedziZWatkuGlownegoDoIndy->DodajOdpowiedz(p.guid_zadania, linia, p.numer_odpowiedzi + 1, czy_ostatnia);
    ++p.numer_odpowiedzi;
    if (czy_ostatnia) p.czy_ostatnia_wyslana = true;
}

void TProtokol::MerkonZdekodujIWykonajSekwecje()
{
    if (!TSynchroZWatkiemGlownym::CzyWatekGlowny())
        throw Exception(PL("Metoda MerkonZdekodujIWykonajSekwecje nie może być wywołana z innego wątku niż główny"));
    TZadanieRek zadanie;
    // Every call needs exactly one queued task before it; otherwise the queues are out of step and
    // it throws.
    if (!FListaZadanZWatkowIndyDoGlownego->OdbierzZadanie(zadanie))
        throw Exception(PL("Błąd synchronizacji zadania pomiędzy wątkami"));
    TPrzebieg p;
    // The guid is set before decoding, so even a decoding error can be answered with an end
    // marker.
    p.guid_zadania = zadanie.guid_zadania;
    try {
        Wykonaj(zadanie, p);
    } catch (...) {
        // The connection that owns this task may not be the one that ran it: tell
        // it that no further line will come, so it does not wait for ever.
        if (!p.czy_ostatnia_wyslana)
            FListaOdpowiedziZWatkuGlownegoDoIndy->DodajZakonczenieBezOdpowiedzi(p.guid_zadania,
                                                                              p.numer_odpowiedzi + 1);
        // Raised again after the marker, so the main-thread caller still sees the error.
        throw;
    }
}

// Fields are TAB-separated: 0 is skipped, 1 is the operation guid, 2 and 3 are a type and value
// that give the function name when the type matches, 4 is skipped, and 5 and 6 are a type and
// value. Parameters follow as items of three fields, with three items per parameter (name, type,
// value), then one closing item whose type must be the result marker.
TZdekodowaneZadanie TProtokol::ZdekodujSekwencje(std::string_view sekwencja)
{
    TZdekodowaneZadanie z;
    std::string nazwa_param, typ_param;
    std::string pole, typ_danej;
    sekwencja = Get(SZ_ZNAK__SEPARACJI, pole, sekwencja); // field 0
    sekwencja = Get(SZ_ZNAK__SEPARACJI, z.guid_operacji, sekwencja);
    sekwencja = Get(SZ_ZNAK__SEPARACJI, typ_danej, sekwencja);
    sekwencja = Get(SZ_ZNAK__SEPARACJI, pole, sekwencja);
    if (typ_danej == SZ_NAZWA_FUNKCJI) z.NazwaFunkcji = pole;
    sekwencja = Get(SZ_ZNAK__SEPARACJI, pole, sekwencja); // field 4
    sekwencja = Get(SZ_ZNAK__SEPARACJI, typ_danej, sekwencja);
    std::string wartosc_pola;
    sekwencja = Get(SZ_ZNAK__SEPARACJI, wartosc_pola, sekwencja);

    // Without a count, the type in field 5 is itself checked as the closing marker.
    if (typ_danej == SZ_LICZ_PARAM) {
        const int32_t LiczbaParam = TekstNaInt(wartosc_pola);
        // A count of 0 is answered with a refusal and runs nothing.
        if (LiczbaParam == 0) {
            z.koniec = TZdekodowaneZadanie::TKoniec::LiczbaZero;
            return z;
        }
        if (LiczbaParam < 0) throw ERangeError(PL("Nieprawidłowa liczba parametrów: ") + wartosc_pola);
        // The closing marker is field 9N+1 after the count; it is read only when a TAB follows it.
        const uint64_t pol_do_znacznika = 9ull * uint64_t(LiczbaParam) + 2ull;
        const uint64_t pol_dostepnych = uint64_t(std::count(sekwencja.begin(), sekwencja.end(), SZ_ZNAK__SEPARACJI));
        if (pol_do_znacznika > pol_dostepnych) {
            // The items run past the last TAB, so the closing marker reads empty:
            // the table would never be used, so it is not built.
            typ_danej.clear();
        } else {
            // The table starts with N unfilled slots; Par rejects any slot the loop never fills.
            z.TabPar.emplace(size_t(LiczbaParam));
            auto& TabPar = *z.TabPar;
            size_t NrParametru = 0;
            std::optional<std::string> wartosc_param;
            std::string wartosc;
            // Reads 3N+1 items; the last item's type stays in typ_danej for the closing check. A
            // parameter is stored once a name, a type and a value have been seen in any order; the
            // value may be empty, the name and type may not.
            for (uint64_t i = 0; i < 3ull * uint64_t(LiczbaParam) + 1ull; ++i) {
                sekwencja = Get(SZ_ZNAK__SEPARACJI, pole, sekwencja);
                sekwencja = Get(SZ_ZNAK__SEPARACJI, typ_danej, sekwencja);
                sekwencja = Get(SZ_ZNAK__SEPARACJI, wartosc, sekwencja);
                if (typ_danej == SZ_NAZWA_PARAM)
                    nazwa_param = wartosc;
                else if (typ_danej == SZ_TYP_PARAM)
                    typ_param = wartosc;
                else if (typ_danej == SZ_WART_PARAM)
                    wartosc_param = wartosc;
                if (!nazwa_param.empty() && !typ_param.empty() && wartosc_param) {
                    TabPar[NrParametru] = {nazwa_param, typ_param, std::move(*wartosc_param), true};
                    nazwa_param.clear();
                    typ_param.clear();
                    wartosc_param.reset();
                    // The index stops at the last slot, so surplus triples overwrite the last
                    // parameter.
                    if (NrParametru != size_t(LiczbaParam) - 1) ++NrParametru;
                }
            }
        }
    }
    // Only a closing result marker lets the function run; anything else is treated as a missing
    // marker.
    z.koniec = typ_danej == SZ_WYNIK_FUNKCJI ? TZdekodowaneZadanie::TKoniec::Wykonaj
                                             : TZdekodowaneZadanie::TKoniec::BrakRS;
    return z;
}

void TProtokol::Wykonaj(const TZadanieRek& zadanie, TPrzebieg& p)
{
    LogujSzczeg("MerkonZdekodujIWykonajSekwecje");
    // The driver is loaded while the flag is unset and a window exists.
    if (!FCzyZaladowanoSterownikPantorel && FOkno) FOkno->ZaladujSterownikPantorel();

    TZdekodowaneZadanie z = ZdekodujSekwencje(zadanie.MSG);
    p.guid_operacji = std::move(z.guid_operacji);
    p.NazwaFunkcji = std::move(z.NazwaFunkcji);
    p.TabPar = std::move(z.TabPar);

    // Nothing runs for these two; the client still gets an answer instead of waiting for ever.
    if (z.koniec == TZdekodowaneZadanie::TKoniec::LiczbaZero) {
        // Refusal line: result marker, guid, then the message as an output parameter and result
        // -1.
        PostujOdpowiedz(p,
                        SZ_WYNIK_FUN_PLUS + p.guid_operacji + "\t" + SZ_NZW_PARAM_PLUS +
                            PL("Nieprawidłowe żądanie: liczba parametrów 0, funkcja nie została wykonana.") + "\t" +
                            std::to_string(I_WYNIK_ODMOWA) + "\t",
                        true);
        return;
    }
    if (z.koniec == TZdekodowaneZadanie::TKoniec::BrakRS) {
        LogujSzczeg("MerkonZdekodujIWykonajSekwecje koniec");
        PostujOdpowiedz(p,
                        SZ_WYNIK_FUN_PLUS + p.guid_operacji + "\t" + SZ_NZW_PARAM_PLUS +
                            PL("Nieprawidłowe żądanie: brak znacznika RS, funkcja nie została wykonana.") + "\t" +
                            std::to_string(I_WYNIK_ODMOWA) + "\t",
                        true);
        return;
    }

    p.wynik = 0;
    // An unknown or excluded name throws; the catch in MerkonZdekodujIWykonajSekwecje then posts
    // the end marker.
    if (!WykonajPolecenieSterownika(p))
        throw Exception(PL("Nierozpoznana nazwa funkcji: ") + p.NazwaFunkcji);

    // Example: with no output and result 0, the line is the result marker, the guid, a TAB, "0"
    // and a TAB.
    std::string linia = SZ_WYNIK_FUN_PLUS + p.guid_operacji + "\t" + p.param_wy + std::to_string(p.wynik) + "\t";
    PostujOdpowiedz(p, linia, true);
    LogujSzczeg("MerkonZdekodujIWykonajSekwecje koniec");
}

bool TProtokol::WykonajPolecenieSterownika(TPrzebieg& p)
{
    const int nr = NumerFunkcji(p.NazwaFunkcji);
    if (nr == 0) return false;
    const std::string& nazwa = p.NazwaFunkcji;
    auto przed = [&] { LogujSzczeg(nazwa + " przed"); };
    auto po = [&] { LogujSzczeg(nazwa + " po"); };
    // Plain driver calls without parameters, unguarded: a failure leaves the dispatcher.
    auto bezParametrow = [&](int32_t (TSterownikMerkon::*f)()) {
        przed();
        p.wynik = (S().*f)();
        po();
    };

    // Numbers 1–14 have no guard, so a driver exception leaves this method and the task ends with
    // an end marker.
    if (nr <= 14) {
        switch (nr) {
        case 1:
            przed();
            p.wynik = S().mkZaladujSterownik(KatalogSterownika().toStdU16String());
            po();
            break;
        case 2: bezParametrow(&TSterownikMerkon::mkZwolnijSterownik); break;
        case 3: bezParametrow(&TSterownikMerkon::mkInicjujPort); break;
        case 4:
            przed();
            // The result of closing the port is ignored and reported as 0.
            S().mkZamknijPort();
            p.wynik = 0;
            po();
            break;
        case 5: bezParametrow(&TSterownikMerkon::mkOpcjeAktywnejDrukarki); break;
        case 6: bezParametrow(&TSterownikMerkon::mkOpcjeDrukarek); break;
        case 7: bezParametrow(&TSterownikMerkon::mkPonowDrukowanieDokumentu); break;
        case 8: bezParametrow(&TSterownikMerkon::mkAnulujParagon); break;
        case 9: bezParametrow(&TSterownikMerkon::mkRaportDobowy); break;
        case 10: bezParametrow(&TSterownikMerkon::mkRaportFiskalnyOkresowy); break;
        case 11: bezParametrow(&TSterownikMerkon::mkDrukujTowaryZablokowane); break;
        case 12: bezParametrow(&TSterownikMerkon::mkWyswietlZegarNaWyswietlaczu); break;
        case 13: bezParametrow(&TSterownikMerkon::mkZdalneWylaczenieDrukarki); break;
        // Touches no driver and always answers 0.
        case 14:
            LogujSzczeg("mkTestujPolaczenieZWirmax");
            p.wynik = 0;
            LogujSzczeg("mkTestujPolaczenieZWirmax koniec");
            break;
        }
        return true;
    }

    // Answers the protocol version as its one output parameter, without the driver.
    if (nr == 33) {
        LogujSzczeg("mkZwrocWersjeProtokoluWirmax");
        p.wynik = 0;
        p.Wyjscie({std::to_string(I_WersjaProtokoluWirmax)});
        LogujSzczeg("mkZwrocWersjeProtokoluWirmax koniec");
        return true;
    }

    // Guarded commands: any error becomes result 101 and one error-file entry.
    try {
        switch (nr) {
        case 15: {
            // All parameters are read before przed, so a missing one gives result 101 with no
            // "przed" log entry.
            const double a = p.Real(0), b = p.Real(1), c = p.Real(2), d = p.Real(3), e = p.Real(4), f = p.Real(5);
            przed();
            p.wynik = S().mkWyslijStawkiPodatkowe(a, b, c, d, e, f);
            po();
            break;
        }
        case 16: {
            const int32_t kodNapisu = p.Int(0);
            const std::string& Tekst = p.Tekst(1);
            int32_t DlugoscTekstu = p.Int(2);
            // Never let the library read past the text the client sent.
            DlugoscTekstu = std::min<int64_t>(DlugoscTekstu, int64_t(Tekst.size()));
            przed();
            p.wynik = S().mkWyswietlacz(kodNapisu, Tekst, DlugoscTekstu);
            po();
            break;
        }
        case 17: {
            const int32_t IleMinut = p.Int(0);
            przed();
            p.wynik = S().mkPrzestawCzas(IleMinut);
            po();
            break;
        }
        case 18: {
            const int32_t kod = p.Int(0);
            przed();
            // CR LF in the description becomes 0xFF when it is put in the output, keeping it on
            // one line.
            const std::string opis = S().mkOpisBledu(kod);
            po();
            p.wynik = 0;
            p.Wyjscie({ZamienCRLFNaFF(opis)});
            break;
        }
        case 19: {
            const std::string& Napis = p.Tekst(0);
            przed();
            p.wynik = S().mkWyswietlNapisNaWyswietlaczu(Napis);
            po();
            break;
        }
        case 20: {
            const double kwota = p.Real(0);
            przed();
            p.wynik = S().mkWyswietlKwoteNaWyswietlaczu(kwota);
            po();
            break;
        }
        case 21: {
            const int32_t n = p.Int(0);
            przed();
            p.wynik = S().mkOtworzSzuflade(n);
            po();
            break;
        }
        case 22: {
            // The input values are passed by reference, and the driver's values go back only when
            // the result is 0.
            int32_t rok = p.Int(0), miesiac = p.Int(1), dzien = p.Int(2);
            przed();
            p.wynik = S().mkPobierzDate(rok, miesiac, dzien);
            po();
            if (p.wynik == 0) p.Wyjscie({std::to_string(rok), std::to_string(miesiac), std::to_string(dzien)});
            break;
        }
        case 23: {
            int32_t a = p.Int(0), b = p.Int(1);
            przed();
            p.wynik = S().mkPobierzCzas(a, b);
            po();
            if (p.wynik == 0) p.Wyjscie({std::to_string(a), std::to_string(b)});
            break;
        }
        case 24:
        case 26:
        case 27:
        case 28:
        // These five share one shape: the first parameter goes in by reference, and on result 0
        // its new value is sent back.
        case 29: {
            std::string t = p.Tekst(0);
            przed();
            switch (nr) {
            case 24: p.wynik = S().mkSTAN_DRUKARKI(t); break;
            case 26: p.wynik = S().mkNumerUnikatowy(t); break;
            case 27: p.wynik = S().mkNumerOstatniegoParagonu(t); break;
            case 28: p.wynik = S().mkNumerStanowiska(t); break;
            default: p.wynik = S().mkKodObslugujacego(t); break;
            }
            po();
            if (p.wynik == 0) p.Wyjscie({t});
            break;
        }
        case 25: {
            std::string typ_drukarki = p.Tekst(0), wersja_druk = p.Tekst(1);
            przed();
            p.wynik = S().mkWersjaDrukarki(typ_drukarki, wersja_druk);
            po();
            if (p.wynik == 0) p.Wyjscie({typ_drukarki, wersja_druk});
            break;
        }
        case 35: {
            const double data = p.Data(0);
            przed();
            p.wynik = S().mkWykonajRaportDobowy(data);
            po();
            break;
        }
        case 36: {
            // 0xFF bytes from the client become CR LF before printing.
            const std::string tresc = ZamienFFNaCRLF(p.Tekst(0));
            przed();
            p.wynik = S().mkWydrukNiefiskalny(tresc);
            po();
            break;
        }
        case 37: {
            const int32_t NumerGrafiki = p.Int(0);
            const std::u16string GrafikaBase64 = p.Szeroki(1);
            przed();
            p.wynik = S().mkWgrajGrafikeZParametruBase64(NumerGrafiki, GrafikaBase64);
            po();
            break;
        }
        // Numbers filtered by NumerFunkcji, and 33, never come here; each other number that can
        // has its own case.
        default: return false;
        }
    } catch (const Exception& e) {
        // The output is cleared, so the line carries only result 101; if ZapiszBlad throws, that
        // exception leaves this method.
        p.param_wy.clear();
        ZapiszBlad("funkcja: " + nazwa + " - " + e.Message());
        p.wynik = I_WYNIK_BLAD_W_FUNKCJI;
    } catch (const std::exception& e) {
        p.param_wy.clear();
        ZapiszBlad("funkcja: " + nazwa + " - " + e.what());
        p.wynik = I_WYNIK_BLAD_W_FUNKCJI;
    }
    return true;
}
