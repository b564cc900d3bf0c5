/*
 * Main window of a TCP service that passes TAB-prefixed request lines from connection threads to
 * the main thread and sends the answers back line by line. The main thread runs requests against a
 * fiscal printer driver. FormCreate must run after construction: it builds the event queue, the
 * task and answer lists, the critical section, the protocol object and the driver, reads the INI
 * settings, loads the driver and opens the listener. Connection threads post presentation events,
 * which the queue hands to the main thread's receivers. One critical section serialises every
 * driver use: request runs, the idle-release and keep-alive timers, and operator menu commands.
 * FormDestroy tears this down in dependency order.
 */
#include "MerkonZdalne.h"

#include "Aplikacja_decl.h"
#include "Blad.h"
#include "KatalogProgramu.h"
#include "KolejkaPrzebiegow.h"
#include "ListaOdpowiedziZWatkuGlownegoDoIndy.h"
#include "ListaZadanZWatkowIndyDoGlownego.h"
#include "LogTekstowy.h"
#include "NarzedziaTekstu.h"
#include "OknoOczekiwania.h"
#include "PlikIni.h"
#include "Procedury.h"
#include "SerwerTcp.h"
#include "SynchroZWatkiemGlownym.h"
#include "Win1250.h"
#include "ZdalnyBledy.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFontMetricsF>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>
#include <climits>
#include <thread>

// Cleared by the destructor only when it still points at this window.
TfrmMerkonZdalne* frmMerkonZdalne = nullptr;
// Shared with other threads. A connect event resets both counters, and a connect or disconnect
// clears this flag (see ProcOnZdarzenieDoZmiennychElzabEta).
std::atomic<bool> ElzabEtaOgraniczoneOczekiwanieNaPaczke{false};
std::atomic<int32_t> ElzabEtaCalkowitaIloscPaczek{0};
std::atomic<int32_t> ElzabEtaNumerOstatnioPrzetworzonejPaczki{0};

// Joined to KatalogProgramu(), so the settings live beside the program, not in the working
// directory.
const char* const S_NAZWA_PLIKU_INI = "Wirmax.ini";
// Detail logs go under this folder, in year and two-digit month subfolders.
const char* const katalog_logow = "WirmaxLogi";

namespace {
// Milliseconds per second, used to turn every seconds setting into a timer or read timeout.
constexpr int32_t I_sekunda = 1000;

// Settings file names.
constexpr const char* S_INI_SEKCJA_ELZAB_ETA = "ELZAB_ETA";
constexpr const char* S_INI_ELZAB_ETA_ILOSC_SEKUND_OCZEKIWANIA_NA_PAKIET = "IloscSekundOczekiwaniaNaPakiet";
constexpr const char* S_INI_SEKCJA_OGOLNE = "OGOLNE";
constexpr const char* S_INI_SEKCJA_OGOLNE_LOGUJ_KOMUNIKACJE = "LOGUJ_KOMUNIKACJE";
constexpr const char* S_INI_SEKCJA_OGOLNE_NUMER_PORTU_TCP_IP = "NUMER_PORTU_TCP_IP";
constexpr const char* S_INI_SEKCJA_MERKON = "MERKON";
constexpr const char* S_INI_WspolpracaZDrukarkaFiskalna = "WspolpracaZDrukarkaFiskalna";
constexpr const char* S_INI_ZapisLoguDebug = "ZapisLoguDebug";
constexpr const char* S_INI_TimeOutPolaczeniaSek = "TimeOutPolaczeniaSek";
constexpr const char* S_INI_PANTOREL__ZWALNIAJ_STEROWNIK_PO_CZASIE_BEZCZYNNOSCI_SEK =
    "ZwalniajSterownikPoCzasieBezczynnosciSek";
constexpr const char* S_INI_PANTOREL__PODTRZYMUJ_POLACZENIE_Z_DRUKARKA_PO_CZASIE_BEZCZYNNOSCI_SEK =
    "PodtrzymujPolaczenieZDrukarkaPoCzasieBezczynnosciSek";
constexpr const char* S_INI_SEKCJA_OKNO = "Okno";
constexpr const char* S_INI_OKNO_Wysokosc = "Wysokosc";
constexpr const char* S_INI_OKNO_Szerokosc = "Szerokosc";
constexpr const char* S_INI_OKNO_Lewo = "Lewo";
constexpr const char* S_INI_OKNO_Gora = "Gora";
constexpr const char* S_INI_OKNO_NaWierzchu = "NaWierzchu";
// Used when the INI has no port key, and then written to it.
constexpr int32_t S_DOMYSLNY_PORT = 9200;

// A positive read timeout below this is raised to it; zero keeps the socket default. Example: 5
// becomes 20.
constexpr int32_t I_INT_TIMEOUT_POLACZENIA_SEK__MINIMALNY_TIMEOUT_GDY_NIEZEROWY = 20;
// A nonzero idle-release time is clamped to 10..60 s; zero switches the release off.
constexpr int32_t I_ZWALNIAJ_STEROWNIK_PO_CZASIE_BEZCZYNNOSCI_SEK__WARTOSC_MIN_GDY_NIEZEROWY = 10;
constexpr int32_t I_ZWALNIAJ_STEROWNIK_PO_CZASIE_BEZCZYNNOSCI_SEK__WARTOSC_MAX_GDY_NIEZEROWY = 60;
// Same rule for the keep-alive period: zero is off, otherwise 10..60 s.
constexpr int32_t I_PODTRZYMUJ_POLACZENIE_Z_DRUKARKA_PO_CZASIE_BEZCZYNNOSCI_SEK__WARTOSC_MIN_GDY_NIEZEROWY = 10;
constexpr int32_t I_PODTRZYMUJ_POLACZENIE_Z_DRUKARKA_PO_CZASIE_BEZCZYNNOSCI_SEK__WARTOSC_MAX_GDY_NIEZEROWY = 60;

// The window's designed placement, kept wherever the INI has no saved value.
constexpr int I_PROJEKT_SZEROKOSC = 389, I_PROJEKT_WYSOKOSC = 366, I_PROJEKT_LEWO = 568, I_PROJEKT_GORA = 498;

// Gives the class name for the error file: this program's Exception reports its own, bad_alloc is
// named EOutOfMemory, and anything else is "Exception".
std::string KlasaBledu(const std::exception& e)
{
    if (auto* w = dynamic_cast<const Exception*>(&e))
        return w->ClassName();
    if (dynamic_cast<const std::bad_alloc*>(&e))
        return "EOutOfMemory";
    return "Exception";
}

// Message counterpart of KlasaBledu, with the same three cases.
std::string KomunikatBledu(const std::exception& e)
{
    if (auto* w = dynamic_cast<const Exception*>(&e))
        return w->Message();
    if (dynamic_cast<const std::bad_alloc*>(&e))
        return "Out of memory";
    return e.what();
}

// Our own tray images: a printer, and a printer with a red mark for errors.
QIcon IkonaDrukarki(bool z_bledem, bool wygaszona = false)
{
    // Drawn in a 16-unit grid and scaled, so both sizes share one drawing. For the 32 px pixmap k
    // = 2.
    QIcon ikona;
    for (int rozmiar : {16, 32}) {
        QPixmap obraz(rozmiar, rozmiar);
        obraz.fill(Qt::transparent);
        QPainter p(&obraz);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal k = rozmiar / 16.0;
        p.scale(k, k);
        p.setPen(QPen(QColor(40, 40, 40), 1));
        p.setBrush(QColor(250, 250, 250));
        p.drawRect(QRectF(4.5, 1.5, 7, 5)); // paper
        p.setBrush(wygaszona ? QColor(150, 150, 150) : QColor(70, 110, 170));
        p.drawRoundedRect(QRectF(1.5, 5.5, 13, 6), 1.5, 1.5); // body
        p.setBrush(QColor(250, 250, 250));
        p.drawRect(QRectF(4.5, 9.5, 7, 5)); // receipt coming out
        p.setPen(QPen(QColor(120, 120, 120), 0.8));
        p.drawLine(QPointF(6, 11.5), QPointF(10, 11.5));
        p.drawLine(QPointF(6, 13), QPointF(9, 13));
        if (z_bledem) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(215, 30, 30));
            p.drawEllipse(QRectF(9, 0, 7, 7));
            p.setPen(QPen(Qt::white, 1.4));
            p.drawLine(QPointF(12.5, 1.5), QPointF(12.5, 4));
            p.drawPoint(QPointF(12.5, 5.4));
        }
        p.end();
        ikona.addPixmap(obraz);
    }
    return ikona;
}

// The normal, error-free tray and window icon.
QIcon ImageList1()
{
    return IkonaDrukarki(false);
}
// Frame 0 has a red mark on the normal body and frame 1 has it on a grey body; the blink timer
// alternates them.
QIcon ImageList2(int i)
{
    return i == 0 ? IkonaDrukarki(true) : IkonaDrukarki(true, true);
}

// Adds a line to the hint: both texts trimmed, "\n" between them.
std::string DodajStr(std::string str, const std::string& str_do_dodania)
{
    // Example: DodajStr("Wirmax ", " Port: 9200") gives "Wirmax\nPort: 9200". An empty addition
    // leaves the text as it was, but trimmed.
    str = NarzedziaTekstu::Przytnij(str);
    const std::string dodaj = NarzedziaTekstu::Przytnij(str_do_dodania);
    if (!dodaj.empty()) {
        if (!str.empty())
            str += "\n";
        str += dodaj;
    }
    return str;
}
} // namespace

