/*
 * Keeps an optional program folder, stored as an absolute path, and falls back to the executable's
 * folder; every returned path ends in a slash.
 */
#include "KatalogProgramu.h"

#include <QCoreApplication>
#include <QDir>

namespace {
QString gKatalog;
}

void UstawKatalogProgramu(const QString& katalog)
{
    gKatalog = katalog.isEmpty() ? QString() : QDir(katalog).absolutePath();
}

QString KatalogProgramu()
{
    QString k = gKatalog.isEmpty() ? QCoreApplication::applicationDirPath() : gKatalog;
    if (!k.endsWith(QLatin1Char('/'))) k += QLatin1Char('/');
    return k;
}

QString KatalogSterownika() { return KatalogProgramu() + QStringLiteral("PANTOREL/"); }
