#pragma once
// The dispatcher lock. Unlike a mutex it may be released by a thread other than
// the one that took it: a connection takes it before queuing its dispatcher run,
// and the main thread releases it the moment that run has returned, so the next
// connection can queue its run without first waiting for the previous connection
// to wake up. Not re-entrant; main-thread users only ever try it.
#include <condition_variable>
#include <mutex>

class TSekcjaKrytyczna {
public:
    void lock()
    {
        std::unique_lock<std::mutex> b(FZamek);
        FZwolniona.wait(b, [this] { return !FZajeta; });
        FZajeta = true;
    }
    bool try_lock()
    {
        std::lock_guard<std::mutex> b(FZamek);
        if (FZajeta) return false;
        FZajeta = true;
        return true;
    }
    void unlock()
    {
        {
            std::lock_guard<std::mutex> b(FZamek);
            FZajeta = false;
        }
        FZwolniona.notify_one();
    }

private:
    std::mutex FZamek;
    std::condition_variable FZwolniona;
    bool FZajeta = false;
};
