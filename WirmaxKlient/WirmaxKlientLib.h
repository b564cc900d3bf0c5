#pragma once
// Client side of the remote call line: building a request, reading an answer and
// a blocking connection that waits for the last line of an answer. All texts are
// Windows-1250 bytes, as they travel on the wire.
#include "Blad.h"

#include <QTcpSocket>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace WirmaxKlient {

// The connection could not be made or broke off.
WIRMAX_KLASA_BLEDU(EBladPolaczenia, ESocketError)
// No complete line arrived within the allowed time.
WIRMAX_KLASA_BLEDU(ECzasOczekiwania, EBladPolaczenia)

struct Parametr {
    std::string nazwa;
    std::string typ;
    std::string wartosc;
};

// Each LF, and each CR LF pair, becomes the byte 0xFF that stands for a line break
// inside a value; a lone CR is kept.
std::string KoniecLiniiNaFF(std::string_view tekst);
// The reverse, for showing a value: each 0xFF becomes LF.
std::string FFNaKoniecLinii(std::string_view tekst);

// The whole request line, CR LF included. Without parameters the call is sent in
// the short form (an "RS" item right after the function name).
std::string ZbudujZadanie(std::string_view id, std::string_view funkcja, const std::vector<Parametr>& parametry);
// Plain values become parameters "p1", "p2", ... of type "S".
std::string ZbudujZadanie(std::string_view id, std::string_view funkcja, const std::vector<std::string>& wartosci);

// One answer line in the RS form: TAB RS TAB id TAB [PR TAB values... TAB] code TAB.
struct Odpowiedz {
    std::string id;
    bool czyPR = false; // the line carried the "PR" marker (possibly with no values after it)
    std::vector<std::string> wartosci;
    int kod = 0;
};

// The line without its CR LF. Returns nothing when the line is not in the RS form
// (for example "nie rozpoznane polecenie" or a bare refusal message).
std::optional<Odpowiedz> ParsujOdpowiedz(std::string_view linia);

// Receipt commands that first confirm the document is stored (a line with code 0
// and no values) and only then print it and send the final line.
bool CzyFunkcjaDwuliniowa(std::string_view funkcja);
// Whether, for such a function, the line just read is that first confirmation.
bool CzyLiniaPosrednia(std::string_view funkcja, std::string_view linia);

// A blocking connection for use on one thread. Every wait (connecting, writing,
// each answer line) is limited to czasMs milliseconds.
class Polaczenie {
public:
    Polaczenie(std::string host, quint16 port, int czasMs);
    ~Polaczenie();
    Polaczenie(const Polaczenie&) = delete;
    Polaczenie& operator=(const Polaczenie&) = delete;

    void Polacz();
    void Rozlacz();
    bool CzyPolaczony() const;

    void Wyslij(std::string_view bajty);
    // One line without its line end (LF, with a CR before it dropped).
    std::string CzytajLinie();
    // Sends the request and returns every line of its answer, the final one last.
    std::vector<std::string> Wywolaj(std::string_view funkcja, std::string_view zadanie);

private:
    std::string FHost;
    quint16 FPort;
    int FCzasMs;
    std::unique_ptr<QTcpSocket> FGniazdo;
    std::string FBufor; // bytes received after the last complete line
};

} // namespace WirmaxKlient
