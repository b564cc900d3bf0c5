#pragma once
// A program folder of its own for each test, the real main window built in it,
// and a loopback client driven from the main thread's event loop.
#include "MerkonZdalne.h"

#include <QImage>
#include <QProcess>
#include <QString>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Processes events until the condition holds or the time is up.
bool Czekaj(const std::function<bool()>& warunek, int ms = 5000);
// Processes events for the whole time.
void Przetwarzaj(int ms);
int WolnyPort();
// The icon's 16-pixel image, for comparing appearances.
QImage Obraz(const QIcon& ikona);
std::vector<std::string> Linie(const std::string& tekst, const std::string& separator);

// The real window; the printer tests' two-second pause records the waiting
// window's text instead of sleeping, unless told to sleep for real.
class TOknoTestowe : public TfrmMerkonZdalne {
  public:
    std::vector<std::string> NapisyPodczasCzekania;
    std::vector<int> CzasyCzekania;
    bool PrawdziweCzekanie = false;

    std::string TrescMemKom() const; // Windows-1250, lines joined with "\n"

  protected:
    void CzekajNaGlownymWatku(int ms) override;
};

// A temporary program folder that is also the working directory (where the error
// file goes) while the object lives.
class KatalogTestowy {
  public:
    KatalogTestowy();
    ~KatalogTestowy();
    KatalogTestowy(const KatalogTestowy&) = delete;
    KatalogTestowy& operator=(const KatalogTestowy&) = delete;

    QString Sciezka(const QString& nazwa) const { return FTemp.filePath(nazwa); }
    int Port() const { return FPort; }
    // Writes Wirmax.ini: section OGOLNE with this folder's port and the given lines,
    // then any further sections. Lines end with CR LF.
    void UstawIni(const std::string& ogolne = std::string(), const std::string& dalej = std::string());
    void UstawMerkonIni(const std::string& tresc);
    void ZapiszPlik(const QString& nazwa, const std::string& bajty);
    std::string CzytajPlik(const QString& nazwa) const;
    bool Istnieje(const QString& nazwa) const;
    std::string PlikBledow() const { return CzytajPlik(QStringLiteral("Wirmax_bledy.txt")); }
    // Makes this folder the program folder and working directory again (another
    // folder may have taken them over).
    void Aktywuj();

    // new + FormCreate, as the program entry does; raises what FormCreate raises,
    // after the window was freed.
    std::unique_ptr<TOknoTestowe> Uruchom();
    // Like Uruchom, but keeps the window when FormCreate fails and hands back the failure.
    std::unique_ptr<TOknoTestowe> UruchomMimoBledu(std::string& klasa_bledu);

  private:
    QTemporaryDir FTemp;
    QString FPoprzedniKatalogRoboczy;
    int FPort;
};

// A client on the main thread: every wait processes events, so the connection
// threads' calls into the main thread are served meanwhile.
class KlientTestowy {
  public:
    explicit KlientTestowy(int port);
    bool Polaczony() const { return FPolaczony; }
    quint16 LokalnyPort() const { return FGniazdo.localPort(); }
    void WyslijLinie(const std::string& linia); // adds CR LF
    bool CzytajLinie(std::string& linia, int ms = 5000);
    void Rozlacz();

  private:
    QTcpSocket FGniazdo;
    bool FPolaczony = false;
};

// One request line of the wire format; without values, the parameterless form.
std::string Wywolanie(const std::string& id, const std::string& funkcja, const std::vector<std::string>& wartosci = {});

// Starts a second Wirmax binary in its own folder on the given (already taken)
// port, printer setting off; headless when bez_ekranu. False when it did not start.
bool UruchomDrugiProgram(QProcess& p, const QString& katalog, int port, bool bez_ekranu);
