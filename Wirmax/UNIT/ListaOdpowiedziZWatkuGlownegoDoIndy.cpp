/*
 * Holds response lines from the main thread, keyed by task guid and line number, in one deque
 * under a recursive mutex. The main thread appends with DodajOdpowiedz, or with
 * DodajZakonczenieBezOdpowiedzi when a run fails. A connection thread asks OdbierzOdpowiedz for
 * the exact guid and number it expects next, and a found record is removed. Because lookup uses
 * both keys, records of different tasks may interleave and arrive in any order.
 */
#include "ListaOdpowiedziZWatkuGlownegoDoIndy.h"

void TListaOdpowiedziZWatkuGlownegoDoIndy::DodajOdpowiedz(const std::string& guid_zadania, const std::string& MSG,
                                                          int32_t numer_odpowiedzi, bool czy_ostatnia)
{
    TOdpowiedzRek rek{guid_zadania, MSG, numer_odpowiedzi, czy_ostatnia, false};
    std::lock_guard<std::recursive_mutex> blokada(FZamek);
    listaOdpowiedzi.push_back(std::move(rek));
}

void TListaOdpowiedziZWatkuGlownegoDoIndy::DodajZakonczenieBezOdpowiedzi(const std::string& guid_zadania,
                                                                        int32_t numer_odpowiedzi)
{
    // The end marker has an empty message and czy_ostatnia true, so the reader stops waiting, and
    // czy_bez_linii true, so it writes nothing.
    TOdpowiedzRek rek{guid_zadania, std::string(), numer_odpowiedzi, true, true};
    std::lock_guard<std::recursive_mutex> blokada(FZamek);
    listaOdpowiedzi.push_back(std::move(rek));
}

bool TListaOdpowiedziZWatkuGlownegoDoIndy::OdbierzOdpowiedz(const std::string& guid_zadania,
                                                            int32_t numer_odpowiedzi, std::string& MSG,
                                                            bool& czy_ostatnia)
{
    // The no-line flag is discarded, so through this overload an end marker looks like a last line
    // with an empty MSG.
    bool bez_linii = false;
    return OdbierzOdpowiedz(guid_zadania, numer_odpowiedzi, MSG, czy_ostatnia, bez_linii);
}

bool TListaOdpowiedziZWatkuGlownegoDoIndy::OdbierzOdpowiedz(const std::string& guid_zadania,
                                                            int32_t numer_odpowiedzi, std::string& MSG,
                                                            bool& czy_ostatnia, bool& czy_bez_linii)
{
    // MSG is cleared even when nothing matches, but czy_ostatnia and czy_bez_linii keep their old
    // values then.
    MSG.clear();
    std::lock_guard<std::recursive_mutex> blokada(FZamek);
    // Linear scan by position, so if the same guid and number were added twice, the older record
    // is taken first.
    for (auto it = listaOdpowiedzi.begin(); it != listaOdpowiedzi.end(); ++it) {
        if (it->guid_zadania == guid_zadania && it->numer_odpowiedzi == numer_odpowiedzi) {
            // The record is erased right after the move, and the now invalid iterator is never
            // touched again.
            MSG = std::move(it->MSG);
            czy_ostatnia = it->czy_ostatnia;
            czy_bez_linii = it->czy_bez_linii;
            listaOdpowiedzi.erase(it);
            return true;
        }
    }
    return false;
}

size_t TListaOdpowiedziZWatkuGlownegoDoIndy::Ilosc() const
{
    std::lock_guard<std::recursive_mutex> blokada(FZamek);
    return listaOdpowiedzi.size();
}
