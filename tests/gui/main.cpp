/*
 * Starts a Qt application with its own message handler, then runs every Google Test case.
 */
#include "../wspolne/KomunikatyQt.h"

#include <QApplication>

int main(int argc, char** argv)
{
    UstawPlatformePozaEkranem();
    QApplication aplikacja(argc, argv);
    qInstallMessageHandler(ObsluzKomunikatQt);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
