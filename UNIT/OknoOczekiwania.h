#pragma once
// The single waiting window shown while the main thread is busy with a long
// operation. Main thread only; the three free functions below are its interface.
#include <QWidget>
#include <string>

class QFrame;
class QLabel;

class TfrmOknoOczekiwania : public QWidget {
    Q_OBJECT

  public:
    explicit TfrmOknoOczekiwania(QWidget* AOwner);
    ~TfrmOknoOczekiwania() override;

    // Widens the window to its text; never makes it smaller.
    void UstalRozmiarOkna();

    QFrame* pnlPodklad;
    QFrame* pnlNapis;
    QLabel* lbNapis;
    int FWysokoscBazowa;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void UlozNapis();
};

// The open waiting window, or null. Cleared when the window is destroyed, also
// when its owner takes it down.
extern TfrmOknoOczekiwania* frmOknoOczekiwania;
// The default waiting text, UTF-8; pass it through PL() to show it.
extern const char* const S_PROSZE_CZEKAC;

// Texts are Windows-1250.
void WyswietlOknoOczekiwania(QWidget* AOwner, const std::string& tekst);
void NapisOknoOczekiwania(const std::string& tekst);
void ZamknijOknoOczekiwania();
