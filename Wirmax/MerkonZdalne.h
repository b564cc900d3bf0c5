#pragma once
// The main window: the server object that owns the listener, the hand-off lists,
// the protocol object, the driver, the timers and the tray icon.
#include "KolejkaZdarzenDoPrezentacji.h"
#include "SekcjaKrytyczna.h"
#include "WIRMAXProtokol.h"

#include <QMainWindow>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QSystemTrayIcon;
class QTimer;
class TKontekstPolaczenia;
class TKolejkaPrzebiegow;
class TListaOdpowiedziZWatkuGlownegoDoIndy;
class TListaZadanZWatkowIndyDoGlownego;
class TLogTekstowy;
class TSerwerTcp;
class TSterownikMerkon;
class Exception;

extern const char* const S_NAZWA_PLIKU_INI;
extern const char* const katalog_logow;

class TfrmMerkonZdalne : public QMainWindow, public IOknoProtokolu {
    Q_OBJECT
  public:
    explicit TfrmMerkonZdalne(QWidget* parent = nullptr);
    ~TfrmMerkonZdalne() override;

    // The start-up sequence; raises when a step fails (the steps after it do not run).
    void FormCreate();
    // Saves the window placement; part of every close.
    void FormClose();
    // Frees everything in order; safe to call once, also after a failed start-up.
    void FormDestroy();

    // IOknoProtokolu
    void ZaladujSterownikPantorel() override;
    void TrayUstaw(bool czy_blad) override;
    bool LogujKomunikacje() const override { return FLogujKomunikacje; }
    void DodajDoWidokuRuchu(const std::string& tekst) override;
    TSterownikMerkon& Sterownik() override;

    bool ZwolnijSterownikPantorel();
    void TrayUstaw(bool czy_blad, bool czy_wlaczone_menu);
    void TrayUstawMenu(bool czy_widoczne);
    void OdswiezStylFormy();
    static std::string UzupelnijZeraZPrzoduDoDlugosci(const std::string& str, int zadana_dlugosc);
    // The normal tray hint: "Wirmax", the version line when known, the port line;
    // at most 64 characters.
    static std::string PodpowiedzTrayZwykla(const std::string& wersja, int32_t port);
    // The date test's message for the printer's answer; a two-digit year is widened
    // to this century. Raises for a date that does not exist.
    static std::string KomunikatDatyDrukarki(int32_t rok, int32_t miesiac, int32_t dzien);
    static std::string WyjatekZamienNaKomunikat(const Exception& E);
    void ZapiszWyjatekDoLogu(const std::string& klientIP, int32_t klientPort, const Exception& E);
    void ZapiszWyjatekDoLogu(const Exception& E);
    // The application-wide handler of exceptions that nothing caught.
    void ProcOnException(const std::string& nadawca, const std::exception& E);
    // Runs a handler on the main thread and hands what it throws to ProcOnException.
    void Straznik(const char* nadawca, const std::function<void()>& f);

    // Driver lifecycle and idle timers.
    void tmrZwolnijSterownikTimer();
    void tmrPodtrzymujPolaczenieZDrukarkaTimer();
    std::string ZapytajONumerDrukarki();
    void UstawEnabledTimeraZwalniajacegoSterownikNaFalse();
    void UstawEnabledTimeraPodtrzymujacegoPolaczenieZDrukarkaNaFalse();
    void UstawEnabledTimeraZwalniajacegoSterownikWgZmiennej();
    void UstawEnabledTimeraPodtrzymujacegoPolaczenieZDrukarkaWgZmiennej();
    std::string PlikMerkonDLLWersja() const;

    // Operator commands.
    void pmiKonfiguracjaDrukarkiFiskalnejClick();
    void pmiTestPolaczeniaZDrukarkaFiskalnaClick();
    void pmiTestPobraniaDatyZDrukarkiFiskalnejClick();
    void NapisOknaTestuDaty(const std::string& tekst);
    void btnBledyClick();
    void btnKonfigDrukarkiClick();
    void mZamknijClick();
    void FTrayIconClick();
    void FTrayIconMouseDown();

    // Settings.
    void UstawieniaWczytaj();
    void UstawieniaZapisz();
    std::string PlikWirmaxIniTresc() const;

    // Listener.
    void UpdateBindings();
    void tcpServerConnect(TKontekstPolaczenia& AContext);
    void tcpServerExecute(TKontekstPolaczenia& AContext);
    void tcpServerDisconnect(TKontekstPolaczenia& AContext);
    void timTimeoutTimer();

