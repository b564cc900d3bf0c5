// Times driver calls through the program's own wrapper (the error channel check
// included) into the simulator, with no server and no network in between: what
// the driver adds to a remote call's latency.
#include "Aplikacja_decl.h"
#include "Win1250.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {
using Zegar = std::chrono::steady_clock;

// Calls the function powtorzen times and records each call's wall time in microseconds; the
// figures printed are therefore per single call, including the wrapper's own work.
void Zmierz(const char* nazwa, int powtorzen, const std::function<int32_t()>& wywolanie)
{
    std::vector<double> czasy;
    czasy.reserve(size_t(powtorzen));
    for (int i = 0; i < powtorzen; ++i) {
        const auto t0 = Zegar::now();
        const int32_t wynik = wywolanie();
        czasy.push_back(std::chrono::duration<double, std::micro>(Zegar::now() - t0).count());
        // The first non-zero result stops the series and prints only that code, with no timing
        // line.
        if (wynik != 0) {
            std::printf("%s: wynik %d\n", nazwa, wynik);
            return;
        }
    }
    std::sort(czasy.begin(), czasy.end());
    // Percentiles are taken by index into the sorted times: with 100000 calls p50 is element 50000
    // and p99 is element 99000.
    std::printf("%-28s %8d   p50 %7.2f us   p99 %7.2f us   maks. %8.2f us\n", nazwa, powtorzen,
                czasy[czasy.size() / 2], czasy[czasy.size() * 99 / 100], czasy.back());
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication aplikacja(argc, argv);
    // The temporary folder exists only until main returns, so the driver's files never outlive the
    // run.
    QTemporaryDir katalog;
    TSterownikMerkon sterownik(QCoreApplication::applicationDirPath());
    sterownik.mkUstawCzyTrybCichy(true);
    // A non-zero answer means the driver did not load, and nothing is timed.
    if (sterownik.mkZaladujSterownik((katalog.path() + QStringLiteral("/PANTOREL/")).toStdU16String()) != 0) {
        std::printf("nie udalo sie zaladowac sterownika\n");
        return 1;
    }
    // The optional first argument is the call count; atoi gives 0 for text that is not a number,
    // which max raises to 1.
    const int n = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    std::printf("%s\n", Win1250::doUtf8(PL("Wywołania sterownika przez opakowanie programu (symulator):")).c_str());
    Zmierz("mkNumerUnikatowy", n, [&] {
        std::string numer;
        return sterownik.mkNumerUnikatowy(numer);
    });
    Zmierz("mkPobierzDate", n, [&] {
        int32_t r = 0, m = 0, d = 0;
        return sterownik.mkPobierzDate(r, m, d);
    });
    sterownik.mkZamknijPort();
    sterownik.mkZwolnijSterownik();
    return 0;
}
