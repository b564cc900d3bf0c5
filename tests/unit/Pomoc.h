#pragma once
// File helpers for the tests: bytes in, bytes out.
#include <QDir>
#include <QFile>
#include <QString>
#include <string>

inline std::string CzytajPlik(const QString& sciezka)
{
    QFile f(sciezka);
    if (!f.open(QIODevice::ReadOnly)) return "<brak pliku>";
    const QByteArray b = f.readAll();
    return std::string(b.constData(), size_t(b.size()));
}

inline void ZapiszPlik(const QString& sciezka, const std::string& dane)
{
    QFile f(sciezka);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(dane.data(), qint64(dane.size()));
}

// Names of everything in a folder, to see that nothing but the expected files is left.
inline QStringList ZawartoscKatalogu(const QString& katalog)
{
    return QDir(katalog).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}
