#pragma once
// Where the program keeps its files: the executable's folder, or the folder named
// by --katalog. The driver library itself always comes from the executable's folder.
#include <QString>

void UstawKatalogProgramu(const QString& katalog);
// With a trailing separator.
QString KatalogProgramu();
// Folder handed to the driver library: program folder + "PANTOREL/".
QString KatalogSterownika();
