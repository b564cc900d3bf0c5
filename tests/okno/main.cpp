/*
 * Prepares the off-screen platform and the application, registers the application with the
 * main-thread hand-off and the Qt message handler, then runs every test.
 */
#include "../wspolne/KomunikatyQt.h"

#include "SynchroZWatkiemGlownym.h"

#include <QApplication>

int main(int argc, char** argv)
{
    UstawPlatformePozaEkranem();
    QApplication aplikacja(argc, argv);
    aplikacja.setQuitOnLastWindowClosed(false);
    TSynchroZWatkiemGlownym::UstawKontekst(&aplikacja);
    qInstallMessageHandler(ObsluzKomunikatQt);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
