/*
 * A TCP listener with line-based I/O on POSIX sockets. Otworz binds DefaultPort on a dual-stack
 * socket, falling back to IPv4, and starts an accept thread that polls the listening socket and a
 * wake-up pipe. Each accepted socket becomes a shared TKontekstPolaczenia, registered in
 * FPolaczenia and counted in FWatkowPolaczen under FZamek, and is served on a detached thread.
 * Zamknij sets FKoniec, wakes and joins the accept thread, shuts down every registered connection
 * and waits on FZmiana until the count reaches zero. Reads collect bytes in FBufor from FPoczatek
 * on; writes are non-blocking and bounded by poll.
 */
#include "SerwerTcp.h"

#include "Blad.h"
#include "Win1250.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace {
// A client that does not take its answer blocks a write at most this long.
constexpr int CZAS_ZAPISU_MS = 30000;

std::string OpisBleduSystemu(int kod) { return std::string(std::strerror(kod)); }
} // namespace

TKontekstPolaczenia::TKontekstPolaczenia(intptr_t gniazdo, std::string ip, int32_t port)
    : FGniazdo(gniazdo), FKlientIP(std::move(ip)), FKlientPort(port)
{
}

TKontekstPolaczenia::~TKontekstPolaczenia()
{
    // The context is shared between the map and its connection thread, so the socket closes only
    // when the last of them lets go.
    if (FGniazdo >= 0) ::close(int(FGniazdo));
}

void TKontekstPolaczenia::Zamknij()
{
    // The flag is set before shutdown, so a read or write woken by it reports a graceful close,
    // not a socket error. The descriptor stays open until the destructor runs.
    FZamkniete = true;
    ::shutdown(int(FGniazdo), SHUT_RDWR);
}

std::string TKontekstPolaczenia::CzytajLinie()
{
    using zegar = std::chrono::steady_clock;
    // The limit is read once, and the deadline covers the whole call, not each poll. With 0,
    // koniec is simply now and poll waits without limit.
    const int32_t limit = FCzasOdczytuMs;
    const auto koniec = zegar::now() + std::chrono::milliseconds(limit > 0 ? limit : 0);
    // The first search starts at the unread part; later searches start only at newly appended
    // bytes, so nothing is scanned twice.
    size_t szukaj_od = FPoczatek;
    for (;;) {
        const size_t lf = FBufor.find('\n', szukaj_od);
        if (lf != std::string::npos) {
            size_t dl = lf - FPoczatek;
            // Only one CR before the LF is removed. Example: buffer "AB\r\nC" with FPoczatek 0
            // gives lf 3, dl 3 then 2, line "AB", FPoczatek 4, and "C" stays buffered.
            if (dl > 0 && FBufor[lf - 1] == '\r') --dl;
            std::string linia = FBufor.substr(FPoczatek, dl);
            FPoczatek = lf + 1;
            if (FPoczatek == FBufor.size()) {
                FBufor.clear();
                FPoczatek = 0;
            } else if (FPoczatek > 65536 && FPoczatek * 2 > FBufor.size()) {
                // Compacts only when more than 64 KiB has been consumed and that is over half the
                // buffer. Example: FPoczatek 70000 in a 100000-byte buffer erases the front; 70000
                // in 200000 does not.
                FBufor.erase(0, FPoczatek);
                FPoczatek = 0;
            }
            return linia;
        }
        szukaj_od = FBufor.size();
        // Checked after the search on the unread bytes, so a line can grow up to one received
        // block beyond the limit before it is refused.
        if (FBufor.size() - FPoczatek > MAKS_DLUGOSC_LINII)
            throw ESocketError(PL("Linia żądania przekracza dopuszczalną długość, połączenie zostaje zamknięte."));
        // Lines already buffered are still returned after Zamknij; the closed flag is looked at
        // only when no complete line remains.
        if (FZamkniete) throw EConnClosedGracefully("Connection Closed Gracefully.");

        int czekaj = -1;
        if (limit > 0) {
            const auto zostalo =
                std::chrono::duration_cast<std::chrono::milliseconds>(koniec - zegar::now()).count();
            // A time-out returns an empty string, which is the same result an empty line from the
            // client gives.
            if (zostalo <= 0) return std::string();
            czekaj = int(zostalo);
        }
        pollfd p{int(FGniazdo), POLLIN, 0};
        const int r = ::poll(&p, 1, czekaj);
        if (r < 0) {
            // An interrupted poll is retried with the remaining time recomputed from the fixed
            // deadline.
            if (errno == EINTR) continue;
            throw ESocketError("Socket Error # " + std::to_string(errno) + "\r\n" + OpisBleduSystemu(errno));
        }
        if (r == 0) return std::string();
        char blok[65536];
        const ssize_t n = ::recv(int(FGniazdo), blok, sizeof blok, 0);
        // Zero bytes means the peer closed its side, or our own shutdown did.
        if (n == 0) throw EConnClosedGracefully("Connection Closed Gracefully.");
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            // After Zamknij, any receive error counts as a graceful close.
            if (errno == ECONNRESET || FZamkniete) throw EConnClosedGracefully("Connection Closed Gracefully.");
            throw ESocketError("Socket Error # " + std::to_string(errno) + "\r\n" + OpisBleduSystemu(errno));
        }
        FBufor.append(blok, size_t(n));
    }
}

