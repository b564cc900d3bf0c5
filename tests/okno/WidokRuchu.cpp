// The traffic view and the controls that follow each client's connect and disconnect.
#include "Pomoc.h"

#include "Win1250.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDateTime>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSystemTrayIcon>

#include <cstdlib>

namespace {
// "... IP: 127.0.0.1:PORT godz: yyyy-mm-dd hh:nn:ss.zzz" with a time stamp taken
// within the last minute (so month/minute or 12/24-hour mix-ups fail).
void SprawdzLinieAdresu(const std::string& linia, quint16 port)
{
    const std::string poczatek = " IP: 127.0.0.1:" + std::to_string(port) + " godz: ";
    ASSERT_EQ(linia.substr(0, poczatek.size()), poczatek) << linia;
    const std::string stempel = linia.substr(poczatek.size());
    ASSERT_EQ(stempel.size(), 23u) << stempel;
    const QDateTime czas =
        QDateTime::fromString(QString::fromStdString(stempel), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    ASSERT_TRUE(czas.isValid()) << stempel;
    EXPECT_LE(std::llabs(czas.msecsTo(QDateTime::currentDateTime())), 60000) << stempel;
}
} // namespace

TEST(WidokRuchu, PolaczenieZapytanieIRozlaczenieDajaLinieWidoku)
{
    KatalogTestowy k;
    k.UstawIni("LOGUJ_KOMUNIKACJE=T\r\n");
    auto okno = k.Uruchom();
    EXPECT_TRUE(okno->isVisible());

    KlientTestowy c(k.Port());
    ASSERT_TRUE(c.Polaczony());
    const quint16 port_klienta = c.LokalnyPort();
    const std::string zadanie = Wywolanie("A1", "mkTestujPolaczenieZWirmax");
    c.WyslijLinie(zadanie);
    std::string odpowiedz;
    ASSERT_TRUE(c.CzytajLinie(odpowiedz));
    EXPECT_EQ(odpowiedz, "\tRS\tA1\t0\t");
    // A line without the leading TAB is refused with a text that is no traffic line.
    c.WyslijLinie("abc");
    ASSERT_TRUE(c.CzytajLinie(odpowiedz));
    EXPECT_EQ(odpowiedz, "nie rozpoznane polecenie");
    c.Rozlacz();

    ASSERT_TRUE(Czekaj([&] { return okno->TrescMemKom().find(PL("Rozłączony")) != std::string::npos; }));
    const auto linie = Linie(okno->TrescMemKom(), "\n");
    ASSERT_EQ(linie.size(), 7u) << okno->TrescMemKom();
    EXPECT_EQ(linie[0], PL("Podłączony: "));
    SprawdzLinieAdresu(linie[1], port_klienta);
    EXPECT_EQ(linie[2], "Odebrane: " + zadanie);
    EXPECT_EQ(linie[3], PL("Wysłane: ") + "\tRS\tA1\t0\t");
    EXPECT_EQ(linie[4], "Odebrane: abc");
    EXPECT_EQ(linie[5], PL("Rozłączony: "));
    SprawdzLinieAdresu(linie[6], port_klienta);

    // "Wyczyść" is the only thing that empties the view.
    okno->btnWyczysc->click();
    EXPECT_TRUE(okno->memKom->toPlainText().isEmpty());
}

TEST(WidokRuchu, TylkoDuzeTPokazujeOknoIRuch)
{
    struct Przypadek {
        const char* linia_ini;
        bool widok;
    };
    const Przypadek przypadki[] = {
        {"", false},
        {"LOGUJ_KOMUNIKACJE=N\r\n", false},
        {"LOGUJ_KOMUNIKACJE=t\r\n", false},
        {"LOGUJ_KOMUNIKACJE=TAK\r\n", false},
        {"LOGUJ_KOMUNIKACJE=T\r\n", true},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.linia_ini);
        KatalogTestowy k;
        k.UstawIni(p.linia_ini);
        auto okno = k.Uruchom();
        EXPECT_EQ(okno->isVisible(), p.widok);

        KlientTestowy c(k.Port());
        ASSERT_TRUE(c.Polaczony());
        ASSERT_TRUE(Czekaj([&] { return !okno->btnKonfigDrukarki->isEnabled(); }));
        c.WyslijLinie(Wywolanie("B", "mkTestujPolaczenieZWirmax"));
        std::string odpowiedz;
        ASSERT_TRUE(c.CzytajLinie(odpowiedz));
        c.Rozlacz();
        // The disconnect event is the last one of the session.
        ASSERT_TRUE(Czekaj([&] { return okno->btnKonfigDrukarki->isEnabled(); }));
        EXPECT_EQ(okno->memKom->toPlainText().isEmpty(), !p.widok) << okno->TrescMemKom();

        // A click on the tray icon toggles the window, and only when the view is on.
        emit okno->FTrayIcon->activated(QSystemTrayIcon::Trigger);
        EXPECT_EQ(okno->isVisible(), false);
        emit okno->FTrayIcon->activated(QSystemTrayIcon::Trigger);
        EXPECT_EQ(okno->isVisible(), p.widok);
    }
}

TEST(WidokRuchu, KonfiguracjaDrukarkiWylaczonaOdPolaczeniaDoRozlaczenia)
{
    KatalogTestowy k;
    k.UstawIni("LOGUJ_KOMUNIKACJE=T\r\n");
    auto okno = k.Uruchom();
    auto wlaczone = [&] {
        return okno->btnKonfigDrukarki->isEnabled() && okno->pmiKonfiguracjaDrukarkiFiskalnej->isEnabled();
    };
    auto wylaczone = [&] {
        return !okno->btnKonfigDrukarki->isEnabled() && !okno->pmiKonfiguracjaDrukarkiFiskalnej->isEnabled();
    };
    auto ile = [&](const std::string& wzor) {
        const std::string t = okno->TrescMemKom();
        size_t n = 0;
        for (size_t p = 0; (p = t.find(wzor, p)) != std::string::npos; p += wzor.size())
            ++n;
        return n;
    };
    EXPECT_TRUE(wlaczone());

    KlientTestowy pierwszy(k.Port());
    ASSERT_TRUE(Czekaj(wylaczone));
    KlientTestowy drugi(k.Port());
    ASSERT_TRUE(Czekaj([&] { return ile(PL("Podłączony")) == 2; }));
    EXPECT_TRUE(wylaczone());
    // Connections are not counted: the first disconnect enables them again.
    pierwszy.Rozlacz();
    ASSERT_TRUE(Czekaj([&] { return ile(PL("Rozłączony")) == 1; }));
    EXPECT_TRUE(wlaczone());
    drugi.Rozlacz();
    ASSERT_TRUE(Czekaj([&] { return ile(PL("Rozłączony")) == 2; }));
    EXPECT_TRUE(wlaczone());
}
