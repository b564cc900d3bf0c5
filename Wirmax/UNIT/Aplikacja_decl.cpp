/*
 * Connects the program's own types to the fiscal driver library's callback structures and wraps
 * each resolved library function in a checked call. TTekstRef lets the library write text into a
 * std::string, and TDokumentIni exposes a TIniPamiec receipt as the library's document. Each
 * TSterownikMerkon member builds these adapters on its own stack, calls the function pointer
 * through WYWOLAJ, and then asks the library's error channel whether the call failed.
 */
#include "Aplikacja_decl.h"

#include "Blad.h"
#include "IniPamiec.h"
#include "Win1250.h"

#include <QDir>

namespace {
// A text by reference whose setter copies into a std::string of ours.
struct TTekstRef : MkTekstRef {
    // Publishes the string's current buffer and length, and points kontekst at this object so the
    // static Ustaw can find the target again; the target is not cleared, so a call that never sets
    // the text leaves the caller's old value.
    explicit TTekstRef(std::string& cel) : FCel(cel)
    {
        dane = cel.data();
        dlugosc = int32_t(cel.size());
        kontekst = this;
        ustaw = &TTekstRef::Ustaw;
    }
    static void Ustaw(void* k, const char* d, int32_t n)
    {
        auto* self = static_cast<TTekstRef*>(k);
        // A null pointer or a non-positive length stores an empty string; for example d = "AB", n
        // = 1 stores "A", and n = -3 stores "".
        self->FCel.assign(d ? d : "", d && n > 0 ? size_t(n) : 0);
        // assign may reallocate, so dane and dlugosc are refreshed after each write to keep
        // matching the target.
        self->dane = self->FCel.data();
        self->dlugosc = int32_t(self->FCel.size());
    }
    std::string& FCel;
};

// The receipt document seen through the library's document interface.
struct TDokumentIni : MkDokument {
    // Fills the interface's four callbacks with static functions that reach the wrapped TIniPamiec
    // through kontekst.
    explicit TDokumentIni(TIniPamiec& ini) : FIni(ini)
    {
        kontekst = this;
        czytaj = &TDokumentIni::Czytaj;
        zapisz = &TDokumentIni::Zapisz;
        sekcje = &TDokumentIni::Sekcje;
        klucze = &TDokumentIni::Klucze;
    }
    static int32_t Czytaj(void* k, const char* sekcja, const char* klucz, MkTekstRef* wartosc)
    {
        auto& ini = static_cast<TDokumentIni*>(k)->FIni;
        // The existence check lets the library tell a missing key (result 0) from a key holding an
        // empty value (result 1 with an empty text).
        if (!sekcja || !klucz || !ini.KluczIstnieje(sekcja, klucz)) return 0;
        const std::string w = ini.Czytaj(sekcja, klucz, std::string());
        if (wartosc && wartosc->ustaw) wartosc->ustaw(wartosc->kontekst, w.data(), int32_t(w.size()));
        return 1;
    }
    static void Zapisz(void* k, const char* sekcja, const char* klucz, const char* wartosc)
    {
        if (!sekcja || !klucz) return;
        // A null value is written as an empty string rather than skipped.
        static_cast<TDokumentIni*>(k)->FIni.Zapisz(sekcja, klucz, wartosc ? wartosc : "");
    }
    static void Sekcje(void* k, MkTekstRef* nazwa)
    {
        if (!nazwa || !nazwa->ustaw) return;
        // Each section name is handed over through a separate ustaw call, in the order
        // TIniPamiec::Sekcje returns them.
        for (const auto& s : static_cast<TDokumentIni*>(k)->FIni.Sekcje())
            nazwa->ustaw(nazwa->kontekst, s.data(), int32_t(s.size()));
    }
    static void Klucze(void* k, const char* sekcja, MkTekstRef* nazwa)
    {
        if (!sekcja || !nazwa || !nazwa->ustaw) return;
        for (const auto& s : static_cast<TDokumentIni*>(k)->FIni.Klucze(sekcja))
            nazwa->ustaw(nazwa->kontekst, s.data(), int32_t(s.size()));
    }
    // The receipt is not copied, so writes from the library land directly in the caller's
    // TIniPamiec.
    TIniPamiec& FIni;
};
} // namespace

