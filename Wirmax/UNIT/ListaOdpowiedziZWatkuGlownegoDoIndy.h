#pragma once
// Numbered response lines handed from the main thread back to the connection
// thread whose task they answer.
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

constexpr int32_t I_NUMER_ODPOWIEDZI_DOMYSLNY__1 = 1;

struct TOdpowiedzRek {
    std::string guid_zadania;
    std::string MSG;
    int32_t numer_odpowiedzi = I_NUMER_ODPOWIEDZI_DOMYSLNY__1;
    bool czy_ostatnia = false;
    // Marks the end of a task whose run failed: nothing is written for it, the
    // waiting connection only learns that no (further) line will come.
    bool czy_bez_linii = false;
};

class TListaOdpowiedziZWatkuGlownegoDoIndy {
public:
    void DodajOdpowiedz(const std::string& guid_zadania, const std::string& MSG, int32_t numer_odpowiedzi,
                        bool czy_ostatnia);
    // Appended for a task whose run ended by an error after this many lines.
    void DodajZakonczenieBezOdpowiedzi(const std::string& guid_zadania, int32_t numer_odpowiedzi);
    // Takes line numer_odpowiedzi of the task; czy_ostatnia is touched only when found.
    bool OdbierzOdpowiedz(const std::string& guid_zadania, int32_t numer_odpowiedzi, std::string& MSG,
                          bool& czy_ostatnia);
    // As above, also telling whether the record found is the no-line end marker.
    bool OdbierzOdpowiedz(const std::string& guid_zadania, int32_t numer_odpowiedzi, std::string& MSG,
                          bool& czy_ostatnia, bool& czy_bez_linii);
    static TOdpowiedzRek RekordOdpowiedziZwrocPusty() { return {}; }
    size_t Ilosc() const;

private:
    mutable std::recursive_mutex FZamek;
    std::deque<TOdpowiedzRek> listaOdpowiedzi;
};
