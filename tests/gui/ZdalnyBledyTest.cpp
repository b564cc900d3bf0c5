/*
 * Tests the error-file dialog: Wczytaj reads a Windows-1250 file into the memBledy box line by
 * line, and Wyswietl loads and then shows the dialog modally. Missing or unreadable paths throw
 * EFOpenError before anything is shown and leave the box unchanged. The fixture writes raw bytes
 * into a temporary folder and reads the box's text blocks back as Windows-1250 strings to compare
 * them.
 */
#include "ZdalnyBledy.h"

#include "Blad.h"
#include "Win1250.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>

#include <vector>

namespace {
class ZdalnyBledy : public ::testing::Test {
  protected:
    // Each test writes its files into this folder, so a failed temporary folder stops the test
    // early.
    void SetUp() override { ASSERT_TRUE(katalog.isValid()); }

    // Writes raw bytes, so the test controls the code page and the line breaks.
    QString Plik(const char* nazwa, const std::string& bajty)
    {
        // Names are plain ASCII here, so the Latin-1 conversion keeps them as they are.
        const QString sciezka = katalog.filePath(QString::fromLatin1(nazwa));
        QFile plik(sciezka);
        EXPECT_TRUE(plik.open(QIODevice::WriteOnly));
        plik.write(bajty.data(), qint64(bajty.size()));
        return sciezka;
    }

    // The box's lines as Windows-1250 bytes.
    static std::vector<std::string> Linie(const TfrmZdalnyBledy& okno)
    {
        std::vector<std::string> linie;
        // Each text block is one line of the plain-text box, before wrapping.
        for (QTextBlock b = okno.memBledy->document()->begin(); b.isValid(); b = b.next())
            linie.push_back(Win1250::zQString(b.text()));
        return linie;
    }

    QTemporaryDir katalog;
};

TEST_F(ZdalnyBledy, OknoStalejWielkosciZTytulem)
{
    TfrmZdalnyBledy okno;
    EXPECT_EQ(Win1250::zQString(okno.windowTitle()), PL("Błędy"));
    EXPECT_EQ(okno.minimumSize(), QSize(453, 225));
    EXPECT_EQ(okno.maximumSize(), QSize(453, 225));
    EXPECT_FALSE(okno.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(okno.windowFlags() & Qt::WindowCloseButtonHint);
}

TEST_F(ZdalnyBledy, WczytujePlikWindows1250LiniaPoLinii)
{
    // Newest entry first, as the error file is written; lone CR and LF end lines too.
    const std::string tresc = PL("2024.03.05 07:08:09 Błąd zapisu paragonu\r\n"
                                 "Zażółć gęślą jaźń ŁÓDŹ\n"
                                 "ostatnia\r"
                                 "bez końca linii");
    TfrmZdalnyBledy okno;
    okno.Wczytaj(Plik("Wirmax_bledy.txt", tresc));
    const std::vector<std::string> oczekiwane = {PL("2024.03.05 07:08:09 Błąd zapisu paragonu"),
                                                 PL("Zażółć gęślą jaźń ŁÓDŹ"), PL("ostatnia"), PL("bez końca linii")};
    EXPECT_EQ(Linie(okno), oczekiwane);
    EXPECT_FALSE(okno.isVisible()) << "loading alone shows nothing";
}

TEST_F(ZdalnyBledy, PustyPlikDajePustePole)
{
    TfrmZdalnyBledy okno;
    // A second load must replace the earlier text, not append to it.
    okno.Wczytaj(Plik("pelny.txt", PL("stary wpis\r\n")));
    ASSERT_FALSE(okno.memBledy->toPlainText().isEmpty());
    // An empty file leaves an empty box.
    okno.Wczytaj(Plik("pusty.txt", ""));
    EXPECT_TRUE(okno.memBledy->toPlainText().isEmpty());
}

TEST_F(ZdalnyBledy, DlugieLinieZawijaneZPionowymPaskiem)
{
    std::string tresc;
    // Twenty long lines: each is wider than the fixed-size box, and all of them together are
    // taller than it.
    for (int i = 0; i < 20; ++i)
        tresc += PL("Wyjątek podczas wykonywania funkcji mkDrukujParagon: brak papieru w drukarce, "
                    "sprawdź rolkę i spróbuj ponownie\r\n");
    TfrmZdalnyBledy okno;
    okno.Wczytaj(Plik("dlugie.txt", tresc));
    okno.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&okno));
    // The window is shown and events processed so the document is laid out at the box's real width
    // before layout lines are counted.
    QApplication::processEvents();

