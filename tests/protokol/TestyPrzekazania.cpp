// The task and response lists, the main-thread call and the presentation event queue.
#include "Blad.h"
#include "KolejkaZdarzenDoPrezentacji.h"
#include "ListaOdpowiedziZWatkuGlownegoDoIndy.h"
#include "ListaZadanZWatkowIndyDoGlownego.h"
#include "SynchroZWatkiemGlownym.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <thread>

// Tasks come out in the order they were added, not sorted by identifier: "B" was added first and
// is received first, although "A" sorts before it.
TEST(ListaZadan, NajstarszePoPozycjiIPustaLista)
{
    TListaZadanZWatkowIndyDoGlownego l;
    TZadanieRek z{"x", "y"};
    // On an empty list the receive fails and overwrites the record with empty fields instead of
    // leaving the caller's old values in it.
    EXPECT_FALSE(l.OdbierzZadanie(z));
    EXPECT_EQ(z.guid_zadania, "");
    EXPECT_EQ(z.MSG, "");
    l.DodajZadanie("B", "2");
    l.DodajZadanie("A", "1");
    ASSERT_TRUE(l.OdbierzZadanie(z));
    EXPECT_EQ(z.guid_zadania, "B");
    ASSERT_TRUE(l.OdbierzZadanie(z));
    EXPECT_EQ(z.guid_zadania, "A");
}

TEST(ListaOdpowiedzi, DopasowanieIdentyfikatoraINumeru)
{
    TListaOdpowiedziZWatkuGlownegoDoIndy l;
    // A fresh empty response record starts at number 1, the same number the first real response
    // below uses.
    EXPECT_EQ(TListaOdpowiedziZWatkuGlownegoDoIndy::RekordOdpowiedziZwrocPusty().numer_odpowiedzi, 1);
    // Three records share identifier "g", and two of them carry number 2, so the test can check
    // which duplicate is taken first.
    l.DodajOdpowiedz("g", "pierwsza", 1, false);
    l.DodajOdpowiedz("g", "", 2, true);
    l.DodajOdpowiedz("g", "dubel", 2, true);
    std::string msg = "x";
    bool ost = true;
    EXPECT_FALSE(l.OdbierzOdpowiedz("G", 1, msg, ost)); // letter case counts
    EXPECT_EQ(msg, "");
    EXPECT_TRUE(ost); // untouched when nothing is found
    // A miss on the number alone, with the right identifier, also fails, and the count afterwards
    // shows that neither miss removed a record.
    EXPECT_FALSE(l.OdbierzOdpowiedz("g", 3, msg, ost));
    EXPECT_EQ(l.Ilosc(), 3u);
    // Each successful receive removes the matched record and fills both the text and the last-part
    // flag.
    ASSERT_TRUE(l.OdbierzOdpowiedz("g", 1, msg, ost));
    EXPECT_EQ(msg, "pierwsza");
    EXPECT_FALSE(ost);
    ASSERT_TRUE(l.OdbierzOdpowiedz("g", 2, msg, ost)); // the older of two equal records first
    EXPECT_EQ(msg, "");                                 // an empty line is a valid line
    EXPECT_TRUE(ost);
    ASSERT_TRUE(l.OdbierzOdpowiedz("g", 2, msg, ost));
    EXPECT_EQ(msg, "dubel");
}

