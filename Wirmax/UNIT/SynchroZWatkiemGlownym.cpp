/*
 * Hands work to the Qt main thread. On the main thread, both Zaplanuj and SynchronizeMethod run
 * the callable at once; elsewhere they post a lambda with Qt::QueuedConnection to gKontekst, or to
 * the application object when that is gone. SynchronizeMethod shares a Wywolanie record, through a
 * shared_ptr, between the waiting caller and the posted lambda, so either side may outlive the
 * other. The record moves from Oczekuje to Wykonywane to Zakonczone, or to Porzucone when the
 * caller gives up after Zatrzymaj.
 */
#include "SynchroZWatkiemGlownym.h"

#include "Blad.h"
#include "Win1250.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

namespace {
// Porzucone is set only by the caller, and only while the call is still Oczekuje.
enum class Stan { Oczekuje, Wykonywane, Zakonczone, Porzucone };

struct Wywolanie {
    std::mutex zamek;
    std::condition_variable zmiana;
    Stan stan = Stan::Oczekuje;
    std::exception_ptr blad;
};

// QPointer turns null when the object is destroyed, which sends posts to the application object
// instead.
QPointer<QObject> gKontekst;
std::atomic<bool> gZatrzymano{false};
} // namespace

void TSynchroZWatkiemGlownym::UstawKontekst(QObject* kontekst_glowny) { gKontekst = kontekst_glowny; }

bool TSynchroZWatkiemGlownym::CzyWatekGlowny()
{
    auto* app = QCoreApplication::instance();
    // False while no QCoreApplication exists.
    return app && QThread::currentThread() == app->thread();
}

void TSynchroZWatkiemGlownym::Zatrzymaj() { gZatrzymano = true; }
void TSynchroZWatkiemGlownym::Wznow() { gZatrzymano = false; }

void TSynchroZWatkiemGlownym::Zaplanuj(std::function<void()> metoda)
{
    if (CzyWatekGlowny()) {
        metoda();
        return;
    }
    QObject* kontekst = gKontekst.data();
    if (!kontekst) kontekst = QCoreApplication::instance();
    // With no target, or after Zatrzymaj, the work is dropped silently.
    if (!kontekst || gZatrzymano) return;
    QMetaObject::invokeMethod(
        kontekst,
        [metoda = std::move(metoda)]() {
            try {
                metoda();
            } catch (...) {
                // Queued work has nobody to report to; its callers queue nothing that throws.
            }
        },
        Qt::QueuedConnection);
}

void TSynchroZWatkiemGlownym::SynchronizeMethod(const std::function<void()>& metoda)
{
    if (CzyWatekGlowny()) {
        metoda();
        return;
    }
    QObject* kontekst = gKontekst.data();
    if (!kontekst) kontekst = QCoreApplication::instance();
    if (!kontekst || gZatrzymano) throw EConnClosedGracefully(PL("Serwer kończy pracę"));

    // Shared so that the posted lambda can still use the record after an abandoned caller has
    // returned.
    auto w = std::make_shared<Wywolanie>();
    QMetaObject::invokeMethod(
        kontekst,
        [w, metoda]() {
            {
                std::lock_guard<std::mutex> b(w->zamek);
                // The caller has already thrown, so the callable is not run.
                if (w->stan == Stan::Porzucone) return;
                w->stan = Stan::Wykonywane;
            }
            // The exception is caught here and raised again on the waiting thread.
            std::exception_ptr blad;
            try {
                metoda();
            } catch (...) {
                blad = std::current_exception();
            }
            std::lock_guard<std::mutex> b(w->zamek);
            w->blad = blad;
            w->stan = Stan::Zakonczone;
            w->zmiana.notify_all();
        },
        Qt::QueuedConnection);

    std::unique_lock<std::mutex> b(w->zamek);
    while (w->stan != Stan::Zakonczone) {
        // The 100 ms timed wait lets the caller notice Zatrzymaj, which notifies no one.
        w->zmiana.wait_for(b, std::chrono::milliseconds(100));
        // Only a call that has not started is abandoned; once Wykonywane, it is waited for to the
        // end even after Zatrzymaj.
        if (gZatrzymano && w->stan == Stan::Oczekuje) {
            w->stan = Stan::Porzucone;
            throw EConnClosedGracefully(PL("Serwer kończy pracę"));
        }
    }
    if (w->blad) std::rethrow_exception(w->blad);
}