    // For the operator side and tests.
    TProtokol* Protokol() const { return FProtokol.get(); }
    TSerwerTcp* Serwer() const { return tcpServer.get(); }
    int32_t NumerPortuTCPIP() const { return FNumerPortuTCPIP; }
    int32_t TimeoutPolaczeniaSek() const { return timeout_polaczenia_sek; }
    int32_t ZwalnianieSek() const { return zwalnianie_sterownika_po_czasie_bezczynnosci_sek; }
    int32_t PodtrzymywanieSek() const { return podtrzymywanie_polaczenia_z_drukarka_po_czasie_bezczynnosci_sek; }
    const std::string& WersjaPlikuStr() const { return FWersjaPlikuStr; }
    bool CzyIkonyMigaja() const;
    QString PodpowiedzTray() const;
    // The dispatcher lock, for tests that play a connection holding it.
    TSekcjaKrytyczna* SekcjaKrytycznaWatkuGlownego() const { return FSekcjaKrytycznaWatkuGlownego.get(); }

    // Controls (names of the design).
    QFrame* pnlGorny = nullptr;
    QPushButton* btnKonfigDrukarki = nullptr;
    QPushButton* btnBledy = nullptr;
    QCheckBox* cbNaWierzchu = nullptr;
    QPlainTextEdit* memKom = nullptr;
    QFrame* pnlDolny = nullptr;
    QPushButton* btnWyczysc = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* StatusPanel0 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* pmiKonfiguracjaDrukarkiFiskalnej = nullptr;
    QAction* pmiTestPobraniaDatyZDrukarkiFiskalnej = nullptr;
    QAction* pmiTestPolaczeniaZDrukarkaFiskalna = nullptr;
    QAction* N1 = nullptr;
    QAction* mZamknij = nullptr;
    QSystemTrayIcon* FTrayIcon = nullptr;
    QTimer* timTimeout = nullptr;
    QTimer* tmrZwolnijSterownik = nullptr;
    QTimer* tmrPodtrzymujPolaczenieZDrukarka = nullptr;
    QTimer* tmrMiganieIkony = nullptr;

  protected:
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    // The printer tests' pause on the main thread; tests replace it to read the
    // waiting window's text without losing two seconds.
    virtual void CzekajNaGlownymWatku(int ms);

  private:
    void ZbudujKontrolki();
    void PostujZdarzenie(TTypZdarzenia typ, const std::string& tekst, const std::string& ip, int32_t port);
    void PostujSzczeg(const std::string& tekst, const std::string& ip, int32_t port);
    void OtworzLogSzczegolowy();
    // Runs f under the dispatcher lock when it is free; otherwise tries again shortly,
    // so the main thread never waits for a connection that waits for the main thread.
    void WykonajPodSekcja(const char* nadawca, std::function<void()> f);

    // Receivers.
    void ProcOnZdarzenieDoLoguSzczeg(const TZdarzenieRekord& z);
    void ProcOnZdarzenieDoMemo(const TZdarzenieRekord& z);
    void ProcOnZdarzenieDoBtnKonfigDrukarki(const TZdarzenieRekord& z);
    void ProcOnZdarzenieDoTrayMenu(const TZdarzenieRekord& z);
    void ProcOnZdarzenieDoZmiennychElzabEta(const TZdarzenieRekord& z);
    void ProcOnZdarzenieWyjatekDoLogu(const TZdarzenieRekord& z);
    void ProcOnZdarzenieDoTimera(const TZdarzenieRekord& z);

    std::unique_ptr<TSerwerTcp> tcpServer;
    int32_t FElzabEtaIloscSekundOczekiwaniaNaPakiet = 30;
    std::unique_ptr<TProtokol> FProtokol;
    QString FSciezkaPlikuINI;
    bool FCzyWspolpracaZDrukarkaFiskalna = true;
    int32_t FNumerPortuTCPIP = 9200;
    std::string FWersjaPlikuStr;
    std::unique_ptr<TKolejkaZdarzenDoPrezentacji> FKolejkaZdarzenDoPrezentacji;
    std::unique_ptr<TListaZadanZWatkowIndyDoGlownego> FListaZadanZWatkowIndyDoGlownego;
    std::unique_ptr<TListaOdpowiedziZWatkuGlownegoDoIndy> FListaOdpowiedziZWatkuGlownegoDoIndy;
    std::unique_ptr<TSekcjaKrytyczna> FSekcjaKrytycznaWatkuGlownego;
    std::unique_ptr<TKolejkaPrzebiegow> FKolejkaPrzebiegow;
    int32_t timeout_polaczenia_sek = 0;
    int32_t zwalnianie_sterownika_po_czasie_bezczynnosci_sek = 0;
    int32_t podtrzymywanie_polaczenia_z_drukarka_po_czasie_bezczynnosci_sek = 0;
    bool FLogujKomunikacje = false;

    std::unique_ptr<TSterownikMerkon> FSterownik;
    std::unique_ptr<TLogTekstowy> FLog;
    bool FZniszczone = false;
    bool FIkonyMigaja = false;
    int FNumerIkony = 0;
};

extern TfrmMerkonZdalne* frmMerkonZdalne;

// Eta transfer state shared by the connection threads and the receivers.
extern std::atomic<bool> ElzabEtaOgraniczoneOczekiwanieNaPaczke;
extern std::atomic<int32_t> ElzabEtaCalkowitaIloscPaczek;
extern std::atomic<int32_t> ElzabEtaNumerOstatnioPrzetworzonejPaczki;
