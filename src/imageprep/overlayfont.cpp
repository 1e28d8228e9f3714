/*
 * Converts between an OverlayFontSpec and its underscore-joined text. Fields are found by position
 * alone, so the reader, the writer and the single-field replacement must agree on their order.
 */
#include "overlayfont.h"

#include <QLocale>
#include <QStringList>

namespace imageprep {

QString DefaultOverlayFont()
{
    return QStringLiteral("Arial_20_True_True_65535_-2147483630");
}

namespace {
// Leaves *out untouched for any other word, which lets ApplyOverlayFont ignore the result and keep
// the earlier flag.
bool readFlag(const QString &t, bool *out)
{
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
        *out = true;
        return true;
    }
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
        *out = false;
        return true;
    }
    return false;
}
} // namespace

void ApplyOverlayFont(const QString &text, OverlayFontSpec *spec)
{
    if (text.isEmpty())
        return;
    const QStringList f = text.split(u'_');
    if (f.size() > 0 && !f[0].isEmpty())
        spec->face = f[0];
    bool ok = false;
    if (f.size() > 1) {
        // The C locale keeps "." as the decimal point whatever the user's regional settings.
        const double size = QLocale::c().toDouble(f[1].trimmed(), &ok);
        if (ok && size > 0)
            spec->size = size;
    }
    if (f.size() > 2)
        readFlag(f[2].trimmed(), &spec->bold);
    if (f.size() > 3)
        readFlag(f[3].trimmed(), &spec->italic);
    if (f.size() > 4) {
        // Colours are signed: -2147483630 fits a 32-bit int, while a number beyond that range
        // clears ok and keeps the old colour.
        const qint32 c = f[4].trimmed().toInt(&ok);
        if (ok)
            spec->textColor = c;
    }
    if (f.size() > 5) {
        const qint32 c = f[5].trimmed().toInt(&ok);
        if (ok)
            spec->shadowColor = c;
    }
}

bool IsCompleteOverlayFont(const QString &text)
{
    const QStringList f = text.split(u'_');
    // The count must be exact: a face containing "_" splits into seven or more fields and is
    // refused here.
    if (f.size() != 6 || f[0].isEmpty())
        return false;
    bool size = false, text1 = false, text2 = false;
    QLocale::c().toDouble(f[1].trimmed(), &size);
    f[4].trimmed().toInt(&text1);
    f[5].trimmed().toInt(&text2);
    return size && text1 && text2;
}

QString OverlayFontText(const OverlayFontSpec &s)
{
    // Six significant digits without trailing zeros: 20.0 gives "20" and 12.5 gives "12.5".
    const QString size = QLocale::c().toString(s.size, 'g', 6);
    auto flag = [](bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); };
    return QStringList{s.face, size, flag(s.bold), flag(s.italic), QString::number(s.textColor),
                       QString::number(s.shadowColor)}
        .join(u'_');
}

QString WithOverlayFontField(const QString &text, int field, const QString &value)
{
    QStringList f = text.split(u'_');
    if (f.size() < 6 || field < 0 || field > 5)
        return text;
    f[field] = value;
    return f.join(u'_');
}

} // namespace imageprep
