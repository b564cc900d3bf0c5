#pragma once
// Profile-file INI access: every write reaches the file at once (the file is
// replaced atomically), every read looks at the file as it is now. Section and
// key names compare without regard to letter case; new sections and keys are
// appended at the end; Booleans are written "1"/"0".
#include <QString>
#include <cstdint>
#include <string>

class TPlikIni {
public:
    explicit TPlikIni(QString sciezka);
    const QString& Sciezka() const { return FSciezka; }

    bool KluczIstnieje(const std::string& sekcja, const std::string& klucz) const;
    bool SekcjaIstnieje(const std::string& sekcja) const;
    std::string CzytajStr(const std::string& sekcja, const std::string& klucz, const std::string& domyslna) const;
    // A value that is not a decimal integer (hex "0x.." accepted) gives the default.
    int32_t CzytajInt(const std::string& sekcja, const std::string& klucz, int32_t domyslna) const;
    // Read as an integer, true when non-zero.
    bool CzytajBool(const std::string& sekcja, const std::string& klucz, bool domyslna) const;

    // Raise EFCreateError when the file cannot be written.
    void ZapiszStr(const std::string& sekcja, const std::string& klucz, const std::string& wartosc);
    void ZapiszInt(const std::string& sekcja, const std::string& klucz, int32_t wartosc);
    void ZapiszBool(const std::string& sekcja, const std::string& klucz, bool wartosc);
    // Appends the section, empty, when it is missing (the file is created if need be).
    void DodajSekcje(const std::string& sekcja);

    // The whole text of the file, every line followed by CR LF (empty when missing);
    // raises EFOpenError when it exists but cannot be read.
    std::string Tresc() const;

private:
    QString FSciezka;
};
