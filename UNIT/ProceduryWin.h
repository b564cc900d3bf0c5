#pragma once
#include <QString>

// The long form of a path: the canonical form of an existing path, otherwise the input unchanged.
QString ZwrocDlugaSciezke(const QString& krotka_sciezka);
