#pragma once
// Windows-1252 ("ANSI") text, as the settings file, list files and image
// trailers are written. Bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D have no character
// in the code page and map to U+0081.. as they are, so every byte round-trips.
#include <QByteArray>
#include <QString>

QString FromAnsi(const QByteArray &bytes);
// Characters outside the code page become '?'.
QByteArray ToAnsi(const QString &text);
// Whether every character of the text has a Windows-1252 byte.
bool FitsAnsi(const QString &text);
