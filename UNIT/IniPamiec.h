#pragma once
// An INI document held in memory and bound to a file name: the receipt object.
// Reading trims lines, drops blank and ';' lines and lines before the first
// section; names compare without regard to letter case; repeated names act on
// the last occurrence; writing replaces a line in place or appends it.
#include <QString>
#include <string>
#include <vector>

class TIniPamiec {
public:
    // Loads the file; a missing file gives an empty document.
    explicit TIniPamiec(QString plik);
    TIniPamiec() = default;
    void UstawTekst(const std::string& tekst); // replace the content with a parsed text
    const QString& Plik() const { return FPlik; }

    bool SekcjaIstnieje(const std::string& sekcja) const;
    bool KluczIstnieje(const std::string& sekcja, const std::string& klucz) const;
    std::string Czytaj(const std::string& sekcja, const std::string& klucz, const std::string& domyslna) const;
    void Zapisz(const std::string& sekcja, const std::string& klucz, const std::string& wartosc);
    void Usun(const std::string& sekcja, const std::string& klucz);
    std::vector<std::string> Sekcje() const;                             // in order, repeats included
    std::vector<std::string> Klucze(const std::string& sekcja) const;   // keys of the last section of that name

    // [name] lines, their lines, an empty line after each section; CR LF after every line.
    std::string TekstPostac() const;
    // Writes the text form to the file, atomically; raises EFCreateError on failure.
    void ZapiszDoPliku() const;

private:
    struct Sekcja {
        std::string nazwa;
        std::vector<std::string> linie;
    };
    const Sekcja* ZnajdzSekcje(const std::string& sekcja) const;
    Sekcja* ZnajdzSekcje(const std::string& sekcja);
    QString FPlik;
    std::vector<Sekcja> FSekcje;
};
