#include "ProceduryWin.h"

#include <QFileInfo>

// Linux has no short names; the nearest "long form" is the canonical path with
// links and "." / ".." resolved. It exists only for existing paths.
QString ZwrocDlugaSciezke(const QString& krotka_sciezka)
{
    if (krotka_sciezka.isEmpty()) return krotka_sciezka;
    const QString dluga = QFileInfo(krotka_sciezka).canonicalFilePath();
    return dluga.isEmpty() ? krotka_sciezka : dluga;
}