TSterownikMerkon::TSterownikMerkon(const QString& katalog_biblioteki)
    : FBiblioteka(QDir(katalog_biblioteki).filePath(QStringLiteral("Merkon")))
{
    // The path joins the folder with the base name only; QLibrary completes it with the platform's
    // prefix and suffix when loading.
    if (!FBiblioteka.load())
        throw EOSError(PL("Nie można załadować biblioteki sterownika drukarki fiskalnej: ") +
                       Win1250::zQString(FBiblioteka.errorString()));
// Expanded once per MERKON_FUNKCJE entry: resolves the symbol by its exact name and casts it to
// the declared signature. It raises an error naming the missing function and the library file, so
// a constructed object never holds a null function pointer.
#define MERKON_ZNAJDZ(nazwa, wynik, argumenty)                                                                      \
    p_##nazwa = reinterpret_cast<wynik(*) argumenty>(FBiblioteka.resolve(#nazwa));                                 \
    if (!p_##nazwa)                                                                                                 \
        throw EOSError(PL("Biblioteka sterownika drukarki fiskalnej nie zawiera funkcji ") + #nazwa + ": " +       \
                       Win1250::zQString(FBiblioteka.fileName()));
    MERKON_FUNKCJE(MERKON_ZNAJDZ)
#undef MERKON_ZNAJDZ
}

// The library reports a pending failure by returning non-zero from mkPobierzWyjatek and filling in
// the class name and the message.
void TSterownikMerkon::SprawdzKanalBledow()
{
    std::string klasa, komunikat;
    TTekstRef k(klasa), m(komunikat);
    // An empty class name becomes "Exception", so the raised EObcyWyjatek always carries a class.
    if (p_mkPobierzWyjatek(&k, &m)) throw EObcyWyjatek(klasa.empty() ? "Exception" : klasa, komunikat);
}

namespace {
// Runs one library call and raises what it left in the error channel.
template <typename F>
auto Wywolaj(TSterownikMerkon* s, void (TSterownikMerkon::*sprawdz)(), F&& f)
{
    // Two branches are needed because a void call has no result to keep. In both, the error
    // channel is checked only after the call, and when it raises, the call's return value is lost.
    if constexpr (std::is_void_v<decltype(f())>) {
        f();
        (s->*sprawdz)();
    } else {
        auto w = f();
        (s->*sprawdz)();
        return w;
    }
}
} // namespace

// The lambda captures by reference, so arguments and the adapters on the caller's stack are used
// in place while the call runs.
#define WYWOLAJ(wyrazenie) Wywolaj(this, &TSterownikMerkon::SprawdzKanalBledow, [&] { return wyrazenie; })

int32_t TSterownikMerkon::mkZaladujSterownik(const std::u16string& k) { return WYWOLAJ(p_mkZaladujSterownik(k.c_str())); }
int32_t TSterownikMerkon::mkZwolnijSterownik() { return WYWOLAJ(p_mkZwolnijSterownik()); }
void TSterownikMerkon::mkZamknijPort() { WYWOLAJ(p_mkZamknijPort()); }
int32_t TSterownikMerkon::mkInicjujPort() { return WYWOLAJ(p_mkInicjujPort()); }
int32_t TSterownikMerkon::mkOpcjeAktywnejDrukarki() { return WYWOLAJ(p_mkOpcjeAktywnejDrukarki()); }
int32_t TSterownikMerkon::mkOpcjeDrukarek() { return WYWOLAJ(p_mkOpcjeDrukarek()); }
int32_t TSterownikMerkon::mkPonowDrukowanieDokumentu() { return WYWOLAJ(p_mkPonowDrukowanieDokumentu()); }
int32_t TSterownikMerkon::mkAnulujParagon() { return WYWOLAJ(p_mkAnulujParagon()); }
int32_t TSterownikMerkon::mkRaportDobowy() { return WYWOLAJ(p_mkRaportDobowy()); }
int32_t TSterownikMerkon::mkRaportFiskalnyOkresowy() { return WYWOLAJ(p_mkRaportFiskalnyOkresowy()); }
int32_t TSterownikMerkon::mkDrukujTowaryZablokowane() { return WYWOLAJ(p_mkDrukujTowaryZablokowane()); }
int32_t TSterownikMerkon::mkZdalneWylaczenieDrukarki() { return WYWOLAJ(p_mkZdalneWylaczenieDrukarki()); }
int32_t TSterownikMerkon::mkWyswietlZegarNaWyswietlaczu() { return WYWOLAJ(p_mkWyswietlZegarNaWyswietlaczu()); }
int32_t TSterownikMerkon::mkWyslijStawkiPodatkowe(double a, double b, double c, double d, double e, double f)
{
    return WYWOLAJ(p_mkWyslijStawkiPodatkowe(a, b, c, d, e, f));
}
int32_t TSterownikMerkon::mkWyswietlacz(int32_t kod, const std::string& tekst, int32_t dlugosc)
{
    return WYWOLAJ(p_mkWyswietlacz(kod, tekst.c_str(), dlugosc));
}
int32_t TSterownikMerkon::mkPrzestawCzas(int32_t m) { return WYWOLAJ(p_mkPrzestawCzas(m)); }
int32_t TSterownikMerkon::mkOtworzSzuflade(int32_t n) { return WYWOLAJ(p_mkOtworzSzuflade(n)); }
std::string TSterownikMerkon::mkOpisBledu(int32_t kod)
{
    std::string opis;
    TTekstRef r(opis);
    // mkOpisBledu returns nothing itself; the description arrives only through r writing into
    // opis.
    WYWOLAJ(p_mkOpisBledu(&r, kod));
    return opis;
}
int32_t TSterownikMerkon::mkWyswietlNapisNaWyswietlaczu(const std::string& n)
{
    return WYWOLAJ(p_mkWyswietlNapisNaWyswietlaczu(n.c_str()));
}
int32_t TSterownikMerkon::mkWydrukNiefiskalny(const std::string& t) { return WYWOLAJ(p_mkWydrukNiefiskalny(t.c_str())); }
int32_t TSterownikMerkon::mkWyswietlKwoteNaWyswietlaczu(double k) { return WYWOLAJ(p_mkWyswietlKwoteNaWyswietlaczu(k)); }
int32_t TSterownikMerkon::mkPobierzDate(int32_t& r, int32_t& m, int32_t& d) { return WYWOLAJ(p_mkPobierzDate(&r, &m, &d)); }
int32_t TSterownikMerkon::mkPobierzCzas(int32_t& g, int32_t& m) { return WYWOLAJ(p_mkPobierzCzas(&g, &m)); }

// Defines a wrapper for a function whose single argument is an output text: the caller's string is
// wrapped and filled in by the library.
#define TEKST_REF_1(nazwa)                                                                                          \
    int32_t TSterownikMerkon::nazwa(std::string& t)                                                                 \
    {                                                                                                               \
        TTekstRef r(t);                                                                                             \
        return WYWOLAJ(p_##nazwa(&r));                                                                              \
    }
TEKST_REF_1(mkSTAN_DRUKARKI)
TEKST_REF_1(mkNumerStanowiska)
TEKST_REF_1(mkKodObslugujacego)
TEKST_REF_1(mkNumerUnikatowy)
TEKST_REF_1(mkNumerOstatniegoParagonu)
#undef TEKST_REF_1

int32_t TSterownikMerkon::mkWersjaDrukarki(std::string& typ, std::string& wersja)
{
    TTekstRef t(typ), w(wersja);
    return WYWOLAJ(p_mkWersjaDrukarki(&t, &w));
}
int32_t TSterownikMerkon::mkWykonajRaportDobowy(double d) { return WYWOLAJ(p_mkWykonajRaportDobowy(d)); }
int32_t TSterownikMerkon::mkDrukujParagon(TIniPamiec& paragon, double data_i_czas, bool sprawdz_date)
{
    // dok lives on this stack frame, so the document interface it hands over is valid only until
    // the call returns.
    TDokumentIni dok(paragon);
    return WYWOLAJ(p_mkDrukujParagon(&dok, data_i_czas, sprawdz_date ? 1 : 0));
}
int32_t TSterownikMerkon::mkPotwierdzenieSprzedazy_eVarnolit(TIniPamiec& dokument)
{
    TDokumentIni dok(dokument);
    return WYWOLAJ(p_mkPotwierdzenieSprzedazy_eVarnolit(&dok));
}
int32_t TSterownikMerkon::mkWgrajGrafikeZParametruBase64(int32_t n, const std::u16string& g)
{
    return WYWOLAJ(p_mkWgrajGrafikeZParametruBase64(n, g.c_str()));
}
bool TSterownikMerkon::mkOpcjeDrukarek2(uint32_t u) { return WYWOLAJ(p_mkOpcjeDrukarek2(u)) != 0; }
// The library's integer result is dropped; only a failure left in the error channel surfaces, as
// an exception.
void TSterownikMerkon::mkUstawCzyTrybCichy(bool c) { WYWOLAJ(p_mkUstawCzyTrybCichy(c ? 1 : 0)); }
