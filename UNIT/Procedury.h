#pragma once
// Small free-standing helpers shared by the whole program.
#include <QString>
#include <string>

// File version from the version record embedded in the file ("1.4.0.27");
// false and an empty text for a file without one, or no file.
bool WersjaPliku(const QString& plik, std::string& wersja);
// A fresh identifier: 36 characters, upper-case hexadecimal, 8-4-4-4-12, no braces.
std::string ZwrocNowyGuidJakoString();
// True exactly for the one-character text "T".
bool LancNaLog(const std::string& lancuch);
