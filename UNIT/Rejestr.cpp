#include "Rejestr.h"

#include "Blad.h"
#include "PlikIni.h"
#include "ProceduryWin.h"
#include "Win1250.h"

#include <QDir>
#include <QFileInfo>

const char* const S_URUCHOM_ADMINISTRATOR =
    "Program wymaga inicjalizacji ustawień. Proszę uruchomić program z konta Administrator w systemie Windows.";

// The store keeps each key as one section named by its full path; parents are
// implied by the path and get no sections of their own.

namespace {
const char* NazwaKorzenia(TRejestrKorzen root)
{
    switch (root) {
    case TRejestrKorzen::HKEY_CLASSES_ROOT: return "HKEY_CLASSES_ROOT";
    case TRejestrKorzen::HKEY_CURRENT_USER: return "HKEY_CURRENT_USER";
    case TRejestrKorzen::HKEY_LOCAL_MACHINE: return "HKEY_LOCAL_MACHINE";
    }
    return "HKEY_CLASSES_ROOT";
}

// "HKEY_CLASSES_ROOT\CLSID\{...}\InprocServer32" from root and "\CLSID\{...}\InprocServer32".
std::string SciezkaKlucza(TRejestrKorzen root, const std::string& klucz)
{
    size_t p = 0, k = klucz.size();
    while (p < k && klucz[p] == '\\') ++p;
    while (k > p && klucz[k - 1] == '\\') --k;
    std::string s = NazwaKorzenia(root);
    if (k > p) s += "\\" + klucz.substr(p, k - p);
    return s;
}
} // namespace

QString PlikRejestru()
{
    const QString z_otoczenia = qEnvironmentVariable("WIRMAX_REJESTR");
    if (!z_otoczenia.isEmpty()) return z_otoczenia;
    return QDir::homePath() + QStringLiteral("/.config/Wirmax/rejestr.ini");
}

bool RejestrCzytajStr(TRejestrKorzen root, const std::string& klucz, const std::string& obiekt, std::string& wart)
{
    const QString plik = PlikRejestru();
    TPlikIni rejestr(plik);
    const std::string sekcja = SciezkaKlucza(root, klucz);
    if (!rejestr.SekcjaIstnieje(sekcja)) {
        // A missing key is created, as a full-access open does; where that is not
        // allowed the program was not set up by an administrator.
        try {
            if (!QDir().mkpath(QFileInfo(plik).absolutePath())) throw EFCreateError(Win1250::zQString(plik));
            rejestr.DodajSekcje(sekcja);
        } catch (const Exception&) {
            throw EWyjatek(PL(S_URUCHOM_ADMINISTRATOR), TRodzajWyjatkuProgramisty::rwpOstrzezenie);
        }
    }
    wart = rejestr.CzytajStr(sekcja, obiekt.empty() ? "@" : obiekt, std::string());
    return !wart.empty();
}

std::string PobierzSciezkePlikuCOM(const QUuid& guid)
{
    const std::string forma = guid.toString(QUuid::WithBraces).toUpper().toStdString();
    std::string wart;
    RejestrCzytajStr(TRejestrKorzen::HKEY_CLASSES_ROOT, "\\CLSID\\" + forma + "\\InprocServer32", "", wart);
    if (!wart.empty() && wart.find('~') != std::string::npos)
        wart = Win1250::zQString(ZwrocDlugaSciezke(Win1250::doQString(wart)));
    return wart;
}
