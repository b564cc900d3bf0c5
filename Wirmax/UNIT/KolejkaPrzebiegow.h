#pragma once
// Dispatcher runs requested by connection threads, carried out one at a time on
// the main thread under the dispatcher lock. A connection queues its run and waits
// for it; the main thread works through every run queued by then in one go, so a
// burst of requests costs one wake-up of the main thread, not one per request.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

class QObject;
class TSekcjaKrytyczna;

class TKolejkaPrzebiegow {
public:
    // Created on the main thread.
    TKolejkaPrzebiegow(TSekcjaKrytyczna& sekcja, std::function<void()> przebieg);
    ~TKolejkaPrzebiegow();
    // Connection thread: queues one run and waits until it has run; raises what
    // the run raised, or EConnClosedGracefully when stopped before it ran.
    void WykonajIPoczekaj();
    // Releases every waiting connection; nothing is queued afterwards.
    void Zatrzymaj();

private:
    struct TWpis {
        std::mutex zamek;
        std::condition_variable zmiana;
        bool gotowe = false;
        bool porzucone = false;
        std::exception_ptr blad;
    };
    void Oproznij();
    void ZaplanujOproznienie(int opoznienie_ms);

    TSekcjaKrytyczna& FSekcja;
    std::function<void()> FPrzebieg;
    std::unique_ptr<QObject> FKontekst; // queued work dies with it
    std::mutex FZamek;
    std::deque<std::shared_ptr<TWpis>> FKolejka;
    bool FOproznianieZaplanowane = false;
    bool FZatrzymana = false;
};
