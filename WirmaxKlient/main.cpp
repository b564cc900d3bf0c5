// WirmaxKlient: sends one remote call to Wirmax and prints its answer.
//
//   WirmaxKlient [--host H] [--port P] [--id ID] [--czas-ms MS] [--surowe] FUNKCJA [WARTOSC...]
//
// Each WARTOSC becomes one parameter ("p1", "p2", ... of type "S"). Arguments are
// UTF-8 and go out as Windows-1250; a line break in a value goes out as the byte
// 0xFF. With --surowe the function name and values are sent byte for byte as given.
// mkZdalnyDrukujParagon and mkPotwierdzenieSprzedazy_eVarnolit may answer twice:
// after a first line with code 0 and no values the client waits for the final one.
//
// Exit status: 0 when the final code is 0; 1 when it is another code or the answer
// is not a result line; 2 on a usage, connection or time-out error.
#include "Win1250.h"
#include "WirmaxKlientLib.h"

#include <QCoreApplication>

#include <charconv>
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kStatusBladUzycia = 2;

// Our own messages are built in Windows-1250 like every other text and converted once here.
void Wypisz(std::ostream& strumien, const std::string& cp1250) { strumien << Win1250::doUtf8(cp1250) << '\n'; }

const char* const kUzycie =
    "Użycie: WirmaxKlient [--host H] [--port P] [--id ID] [--czas-ms MS] [--surowe] FUNKCJA [WARTOŚĆ...]\n"
    "  --host H      adres serwera (domyślnie 127.0.0.1)\n"
    "  --port P      port serwera (domyślnie 9200)\n"
    "  --id ID       identyfikator wywołania (domyślnie 1)\n"
    "  --czas-ms MS  najdłuższe oczekiwanie na połączenie i na każdą linię odpowiedzi\n"
    "                (domyślnie 30000; 0 = bez limitu)\n"
    "  --surowe      nazwa i wartości wysyłane bajt w bajt, bez zmiany kodowania i końców linii\n"
    "Każda WARTOŚĆ to jeden parametr (p1, p2, ... typu S); koniec linii w wartości idzie jako bajt 0xFF.\n"
    "Status: 0 gdy kod wyniku 0, 1 gdy inny kod lub odpowiedź nie jest linią wyniku, 2 przy błędzie.";

struct Opcje {
    std::string host = "127.0.0.1";
    quint16 port = 9200;
    std::string id = "1";
    int czasMs = 30000;
    bool surowe = false;
    std::string funkcja;
    std::vector<std::string> wartosci;
};

bool CzytajLiczbe(std::string_view tekst, long long min, long long max, long long& wynik)
{
    const char* koniec = tekst.data() + tekst.size();
    auto [ptr, ec] = std::from_chars(tekst.data(), koniec, wynik);
    return !tekst.empty() && ec == std::errc() && ptr == koniec && wynik >= min && wynik <= max;
}

// Returns an error text (Windows-1250), empty when the command line is valid.
std::string CzytajOpcje(const std::vector<std::string>& argumenty, Opcje& opcje)
{
    size_t i = 0;
    auto wartoscOpcji = [&](std::string& cel) {
        if (i + 1 >= argumenty.size()) return false;
        cel = argumenty[++i];
        return true;
    };
    for (; i < argumenty.size(); ++i) {
        const std::string& a = argumenty[i];
        std::string w;
        long long liczba = 0;
        if (a == "--") {
            ++i;
            break;
        }
        if (a == "--host") {
            if (!wartoscOpcji(opcje.host)) return PL("brak wartości opcji --host");
        }
        else if (a == "--port") {
            if (!wartoscOpcji(w) || !CzytajLiczbe(w, 1, 65535, liczba)) return PL("nieprawidłowy port");
            opcje.port = quint16(liczba);
        }
        else if (a == "--id") {
            if (!wartoscOpcji(opcje.id)) return PL("brak wartości opcji --id");
        }
        else if (a == "--czas-ms") {
            if (!wartoscOpcji(w) || !CzytajLiczbe(w, 0, 2147483647, liczba)) return PL("nieprawidłowy czas");
            opcje.czasMs = liczba == 0 ? -1 : int(liczba);
        }
        else if (a == "--surowe")
            opcje.surowe = true;
        else if (a.size() > 1 && a[0] == '-' && a[1] == '-')
            return PL("nieznana opcja ") + a;
        else
            break;
    }
    if (i >= argumenty.size()) return PL("brak nazwy funkcji");
    opcje.funkcja = argumenty[i++];
    opcje.wartosci.assign(argumenty.begin() + std::ptrdiff_t(i), argumenty.end());
    if (opcje.funkcja.empty()) return PL("pusta nazwa funkcji");
    return {};
}

std::string Tekst(const Opcje& opcje, const std::string& argument)
{
    if (opcje.surowe) return argument;
    return Win1250::zUtf8(argument);
}

void WypiszLinie(const std::string& linia, const std::string& wyslaneId, bool czyPosrednia)
{
    const std::optional<WirmaxKlient::Odpowiedz> odp = WirmaxKlient::ParsujOdpowiedz(linia);
    if (!odp) {
        Wypisz(std::cout, linia);
        return;
    }
    if (czyPosrednia) {
        Wypisz(std::cout, PL("Dokument przyjęty (kod ") + std::to_string(odp->kod) + "), oczekiwanie na wynik...");
        return;
    }
    if (odp->id != wyslaneId) Wypisz(std::cout, PL("Identyfikator: ") + odp->id);
    Wypisz(std::cout, "Wynik: " + std::to_string(odp->kod));
    for (size_t i = 0; i < odp->wartosci.size(); ++i)
        Wypisz(std::cout,
               PL("Wartość ") + std::to_string(i + 1) + ": " + WirmaxKlient::FFNaKoniecLinii(odp->wartosci[i]));
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication aplikacja(argc, argv);
    std::vector<std::string> argumenty(argv + 1, argv + argc);

    if (!argumenty.empty() && (argumenty[0] == "--pomoc" || argumenty[0] == "-h" || argumenty[0] == "--help")) {
        Wypisz(std::cout, PL(kUzycie));
        return 0;
    }
    Opcje opcje;
    const std::string blad = CzytajOpcje(argumenty, opcje);
    if (!blad.empty()) {
        Wypisz(std::cerr, PL("WirmaxKlient: ") + blad);
        Wypisz(std::cerr, PL(kUzycie));
        return kStatusBladUzycia;
    }

    const std::string funkcja = Tekst(opcje, opcje.funkcja);
    std::vector<std::string> wartosci;
    for (const std::string& w : opcje.wartosci)
        wartosci.push_back(opcje.surowe ? w : WirmaxKlient::KoniecLiniiNaFF(Tekst(opcje, w)));
    const std::string id = Tekst(opcje, opcje.id);

    try {
        WirmaxKlient::Polaczenie polaczenie(opcje.host, opcje.port, opcje.czasMs);
        polaczenie.Polacz();
        const std::vector<std::string> linie =
            polaczenie.Wywolaj(funkcja, WirmaxKlient::ZbudujZadanie(id, funkcja, wartosci));
        for (size_t i = 0; i < linie.size(); ++i) WypiszLinie(linie[i], id, i + 1 < linie.size());
        const std::optional<WirmaxKlient::Odpowiedz> ostatnia = WirmaxKlient::ParsujOdpowiedz(linie.back());
        return ostatnia && ostatnia->kod == 0 ? 0 : 1;
    }
    catch (const Exception& e) {
        Wypisz(std::cerr, PL("WirmaxKlient: ") + e.Message());
        return kStatusBladUzycia;
    }
}