TEST(SynchroZWatkiemGlownym, WykonujeNaGlownymIPrzenosiWyjatek)
{
    // Wznow comes first because another test stops the mechanism, and without it the calls below
    // could be refused.
    TSynchroZWatkiemGlownym::Wznow();
    std::atomic<bool> gotowe{false};
    bool na_glownym = false;
    std::string blad;
    std::thread t([&] {
        // Called from a worker thread, this waits until the main thread runs the lambda, so the
        // flag records which thread it ran on.
        TSynchroZWatkiemGlownym::SynchronizeMethod([&] { na_glownym = TSynchroZWatkiemGlownym::CzyWatekGlowny(); });
        try {
            // An exception thrown inside the lambda on the main thread reaches the calling thread
            // with its class name and message intact.
            TSynchroZWatkiemGlownym::SynchronizeMethod([] { throw EWyjatek("odmowa", TRodzajWyjatkuProgramisty::rwpInformacja); });
        } catch (const EWyjatek& e) {
            blad = e.ClassName() + ":" + e.Message();
        }
        gotowe = true;
    });
    QElapsedTimer czas;
    czas.start();
    while (!gotowe && czas.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    t.join();
    EXPECT_TRUE(na_glownym);
    EXPECT_EQ(blad, "EWyjatek:odmowa");
    // On the main thread itself the call runs at once instead of dead-locking.
    bool od_razu = false;
    TSynchroZWatkiemGlownym::SynchronizeMethod([&] { od_razu = true; });
    EXPECT_TRUE(od_razu);
}

TEST(SynchroZWatkiemGlownym, PoZatrzymaniuOczekujacyNieCzekaWiecznie)
{
    TSynchroZWatkiemGlownym::Wznow();
    std::atomic<bool> porzucone{false};
    std::thread t([&] {
        try {
            // The worker waits here, since the main thread runs no events until Zatrzymaj.
            TSynchroZWatkiemGlownym::SynchronizeMethod([] {});
        } catch (const EConnClosedGracefully&) {
            porzucone = true;
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // the main thread runs no events meanwhile
    // Stopping wakes the waiting caller, which then gets EConnClosedGracefully instead of waiting
    // for an event loop that never ran the call.
    TSynchroZWatkiemGlownym::Zatrzymaj();
    t.join();
    EXPECT_TRUE(porzucone);
    QCoreApplication::processEvents(); // the abandoned call is dropped, not run
    // Restarts the mechanism so the stopped state does not carry into later tests.
    TSynchroZWatkiemGlownym::Wznow();
}

TEST(KolejkaZdarzen, OdbiorcyWedlugRodzajuIKolejnosci)
{
    TKolejkaZdarzenDoPrezentacji q;
    std::vector<std::string> slad;
    // Receiver "a" takes two kinds and "b" and "c" one each; the trace prefix shows which receiver
    // ran and in what order.
    q.RejestrujOdbiorce(Zbior({tzPolaczenie, tzRozlaczenie}), [&](auto*, const auto& z) { slad.push_back("a" + z.komunikat); });
    q.RejestrujOdbiorce(Zbior({tzRozlaczenie}), [&](auto*, const auto& z) { slad.push_back("b" + z.komunikat); });
    q.RejestrujOdbiorce(Zbior({tzPolaczenie}), [&](auto*, const auto& z) { slad.push_back("c" + z.komunikat); });
    // Fixes the numeric value Zbior gives for this set of four kinds, so a change to the enum or
    // to how Zbior combines kinds is caught.
    EXPECT_EQ(Zbior({tzPolaczenie, tzRozlaczenie, tzOdebrano, tzWyslano}), 60);
    // Posted on the main thread: delivered before the call returns.
    q.ObsluzPowiadomienie(tzPolaczenie, "1", "ip", 5);
    // Only receivers registered for tzPolaczenie ran, in registration order: "a" before "c", with
    // "b" skipped.
    EXPECT_EQ(slad, (std::vector<std::string>{"a1", "c1"}));
    // A kind no receiver asked for is dropped rather than kept waiting, so the queue stays empty.
    q.ObsluzPowiadomienie(tzInne, "nikt", "", 0);
    EXPECT_EQ(q.IloscOczekujacych(), 0u);
    // Posted from another thread: kept in order until the main thread delivers.
    slad.clear();
    std::thread([&] {
        // Each Notify from a worker thread only queues its event, and nothing is delivered on that
        // thread.
        for (int i = 0; i < 3; ++i) TMyNotify(tzRozlaczenie, std::to_string(i), "ip", 5, &q).Notify();
    }).join();
    EXPECT_TRUE(slad.empty());
    // One pass of the event loop delivers all three queued events in posting order, each to every
    // matching receiver in registration order before the next event starts.
    QCoreApplication::processEvents();
    EXPECT_EQ(slad, (std::vector<std::string>{"a0", "b0", "a1", "b1", "a2", "b2"}));
}

TEST(KolejkaZdarzen, NieudanyOdbiorcaZostawiaZdarzenieNaCzele)
{
    TKolejkaZdarzenDoPrezentacji q;
    int prob = 0;
    // The receiver fails on its first call only, so a second attempt succeeds.
    q.RejestrujOdbiorce(Zbior({tzOdebrano}), [&](auto*, const auto&) {
        if (++prob == 1) throw Exception("raz");
    });
    // The receiver's exception passes out of the posting call, and the event stays at the head of
    // the queue instead of being lost.
    EXPECT_THROW(q.ObsluzPowiadomienie(tzOdebrano, "x", "", 0), Exception);
    EXPECT_EQ(q.IloscOczekujacych(), 1u);
    // A manual delivery retries the held event, and the count of two calls shows it was run again
    // rather than skipped.
    q.PrzekazZdarzeniaOdbiorcom();
    EXPECT_EQ(prob, 2);
    EXPECT_EQ(q.IloscOczekujacych(), 0u);
}
