/*
 * Words file sizes, trailer fields and picture measurements as the text shown with the RX and TX
 * pictures, keeping no state. The size text is made first and handed to a caption as a finished
 * string.
 */
#include "panetext.h"

#include <QStringList>

namespace panes {

QString fileSize(qint64 lSize, const QLocale &locale)
{
    QLocale l = locale;
    // Group separators are forced on even when the caller's locale omits them: in an English
    // locale 1048575 bytes read "1,024.00 KB".
    l.setNumberOptions(l.numberOptions() & ~QLocale::OmitGroupSeparator);
    if (lSize < 1024)
        return QString::number(lSize) + QStringLiteral(" Bytes");
    if (lSize < 1048576)
        return l.toString(double(lSize) / 1024.0, 'f', 2) + QStringLiteral(" KB");
    if (lSize < 1000000000)
        return l.toString(double(lSize) / 1048576.0, 'f', 2) + QStringLiteral(" MB");
    return l.toString(double(lSize) / 1073741824.0, 'f', 2) + QStringLiteral(" GB");
}

TrailerFields SplitTrailer(const QString &trailer)
{
    // Fields that are missing read as empty through value(), so a short trailer is no error. A
    // first field without "-" gives no callsign at all, not the whole field.
    const QStringList f = trailer.split(u'*');
    TrailerFields t;
    const QString first = f.value(0);
    const qsizetype dash = first.indexOf(u'-');
    t.callsign = dash >= 0 ? first.left(dash) : QString();
    t.report = f.value(1);
    t.date = f.value(2);
    t.date.remove(QChar(0));
    return t;
}

QString RxCaption(const QString &report, const QString &date, int w, int h, const QString &sizeText,
                  int gap)
{
    // SaveCopyName splits this caption at four blanks and takes the date from the second piece, so
    // the blanks before the date must stay four.
    return QStringLiteral("  ") + report + QStringLiteral("    ") + date + QString(gap, u' ') +
           QString::number(w) + QStringLiteral(" x ") + QString::number(h) + QStringLiteral(" pixels    ") +
           sizeText;
}

QString TxCaption(const QString &itemName, int w, int h, const QString &sizeText)
{
    return itemName + QStringLiteral("  ") + QString::number(w) + QStringLiteral(" x ") + QString::number(h) +
           QStringLiteral("  ") + sizeText;
}

QString SenderLine(const QString &callsign)
{
    return QStringLiteral("de ") + callsign;
}

QString TxItemNameOf(const QString &path)
{
    const qsizetype cut = qMax(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return cut >= 0 ? path.mid(cut + 1) : path;
}

} // namespace panes
