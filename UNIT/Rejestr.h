#pragma once
// Registry reads. On Linux the registry is a small file-backed store: an INI file
// whose sections are full key paths ("HKEY_CLASSES_ROOT\CLSID\{...}\InprocServer32")
// and whose keys are value names ("@" for the default value). Its location is the
// environment variable WIRMAX_REJESTR, by default ~/.config/Wirmax/rejestr.ini.
#include <QString>
#include <QUuid>
#include <string>

enum class TRejestrKorzen { HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE };

extern const char* const S_URUCHOM_ADMINISTRATOR; // UTF-8 source of the message

QString PlikRejestru();
// True when a non-empty value was read; a missing key is created (as the original
// did with full access); a key that cannot be created raises EWyjatek with the
// administrator message and kind rwpOstrzezenie.
bool RejestrCzytajStr(TRejestrKorzen root, const std::string& klucz, const std::string& obiekt, std::string& wart);
// The file registered for a COM class, its tilde form made long; empty when not registered.
std::string PobierzSciezkePlikuCOM(const QUuid& guid);
