#pragma once
// The dispatcher lock: held around every dispatcher run and every main-thread use
// of the driver. Not re-entrant, and any thread may release it, since a holder
// off the main thread must never be waited for there: main-thread users only
// ever try it.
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