    const QTextBlock pierwszy = okno.memBledy->document()->firstBlock();
    ASSERT_NE(pierwszy.layout(), nullptr);
    EXPECT_GT(pierwszy.layout()->lineCount(), 1) << "a line wider than the box wraps";
    // A maximum of 0 means wrapping leaves nothing to scroll sideways.
    EXPECT_EQ(okno.memBledy->horizontalScrollBar()->maximum(), 0);
    EXPECT_TRUE(okno.memBledy->verticalScrollBar()->isVisible());
    EXPECT_GT(okno.memBledy->verticalScrollBar()->maximum(), 0) << "the rest is reached by scrolling";
}

TEST_F(ZdalnyBledy, WyswietlPokazujeTrescModalnie)
{
    TfrmZdalnyBledy okno;
    QPointer<QWidget> modalny;
    std::string widocznaTresc;
    // Runs inside the dialog's own loop; the second timer only ends a loop that
    // would otherwise never be closed.
    QTimer::singleShot(0, &okno, [&] {
        modalny = QApplication::activeModalWidget();
        widocznaTresc = Win1250::zQString(okno.memBledy->toPlainText());
        okno.accept();
    });
    QTimer::singleShot(10000, &okno, [&] { okno.reject(); });
    okno.Wyswietl(Plik("Wirmax_bledy.txt", PL("Błąd: brak połączenia\r\n")));
    EXPECT_EQ(modalny.data(), &okno);
    // The file's final CR LF leaves an empty last line, hence the trailing \n.
    EXPECT_EQ(widocznaTresc, PL("Błąd: brak połączenia\n"));
    EXPECT_FALSE(okno.isVisible());
}

TEST_F(ZdalnyBledy, BrakPlikuToEFOpenErrorBezPokazywaniaOkna)
{
    ASSERT_TRUE(QDir(katalog.path()).mkdir(QStringLiteral("katalog")));
    for (const QString& nazwa :
         {katalog.filePath(QStringLiteral("nie_ma.txt")), katalog.filePath(QStringLiteral("katalog"))}) {
        TfrmZdalnyBledy okno;
        okno.memBledy->setPlainText(QStringLiteral("bez zmian"));
        bool pokazano = false;
        // Should the window open anyway, note it and close it instead of hanging.
        QTimer straznik;
        // The guard fires on every pass of the event loop and rejects the dialog if it is visible,
        // so a wrongly shown dialog is recorded instead of blocking the test.
        QObject::connect(&straznik, &QTimer::timeout, &okno, [&] {
            if (okno.isVisible()) {
                pokazano = true;
                okno.reject();
            }
        });
        straznik.start(0);
        try {
            okno.Wyswietl(nazwa);
            ADD_FAILURE() << "no exception for " << nazwa.toStdString();
        }
        catch (const EFOpenError& e) {
            EXPECT_EQ(e.ClassName(), "EFOpenError");
            // rfind from position 0 checks only the start of the message; the cause after the
            // final ". " may vary between the two cases.
            EXPECT_EQ(e.Message().rfind("Cannot open file \"" + Win1250::zQString(nazwa) + "\". ", 0), 0u)
                << e.Message();
        }
        EXPECT_FALSE(pokazano);
        EXPECT_FALSE(okno.isVisible());
        // The failed load leaves the earlier text in the box.
        EXPECT_EQ(okno.memBledy->toPlainText(), QStringLiteral("bez zmian"));
    }
}

TEST_F(ZdalnyBledy, BrakPlikuPodajePrzyczyne)
{
    TfrmZdalnyBledy okno;
    const QString nazwa = katalog.filePath(QStringLiteral("nie_ma.txt"));
    try {
        okno.Wczytaj(nazwa);
        FAIL() << "no exception";
    }
    catch (const EFOpenError& e) {
        // For a missing file the whole message is fixed, cause included.
        EXPECT_EQ(e.Message(), "Cannot open file \"" + Win1250::zQString(nazwa) + "\". No such file or directory");
    }
}
} // namespace
