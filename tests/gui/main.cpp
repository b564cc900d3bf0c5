#include <gtest/gtest.h>

#include <QApplication>
#include <QString>

#include <cstdlib>

namespace {
// A Qt warning during a test usually means a widget was misused (negative sizes,
// painting outside a paint event); make it a failure instead of noise. The
// offscreen platform's notes about features it lacks are harmless.
void ObsluzKomunikatQt(QtMsgType typ, const QMessageLogContext&, const QString& tekst)
{
    if (typ == QtDebugMsg || typ == QtInfoMsg)
        return;
    if (tekst.contains(QLatin1String("This plugin does not support")))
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
    qInstallMessageHandler(ObsluzKomunikatQt);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
