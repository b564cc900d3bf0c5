#pragma once
// Runs a callable on the main thread and waits for it; an exception thrown there
// is raised again in the caller. Called on the main thread, it runs at once.
//
// Shutdown: once Zatrzymaj() has been called, a call that has not started yet is
// abandoned (the caller gets EConnClosedGracefully) instead of waiting for a main
// thread that no longer runs queued work.
#include <functional>

class QObject;

class TSynchroZWatkiemGlownym {
public:
    // The object whose thread is the main thread; set once at start-up.
    static void UstawKontekst(QObject* kontekst_glowny);
    static void SynchronizeMethod(const std::function<void()>& metoda);
    // Queues the callable to the main thread without waiting (at once when already
    // there); calls queued from one thread run in the order queued. After Zatrzymaj
    // nothing more is queued.
    static void Zaplanuj(std::function<void()> metoda);
    static bool CzyWatekGlowny();
    static void Zatrzymaj();
    static void Wznow(); // for tests that start a second server in one process
};
