/*
 * Gathers the leading number of a text character by character, converts it once, and picks the
 * modem mode by comparing it with 144.
 */
#include "frequency.h"

double LeadingNumber(const QString &text)
{
    int i = 0;
    const int n = int(text.size());
    while (i < n && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    QString number;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        number += text[i++];
    bool point = false;
    bool digits = false;
    for (; i < n; ++i) {
        const QChar c = text[i];
        // isDigit also accepts digits of other scripts, so the code is held to ASCII.
        if (c.isDigit() && c.unicode() < 128) {
            number += c;
            digits = true;
        } else if (c == u'.' && !point) {
            number += c;
            point = true;
        } else {
            break;
        }
    }
    // A lone sign or point ends here.
    if (!digits)
        return 0.0;
    bool ok = false;
    const double v = number.toDouble(&ok);
    return ok ? v : 0.0;
}

QString ModeFromFrequency(const QString &frequencyText)
{
    return LeadingNumber(frequencyText) < 144.0 ? QStringLiteral("GMSK") : QStringLiteral("FSK-W");
}
