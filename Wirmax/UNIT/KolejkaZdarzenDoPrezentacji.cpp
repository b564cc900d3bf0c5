/*
 * Collects presentation events from any thread in a locked deque and hands them to receivers on
 * the main thread. Posting on the main thread delivers at once. Elsewhere, TMyNotify::Notify posts
 * a single queued delivery to FKontekst, and FDostarczenieZaplanowane folds further requests into
 * it. Each event goes to every receiver whose set contains its kind, and only then leaves the
 * queue.
 */
#include "KolejkaZdarzenDoPrezentacji.h"

#include "SynchroZWatkiemGlownym.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>

TKolejkaZdarzenDoPrezentacji::TKolejkaZdarzenDoPrezentacji() : FKontekst(new QObject) {}

TKolejkaZdarzenDoPrezentacji::~TKolejkaZdarzenDoPrezentacji()
{
    // Deleting the context first discards queued deliveries, whose lambdas capture this, before
    // the queue is cleared.
    delete FKontekst;
    std::lock_guard<std::recursive_mutex> blokada(FZamek);
    listaZdarzen.clear();
}

void TKolejkaZdarzenDoPrezentacji::RejestrujOdbiorce(TZbiorTypowZdarzen typy_zdarzen,
                                                    TPowiadomienieOdbiorcyEvent metodaOdbiorcy)
{
    listaOdbiorcow.push_back({typy_zdarzen, std::move(metodaOdbiorcy)});
}

void TKolejkaZdarzenDoPrezentacji::ObsluzPowiadomienie(TTypZdarzenia typZdarzenia, const std::string& komunikat,
                                                      const std::string& klientIP, int32_t klientPort)
{
    TZdarzenieRekord rek = RekordZdarzeniaZwrocPusty();
    rek.typZdarzenia = typZdarzenia;
    rek.czas = QDateTime::currentDateTime();
    rek.klientIP = klientIP;
    rek.klientPort = klientPort;
    rek.komunikat = komunikat;
    {
        std::lock_guard<std::recursive_mutex> blokada(FZamek);
        listaZdarzen.push_back(std::move(rek));
    }
    if (TSynchroZWatkiemGlownym::CzyWatekGlowny()) PrzekazZdarzeniaOdbiorcom();
}

void TKolejkaZdarzenDoPrezentacji::PrzekazZdarzeniaOdbiorcom()
{
    // The flag is cleared before the lock is taken, so a request made while this delivery runs
    // schedules another delivery instead of being folded into this one.
    FDostarczenieZaplanowane = false;
    std::lock_guard<std::recursive_mutex> blokada(FZamek);
    while (!listaZdarzen.empty()) {
        const TZdarzenieRekord kopia = listaZdarzen.front();
        // Kind n maps to bit n; for example tzOdebrano (4) gives 1u << 4 = 0x10, which is matched
        // against each receiver's set.
        const auto bit = TZbiorTypowZdarzen(1u << kopia.typZdarzenia);
        // A failing receiver leaves the event at the head, to be offered again.
        for (const auto& odbiorca : listaOdbiorcow)
            if ((odbiorca.typy_zdarzen & bit) && odbiorca.metodaOdbiorcy) odbiorca.metodaOdbiorcy(this, kopia);
        listaZdarzen.pop_front();
    }
}

void TKolejkaZdarzenDoPrezentacji::ZaplanujDostarczenie()
{
    if (TSynchroZWatkiemGlownym::CzyWatekGlowny()) {
        PrzekazZdarzeniaOdbiorcom();
        return;
    }
    // One pending delivery empties the whole queue, so further requests may be folded into it.
    if (FDostarczenieZaplanowane.exchange(true)) return;
    QMetaObject::invokeMethod(
        FKontekst,
        [this]() {
            try {
                PrzekazZdarzeniaOdbiorcom();
            } catch (...) {
                // The notification path drops a receiver's failure; the event stays queued.
            }
        },
        Qt::QueuedConnection);
}

size_t TKolejkaZdarzenDoPrezentacji::IloscOczekujacych() const
{
    std::lock_guard<std::recursive_mutex> blokada(FZamek);
    return listaZdarzen.size();
}

TMyNotify::TMyNotify(TTypZdarzenia typZdarzenia, std::string komunikat, std::string klientIP, int32_t klientPort,
                     TKolejkaZdarzenDoPrezentacji* kolejka)
    : fTypZdarzenia(typZdarzenia), fKomunikat(std::move(komunikat)), fKlientIP(std::move(klientIP)),
      fKlientPort(klientPort), fKolejka(kolejka)
{
    // The event is queued during construction, before Notify is called.
    fKolejka->ObsluzPowiadomienie(fTypZdarzenia, fKomunikat, fKlientIP, fKlientPort);
}

void TMyNotify::Notify()
{
    // On the main thread the event was delivered while it was queued.
    if (!TSynchroZWatkiemGlownym::CzyWatekGlowny()) fKolejka->ZaplanujDostarczenie();
}