void TKontekstPolaczenia::PiszLinie(const std::string& linia)
{
    std::string l;
    l.reserve(linia.size() + 2);
    l += linia;
    l += "\r\n";
    Pisz(l.data(), l.size());
}

void TKontekstPolaczenia::Pisz(const char* dane, size_t n)
{
    while (n > 0) {
        if (FZamkniete) throw EConnClosedGracefully("Connection Closed Gracefully.");
        // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE, and MSG_DONTWAIT keeps send from
        // blocking, so a stalled client is bounded only by the poll below.
        const ssize_t w = ::send(int(FGniazdo), dane, n, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (w > 0) {
            dane += w;
            n -= size_t(w);
            continue;
        }
        if (w < 0 && errno == EINTR) continue;
        // Waits up to CZAS_ZAPISU_MS for buffer space; readiness or a poll error just retries the
        // send, and only a time-out throws.
        if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{int(FGniazdo), POLLOUT, 0};
            const int r = ::poll(&p, 1, CZAS_ZAPISU_MS);
            if (r == 0) throw ESocketError(PL("Klient nie odbiera odpowiedzi, połączenie zostaje zamknięte."));
            continue;
        }
        if (w < 0 && (errno == EPIPE || errno == ECONNRESET))
            throw EConnClosedGracefully("Connection Closed Gracefully.");
        throw ESocketError("Socket Error # " + std::to_string(errno) + "\r\n" + OpisBleduSystemu(errno));
    }
}

TSerwerTcp::TSerwerTcp() = default;

// Destruction therefore blocks until every connection thread has ended.
TSerwerTcp::~TSerwerTcp() { Zamknij(); }

