#pragma once
// The overlay font specification: face, size, bold, italic, text colour and
// shadow colour joined by "_" ("Arial_20_True_True_65535_-2147483630").

#include <QString>

namespace imageprep {

struct OverlayFontSpec {
    QString face = QStringLiteral("Arial");
    double size = 20;
    bool bold = true;
    bool italic = true;
    qint32 textColor = 65535;
    qint32 shadowColor = -2147483630;
};

QString DefaultOverlayFont();

// Reads what it can of the text into spec: a missing field, or a size, flag or
// colour that does not read, leaves that property as it was.
void ApplyOverlayFont(const QString &text, OverlayFontSpec *spec);
// True when all six fields are there and the size and colours read.
bool IsCompleteOverlayFont(const QString &text);
// The six fields joined by "_" (size as a whole number when it is one).
QString OverlayFontText(const OverlayFontSpec &spec);
// Replaces field `field` (0 to 5) keeping the others' exact text; a
// specification with fewer than six fields is returned unchanged.
QString WithOverlayFontField(const QString &text, int field, const QString &value);

} // namespace imageprep
