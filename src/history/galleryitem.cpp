/*
 * Turns one history item's trailer, date or path into the texts shown for it, and writes the
 * Digi-Sites copy of a sent item. Nothing is kept between calls. The hover text and the sent
 * trailer both take their date from DisplayDate, and the two kinds of save name share one
 * replacement of "/" and ":".
 */
#include "galleryitem.h"

#include "panes/panetext.h"
#include "services/filekind.h"
#include "services/itemhistory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace history {

QString DisplayKind(const QString &fileKind)
{
    if (IsVideoKind(fileKind))
        return QStringLiteral("video");
    return fileKind;
}

SlotText SlotTextOf(const QString &trailer)
{
    const panes::TrailerFields f = panes::SplitTrailer(trailer);
    SlotText t;
    t.callsign = f.callsign;
    t.report = f.report;
    t.date = f.date;
    t.caption = panes::SenderLine(f.callsign);
    // The date goes in unaltered, so this name may still hold "/" and ":"; HoverSaveName and
    // SaveProposal replace them.
    t.saveName = t.caption + u' ' + f.date;
    return t;
}

namespace {
QString withUnderscores(QString s)
{
    s.replace(u'/', u'_');
    s.replace(u':', u'_');
    return s;
}
} // namespace

QString HoverSaveName(const QString &caption, const QString &date)
{
    return withUnderscores(caption + u' ' + date);
}

QString TrashName(const QString &caption, const QString &date, const QString &path)
{
    // The outer trim drops the joining blank when one part is missing, so a slot with neither part
    // compares as empty.
    const QString shown = (caption.trimmed() + u' ' + date.trimmed()).trimmed();
    return shown.isEmpty() ? QFileInfo(path).fileName() : shown;
}

QString DisplayDate(const QDateTime &when)
{
    return TrailerDate(when);
}

QString HoverText(const QString &report, const QDateTime &fileTime)
{
    return u' ' + report + QStringLiteral("  ") + DisplayDate(fileTime) + u' ';
}

QString SaveProposal(const QString &saveName, const QString &kind)
{
    QString name = withUnderscores(saveName) + u'.' + kind;
    // Runs over the kind as well: "a\b" with kind "jpg" becomes "a_b.jpg".
    for (QChar &c : name) {
        if (c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = u'_';
    }
    return name;
}

void MarkMenuRow(QString &item, bool enabled)
{
    if (enabled)
        item.remove(u'<');
    else if (!item.contains(u'<'))
        item += u'<';
}

QByteArray SentDigiSitesTrailer(const QString &ownCallsign, const QDateTime &now)
{
    return stationlink::TrailerLine(ownCallsign, QStringLiteral("Last 30 Tx"), DisplayDate(now));
}

QString WriteSentDigiSitesCopy(const QString &dataFolder, const QString &historyFile, const QByteArray &trailer)
{
    QFile in(historyFile);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = in.readAll();
    // readAll returns whatever it got before a failure, so only the error state tells a short read
    // from a whole one.
    if (in.error() != QFileDevice::NoError)
        return {};
    QTemporaryFile out(QDir(dataFolder).filePath(QStringLiteral("digisites-XXXXXX")));
    if (!out.open() || out.write(bytes) != bytes.size() || out.write(trailer) != trailer.size() || !out.flush())
        return {};
    // Until here a failed write returns with auto-removal on, and the partial file goes with the
    // object.
    out.setAutoRemove(false);
    const QString path = out.fileName();
    out.close();
    return path;
}

QString FolderOfChoice(const QString &chosen)
{
    const QString dir = QFileInfo(chosen).absolutePath();
    // The folder of a file in the root is already "/", which must not get a second one.
    return dir.endsWith(u'/') ? dir : dir + u'/';
}

} // namespace history