void TSerwerTcp::Otworz()
{
    // Calling it again while active does nothing.
    if (FAktywny) return;
    // IPv6 is tried first; if no IPv6 socket can be made, an IPv4 one is used instead.
    const int s = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    bool ipv6 = s >= 0;
    const int gn = ipv6 ? s : ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (gn < 0) throw ESocketError("Socket Error # " + std::to_string(errno) + "\r\n" + OpisBleduSystemu(errno));
    // SO_REUSEADDR lets the port be bound again while old connections linger in TIME_WAIT.
    int jeden = 1;
    ::setsockopt(gn, SOL_SOCKET, SO_REUSEADDR, &jeden, sizeof jeden);
    int r;
    if (ipv6) {
        int zero = 0; // all local addresses, IPv4 included
        ::setsockopt(gn, IPPROTO_IPV6, IPV6_V6ONLY, &zero, sizeof zero);
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_addr = in6addr_any;
        // DefaultPort is cut to 16 bits.
        a.sin6_port = htons(uint16_t(DefaultPort));
        r = ::bind(gn, reinterpret_cast<sockaddr*>(&a), sizeof a);
    } else {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        a.sin_port = htons(uint16_t(DefaultPort));
        r = ::bind(gn, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    // Bind and listen failures give the same message, with the system's text for the saved errno.
    if (r < 0 || ::listen(gn, SOMAXCONN) < 0) {
        const int e = errno;
        ::close(gn);
        throw ESocketError("Could not bind socket. Address and port are already in use. (" +
                           std::to_string(DefaultPort) + ": " + OpisBleduSystemu(e) + ")");
    }
    // The self-pipe lets Zamknij wake the accept thread's poll by writing one byte.
    if (::pipe2(FPotokBudzenia, O_CLOEXEC) < 0) {
        ::close(gn);
        throw ESocketError("Socket Error # " + std::to_string(errno) + "\r\n" + OpisBleduSystemu(errno));
    }
    // The state is set before the thread starts, since the thread reads FGniazdoNasluchu and
    // FKoniec at once.
    FGniazdoNasluchu = gn;
    FKoniec = false;
    FAktywny = true;
    FWatekAkceptowania = std::thread([this] { PetlaAkceptowania(); });
}

void TSerwerTcp::PetlaAkceptowania()
{
    for (;;) {
        pollfd p[2] = {{int(FGniazdoNasluchu), POLLIN, 0}, {FPotokBudzenia[0], POLLIN, 0}};
        const int r = ::poll(p, 2, -1);
        // FKoniec is checked before anything else, so a shutdown wins over a pending connection.
        if (FKoniec) return;
        if (r < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (!(p[0].revents & POLLIN)) continue;
        sockaddr_storage adres{};
        socklen_t dl = sizeof adres;
        const int k = ::accept4(int(FGniazdoNasluchu), reinterpret_cast<sockaddr*>(&adres), &dl, SOCK_CLOEXEC);
        if (k < 0) {
            // When descriptors run out, the pending connection keeps the socket readable; the 50
            // ms pause stops the loop from spinning.
            if (errno == EMFILE || errno == ENFILE) std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        // TCP_NODELAY sends short response lines without waiting to merge them.
        int jeden = 1;
        ::setsockopt(k, IPPROTO_TCP, TCP_NODELAY, &jeden, sizeof jeden);
        char tekst[INET6_ADDRSTRLEN] = {0};
        int32_t port = 0;
        if (adres.ss_family == AF_INET6) {
            auto* a6 = reinterpret_cast<sockaddr_in6*>(&adres);
            port = ntohs(a6->sin6_port);
            if (IN6_IS_ADDR_V4MAPPED(&a6->sin6_addr)) {
                in_addr a4;
                std::memcpy(&a4, a6->sin6_addr.s6_addr + 12, 4);
                ::inet_ntop(AF_INET, &a4, tekst, sizeof tekst);
            } else {
                ::inet_ntop(AF_INET6, &a6->sin6_addr, tekst, sizeof tekst);
            }
        } else if (adres.ss_family == AF_INET) {
            auto* a4 = reinterpret_cast<sockaddr_in*>(&adres);
            port = ntohs(a4->sin_port);
            ::inet_ntop(AF_INET, &a4->sin_addr, tekst, sizeof tekst);
        }
        // For any other address family the IP stays empty and the port 0.
        auto kontekst = std::make_shared<TKontekstPolaczenia>(k, tekst, port);
        std::lock_guard<std::mutex> b(FZamek);
        // Registration happens under FZamek, the lock Zamknij holds while it shuts connections
        // down and waits, so the map and the counter change together.
        if (FKoniec) return; // the context closes its socket
        // The map keeps a reference so that Zamknij can reach and shut down each live connection.
        FPolaczenia[kontekst.get()] = kontekst;
        // Counted before the thread starts, so Zamknij's wait already covers it.
        ++FWatkowPolaczen;
        try {
            // The thread is detached: its end is signalled through the counter and FZmiana, not by
            // a join.
            std::thread([this, kontekst] { ObsluzPolaczenie(kontekst); }).detach();
        } catch (...) {
            // If no thread could be made, the registration is undone and the context closes its
            // socket when the local reference goes.
            FPolaczenia.erase(kontekst.get());
            --FWatkowPolaczen;
        }
    }
}

// OnExecute is called over and over until the context is closed or the server stops; any
// exception, a graceful close included, just ends that loop.
void TSerwerTcp::ObsluzPolaczenie(std::shared_ptr<TKontekstPolaczenia> kontekst)
{
    try {
        if (OnConnect) OnConnect(*kontekst);
        while (!kontekst->CzyZamkniete() && !FKoniec) OnExecute(*kontekst);
    } catch (...) {
        // Whatever ended the connection, the disconnect handler still runs.
    }
    try {
        if (OnDisconnect) OnDisconnect(*kontekst);
    } catch (...) {
    }
    // Both server-held references are dropped under the lock before the counter falls, so when
    // Zamknij sees zero, these contexts have been released.
    std::lock_guard<std::mutex> b(FZamek);
    FPolaczenia.erase(kontekst.get());
    kontekst.reset();
    --FWatkowPolaczen;
    // Wakes Zamknij, which waits for the counter to reach zero.
    FZmiana.notify_all();
}

void TSerwerTcp::Zamknij()
{
    // A server that is not active is left alone.
    if (!FAktywny) return;
    FKoniec = true;
    const char c = 1;
    // The byte only wakes the accept poll, so the write's result is ignored.
    [[maybe_unused]] ssize_t w = ::write(FPotokBudzenia[1], &c, 1);
    // The accept thread is joined before the descriptors close, so it never polls a closed one.
    if (FWatekAkceptowania.joinable()) FWatekAkceptowania.join();
    ::close(int(FGniazdoNasluchu));
    ::close(FPotokBudzenia[0]);
    ::close(FPotokBudzenia[1]);
    FGniazdoNasluchu = -1;
    // Each registered connection is shut down under the lock; the wait then releases it, so
    // connection threads can deregister. FAktywny is cleared only after all of them have ended.
    std::unique_lock<std::mutex> b(FZamek);
    for (auto& [klucz, kontekst] : FPolaczenia) kontekst->Zamknij();
    FZmiana.wait(b, [this] { return FWatkowPolaczen == 0; });
    FAktywny = false;
}

size_t TSerwerTcp::IloscPolaczen() const
{
    std::lock_guard<std::mutex> b(FZamek);
    // Counts connection threads that have not yet deregistered.
    return FWatkowPolaczen;
}
