#pragma once
// Shared by the widget test programs: a Qt warning during a test usually means a
// real fault (a misused widget, or a blocking queued call to its own thread, which
// prints "Dead lock detected" and then hangs), so it fails the test. The offscreen
// platform's notes about features it lacks and the runtime-folder note of a bare
// test environment are harmless.
#include <gtest/gtest.h>

#include <QString>
#include <QtGlobal>

inline void ObsluzKomunikatQt(QtMsgType typ, const QMessageLogContext&, const QString& tekst)
{
    if (typ == QtDebugMsg || typ == QtInfoMsg)
        return;
    if (tekst.contains(QLatin1String("This plugin does not support")))
        return;
    if (tekst.startsWith(QLatin1String("QStandardPaths:")))
        return;
    ADD_FAILURE() << "Qt: " << tekst.toStdString();
}

// Test discovery and runs from a shell have no ctest environment.
inline void UstawPlatformePozaEkranem()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}
