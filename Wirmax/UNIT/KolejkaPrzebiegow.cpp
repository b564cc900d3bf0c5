/*
 * Hands the dispatcher's run function from connection threads to the main thread. WykonajIPoczekaj
 * queues an entry and blocks on it. Oproznij drains entries one by one under the dispatcher lock
 * and wakes each waiter with the run's outcome, and Zatrzymaj abandons whatever is still queued.
 * FOproznianieZaplanowane keeps at most one drain pending.
 */
#include "KolejkaPrzebiegow.h"

#include "Blad.h"
#include "SekcjaKrytyczna.h"
#include "Win1250.h"

#include <QMetaObject>
#include <QObject>
#include <QTimer>

namespace {
// Runs taken in one go before other main-thread work gets its turn.
constexpr int MAKS_PRZEBIEGOW_NARAZ = 64;
} // namespace

TKolejkaPrzebiegow::TKolejkaPrzebiegow(TSekcjaKrytyczna& sekcja, std::function<void()> przebieg)
    : FSekcja(sekcja), FPrzebieg(std::move(przebieg)), FKontekst(std::make_unique<QObject>())
{
}

TKolejkaPrzebiegow::~TKolejkaPrzebiegow() { Zatrzymaj(); }

// Both paths post to FKontekst, so Oproznij runs on that object's thread, and destroying FKontekst
// drops any pending drain.
void TKolejkaPrzebiegow::ZaplanujOproznienie(int opoznienie_ms)
{
    // A delay is only asked for on the main thread, where the timer can live.
    if (opoznienie_ms > 0)
        QTimer::singleShot(opoznienie_ms, FKontekst.get(), [this] { Oproznij(); });
    else
        QMetaObject::invokeMethod(FKontekst.get(), [this] { Oproznij(); }, Qt::QueuedConnection);
}

void TKolejkaPrzebiegow::WykonajIPoczekaj()
{
    auto wpis = std::make_shared<TWpis>();
    {
        std::lock_guard<std::mutex> b(FZamek);
        if (FZatrzymana) throw EConnClosedGracefully(PL("Serwer kończy pracę"));
        FKolejka.push_back(wpis);
        // Only the first entry queued after a drain has finished schedules a new drain; later
        // entries join the pending one.
        if (!FOproznianieZaplanowane) {
            FOproznianieZaplanowane = true;
            ZaplanujOproznienie(0);
        }
    }
    std::unique_lock<std::mutex> b(wpis->zamek);
    // Waits on the entry's own lock, so FZamek stays free while the run happens.
    wpis->zmiana.wait(b, [&] { return wpis->gotowe || wpis->porzucone; });
    if (!wpis->gotowe) throw EConnClosedGracefully(PL("Serwer kończy pracę"));
    if (wpis->blad) std::rethrow_exception(wpis->blad);
}

void TKolejkaPrzebiegow::Oproznij()
{
    for (int n = 0;; ++n) {
        std::shared_ptr<TWpis> wpis;
        {
            std::lock_guard<std::mutex> b(FZamek);
            if (FKolejka.empty() || FZatrzymana) {
                FOproznianieZaplanowane = false;
                return;
            }
            // After 64 runs the drain requeues itself, letting other main-thread events in; the
            // flag stays true, so no second drain gets scheduled.
            if (n == MAKS_PRZEBIEGOW_NARAZ) {
                ZaplanujOproznienie(0);
                return;
            }
            // Someone else holds the dispatcher lock: try again shortly, never wait here.
            if (!FSekcja.try_lock()) {
                ZaplanujOproznienie(5);
                return;
            }
            wpis = FKolejka.front();
            FKolejka.pop_front();
        }
        // The exception is caught so that the dispatcher lock is always released and the waiter is
        // always woken; the exception is rethrown in the waiting thread.
        std::exception_ptr blad;
        try {
            FPrzebieg();
        } catch (...) {
            blad = std::current_exception();
        }
        FSekcja.unlock();
        {
            std::lock_guard<std::mutex> b(wpis->zamek);
            wpis->blad = blad;
            wpis->gotowe = true;
        }
        wpis->zmiana.notify_one();
    }
}

void TKolejkaPrzebiegow::Zatrzymaj()
{
    std::lock_guard<std::mutex> b(FZamek);
    FZatrzymana = true;
    for (auto& wpis : FKolejka) {
        {
            std::lock_guard<std::mutex> bw(wpis->zamek);
            wpis->porzucone = true;
        }
        wpis->zmiana.notify_one();
    }
    FKolejka.clear();
}
