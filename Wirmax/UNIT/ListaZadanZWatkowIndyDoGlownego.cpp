/*
 * A first-in, first-out queue of task records from connection threads to the main thread, guarded
 * by one recursive mutex: DodajZadanie appends and OdbierzZadanie takes the front.
 */
#include "ListaZadanZWatkowIndyDoGlownego.h"

void TListaZadanZWatkowIndyDoGlownego::DodajZadanie(const std::string& guid_zadania, const std::string& MSG)
{
    TZadanieRek rek{guid_zadania, MSG};
    std::lock_guard<std::recursive_mutex> blokada(FZamek);
    listaZadan.push_back(std::move(rek));
}

bool TListaZadanZWatkowIndyDoGlownego::OdbierzZadanie(TZadanieRek& zadanie_rek)
{
    // Reset before locking, so a false return always leaves the empty record.
    zadanie_rek = RekordZadaniaZwrocPusty();
    std::lock_guard<std::recursive_mutex> blokada(FZamek);
    if (listaZadan.empty()) return false;
    zadanie_rek = std::move(listaZadan.front());
    listaZadan.pop_front();
    return true;
}

size_t TListaZadanZWatkowIndyDoGlownego::Ilosc() const
{
    std::lock_guard<std::recursive_mutex> blokada(FZamek);
    return listaZadan.size();
}
