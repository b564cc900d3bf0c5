#include <gtest/gtest.h>

#include <QApplication>
#include <QString>

#include "SynchroZWatkiemGlownym.h"

namespace {
// A Qt warning here usually means a real fault (a blocking queued call to the
// thread it came from prints "Dead lock detected" and then hangs), so it fails
// the test. The offscreen platform's notes about features it lacks and the
// runtime-folder note of a bare test environment are harmless.
void ObsluzKomunikatQt(QtMsgType typ, const QMessageLogContext&, const QString& tekst)
{
    if (typ == QtDebugMsg || typ == QtInfoMsg)
        return;
    if (tekst.contains(QLatin1String("This plugin does not support")))
        return;
    if (tekst.startsWith(QLatin1String("QStandardPaths:")))
        return;
    ADD_FAILURE() << "Qt: " << tekst.toStdString();
}
} // namespace

int main(int argc, char** argv)
{
    // Test discovery and runs from a shell have no ctest environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication aplikacja(argc, argv);
    aplikacja.setQuitOnLastWindowClosed(false);
    TSynchroZWatkiemGlownym::UstawKontekst(&aplikacja);
    qInstallMessageHandler(ObsluzKomunikatQt);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
