// Program entry: builds the main window, runs the message loop, frees the window.
#include "Blad.h"
#include "KatalogProgramu.h"
#include "MerkonZdalne.h"
#include "SynchroZWatkiemGlownym.h"
#include "Win1250.h"

#include <QApplication>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {
int gPotokSygnalow[2] = {-1, -1};

void ObsluzSygnal(int)
{
    const char c = 1;
    [[maybe_unused]] ssize_t w = ::write(gPotokSygnalow[1], &c, 1);
}

bool BezEkranu()
{
    const QString platforma = QGuiApplication::platformName();
    return platforma == QLatin1String("offscreen") || platforma == QLatin1String("minimal");
}

void PokazBladStartu(const std::string& komunikat)
{
    if (BezEkranu()) {
        std::fprintf(stderr, "Wirmax: %s\n", Win1250::doUtf8(komunikat).c_str());
        std::fflush(stderr);
    }
    else {
        QMessageBox::critical(nullptr, QStringLiteral("Wirmax"), Win1250::doQString(komunikat));
    }
}
} // namespace

int main(int argc, char* argv[])
{
    QString katalog;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--katalog") == 0 && i + 1 < argc)
            katalog = QString::fromLocal8Bit(argv[++i]);
    }
    // Without a display the program runs as a service on the offscreen platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    UstawKatalogProgramu(katalog);
    TSynchroZWatkiemGlownym::UstawKontekst(&app);

    // SIGTERM and SIGINT close the program the way the operator's "Zamknij" does.
    if (::pipe(gPotokSygnalow) == 0) {
        auto* notyfikator = new QSocketNotifier(gPotokSygnalow[0], QSocketNotifier::Read, &app);
        QObject::connect(notyfikator, &QSocketNotifier::activated, &app, [] {
            char c;
            [[maybe_unused]] ssize_t r = ::read(gPotokSygnalow[0], &c, 1);
            if (frmMerkonZdalne)
                frmMerkonZdalne->mZamknijClick();
            else
                QCoreApplication::quit();
        });
        struct sigaction sa {};
        sa.sa_handler = ObsluzSygnal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        sigaction(SIGTERM, &sa, nullptr);
        sigaction(SIGINT, &sa, nullptr);
    }

    auto* okno = new TfrmMerkonZdalne;
    frmMerkonZdalne = okno;
    bool start_udany = true;
    std::string blad_startu;
    try {
        okno->FormCreate();
    }
    catch (const Exception& e) {
        start_udany = false;
        blad_startu = e.Message();
    }
    catch (const std::exception& e) {
        start_udany = false;
        blad_startu = e.what();
    }
    if (!start_udany) {
        // Headless, no operator can retry from the tray: end with a failure status so a
        // service manager can restart the program.
        if (BezEkranu()) {
            PokazBladStartu(blad_startu);
            delete okno;
            return 1;
        }
        // The message box is shown from the running loop: a quit asked for before the
        // loop runs is lost, so "Zamknij" or SIGTERM while the box is up would not end us.
        QTimer::singleShot(0, &app, [blad_startu] { PokazBladStartu(blad_startu); });
    }
    int wynik = app.exec();
    delete okno;
    return wynik;
}