// Only builds widgets and timers. FProtokol, the queue, the server and the driver stay null until
// FormCreate.
TfrmMerkonZdalne::TfrmMerkonZdalne(QWidget* parent) : QMainWindow(parent)
{
    ZbudujKontrolki();
}

// FormDestroy guards itself with FZniszczone, so the call here is harmless if teardown already
// ran.
TfrmMerkonZdalne::~TfrmMerkonZdalne()
{
    FormDestroy();
    if (frmMerkonZdalne == this)
        frmMerkonZdalne = nullptr;
}

void TfrmMerkonZdalne::ZbudujKontrolki()
{
    setWindowTitle(QStringLiteral("Wirmax"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setGeometry(I_PROJEKT_LEWO, I_PROJEKT_GORA, I_PROJEKT_SZEROKOSC, I_PROJEKT_WYSOKOSC);
    setWindowIcon(ImageList1());

    auto* srodek = new QWidget(this);
    srodek->setObjectName(QStringLiteral("srodek"));
    auto* uklad = new QVBoxLayout(srodek);
    uklad->setContentsMargins(0, 0, 0, 0);
    uklad->setSpacing(0);

    pnlGorny = new QFrame(srodek);
    pnlGorny->setObjectName(QStringLiteral("pnlGorny"));
    // Both bar panels have a fixed height, so the traffic view takes all the height the window
    // gains.
    pnlGorny->setFixedHeight(39);
    auto* gora = new QHBoxLayout(pnlGorny);
    gora->setContentsMargins(8, 6, 8, 6);
    btnKonfigDrukarki = new QPushButton(Win1250::doQString(PL("Konfiguracja drukarki")), pnlGorny);
    btnKonfigDrukarki->setObjectName(QStringLiteral("btnKonfigDrukarki"));
    btnBledy = new QPushButton(Win1250::doQString(PL("Błędy")), pnlGorny);
    btnBledy->setObjectName(QStringLiteral("btnBledy"));
    cbNaWierzchu = new QCheckBox(Win1250::doQString(PL("okno na wierzchu")), pnlGorny);
    cbNaWierzchu->setObjectName(QStringLiteral("cbNaWierzchu"));
    gora->addWidget(btnKonfigDrukarki);
    gora->addWidget(btnBledy);
    gora->addStretch(1);
    gora->addWidget(cbNaWierzchu);
    uklad->addWidget(pnlGorny);

    memKom = new QPlainTextEdit(srodek);
    memKom->setObjectName(QStringLiteral("memKom"));
    memKom->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memKom->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Requests and answers are TAB-separated: stops every eight characters, as a
    // plain text box has them, keep a line readable at the window's width.
    memKom->setTabStopDistance(QFontMetricsF(memKom->font()).averageCharWidth() * 8);
    uklad->addWidget(memKom, 1);

    pnlDolny = new QFrame(srodek);
    pnlDolny->setObjectName(QStringLiteral("pnlDolny"));
    pnlDolny->setFixedHeight(39);
    auto* dol = new QHBoxLayout(pnlDolny);
    dol->setContentsMargins(8, 6, 8, 6);
    btnWyczysc = new QPushButton(Win1250::doQString(PL("Wyczyść")), pnlDolny);
    btnWyczysc->setObjectName(QStringLiteral("btnWyczysc"));
    dol->addWidget(btnWyczysc);
    dol->addStretch(1);
    uklad->addWidget(pnlDolny);
    setCentralWidget(srodek);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusPanel0 = new QLabel(StatusBar1);
    StatusPanel0->setObjectName(QStringLiteral("StatusPanel0"));
    StatusPanel0->setFixedWidth(100);
    StatusBar1->addWidget(StatusPanel0);
    setStatusBar(StatusBar1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    pmiKonfiguracjaDrukarkiFiskalnej = PopupMenu1->addAction(Win1250::doQString(PL("Konfiguracja drukarki fiskalnej")));
    pmiKonfiguracjaDrukarkiFiskalnej->setObjectName(QStringLiteral("pmiKonfiguracjaDrukarkiFiskalnej"));
    pmiTestPobraniaDatyZDrukarkiFiskalnej =
        PopupMenu1->addAction(Win1250::doQString(PL("Test pobrania daty z drukarki fiskalnej")));
    pmiTestPobraniaDatyZDrukarkiFiskalnej->setObjectName(QStringLiteral("pmiTestPobraniaDatyZDrukarkiFiskalnej"));
    pmiTestPolaczeniaZDrukarkaFiskalna =
        PopupMenu1->addAction(Win1250::doQString(PL("Test połączenia z drukarką fiskalną")));
    pmiTestPolaczeniaZDrukarkaFiskalna->setObjectName(QStringLiteral("pmiTestPolaczeniaZDrukarkaFiskalna"));
    N1 = PopupMenu1->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    mZamknij = PopupMenu1->addAction(QStringLiteral("Zamknij"));
    mZamknij->setObjectName(QStringLiteral("mZamknij"));

    // The designed icon shows from the start, without a hint until TrayUstaw sets one.
    FTrayIcon = new QSystemTrayIcon(ImageList1(), this);
    FTrayIcon->setObjectName(QStringLiteral("FTrayIcon"));
    FTrayIcon->setContextMenu(PopupMenu1);
    if (QSystemTrayIcon::isSystemTrayAvailable())
        FTrayIcon->show();

    timTimeout = new QTimer(this);
    timTimeout->setObjectName(QStringLiteral("timTimeout"));
    tmrZwolnijSterownik = new QTimer(this);
    tmrZwolnijSterownik->setObjectName(QStringLiteral("tmrZwolnijSterownik"));
    // 10 s defaults. FormCreate replaces them only for nonzero settings; with a zero setting the
    // driver load stops the timer instead.
    tmrZwolnijSterownik->setInterval(10000);
    tmrPodtrzymujPolaczenieZDrukarka = new QTimer(this);
    tmrPodtrzymujPolaczenieZDrukarka->setObjectName(QStringLiteral("tmrPodtrzymujPolaczenieZDrukarka"));
    tmrPodtrzymujPolaczenieZDrukarka->setInterval(10000);
    tmrMiganieIkony = new QTimer(this);
    // Half-second period of the error blink.
    tmrMiganieIkony->setInterval(500);
    // Both idle timers are designed running; the driver load decides from then on.
    tmrZwolnijSterownik->start();
    tmrPodtrzymujPolaczenieZDrukarka->start();

    // Every handler runs inside Straznik, so an exception from a slot is written to the error file
    // instead of leaving the Qt event loop.
    connect(timTimeout, &QTimer::timeout, this, [this] { Straznik("QTimer", [this] { timTimeoutTimer(); }); });
    connect(tmrZwolnijSterownik, &QTimer::timeout, this,
            [this] { Straznik("QTimer", [this] { tmrZwolnijSterownikTimer(); }); });
    connect(tmrPodtrzymujPolaczenieZDrukarka, &QTimer::timeout, this,
            [this] { Straznik("QTimer", [this] { tmrPodtrzymujPolaczenieZDrukarkaTimer(); }); });
    // The blink toggles FNumerIkony between 0 and 1 and can throw nothing worth guarding.
    connect(tmrMiganieIkony, &QTimer::timeout, this, [this] {
        FNumerIkony = 1 - FNumerIkony;
        FTrayIcon->setIcon(ImageList2(FNumerIkony));
    });
    connect(btnKonfigDrukarki, &QPushButton::clicked, this,
            [this] { Straznik("QPushButton", [this] { btnKonfigDrukarkiClick(); }); });
    connect(btnBledy, &QPushButton::clicked, this, [this] { Straznik("QPushButton", [this] { btnBledyClick(); }); });
    connect(btnWyczysc, &QPushButton::clicked, this, [this] { Straznik("QPushButton", [this] { memKom->clear(); }); });
    // The on-top box takes effect at once by re-applying window flags.
    connect(cbNaWierzchu, &QCheckBox::clicked, this, [this] { Straznik("QCheckBox", [this] { OdswiezStylFormy(); }); });
    connect(pmiKonfiguracjaDrukarkiFiskalnej, &QAction::triggered, this,
            [this] { Straznik("QAction", [this] { pmiKonfiguracjaDrukarkiFiskalnejClick(); }); });
    connect(pmiTestPobraniaDatyZDrukarkiFiskalnej, &QAction::triggered, this,
            [this] { Straznik("QAction", [this] { pmiTestPobraniaDatyZDrukarkiFiskalnejClick(); }); });
    connect(pmiTestPolaczeniaZDrukarkaFiskalna, &QAction::triggered, this,
            [this] { Straznik("QAction", [this] { pmiTestPolaczeniaZDrukarkaFiskalnaClick(); }); });
    connect(mZamknij, &QAction::triggered, this, [this] { Straznik("QAction", [this] { mZamknijClick(); }); });
    // Any activation first clears a blinking error state. Only a plain click (Trigger) then shows
    // or hides the window.
    connect(FTrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason powod) {
        Straznik("QSystemTrayIcon", [this, powod] {
            FTrayIconMouseDown();
            if (powod == QSystemTrayIcon::Trigger)
                FTrayIconClick();
        });
    });
}

// ---------------------------------------------------------------- start-up

void TfrmMerkonZdalne::FormCreate()
{
    // Lets main-thread scheduling work again; FormDestroy stops it first of all.
    TSynchroZWatkiemGlownym::Wznow();
    // 1. Listener and its handlers.
    tcpServer = std::make_unique<TSerwerTcp>();
    // These handlers run on the server's connection threads, not the main thread.
    tcpServer->OnConnect = [this](TKontekstPolaczenia& k) { tcpServerConnect(k); };
    tcpServer->OnExecute = [this](TKontekstPolaczenia& k) { tcpServerExecute(k); };
    tcpServer->OnDisconnect = [this](TKontekstPolaczenia& k) { tcpServerDisconnect(k); };
    // 2.
    FLogujKomunikacje = false;
    // 3. Event queue and its seven receivers, in this order.
    FKolejkaZdarzenDoPrezentacji = std::make_unique<TKolejkaZdarzenDoPrezentacji>();
    // Each event reaches every receiver whose set holds its type. A connect reaches four receivers
    // and a disconnect five.
    auto& q = *FKolejkaZdarzenDoPrezentacji;
    q.RejestrujOdbiorce(Zbior({tzLogSzczeg}), [this](auto*, const auto& z) { ProcOnZdarzenieDoLoguSzczeg(z); });
    q.RejestrujOdbiorce(Zbior({tzPolaczenie, tzRozlaczenie, tzOdebrano, tzWyslano}),
                        [this](auto*, const auto& z) { ProcOnZdarzenieDoMemo(z); });
    q.RejestrujOdbiorce(Zbior({tzPolaczenie, tzRozlaczenie}),
                        [this](auto*, const auto& z) { ProcOnZdarzenieDoBtnKonfigDrukarki(z); });
    q.RejestrujOdbiorce(Zbior({tzPolaczenie, tzRozlaczenie}),
                        [this](auto*, const auto& z) { ProcOnZdarzenieDoTrayMenu(z); });
    q.RejestrujOdbiorce(Zbior({tzPolaczenie, tzRozlaczenie}),
                        [this](auto*, const auto& z) { ProcOnZdarzenieDoZmiennychElzabEta(z); });
    q.RejestrujOdbiorce(Zbior({tzWyjatekDoLogu}), [this](auto*, const auto& z) { ProcOnZdarzenieWyjatekDoLogu(z); });
    q.RejestrujOdbiorce(Zbior({tzRozlaczenie}), [this](auto*, const auto& z) { ProcOnZdarzenieDoTimera(z); });
    // 4.
    FListaZadanZWatkowIndyDoGlownego = std::make_unique<TListaZadanZWatkowIndyDoGlownego>();
    FListaOdpowiedziZWatkuGlownegoDoIndy = std::make_unique<TListaOdpowiedziZWatkuGlownegoDoIndy>();
    // The one lock around driver use, shared by request runs, both idle timers and operator
    // commands.
    FSekcjaKrytycznaWatkuGlownego = std::make_unique<TSekcjaKrytyczna>();
    // 5.
    FProtokol = std::make_unique<TProtokol>(FKolejkaZdarzenDoPrezentacji.get(), FListaZadanZWatkowIndyDoGlownego.get(),
                                            FListaOdpowiedziZWatkuGlownegoDoIndy.get());
    FProtokol->UstawOkno(this);
    // A connection's WykonajIPoczekaj makes this queue run MerkonZdekodujIWykonajSekwecje on the
    // main thread under the critical section.
    FKolejkaPrzebiegow = std::make_unique<TKolejkaPrzebiegow>(*FSekcjaKrytycznaWatkuGlownego,
                                                              [this] { FProtokol->MerkonZdekodujIWykonajSekwecje(); });
    // The error file sits in the current working directory, unlike the INI and logs, which follow
    // the program directory.
    FProtokol->UstawPlikBledow(QDir::current().absoluteFilePath(QString::fromLatin1(S_NAZWA_PLIKU_BLEDU)));
    // 6. Number and date formats are fixed by the conversion layer.
    // 7.
    FWersjaPlikuStr.clear();
    // The title gets the version only when the executable's version record can be read.
    if (WersjaPliku(QCoreApplication::applicationFilePath(), FWersjaPlikuStr))
        setWindowTitle(QStringLiteral("Wirmax ") + Win1250::doQString(FWersjaPlikuStr));
    // 8.
    FElzabEtaIloscSekundOczekiwaniaNaPakiet = 30;
    FSciezkaPlikuINI = KatalogProgramu() + QString::fromLatin1(S_NAZWA_PLIKU_INI);
    FCzyWspolpracaZDrukarkaFiskalna = true;
    timeout_polaczenia_sek = 0;
    zwalnianie_sterownika_po_czasie_bezczynnosci_sek = 0;
    podtrzymywanie_polaczenia_z_drukarka_po_czasie_bezczynnosci_sek = 0;
    // 9.
    UstawieniaWczytaj();
    // 10. Each product must be a non-negative 32-bit value.
    auto interwal = [](int32_t sek) -> int {
        const int64_t ms = int64_t(sek) * I_sekunda;
        if (sek < 0 || ms > INT32_MAX)
            throw ERangeError(PL("Nieprawidłowy czas w ustawieniach: ") + std::to_string(sek) + " s");
        return int(ms);
    };
    timTimeout->setInterval(interwal(FElzabEtaIloscSekundOczekiwaniaNaPakiet));
    // A zero setting keeps the 10 s interval set in ZbudujKontrolki.
    if (zwalnianie_sterownika_po_czasie_bezczynnosci_sek != 0)
        tmrZwolnijSterownik->setInterval(interwal(zwalnianie_sterownika_po_czasie_bezczynnosci_sek));
    if (podtrzymywanie_polaczenia_z_drukarka_po_czasie_bezczynnosci_sek != 0)
        tmrPodtrzymujPolaczenieZDrukarka->setInterval(
            interwal(podtrzymywanie_polaczenia_z_drukarka_po_czasie_bezczynnosci_sek));
    // 11.
    setVisible(FLogujKomunikacje);
    // 12.
    pmiKonfiguracjaDrukarkiFiskalnej->setVisible(FCzyWspolpracaZDrukarkaFiskalna);
    pmiTestPolaczeniaZDrukarkaFiskalna->setVisible(FCzyWspolpracaZDrukarkaFiskalna);
    // 13.
    if (FProtokol->CzyLogowacInfoSzczegOWywolaniach())
        OtworzLogSzczegolowy();
    // 14. The driver library is bound here, then put into quiet mode.
    FSterownik = std::make_unique<TSterownikMerkon>(QCoreApplication::applicationDirPath());
    FSterownik->mkUstawCzyTrybCichy(true);
    // 15. The receipt key/file associations come with the receipt commands.
    // 16.
    FProtokol->LogujSzczeg(PL("Położenie: ") + Win1250::zQString(QCoreApplication::applicationFilePath()));
    FProtokol->LogujSzczeg("Wersja: " + FWersjaPlikuStr);
    FProtokol->LogujSzczeg("Plik Wirmax.ini: \r\n" + PlikWirmaxIniTresc());
    FProtokol->LogujSzczeg("Merkon.dll wersja: " + PlikMerkonDLLWersja());
    // 17.
    {
        std::lock_guard<TSekcjaKrytyczna> blokada(*FSekcjaKrytycznaWatkuGlownego);
        if (FCzyWspolpracaZDrukarkaFiskalna)
            ZaladujSterownikPantorel();
    }
    // 18.
    UpdateBindings();
    // 19.
    tcpServer->Otworz();
    // 20.
    if (tcpServer->Active())
        StatusPanel0->setText(QStringLiteral("Aktywny"));
    // 21.
    TrayUstaw(false, true);
}

void TfrmMerkonZdalne::OtworzLogSzczegolowy()
{
    const QDateTime teraz = QDateTime::currentDateTime();
    QString sciezka = KatalogProgramu() + QString::fromLatin1(katalog_logow);
    // QDir::mkdir makes one level at a time and fails quietly when the folder exists, so each
    // level is made in turn.
    QDir().mkdir(sciezka);
    sciezka += QLatin1Char('/') + QString::number(teraz.date().year());
    QDir().mkdir(sciezka);
    // Example: March gives "03", so folders sort by month.
    sciezka += QLatin1Char('/') +
               QString::fromStdString(UzupelnijZeraZPrzoduDoDlugosci(std::to_string(teraz.date().month()), 2));
    QDir().mkdir(sciezka);
    sciezka += QLatin1Char('/') + QStringLiteral("WirmaxDebug_") + teraz.toString(QStringLiteral("yyyyMMdd_HHmmss")) +
               QStringLiteral(".log");
    FLog = std::make_unique<TLogTekstowy>(sciezka, true, true);
    // FProtokol holds a plain pointer to the log. FormDestroy clears it before freeing FLog.
    FProtokol->Log = FLog.get();
}

// Empty when the driver object is missing or its version record cannot be read.
std::string TfrmMerkonZdalne::PlikMerkonDLLWersja() const
{
    std::string wersja;
    if (FSterownik)
        WersjaPliku(FSterownik->SciezkaPliku(), wersja);
    return wersja;
}

// ---------------------------------------------------------------- close and shutdown

void TfrmMerkonZdalne::closeEvent(QCloseEvent* e)
{
    // Before FormCreate or after teardown there is nothing to save, so the default close runs.
    if (FZniszczone || !FProtokol) {
        QMainWindow::closeEvent(e);
        return;
    }
    // spontaneous() is true for a close from the window system, such as the title-bar button or
    // Alt+F4, and false for close() from code.
    const bool z_belki = e->spontaneous();
    if (z_belki)
        FProtokol->LogujSzczeg(PL("Zamknięcie okienka krzyżykiem lub Alt+F4"));
    // Saves placement, then ends the event loop. The objects are freed later, by FormDestroy from
    // the destructor.
    Straznik("TfrmMerkonZdalne", [this] { FormClose(); });
    e->accept();
    QCoreApplication::quit();
    if (z_belki)
        FProtokol->LogujSzczeg(PL("Zamknięcie okienka krzyżykiem lub Alt+F4 koniec"));
}

// Deferred with a zero-delay single shot so the minimise completes before the window is restored
// and hidden.
void TfrmMerkonZdalne::changeEvent(QEvent* e)
{
    // Minimising hides the window to the tray; without a notification area it stays
    // minimised, as nothing could bring it back once hidden.
    if (e->type() == QEvent::WindowStateChange && isMinimized() && FLogujKomunikacje &&
        QSystemTrayIcon::isSystemTrayAvailable())
        QTimer::singleShot(0, this, [this] {
            setWindowState(windowState() & ~Qt::WindowMinimized);
            hide();
        });
    QMainWindow::changeEvent(e);
}

void TfrmMerkonZdalne::FormClose()
{
    UstawieniaZapisz();
}

void TfrmMerkonZdalne::FormDestroy()
{
    // Runs once.
    if (FZniszczone)
        return;
    FZniszczone = true;
    // Connections end before anything they use is freed; a connection waiting for
    // the main thread is released instead of being waited for.
    TSynchroZWatkiemGlownym::Zatrzymaj();
    // The run queue stops before the server closes, so no new run starts while connections are
    // being shut.
    if (FKolejkaPrzebiegow)
        FKolejkaPrzebiegow->Zatrzymaj();
    if (tcpServer)
        tcpServer->Zamknij();
    if (FKolejkaZdarzenDoPrezentacji) {
        try {
            // Events still queued, such as exceptions waiting for the error file, are delivered
            // while their receivers still exist. Failures are ignored.
            FKolejkaZdarzenDoPrezentacji->PrzekazZdarzeniaOdbiorcom();
        }
        catch (...) {
        }
    }
    ZamknijOknoOczekiwania();
    // The driver is released only if it is loaded, and the flag is cleared even when the release
    // throws.
    if (FProtokol && FProtokol->CzyZaladowanoSterownikPantorel()) {
        try {
            ZwolnijSterownikPantorel();
        }
        catch (...) {
        }
        FProtokol->UstawCzyZaladowanoSterownikPantorel(false);
        tmrZwolnijSterownik->stop();
        tmrPodtrzymujPolaczenieZDrukarka->stop();
    }
    if (FProtokol)
        FProtokol->LogujSzczeg(PL("Wyładowanie okienka z pamięci"));
    // The log pointer is cleared before FLog is freed.
    if (FProtokol)
        FProtokol->Log = nullptr;
    FLog.reset();
    // The run queue goes before FProtokol because its callback calls FProtokol. FProtokol goes
    // before the section and lists it was given.
    FKolejkaPrzebiegow.reset();
    FProtokol.reset();
    FSekcjaKrytycznaWatkuGlownego.reset();
    FListaOdpowiedziZWatkuGlownegoDoIndy.reset();
    FListaZadanZWatkowIndyDoGlownego.reset();
    FKolejkaZdarzenDoPrezentacji.reset();
    tcpServer.reset();
    FSterownik.reset();
    tmrMiganieIkony->stop();
    if (FTrayIcon)
        FTrayIcon->hide();
}

// ---------------------------------------------------------------- exceptions

std::string TfrmMerkonZdalne::WyjatekZamienNaKomunikat(const Exception& E)
{
    // Both parts are Windows-1250 text, ready for the error file.
    return PL("Wyjątek: ") + E.ClassName() + PL(", treść: ") + E.Message();
}

// Safe to call from connection threads: it only posts an event, and the error file is written when
// the queue delivers it on the main thread.
void TfrmMerkonZdalne::ZapiszWyjatekDoLogu(const std::string& klientIP, int32_t klientPort, const Exception& E)
{
    PostujZdarzenie(tzWyjatekDoLogu, WyjatekZamienNaKomunikat(E), klientIP, klientPort);
}

void TfrmMerkonZdalne::ZapiszWyjatekDoLogu(const Exception& E)
{
    ZapiszWyjatekDoLogu(std::string(), 0, E);
}

// Writes straight to the error file as several CR LF lines: sender, class and message. Nothing is
// written before FormCreate.
void TfrmMerkonZdalne::ProcOnException(const std::string& nadawca, const std::exception& E)
{
    try {
        const std::string tekst = PL("Nieobsłużony błąd:\r\nNadawca: ") + nadawca + "\r\n" + PL("Klasa błędu: ") +
                                  KlasaBledu(E) + "\r\n" + PL("Komunikat błędu: ") + KomunikatBledu(E);
        if (FProtokol)
            FProtokol->ZapiszBlad(tekst);
    }
    catch (...) {
        // An error while recording an error is lost.
    }
}

// A std::exception is recorded with its class. Anything else is recorded as an Exception with the
// text "Unknown exception". Nothing thrown inside f escapes.
void TfrmMerkonZdalne::Straznik(const char* nadawca, const std::function<void()>& f)
{
    try {
        f();
    }
    catch (const std::exception& e) {
        ProcOnException(nadawca, e);
    }
    catch (...) {
        ProcOnException(nadawca, Exception("Unknown exception"));
    }
}

// ---------------------------------------------------------------- events

void TfrmMerkonZdalne::PostujZdarzenie(TTypZdarzenia typ, const std::string& tekst, const std::string& ip, int32_t port)
{
    // Before FormCreate or after teardown, events are dropped.
    if (!FKolejkaZdarzenDoPrezentacji)
        return;
    // Traffic lines have one receiver, the traffic view, which shows them only when
    // the view is on (a setting fixed before the listener opens): without it, posting
    // would only wake the main thread twice per request for nothing.
    if ((typ == tzOdebrano || typ == tzWyslano) && !FLogujKomunikacje)
        return;
    TMyNotify(typ, tekst, ip, port, FKolejkaZdarzenDoPrezentacji.get()).Notify();
}

void TfrmMerkonZdalne::PostujSzczeg(const std::string& tekst, const std::string& ip, int32_t port)
{
    // Detail events only matter when the detail log is kept; skip the copy otherwise.
    if (!FProtokol || !FProtokol->CzyLogowacInfoSzczegOWywolaniach())
        return;
    // Posted through the queue so a connection thread never writes the log file itself.
    PostujZdarzenie(tzLogSzczeg, tekst, ip, port);
}

void TfrmMerkonZdalne::ProcOnZdarzenieDoLoguSzczeg(const TZdarzenieRekord& z)
{
    FProtokol->LogujSzczeg(z.komunikat);
}

void TfrmMerkonZdalne::ProcOnZdarzenieDoMemo(const TZdarzenieRekord& z)
{
    if (!FLogujKomunikacje)
        return;
    // The time shown is the record's own time, not the time the line is added to the view.
    const std::string stempel = Win1250::zQString(z.czas.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
    std::string linia;
    switch (z.typZdarzenia) {
    case tzPolaczenie:
        linia = PL("Podłączony: \r\n IP: ") + z.klientIP + ":" + std::to_string(z.klientPort) + " godz: " + stempel;
        break;
    case tzRozlaczenie:
        linia = PL("Rozłączony: \r\n IP: ") + z.klientIP + ":" + std::to_string(z.klientPort) + " godz: " + stempel;
        break;
    case tzOdebrano:
        linia = "Odebrane: " + z.komunikat;
        break;
    case tzWyslano:
        linia = PL("Wysłane: ") + z.komunikat;
        break;
    default:
        return;
    }
    DodajDoWidokuRuchu(linia);
}

void TfrmMerkonZdalne::DodajDoWidokuRuchu(const std::string& tekst)
{
    // CR LF inside a text shows as several lines of one entry.
    QString t = Win1250::doQString(tekst);
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    memKom->appendPlainText(t);
}

// Configuring the printer from the window is blocked while a client is connected.
void TfrmMerkonZdalne::ProcOnZdarzenieDoBtnKonfigDrukarki(const TZdarzenieRekord& z)
{
    if (z.typZdarzenia == tzPolaczenie)
        btnKonfigDrukarki->setEnabled(false);
    if (z.typZdarzenia == tzRozlaczenie)
        btnKonfigDrukarki->setEnabled(true);
}

void TfrmMerkonZdalne::ProcOnZdarzenieDoTrayMenu(const TZdarzenieRekord& z)
{
    if (z.typZdarzenia == tzPolaczenie)
        TrayUstawMenu(false);
    if (z.typZdarzenia == tzRozlaczenie)
        TrayUstawMenu(true);
}

// A connect resets both packet counters. Either event ends any limited wait for a packet.
void TfrmMerkonZdalne::ProcOnZdarzenieDoZmiennychElzabEta(const TZdarzenieRekord& z)
{
    if (z.typZdarzenia == tzPolaczenie) {
        ElzabEtaCalkowitaIloscPaczek = 0;
        ElzabEtaNumerOstatnioPrzetworzonejPaczki = 0;
    }
    ElzabEtaOgraniczoneOczekiwanieNaPaczke = false;
}

void TfrmMerkonZdalne::ProcOnZdarzenieWyjatekDoLogu(const TZdarzenieRekord& z)
{
    // A file that cannot be written must not keep this event at the head of the
    // queue for ever, blocking every later event: the failure is reported and dropped.
    try {
        FProtokol->ZapiszBlad(z.komunikat);
        if (FProtokol->Log)
            FProtokol->Log->Loguj(z.komunikat);
    }
    catch (const std::exception& e) {
        // stderr gets UTF-8, because the message is in Windows-1250.
        std::fprintf(stderr, "Wirmax: %s\n", Win1250::doUtf8(KomunikatBledu(e)).c_str());
    }
}

// A disconnect stops the packet-wait timeout.
void TfrmMerkonZdalne::ProcOnZdarzenieDoTimera(const TZdarzenieRekord&)
{
    timTimeout->stop();
}

void TfrmMerkonZdalne::timTimeoutTimer()
{
    FProtokol->LogujSzczeg("timTimeoutTimer");
    timTimeout->stop();
    FProtokol->LogujSzczeg("timTimeoutTimer koniec");
}

// ---------------------------------------------------------------- listener

void TfrmMerkonZdalne::UpdateBindings()
{
    FProtokol->LogujSzczeg("UpdateBindings");
    // 0 passes the check.
    if (FNumerPortuTCPIP < 0 || FNumerPortuTCPIP > 65535)
        throw ERangeError(PL("Numer portu TCP/IP spoza zakresu 0..65535: ") + std::to_string(FNumerPortuTCPIP));
    tcpServer->DefaultPort = FNumerPortuTCPIP;
    FProtokol->LogujSzczeg("UpdateBindings koniec");
}

void TfrmMerkonZdalne::tcpServerConnect(TKontekstPolaczenia& AContext)
{
    const std::string& ip = AContext.KlientIP();
    const int32_t port = AContext.KlientPort();
    PostujSzczeg("tcpServerConnect", ip, port);
    try {
        // Zero or less keeps the socket's own read timeout. Example: 20 s becomes 20000 ms; above
        // 2147483 s the product overflows and throws EIntOverflow.
        if (timeout_polaczenia_sek > 0) {
            const int64_t ms = int64_t(timeout_polaczenia_sek) * I_sekunda;
            if (ms > INT32_MAX)
                throw EIntOverflow("Integer overflow");
            AContext.UstawCzasOdczytu(int32_t(ms));
        }
        PostujZdarzenie(tzPolaczenie, std::string(), ip, port);
    }
    catch (const EConnClosedGracefully&) {
        throw;
    }
    catch (const Exception& e) {
        ZapiszWyjatekDoLogu(ip, port, e);
    }
    PostujSzczeg("tcpServerConnect koniec", ip, port);
}

void TfrmMerkonZdalne::tcpServerDisconnect(TKontekstPolaczenia& AContext)
{
    const std::string& ip = AContext.KlientIP();
    const int32_t port = AContext.KlientPort();
    PostujSzczeg("tcpServerDisconnect", ip, port);
    try {
        PostujZdarzenie(tzRozlaczenie, std::string(), ip, port);
    }
    catch (const EConnClosedGracefully&) {
        throw;
    }
    catch (const Exception& e) {
        ZapiszWyjatekDoLogu(ip, port, e);
    }
    PostujSzczeg("tcpServerDisconnect koniec", ip, port);
}

void TfrmMerkonZdalne::tcpServerExecute(TKontekstPolaczenia& AContext)
{
    const std::string ip = AContext.KlientIP();
    const int32_t port = AContext.KlientPort();
    PostujSzczeg("tcpServerExecute", ip, port);
    // The GUID pairs this connection's task with its answers in the shared lists.
    const std::string guid_zadania = ZwrocNowyGuidJakoString();
    PostujSzczeg("tcpServerExecute, utworzono id zadania", ip, port);

    std::string Msg;
    try {
        Msg = AContext.CzytajLinie();
    }
    catch (const Exception& e) {
        PostujSzczeg(PL("wyjątek podczas odczytano MSG: ") + e.Message(), ip, port);
        throw;
    }
    // An empty line ends the connection without a reply.
    if (Msg.empty()) {
        AContext.Zamknij();
        return;
    }
    PostujSzczeg("odczytano MSG:", ip, port);
    PostujSzczeg(Msg, ip, port);

    try {
        PostujZdarzenie(tzOdebrano, Msg, ip, port);
        // Only a line starting with TAB is a command; anything else gets one fixed reply and no
        // run.
        if (Msg[0] != '\t') {
            AContext.PiszLinie("nie rozpoznane polecenie");
        }
        else {
            // Whatever happens below, the idle timers are re-armed afterwards. Both
            // switches are queued to the main thread without waiting: queued calls run
            // in order, so the timers stop before this request's run and re-arm after it.
            struct TPrzywrocTimery {
                TfrmMerkonZdalne* okno;
                // Runs on every exit from the else block, including an exception or a closed
                // connection.
                ~TPrzywrocTimery()
                {
                    TSynchroZWatkiemGlownym::Zaplanuj([o = okno] {
                        o->UstawEnabledTimeraZwalniajacegoSterownikWgZmiennej();
                        o->UstawEnabledTimeraPodtrzymujacegoPolaczenieZDrukarkaWgZmiennej();
                    });
                }
            } przywroc{this};
            TSynchroZWatkiemGlownym::Zaplanuj([this] {
                UstawEnabledTimeraZwalniajacegoSterownikNaFalse();
                UstawEnabledTimeraPodtrzymujacegoPolaczenieZDrukarkaNaFalse();
            });
            PostujSzczeg("zatrzymano timery", ip, port);
            // The task is queued before the run, so the run can find it.
            FListaZadanZWatkowIndyDoGlownego->DodajZadanie(guid_zadania, Msg);
            PostujSzczeg(PL("dodano zadanie do kolejki dla wątku głównego"), ip, port);
            PostujSzczeg(PL("podniesiono sekcję krytyczną wątku głownego"), ip, port);
            // The run may have executed another connection's task, so a failed run
            // is recorded here but this connection still collects its own answer
            // (an end marker stands in for it when its own task failed).
            try {
                // Blocks this thread until a main-thread run has finished under the critical
                // section.
                FKolejkaPrzebiegow->WykonajIPoczekaj();
            }
            catch (const EConnClosedGracefully&) {
                throw;
            }
            catch (const Exception& e) {
                ZapiszWyjatekDoLogu(ip, port, e);
            }
            catch (const std::exception& e) {
                ZapiszWyjatekDoLogu(ip, port, Exception(KomunikatBledu(e)));
            }
            // Answers are numbered from 1, and each poll returns false until the numbered answer
            // is ready. Example: a three-line answer is read as numbers 1, 2 and 3, with the third
            // flagged last.
            int32_t numer_odpowiedzi = 1;
            bool czy_ostatnia = false, czy_bez_linii = false;
            for (;;) {
                Msg.clear();
                // The sleep comes before every poll, the first included, so each answer line costs
                // at least 50 ms.
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                if (!FListaOdpowiedziZWatkuGlownegoDoIndy->OdbierzOdpowiedz(guid_zadania, numer_odpowiedzi, Msg,
                                                                            czy_ostatnia, czy_bez_linii)) {
                    // While no answer is ready, a closed client is the only way out of this loop.
                    if (AContext.CzyZamkniete())
                        throw EConnClosedGracefully("Connection Closed Gracefully.");
                    continue;
                }
                if (czy_bez_linii)
                    break; // the run of this task failed; the error is recorded
                AContext.PiszLinie(Msg);
                PostujZdarzenie(tzWyslano, Msg, ip, port);
                if (czy_ostatnia)
                    break;
                ++numer_odpowiedzi;
            }
        }
    }
    catch (const EConnClosedGracefully&) {
        throw;
    }
    catch (const Exception& e) {
        ZapiszWyjatekDoLogu(ip, port, e);
    }
    catch (const std::exception& e) {
        ZapiszWyjatekDoLogu(ip, port, Exception(KomunikatBledu(e)));
    }
    PostujSzczeg("tcpServerExecute koniec", ip, port);
}

// ---------------------------------------------------------------- driver

TSterownikMerkon& TfrmMerkonZdalne::Sterownik()
{
    // Throws before FormCreate has made the driver object and after teardown.
    if (!FSterownik)
        throw Exception(PL("Biblioteka sterownika drukarki fiskalnej nie jest załadowana"));
    return *FSterownik;
}

void TfrmMerkonZdalne::ZaladujSterownikPantorel()
{
    FProtokol->LogujSzczeg("ZaladujSterownikPantorel");
    // The driver gets its folder as UTF-16.
    const std::u16string sciezka = KatalogSterownika().toStdU16String();
    int32_t wynik = 0;
    try {
        WyswietlOknoOczekiwania(this, PL("Trwa ładowanie sterownika drukarki fiskalnej..."));
        try {
            FProtokol->LogujSzczeg("mkZaladujSterownik przed");
            wynik = Sterownik().mkZaladujSterownik(sciezka);
            FProtokol->LogujSzczeg("mkZaladujSterownik po");
            // The loaded flag is set only on result 0. The idle timers then start or stop
            // according to their settings.
            if (wynik == 0) {
                FProtokol->UstawCzyZaladowanoSterownikPantorel(true);
                if (zwalnianie_sterownika_po_czasie_bezczynnosci_sek != 0)
                    tmrZwolnijSterownik->start();
                else
                    tmrZwolnijSterownik->stop();
                if (podtrzymywanie_polaczenia_z_drukarka_po_czasie_bezczynnosci_sek != 0)
                    tmrPodtrzymujPolaczenieZDrukarka->start();
                else
                    tmrPodtrzymujPolaczenieZDrukarka->stop();
            }
        }
        catch (...) {
            // The waiting window closes on every path out of the load.
            ZamknijOknoOczekiwania();
            throw;
        }
        ZamknijOknoOczekiwania();
        // A nonzero load result becomes an Exception with the driver's own description.
        if (wynik != 0) {
            FProtokol->LogujSzczeg("mkOpisBledu przed");
            const std::string opis = Sterownik().mkOpisBledu(wynik);
            FProtokol->LogujSzczeg("mkOpisBledu po");
            throw Exception(opis);
        }
    }
    catch (const Exception& e) {
        // Example: "Unable to open com port 3" from EComPort matches after lowercasing the prefix,
        // so it is rethrown with a Polish lead-in. Other errors pass through unchanged.
        const std::string poczatek = "unable to open com port";
        std::string m = e.Message().substr(0, poczatek.size());
        for (auto& c : m)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        if (e.ClassName() == "EComPort" && m == poczatek)
            throw Exception(PL("Próba komunikacji z drukarką fiskalną nie powiodła się.\r\n") + e.Message());
        throw;
    }

    // A failure from here on throws with the loaded flag already set, so the timers and a later
    // release still treat the driver as loaded.
    std::string typ_drukarki, wersja_druk;
    wynik = Sterownik().mkWersjaDrukarki(typ_drukarki, wersja_druk);
    if (wynik != 0)
        throw Exception(Sterownik().mkOpisBledu(wynik));
    FProtokol->LogujSzczeg("Typ drukarki: " + typ_drukarki);
    FProtokol->LogujSzczeg("Wersja drukarki: " + wersja_druk);
    std::string numer_unikatowy;
    wynik = Sterownik().mkNumerUnikatowy(numer_unikatowy);
    if (wynik != 0)
        throw Exception(Sterownik().mkOpisBledu(wynik));
    FProtokol->LogujSzczeg("Numer unikatowy: " + numer_unikatowy);
    FProtokol->LogujSzczeg("mkWyswietlZegarNaWyswietlaczu przed");
    wynik = Sterownik().mkWyswietlZegarNaWyswietlaczu();
    FProtokol->LogujSzczeg("mkWyswietlZegarNaWyswietlaczu po");
    if (wynik != 0) {
        FProtokol->LogujSzczeg("mkOpisBledu przed");
        const std::string opis = Sterownik().mkOpisBledu(wynik);
        FProtokol->LogujSzczeg("mkOpisBledu pp");
        throw Exception(opis);
    }
    FProtokol->LogujSzczeg("ZaladujSterownikPantorel koniec");
}

// The port-close result is ignored; only the release result decides the return value, which the
// callers shown do not use.
bool TfrmMerkonZdalne::ZwolnijSterownikPantorel()
{
    FProtokol->LogujSzczeg("ZwolnijSterownikPantorel");
    FProtokol->LogujSzczeg("mkZamknijPort przed");
    Sterownik().mkZamknijPort();
    FProtokol->LogujSzczeg("mkZamknijPort po");
    FProtokol->LogujSzczeg("mkZwolnijSterownik przed");
    const int32_t wynik = Sterownik().mkZwolnijSterownik();
    FProtokol->LogujSzczeg("mkZwolnijSterownik po");
    FProtokol->LogujSzczeg("ZwolnijSterownikPantorel koniec");
    return wynik == 0;
}

void TfrmMerkonZdalne::tmrZwolnijSterownikTimer()
{
    // A connection holding the lock stopped this timer before taking it and re-arms
    // it when done, so a busy lock means this firing is stale.
    std::unique_lock<TSekcjaKrytyczna> blokada(*FSekcjaKrytycznaWatkuGlownego, std::try_to_lock);
    if (!blokada.owns_lock())
        return;
    // After a release both timers stop and stay off until a later load starts them.
    if (FProtokol->CzyZaladowanoSterownikPantorel()) {
        ZwolnijSterownikPantorel();
        FProtokol->UstawCzyZaladowanoSterownikPantorel(false);
        tmrZwolnijSterownik->stop();
        tmrPodtrzymujPolaczenieZDrukarka->stop();
    }
}

// The keep-alive and the operator's connection test ask the printer alike.
std::string TfrmMerkonZdalne::ZapytajONumerDrukarki()
{
    std::string nr_unikatowy_drukarki;
    FProtokol->LogujSzczeg("mkNumerUnikatowy przed");
    const int32_t wynik = Sterownik().mkNumerUnikatowy(nr_unikatowy_drukarki);
    FProtokol->LogujSzczeg("mkNumerUnikatowy po");
    if (wynik == 0)
        return PL("Połączono z drukarką o numerze: ") + nr_unikatowy_drukarki;
    FProtokol->LogujSzczeg("mkOpisBledu przed");
    std::string komunikat = PL("Błąd komunikacji z drukarką.\r\n") + Sterownik().mkOpisBledu(wynik);
    FProtokol->LogujSzczeg("mkOpisBledu po");
    return komunikat;
}

// Skipped when the lock is busy, for the same reason as the release timer. The answer is only
// logged.
void TfrmMerkonZdalne::tmrPodtrzymujPolaczenieZDrukarkaTimer()
{
    std::unique_lock<TSekcjaKrytyczna> blokada(*FSekcjaKrytycznaWatkuGlownego, std::try_to_lock);
    if (!blokada.owns_lock())
        return;
    FProtokol->LogujSzczeg(PL("Podtrzymanie połączenia z drukarką początek"));
    if (FProtokol->CzyZaladowanoSterownikPantorel()) {
        FProtokol->LogujSzczeg(ZapytajONumerDrukarki());
    }
    else {
        FProtokol->LogujSzczeg(PL("Połączenie nie jest już aktywne, brak załadowanego sterownika."));
    }
    FProtokol->LogujSzczeg(PL("Podtrzymanie połączenia z drukarką koniec"));
}

void TfrmMerkonZdalne::UstawEnabledTimeraZwalniajacegoSterownikNaFalse()
{
    tmrZwolnijSterownik->stop();
}
void TfrmMerkonZdalne::UstawEnabledTimeraPodtrzymujacegoPolaczenieZDrukarkaNaFalse()
{
    tmrPodtrzymujPolaczenieZDrukarka->stop();
}
void TfrmMerkonZdalne::UstawEnabledTimeraZwalniajacegoSterownikWgZmiennej()
{
    // start() restarts the countdown, so the idle time counts from the end of the last request.
    // Nothing starts unless the driver is loaded and the setting is nonzero.
    if (FProtokol && FProtokol->CzyZaladowanoSterownikPantorel() &&
        zwalnianie_sterownika_po_czasie_bezczynnosci_sek != 0)
        tmrZwolnijSterownik->start();
    else
        tmrZwolnijSterownik->stop();
}
void TfrmMerkonZdalne::UstawEnabledTimeraPodtrzymujacegoPolaczenieZDrukarkaWgZmiennej()
{
    if (FProtokol && FProtokol->CzyZaladowanoSterownikPantorel() &&
        podtrzymywanie_polaczenia_z_drukarka_po_czasie_bezczynnosci_sek != 0)
        tmrPodtrzymujPolaczenieZDrukarka->start();
    else
        tmrPodtrzymujPolaczenieZDrukarka->stop();
}

// ---------------------------------------------------------------- tray and view

void TfrmMerkonZdalne::TrayUstaw(bool czy_blad, bool czy_wlaczone_menu)
{
    // Unlike the one-argument form, this form needs FProtokol to exist.
    FProtokol->LogujSzczeg("TrayUstaw");
    TrayUstaw(czy_blad);
    TrayUstawMenu(czy_wlaczone_menu);
    FProtokol->LogujSzczeg("TrayUstaw koniec");
}

void TfrmMerkonZdalne::TrayUstaw(bool czy_blad)
{
    if (FProtokol)
        FProtokol->LogujSzczeg("TrayUstaw");
    if (czy_blad) {
        // The error appearance: the two images of the second list, alternating.
        FTrayIcon->setToolTip(Win1250::doQString(PL("Wirmax - wystąpiły błędy.\nZobacz plik Wirmax_bledy.txt")));
        // Blinking starts only once. A repeated error call leaves the frame and the timer running
        // as they are.
        if (!FIkonyMigaja) {
            FIkonyMigaja = true;
            FNumerIkony = 0;
            FTrayIcon->setIcon(ImageList2(0));
            tmrMiganieIkony->start();
        }
        // The error branch leaves the tray's visibility as it was.
        return;
    }
    FTrayIcon->setToolTip(
        Win1250::doQString(PodpowiedzTrayZwykla(FWersjaPlikuStr, tcpServer ? tcpServer->DefaultPort : 0)));
    FIkonyMigaja = false;
    tmrMiganieIkony->stop();
    FTrayIcon->setIcon(ImageList1());
    if (QSystemTrayIcon::isSystemTrayAvailable())
        FTrayIcon->show();
    if (FProtokol)
        FProtokol->LogujSzczeg("TrayUstaw koniec");
}

// Example: version "1.2" and port 9200 give "Wirmax\nWersja: 1.2\nPort: 9200". The result is cut
// to at most 64 bytes.
std::string TfrmMerkonZdalne::PodpowiedzTrayZwykla(const std::string& wersja, int32_t port)
{
    std::string podpowiedz;
    podpowiedz = DodajStr(podpowiedz, "Wirmax");
    if (!wersja.empty())
        podpowiedz = DodajStr(podpowiedz, "Wersja: " + wersja);
    podpowiedz = DodajStr(podpowiedz, "Port: " + std::to_string(port));
    size_t a = 0;
    while (a < podpowiedz.size() && podpowiedz[a] == ' ')
        ++a;
    return podpowiedz.substr(a, 64);
}

bool TfrmMerkonZdalne::CzyIkonyMigaja() const
{
    return FIkonyMigaja;
}
QString TfrmMerkonZdalne::PodpowiedzTray() const
{
    return FTrayIcon->toolTip();
}

void TfrmMerkonZdalne::TrayUstawMenu(bool czy_widoczne)
{
    if (FProtokol)
        FProtokol->LogujSzczeg("TrayUstawMenu");
    // Only the configuration item follows this switch. The test items stay enabled.
    pmiKonfiguracjaDrukarkiFiskalnej->setEnabled(czy_widoczne);
    if (FProtokol)
        FProtokol->LogujSzczeg("TrayUstawMenu koniec");
}

void TfrmMerkonZdalne::OdswiezStylFormy()
{
    const bool na_wierzchu = cbNaWierzchu->isChecked();
    // Nothing to do when the flag already matches.
    if (bool(windowFlags() & Qt::WindowStaysOnTopHint) == na_wierzchu)
        return;
    const bool widoczne = isVisible();
    const QRect polozenie = geometry();
    // Changing window flags hides a visible window, so it is shown again below.
    setWindowFlag(Qt::WindowStaysOnTopHint, na_wierzchu);
    // New flags make Qt take the client position for the frame's at the next show,
    // which would move the window by its frame on every start with the box ticked.
    setGeometry(polozenie);
    if (widoczne)
        show();
}

// Example: ("3", 2) gives "03". A string already at or over the length comes back unchanged.
std::string TfrmMerkonZdalne::UzupelnijZeraZPrzoduDoDlugosci(const std::string& str, int zadana_dlugosc)
{
    if (int(str.size()) >= zadana_dlugosc)
        return str;
    return std::string(size_t(zadana_dlugosc) - str.size(), '0') + str;
}

void TfrmMerkonZdalne::FTrayIconClick()
{
    // With the traffic view off, clicking never shows the window.
    if (!FLogujKomunikacje)
        return;
    if (isVisible())
        hide();
    else {
        show();
        raise();
        activateWindow();
    }
}

void TfrmMerkonZdalne::FTrayIconMouseDown()
{
    FProtokol->LogujSzczeg("FTrayIconMouseDown");
    // Any tray activation clears the error blink, back to the normal icon and menu.
    if (FIkonyMigaja)
        TrayUstaw(false, true);
    FProtokol->LogujSzczeg("FTrayIconMouseDown koniec");
}

// ---------------------------------------------------------------- operator commands

void TfrmMerkonZdalne::WykonajPodSekcja(const char* nadawca, std::function<void()> f)
{
    if (!FSekcjaKrytycznaWatkuGlownego)
        return;
    // Never blocks the main thread: if the lock is busy, the whole command is retried every 50 ms
    // until a run lets go.
    std::unique_lock<TSekcjaKrytyczna> blokada(*FSekcjaKrytycznaWatkuGlownego, std::try_to_lock);
    if (!blokada.owns_lock()) {
        // A connection's run is under way; wait our turn without blocking the main thread.
        QTimer::singleShot(50, this, [this, nadawca, f = std::move(f)]() mutable {
            Straznik(nadawca, [&] { WykonajPodSekcja(nadawca, std::move(f)); });
        });
        return;
    }
    f();
}

void TfrmMerkonZdalne::CzekajNaGlownymWatku(int ms)
{
    // Sleeps on the main thread, so the event loop and all main-thread work, queued runs included,
    // pause for the whole wait.
    QThread::msleep(ulong(ms));
}

void TfrmMerkonZdalne::pmiKonfiguracjaDrukarkiFiskalnejClick()
{
    // Releases the driver, runs the driver's printer options with argument 0, then loads it again.
    // A load failure ends up in Straznik's error record.
    WykonajPodSekcja("QAction", [this] {
        FProtokol->LogujSzczeg("pmiKonfiguracjaDrukarkiFiskalnejClick");
        if (FProtokol->CzyZaladowanoSterownikPantorel()) {
            ZwolnijSterownikPantorel();
            FProtokol->UstawCzyZaladowanoSterownikPantorel(false);
            tmrZwolnijSterownik->stop();
            tmrPodtrzymujPolaczenieZDrukarka->stop();
        }
        FProtokol->LogujSzczeg("mkOpcjeDrukarek2 przed");
        Sterownik().mkOpcjeDrukarek2(0);
        FProtokol->LogujSzczeg("mkOpcjeDrukarek2 po");
        ZaladujSterownikPantorel();
        FProtokol->LogujSzczeg("pmiKonfiguracjaDrukarkiFiskalnejClick koniec");
    });
}

void TfrmMerkonZdalne::pmiTestPolaczeniaZDrukarkaFiskalnaClick()
{
    WykonajPodSekcja("QAction", [this] {
        FProtokol->LogujSzczeg("pmiTestPolaczeniaZDrukarkaFiskalnaClick");
        if (!FProtokol->CzyZaladowanoSterownikPantorel())
            ZaladujSterownikPantorel();
        if (FProtokol->CzyZaladowanoSterownikPantorel()) {
            // The printer's answer stays on screen for two seconds.
            WyswietlOknoOczekiwania(this, ZapytajONumerDrukarki());
            try {
                CzekajNaGlownymWatku(2000);
            }
            catch (...) {
                ZamknijOknoOczekiwania();
                throw;
            }
            ZamknijOknoOczekiwania();
        }
        FProtokol->LogujSzczeg("pmiTestPolaczeniaZDrukarkaFiskalnaClick koniec");
    });
}

// The driver load closes the one waiting window on its way out; the date test's
// later texts must reopen it, or the operator would never see the date.
void TfrmMerkonZdalne::NapisOknaTestuDaty(const std::string& tekst)
{
    if (frmOknoOczekiwania)
        NapisOknoOczekiwania(tekst);
    else
        WyswietlOknoOczekiwania(this, tekst);
}

void TfrmMerkonZdalne::pmiTestPobraniaDatyZDrukarkiFiskalnejClick()
{
    WykonajPodSekcja("QAction", [this] {
        FProtokol->LogujSzczeg("pmiTestPobraniaDatyZDrukarkiFiskalnejClick");
        WyswietlOknoOczekiwania(this, PL("Proszę czekać..."));
        try {
            // The load closes the waiting window, which is why the later texts go through
            // NapisOknaTestuDaty.
            if (!FProtokol->CzyZaladowanoSterownikPantorel()) {
                NapisOknoOczekiwania(PL("Ładowanie sterownika..."));
                ZaladujSterownikPantorel();
            }
            if (FProtokol->CzyZaladowanoSterownikPantorel()) {
                FProtokol->LogujSzczeg("mkPobierzDate przed");
                NapisOknaTestuDaty(PL("Pobieranie daty..."));
                int32_t rok = 0, miesiac = 0, dzien = 0;
                const int32_t wynik = Sterownik().mkPobierzDate(rok, miesiac, dzien);
                FProtokol->LogujSzczeg("mkPobierzDate po");
                std::string komunikat;
                if (wynik != 0) {
                    FProtokol->LogujSzczeg("mkOpisBledu przed");
                    komunikat = PL("Błąd komunikacji z drukarką.\r\n") + Sterownik().mkOpisBledu(wynik);
                    FProtokol->LogujSzczeg("mkOpisBledu po");
                }
                else {
                    komunikat = KomunikatDatyDrukarki(rok, miesiac, dzien);
                }
                NapisOknaTestuDaty(komunikat);
                CzekajNaGlownymWatku(2000);
            }
        }
        catch (...) {
            ZamknijOknoOczekiwania();
            throw;
        }
        ZamknijOknoOczekiwania();
        FProtokol->LogujSzczeg("pmiTestPobraniaDatyZDrukarkiFiskalnejClick koniec");
    });
}

std::string TfrmMerkonZdalne::KomunikatDatyDrukarki(int32_t rok, int32_t miesiac, int32_t dzien)
{
    // Example: (24, 3, 5) becomes 2024 and gives "2024.03.05".
    if (rok < 100)
        rok += 2000;
    if (rok < 0 || rok > 65535 || miesiac < 0 || miesiac > 65535 || dzien < 0 || dzien > 65535)
        throw ERangeError("Range check error");
    // Four-digit years only, as the short date format has room for no more.
    if (rok < 1 || rok > 9999 || !QDate::isValid(rok, miesiac, dzien))
        throw EConvertError("Invalid argument to date encode");
    return "Data ustawiona w drukarce: " +
           Win1250::zQString(QDate(rok, miesiac, dzien).toString(QStringLiteral("yyyy.MM.dd")));
}

void TfrmMerkonZdalne::btnBledyClick()
{
    FProtokol->LogujSzczeg("btnBledyClick");
    {
        // The viewer is scoped, so it is destroyed as soon as Wyswietl returns.
        TfrmZdalnyBledy przegladarka(this);
        przegladarka.Wyswietl(FProtokol->PlikBledow());
    }
    FProtokol->LogujSzczeg("btnBledyClick koniec");
}

void TfrmMerkonZdalne::btnKonfigDrukarkiClick()
{
    FProtokol->LogujSzczeg("btnKonfigDrukarkiClick");
    // The button and the menu item run the same locked command.
    pmiKonfiguracjaDrukarkiFiskalnejClick();
    FProtokol->LogujSzczeg("btnKonfigDrukarkiClick koniec");
}

void TfrmMerkonZdalne::mZamknijClick()
{
    FProtokol->LogujSzczeg("mZamknijClick");
    // No close event follows, so FormDestroy runs only when the window is destroyed after the loop
    // ends.
    Straznik("TfrmMerkonZdalne", [this] { FormClose(); });
    QCoreApplication::quit();
    FProtokol->LogujSzczeg("mZamknijClick koniec");
}

// ---------------------------------------------------------------- settings

void TfrmMerkonZdalne::UstawieniaWczytaj()
{
    FProtokol->LogujSzczeg("UstawieniaWczytaj");
    TPlikIni ini(FSciezkaPlikuINI);

    // A missing key is written with the current value, so the INI fills in over time. The
    // traffic-view switch and the window keys are only read here.
    if (ini.KluczIstnieje(S_INI_SEKCJA_ELZAB_ETA, S_INI_ELZAB_ETA_ILOSC_SEKUND_OCZEKIWANIA_NA_PAKIET))
        FElzabEtaIloscSekundOczekiwaniaNaPakiet =
            ini.CzytajInt(S_INI_SEKCJA_ELZAB_ETA, S_INI_ELZAB_ETA_ILOSC_SEKUND_OCZEKIWANIA_NA_PAKIET,
                          FElzabEtaIloscSekundOczekiwaniaNaPakiet);
    else
        ini.ZapiszInt(S_INI_SEKCJA_ELZAB_ETA, S_INI_ELZAB_ETA_ILOSC_SEKUND_OCZEKIWANIA_NA_PAKIET,
                      FElzabEtaIloscSekundOczekiwaniaNaPakiet);

    // Only the exact text "T" turns the traffic view on.
    FLogujKomunikacje = ini.CzytajStr(S_INI_SEKCJA_OGOLNE, S_INI_SEKCJA_OGOLNE_LOGUJ_KOMUNIKACJE, "N") == "T";

    if (ini.KluczIstnieje(S_INI_SEKCJA_OGOLNE, S_INI_SEKCJA_OGOLNE_NUMER_PORTU_TCP_IP))
        FNumerPortuTCPIP = ini.CzytajInt(S_INI_SEKCJA_OGOLNE, S_INI_SEKCJA_OGOLNE_NUMER_PORTU_TCP_IP, S_DOMYSLNY_PORT);
    else {
        FNumerPortuTCPIP = S_DOMYSLNY_PORT;
        ini.ZapiszInt(S_INI_SEKCJA_OGOLNE, S_INI_SEKCJA_OGOLNE_NUMER_PORTU_TCP_IP, FNumerPortuTCPIP);
    }

    if (ini.KluczIstnieje(S_INI_SEKCJA_MERKON, S_INI_WspolpracaZDrukarkaFiskalna))
        FCzyWspolpracaZDrukarkaFiskalna =
            ini.CzytajBool(S_INI_SEKCJA_MERKON, S_INI_WspolpracaZDrukarkaFiskalna, FCzyWspolpracaZDrukarkaFiskalna);
    else
        ini.ZapiszBool(S_INI_SEKCJA_MERKON, S_INI_WspolpracaZDrukarkaFiskalna, FCzyWspolpracaZDrukarkaFiskalna);

    if (ini.KluczIstnieje(S_INI_SEKCJA_OGOLNE, S_INI_ZapisLoguDebug))
        FProtokol->UstawCzyLogowacInfoSzczegOWywolaniach(
            ini.CzytajBool(S_INI_SEKCJA_OGOLNE, S_INI_ZapisLoguDebug, false));
    else
        ini.ZapiszBool(S_INI_SEKCJA_OGOLNE, S_INI_ZapisLoguDebug, false);

    if (ini.KluczIstnieje(S_INI_SEKCJA_OGOLNE, S_INI_TimeOutPolaczeniaSek)) {
        timeout_polaczenia_sek = ini.CzytajInt(S_INI_SEKCJA_OGOLNE, S_INI_TimeOutPolaczeniaSek, timeout_polaczenia_sek);
        // Example: 5 becomes 20. A negative value is kept and then ignored by tcpServerConnect.
        if (timeout_polaczenia_sek > 0 &&
            timeout_polaczenia_sek < I_INT_TIMEOUT_POLACZENIA_SEK__MINIMALNY_TIMEOUT_GDY_NIEZEROWY)
            timeout_polaczenia_sek = I_INT_TIMEOUT_POLACZENIA_SEK__MINIMALNY_TIMEOUT_GDY_NIEZEROWY;
    }
    else
        ini.ZapiszInt(S_INI_SEKCJA_OGOLNE, S_INI_TimeOutPolaczeniaSek, timeout_polaczenia_sek);

    // Example: 5 gives 10, 120 gives 60, -3 gives 10, and 0 stays 0 (off).
    auto ogranicz = [](int32_t v, int32_t mn, int32_t mx) {
        if (v == 0)
            return v;
        if (v < mn)
            return mn;
        if (v > mx)
            return mx;
        return v;
    };
    if (ini.KluczIstnieje(S_INI_SEKCJA_MERKON, S_INI_PANTOREL__ZWALNIAJ_STEROWNIK_PO_CZASIE_BEZCZYNNOSCI_SEK))
        zwalnianie_sterownika_po_czasie_bezczynnosci_sek =
            ogranicz(ini.CzytajInt(S_INI_SEKCJA_MERKON, S_INI_PANTOREL__ZWALNIAJ_STEROWNIK_PO_CZASIE_BEZCZYNNOSCI_SEK,
                                   zwalnianie_sterownika_po_czasie_bezczynnosci_sek),
                     I_ZWALNIAJ_STEROWNIK_PO_CZASIE_BEZCZYNNOSCI_SEK__WARTOSC_MIN_GDY_NIEZEROWY,
                     I_ZWALNIAJ_STEROWNIK_PO_CZASIE_BEZCZYNNOSCI_SEK__WARTOSC_MAX_GDY_NIEZEROWY);
    else
        ini.ZapiszInt(S_INI_SEKCJA_MERKON, S_INI_PANTOREL__ZWALNIAJ_STEROWNIK_PO_CZASIE_BEZCZYNNOSCI_SEK,
                      zwalnianie_sterownika_po_czasie_bezczynnosci_sek);

    if (ini.KluczIstnieje(S_INI_SEKCJA_MERKON,
                          S_INI_PANTOREL__PODTRZYMUJ_POLACZENIE_Z_DRUKARKA_PO_CZASIE_BEZCZYNNOSCI_SEK))
        podtrzymywanie_polaczenia_z_drukarka_po_czasie_bezczynnosci_sek =
            ogranicz(ini.CzytajInt(S_INI_SEKCJA_MERKON,
                                   S_INI_PANTOREL__PODTRZYMUJ_POLACZENIE_Z_DRUKARKA_PO_CZASIE_BEZCZYNNOSCI_SEK,
                                   podtrzymywanie_polaczenia_z_drukarka_po_czasie_bezczynnosci_sek),
                     I_PODTRZYMUJ_POLACZENIE_Z_DRUKARKA_PO_CZASIE_BEZCZYNNOSCI_SEK__WARTOSC_MIN_GDY_NIEZEROWY,
                     I_PODTRZYMUJ_POLACZENIE_Z_DRUKARKA_PO_CZASIE_BEZCZYNNOSCI_SEK__WARTOSC_MAX_GDY_NIEZEROWY);
    else
        ini.ZapiszInt(S_INI_SEKCJA_MERKON, S_INI_PANTOREL__PODTRZYMUJ_POLACZENIE_Z_DRUKARKA_PO_CZASIE_BEZCZYNNOSCI_SEK,
                      podtrzymywanie_polaczenia_z_drukarka_po_czasie_bezczynnosci_sek);

    // Keep-alive wins: when it is on, the idle release is off, so the driver is never dropped
    // while being kept alive.
    if (podtrzymywanie_polaczenia_z_drukarka_po_czasie_bezczynnosci_sek > 0)
        zwalnianie_sterownika_po_czasie_bezczynnosci_sek = 0;

    // Placement as the client geometry, so what is saved reads back the same on
    // every platform, whatever frame the window system adds.
    QRect g = geometry();
    // Each missing key keeps the designed value already in the geometry.
    g.setHeight(ini.CzytajInt(S_INI_SEKCJA_OKNO, S_INI_OKNO_Wysokosc, g.height()));
    g.setWidth(ini.CzytajInt(S_INI_SEKCJA_OKNO, S_INI_OKNO_Szerokosc, g.width()));
    g.moveLeft(ini.CzytajInt(S_INI_SEKCJA_OKNO, S_INI_OKNO_Lewo, g.x()));
    g.moveTop(ini.CzytajInt(S_INI_SEKCJA_OKNO, S_INI_OKNO_Gora, g.y()));
    setGeometry(g);
    cbNaWierzchu->setChecked(ini.CzytajBool(S_INI_SEKCJA_OKNO, S_INI_OKNO_NaWierzchu, cbNaWierzchu->isChecked()));
    // Applies the on-top choice that was just read.
    OdswiezStylFormy();
    FProtokol->LogujSzczeg("UstawieniaWczytaj koniec");
}

// Only the placement and on-top choice are saved; every other key is written by UstawieniaWczytaj.
void TfrmMerkonZdalne::UstawieniaZapisz()
{
    TPlikIni ini(FSciezkaPlikuINI);
    const QRect g = geometry();
    ini.ZapiszInt(S_INI_SEKCJA_OKNO, S_INI_OKNO_Wysokosc, g.height());
    ini.ZapiszInt(S_INI_SEKCJA_OKNO, S_INI_OKNO_Szerokosc, g.width());
    ini.ZapiszInt(S_INI_SEKCJA_OKNO, S_INI_OKNO_Lewo, g.x());
    ini.ZapiszInt(S_INI_SEKCJA_OKNO, S_INI_OKNO_Gora, g.y());
    ini.ZapiszBool(S_INI_SEKCJA_OKNO, S_INI_OKNO_NaWierzchu, cbNaWierzchu->isChecked());
}

std::string TfrmMerkonZdalne::PlikWirmaxIniTresc() const
{
    // The whole INI text, for the detail log.
    return TPlikIni(FSciezkaPlikuINI).Tresc();
}
