/*
 * Builds request lines out of TAB-ended fields, parses answer lines in the RS form and maps line
 * breaks inside values to the 0xFF byte and back. Polaczenie wraps one QTcpSocket: Polacz must
 * succeed before Wyslij or CzytajLinie, and Rozlacz drops both the socket and the unread bytes.
 * Wywolaj sends a built request with Wyslij, then reads lines with CzytajLinie, whose FBufor keeps
 * any bytes past the returned line for the next call. CzyLiniaPosrednia, which uses
 * ParsujOdpowiedz, decides whether a second line is read.
 */
#include "WirmaxKlientLib.h"

#include "Win1250.h"

#include <QDeadlineTimer>
#include <QString>

#include <charconv>

namespace WirmaxKlient {

namespace {
constexpr char kTab = '\t';
constexpr char kFF = '\xFF';

// Every field, the last one included, is followed by a TAB, so a built line ends with TAB before
// its CR LF.
void DodajPole(std::string& linia, std::string_view pole)
{
    linia.append(pole);
    linia.push_back(kTab);
}

// An item is an ignored field, a marker and a value; we leave the ignored field empty.
void DodajElement(std::string& linia, std::string_view znacznik, std::string_view wartosc)
{
    DodajPole(linia, "");
    DodajPole(linia, znacznik);
    DodajPole(linia, wartosc);
}

// Fields of a line, each ended by a TAB; what follows the last TAB goes to reszta.
std::vector<std::string_view> Pola(std::string_view linia, std::string_view& reszta)
{
    std::vector<std::string_view> pola;
    size_t poczatek = 0;
    // A leading TAB yields an empty first field, and a trailing TAB leaves reszta empty. For
    // example, "a\tb\tc" gives fields "a" and "b" with reszta "c".
    for (size_t poz = linia.find(kTab); poz != std::string_view::npos; poz = linia.find(kTab, poczatek)) {
        pola.push_back(linia.substr(poczatek, poz - poczatek));
        poczatek = poz + 1;
    }
    reszta = linia.substr(poczatek);
    return pola;
}

std::optional<int> LiczbaCalkowita(std::string_view tekst)
{
    int wartosc = 0;
    const char* koniec = tekst.data() + tekst.size();
    auto [ptr, ec] = std::from_chars(tekst.data(), koniec, wartosc);
    // Empty text, trailing characters ("12x"), a leading '+' or space, and values that overflow
    // int all give nothing.
    if (tekst.empty() || ec != std::errc() || ptr != koniec) return std::nullopt;
    return wartosc;
}
} // namespace

std::string KoniecLiniiNaFF(std::string_view tekst)
{
    std::string wynik;
    wynik.reserve(tekst.size());
    for (size_t i = 0; i < tekst.size(); ++i) {
        // The pair counts as one break, so "a\r\nb" becomes "a", 0xFF, "b" rather than two breaks.
        if (tekst[i] == '\r' && i + 1 < tekst.size() && tekst[i + 1] == '\n') {
            wynik.push_back(kFF);
            ++i;
        }
        else if (tekst[i] == '\n')
            wynik.push_back(kFF);
        else
            wynik.push_back(tekst[i]);
    }
    return wynik;
}

std::string FFNaKoniecLinii(std::string_view tekst)
{
    std::string wynik(tekst);
    for (char& c : wynik)
        if (c == kFF) c = '\n';
    return wynik;
}

std::string ZbudujZadanie(std::string_view id, std::string_view funkcja, const std::vector<Parametr>& parametry)
{
    // The line opens with a TAB, so the receiver sees an empty field first. With id "7", function
    // "F" and no parameters, the result is "\t7\tNF\tF\t\tRS\t\t\r\n".
    std::string linia(1, kTab);
    DodajPole(linia, id);
    DodajPole(linia, "NF");
    DodajPole(linia, funkcja);
    if (parametry.empty()) {
        // "LP" with 0 would make the server execute nothing.
        DodajElement(linia, "RS", "");
    }
    else {
        // The count is the number of parameters; each parameter then adds three items: PR, TP and
        // WP.
        DodajElement(linia, "LP", std::to_string(parametry.size()));
        for (const Parametr& p : parametry) {
            DodajElement(linia, "PR", p.nazwa);
            DodajElement(linia, "TP", p.typ);
            DodajElement(linia, "WP", p.wartosc);
        }
        DodajElement(linia, "RS", "");
    }
    linia.append("\r\n");
    return linia;
}

std::string ZbudujZadanie(std::string_view id, std::string_view funkcja, const std::vector<std::string>& wartosci)
{
    std::vector<Parametr> parametry;
    parametry.reserve(wartosci.size());
    for (size_t i = 0; i < wartosci.size(); ++i)
        parametry.push_back({"p" + std::to_string(i + 1), "S", wartosci[i]});
    return ZbudujZadanie(id, funkcja, parametry);
}

std::optional<Odpowiedz> ParsujOdpowiedz(std::string_view linia)
{
    std::string_view reszta;
    const std::vector<std::string_view> pola = Pola(linia, reszta);
    // Field 0 is the empty text before the leading TAB; the line must end with the TAB after the code.
    if (pola.size() < 4 || !pola[0].empty() || pola[1] != "RS" || !reszta.empty()) return std::nullopt;

    // For example, "\tRS\t7\tPR\ta\tb\t0\t" gives id "7", czyPR, values "a" and "b", and code 0.
    // The plain form "\tRS\t7\t0\t" has exactly four fields.
    Odpowiedz odp;
    odp.id = std::string(pola[2]);
    size_t pierwszaWartosc = 3;
    if (pola[3] == "PR") {
        // After PR, at least the code field must follow.
        if (pola.size() < 5) return std::nullopt;
        odp.czyPR = true;
        pierwszaWartosc = 4;
    }
    else if (pola.size() != 4)
        return std::nullopt;

    // The code is the last field in both forms.
    const std::optional<int> kod = LiczbaCalkowita(pola.back());
    if (!kod) return std::nullopt;
    odp.kod = *kod;
    // The loop stops before the last field, which is the code.
    for (size_t i = pierwszaWartosc; i + 1 < pola.size(); ++i) odp.wartosci.emplace_back(pola[i]);
    return odp;
}

bool CzyFunkcjaDwuliniowa(std::string_view funkcja)
{
    return funkcja == "mkZdalnyDrukujParagon" || funkcja == "mkPotwierdzenieSprzedazy_eVarnolit";
}

bool CzyLiniaPosrednia(std::string_view funkcja, std::string_view linia)
{
    // Every other function is answered with a single line.
    if (!CzyFunkcjaDwuliniowa(funkcja)) return false;
    const std::optional<Odpowiedz> odp = ParsujOdpowiedz(linia);
    // Every final line of these functions either carries values or a non-zero code.
    return odp && !odp->czyPR && odp->kod == 0;
}

Polaczenie::Polaczenie(std::string host, quint16 port, int czasMs)
    : FHost(std::move(host)), FPort(port), FCzasMs(czasMs)
{
}

Polaczenie::~Polaczenie() { Rozlacz(); }

void Polaczenie::Polacz()
{
    // A repeated Polacz starts afresh, discarding the old socket and any half-read answer.
    Rozlacz();
    FGniazdo = std::make_unique<QTcpSocket>();
    FGniazdo->connectToHost(QString::fromStdString(FHost), FPort);
    if (!FGniazdo->waitForConnected(FCzasMs)) {
        // The error is read before reset, because reset destroys the socket.
        const bool czyCzas = FGniazdo->error() == QAbstractSocket::SocketTimeoutError;
        const std::string opis = Win1250::zQString(FGniazdo->errorString());
        FGniazdo.reset();
        const std::string komunikat =
            PL("Nie można połączyć z ") + FHost + ":" + std::to_string(FPort) + " - " + opis;
        if (czyCzas) throw ECzasOczekiwania(komunikat);
        throw EBladPolaczenia(komunikat);
    }
    // Requests are small and answered one by one: do not let them wait for coalescing.
    FGniazdo->setSocketOption(QAbstractSocket::LowDelayOption, 1);
}

void Polaczenie::Rozlacz()
{
    if (!FGniazdo) return;
    FGniazdo->abort();
    FGniazdo.reset();
    FBufor.clear();
}

bool Polaczenie::CzyPolaczony() const
{
    return FGniazdo && FGniazdo->state() == QAbstractSocket::ConnectedState;
}

void Polaczenie::Wyslij(std::string_view bajty)
{
    if (!CzyPolaczony()) throw EBladPolaczenia(PL("Brak połączenia z serwerem"));
    // A short write count is treated as a failure; the loop below then waits until Qt has flushed
    // its write buffer.
    if (FGniazdo->write(bajty.data(), qint64(bajty.size())) != qint64(bajty.size()))
        throw EBladPolaczenia(PL("Błąd wysyłania: ") + Win1250::zQString(FGniazdo->errorString()));
    // One deadline covers all the waits for this request, so the whole write is bounded by FCzasMs
    // rather than each wait.
    QDeadlineTimer termin(FCzasMs);
    while (FGniazdo->bytesToWrite() > 0) {
        if (!FGniazdo->waitForBytesWritten(int(termin.remainingTime()))) {
            if (FGniazdo->error() == QAbstractSocket::SocketTimeoutError)
                throw ECzasOczekiwania(PL("Upłynął czas wysyłania żądania"));
            throw EBladPolaczenia(PL("Błąd wysyłania: ") + Win1250::zQString(FGniazdo->errorString()));
        }
    }
}

std::string Polaczenie::CzytajLinie()
{
    if (!FGniazdo) throw EBladPolaczenia(PL("Brak połączenia z serwerem"));
    // The time limit applies to each line separately, and it is shared by all the waits for that
    // line.
    QDeadlineTimer termin(FCzasMs);
    for (;;) {
        // Lines already buffered are returned first, without touching the socket, so two lines
        // that arrived in one read come out one per call.
        const size_t lf = FBufor.find('\n');
        if (lf != std::string::npos) {
            std::string linia = FBufor.substr(0, lf);
            FBufor.erase(0, lf + 1);
            if (!linia.empty() && linia.back() == '\r') linia.pop_back();
            return linia;
        }
        // The code blocks only when nothing unread is pending; otherwise it takes the available
        // bytes at once.
        if (FGniazdo->bytesAvailable() == 0) {
            if (FGniazdo->state() != QAbstractSocket::ConnectedState)
                throw EBladPolaczenia(PL("Serwer zamknął połączenie przed końcem odpowiedzi"));
            if (termin.hasExpired()) throw ECzasOczekiwania(PL("Upłynął czas oczekiwania na odpowiedź"));
            if (!FGniazdo->waitForReadyRead(int(termin.remainingTime()))) {
                if (FGniazdo->error() == QAbstractSocket::SocketTimeoutError)
                    throw ECzasOczekiwania(PL("Upłynął czas oczekiwania na odpowiedź"));
                // Whatever came in before the peer closed is still taken.
                if (FGniazdo->bytesAvailable() == 0)
                    throw EBladPolaczenia(PL("Serwer zamknął połączenie przed końcem odpowiedzi"));
            }
        }
        // The new bytes are appended and the loop scans the buffer again for LF.
        const QByteArray dane = FGniazdo->readAll();
        FBufor.append(dane.constData(), size_t(dane.size()));
    }
}

std::vector<std::string> Polaczenie::Wywolaj(std::string_view funkcja, std::string_view zadanie)
{
    Wyslij(zadanie);
    std::vector<std::string> linie;
    linie.push_back(CzytajLinie());
    // A second line is read only when the first is the stored-document confirmation of a two-line
    // function.
    if (CzyLiniaPosrednia(funkcja, linie.back())) linie.push_back(CzytajLinie());
    return linie;
}

} // namespace WirmaxKlient
