#pragma once
// Text in this program is bytes in Windows-1250. Sources are UTF-8, so every
// Polish literal passes through PL(); widgets get QString via doQString().
#include <QString>
#include <string>
#include <string_view>

namespace Win1250 {
// UTF-8 to Windows-1250; characters the code page lacks become '?'.
std::string zUtf8(std::string_view utf8);
std::string doUtf8(std::string_view cp1250);
QString doQString(std::string_view cp1250);
std::string zQString(const QString& tekst);
// UTF-16 (wide) text of a Windows-1250 text, as the system code page conversion gives it.
std::u16string doUtf16(std::string_view cp1250);
std::string zUtf16(std::u16string_view utf16);
} // namespace Win1250

inline std::string PL(std::string_view utf8) { return Win1250::zUtf8(utf8); }
