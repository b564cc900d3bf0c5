/*
 * Parses INI text into an ordered list of sections, each holding its lines normalised to
 * "key=value", and serves reads and writes against that list. Lookups scan from the end, so with
 * repeated names the last section and the last key win. Zapisz creates a missing section at the
 * end. The constructor loads the file, and ZapiszDoPliku writes the text form back through
 * QSaveFile, which replaces the file only after a complete write.
 */
#include "IniPamiec.h"

#include "Blad.h"
#include "NarzedziaTekstu.h"

#include <QFile>
#include <QSaveFile>

namespace {
using NarzedziaTekstu::Przytnij;
using NarzedziaTekstu::RowneBezWielkosci;

// The key of a stored line: the text before its first '='; lines without one hold no key.
bool KluczLinii(const std::string& linia, std::string_view& klucz)
{
    const size_t rowna = linia.find('=');
    if (rowna == std::string::npos) return false;
    // Only the first '=' splits, so a value may contain '=': "a=b=c" has key "a" and value "b=c".
    klucz = std::string_view(linia).substr(0, rowna);
    return true;
}

// Index of the last line of the key, or npos.
size_t ZnajdzLinie(const std::vector<std::string>& linie, const std::string& klucz)
{
    std::string_view k;
    // Scanning backwards returns the last line of a repeated key.
    for (size_t i = linie.size(); i-- > 0;)
        if (KluczLinii(linie[i], k) && RowneBezWielkosci(k, klucz)) return i;
    return std::string::npos;
}
} // namespace

TIniPamiec::TIniPamiec(QString plik) : FPlik(std::move(plik))
{
    QFile f(FPlik);
    // A missing file leaves the document empty; a file that exists but cannot be opened raises
    // EFOpenError instead.
    if (!f.exists()) return;
    if (!f.open(QIODevice::ReadOnly)) throw EFOpenError(NarzedziaTekstu::KomunikatOtwarcia(FPlik, f.errorString()));
    const QByteArray dane = f.readAll();
    UstawTekst(std::string(dane.constData(), size_t(dane.size())));
}

void TIniPamiec::UstawTekst(const std::string& tekst)
{
    // Cleared first, so a second call replaces the content rather than adding to it.
    FSekcje.clear();
    for (const std::string& surowa : NarzedziaTekstu::PodzielNaLinie(tekst)) {
        const std::string linia = Przytnij(surowa);
        if (linia.empty() || linia[0] == ';') continue;
        if (linia.size() >= 2 && linia.front() == '[' && linia.back() == ']') {
            // "[ Kasa ]" gives the section "Kasa"; "[]" gives a section with an empty name.
            FSekcje.push_back({Przytnij(std::string_view(linia).substr(1, linia.size() - 2)), {}});
            continue;
        }
        if (FSekcje.empty()) continue; // nothing before the first section counts
        const size_t rowna = linia.find('=');
        if (rowna == std::string::npos)
            FSekcje.back().linie.push_back(linia);
        else
            FSekcje.back().linie.push_back(Przytnij(std::string_view(linia).substr(0, rowna)) + "=" +
                                           Przytnij(std::string_view(linia).substr(rowna + 1)));
    }
}

const TIniPamiec::Sekcja* TIniPamiec::ZnajdzSekcje(const std::string& sekcja) const
{
    for (size_t i = FSekcje.size(); i-- > 0;)
        if (RowneBezWielkosci(FSekcje[i].nazwa, sekcja)) return &FSekcje[i];
    return nullptr;
}

TIniPamiec::Sekcja* TIniPamiec::ZnajdzSekcje(const std::string& sekcja)
{
    // The non-const overload reuses the const search; casting away const is valid because the
    // object itself is non-const here.
    return const_cast<Sekcja*>(static_cast<const TIniPamiec*>(this)->ZnajdzSekcje(sekcja));
}

bool TIniPamiec::SekcjaIstnieje(const std::string& sekcja) const { return ZnajdzSekcje(sekcja) != nullptr; }

bool TIniPamiec::KluczIstnieje(const std::string& sekcja, const std::string& klucz) const
{
    const Sekcja* s = ZnajdzSekcje(sekcja);
    return s && ZnajdzLinie(s->linie, klucz) != std::string::npos;
}

std::string TIniPamiec::Czytaj(const std::string& sekcja, const std::string& klucz, const std::string& domyslna) const
{
    const Sekcja* s = ZnajdzSekcje(sekcja);
    if (!s) return domyslna;
    const size_t i = ZnajdzLinie(s->linie, klucz);
    if (i == std::string::npos) return domyslna;
    // find cannot return npos here, because ZnajdzLinie only matches lines that contain '='.
    return s->linie[i].substr(s->linie[i].find('=') + 1);
}

void TIniPamiec::Zapisz(const std::string& sekcja, const std::string& klucz, const std::string& wartosc)
{
    Sekcja* s = ZnajdzSekcje(sekcja);
    if (!s) {
        FSekcje.push_back({sekcja, {}});
        s = &FSekcje.back();
    }
    const size_t i = ZnajdzLinie(s->linie, klucz);
    if (i == std::string::npos)
        s->linie.push_back(klucz + "=" + wartosc);
    else
        s->linie[i] = klucz + "=" + wartosc;
}

void TIniPamiec::Usun(const std::string& sekcja, const std::string& klucz)
{
    Sekcja* s = ZnajdzSekcje(sekcja);
    if (!s) return;
    const size_t i = ZnajdzLinie(s->linie, klucz);
    // Only the last occurrence is removed, so an earlier duplicate of the key becomes the visible
    // one.
    if (i != std::string::npos) s->linie.erase(s->linie.begin() + std::ptrdiff_t(i));
}

std::vector<std::string> TIniPamiec::Sekcje() const
{
    std::vector<std::string> wynik;
    wynik.reserve(FSekcje.size());
    for (const Sekcja& s : FSekcje) wynik.push_back(s.nazwa);
    return wynik;
}

std::vector<std::string> TIniPamiec::Klucze(const std::string& sekcja) const
{
    std::vector<std::string> wynik;
    const Sekcja* s = ZnajdzSekcje(sekcja);
    if (!s) return wynik;
    // A line without '=' is listed whole, so that every line of the section shows.
    for (const std::string& l : s->linie) wynik.push_back(l.substr(0, l.find('=')));
    return wynik;
}

std::string TIniPamiec::TekstPostac() const
{
    std::string t;
    for (const Sekcja& s : FSekcje) {
        // A section without lines is still written as its header.
        t += "[" + s.nazwa + "]\r\n";
        for (const std::string& l : s.linie) t += l + "\r\n";
        t += "\r\n";
    }
    return t;
}

void TIniPamiec::ZapiszDoPliku() const
{
    const std::string t = TekstPostac();
    QSaveFile f(FPlik);
    // An empty name, as left by the default constructor, is refused here.
    if (FPlik.isEmpty() || !f.open(QIODevice::WriteOnly))
        throw EFCreateError(NarzedziaTekstu::KomunikatUtworzenia(FPlik, f.errorString()));
    // A short write or a failed commit raises; the file is then left as it was.
    if (f.write(t.data(), qint64(t.size())) != qint64(t.size()) || !f.commit())
        throw EFCreateError(NarzedziaTekstu::KomunikatUtworzenia(FPlik, f.errorString()));
}
