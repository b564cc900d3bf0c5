#pragma once
// Tasks handed from connection threads to the main thread, oldest first.
#include <deque>
#include <mutex>
#include <string>

struct TZadanieRek {
    std::string guid_zadania;
    std::string MSG;
};

class TListaZadanZWatkowIndyDoGlownego {
public:
    void DodajZadanie(const std::string& guid_zadania, const std::string& MSG);
    // Takes the oldest task by position; false and the empty record when none.
    bool OdbierzZadanie(TZadanieRek& zadanie_rek);
    static TZadanieRek RekordZadaniaZwrocPusty() { return {}; }
    size_t Ilosc() const;

private:
    mutable std::recursive_mutex FZamek;
    std::deque<TZadanieRek> listaZadan;
};
