#pragma once
// The operator's viewer of the error file: a modal window with the file's text.
#include <QDialog>

class QPlainTextEdit;

class TfrmZdalnyBledy : public QDialog {
    Q_OBJECT

  public:
    explicit TfrmZdalnyBledy(QWidget* AOwner = nullptr);

    // Loads the file and shows it modally; returns when the operator closes the
    // window. A file that cannot be opened raises EFOpenError before anything shows.
    void Wyswietl(const QString& nazwa_pliku);
    // Loads the whole file (Windows-1250) into memBledy without showing the window.
    void Wczytaj(const QString& nazwa_pliku);

    QPlainTextEdit* memBledy;
};
