/*
 * Reads and writes the message font specification, trims the message history folder, and keeps the
 * saved messages in one text file. History files carry their time and callsign in their names, so
 * listing and wording them needs no file to be opened. Saved messages are joined by a separator,
 * and each change reads the whole file and writes it whole again. No state is held between calls,
 * so the files are read afresh each time.
 */
#include "textmessages.h"

#include "services/sharedserver.h"
#include "services/unicodefile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>

namespace panes {

namespace {

// Marks the boundary between entries in the saved-message file, so no entry may contain it.
const QString kSeparator = QStringLiteral("***");

// "True"/"False" in any case, or a number (0 off, anything else on).
bool readTruth(const QString &field, bool *value)
{
    const QString f = field.trimmed();
    if (f.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
        *value = true;
        return true;
    }
    if (f.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
        *value = false;
        return true;
    }
    bool ok = false;
    const double n = f.toDouble(&ok);
    if (!ok)
        return false;
    *value = n != 0;
    return true;
}

} // namespace

// Fields are applied one by one onto the base font: "Arial_12,5_True_x" sets the face, 12 points
// and bold, and leaves italic as the base had it.
QFont MessageFont(const QFont &base, const QString &spec)
{
    QFont font = base;
    if (spec.isEmpty())
        return font;
    const QStringList f = spec.split(QLatin1Char('_'));
    const QString face = f.value(0).left(31).trimmed();
    if (!face.isEmpty())
        font.setFamily(face);
    if (f.size() > 1) {
        // The whole part of the size; "12.5" and "12,5" read as 12.
        static const QRegularExpression lead(QStringLiteral("^\\s*(\\d{1,4})"));
        // At most four digits are captured, which keeps toInt from overflowing; "12345" reads as
        // 1234 and then fails the range test, so the size stays as it was.
        const auto m = lead.match(f.at(1));
        if (m.hasMatch()) {
            const int points = m.captured(1).toInt();
            if (points >= 1 && points <= 200)
                font.setPointSize(points);
        }
    }
    bool on = false;
    if (f.size() > 2 && readTruth(f.at(2), &on))
        font.setBold(on);
    if (f.size() > 3 && readTruth(f.at(3), &on))
        font.setItalic(on);
    return font;
}

QString MessageFontText(const QString &face, int points, bool bold, bool italic)
{
    const auto truth = [](bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); };
    return face + QLatin1Char('_') + QString::number(points) + QLatin1Char('_') + truth(bold) + QLatin1Char('_')
           + truth(italic);
}

bool IsHistoryName(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^\\d{14} de [A-Za-z0-9-]+\\.txt$"));
    return re.match(name).hasMatch();
}

QStringList KeepMessageHistory(const QString &folder, const std::function<void()> &pump)
{
    QStringList names;
    const QDir dir(folder);
    if (!dir.exists())
        return names;
    // The list is complete before anything is deleted, so the deletions below cannot disturb the
    // listing.
    for (const QString &n : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort)) {
        if (IsHistoryName(n))
            names << n;
        if (pump)
            pump();
    }
    // Newest first: every name begins with its stamp.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return a > b; });
    // takeLast shortens the list whether or not the file can be removed, so the loop ends even
    // when a deletion fails.
    while (names.size() > kKeptMessages) {
        QFile::remove(dir.filePath(names.takeLast()));
        if (pump)
            pump();
    }
    return names;
}

QString HistoryRowText(const QString &name)
{
    const QString s = name.left(14);
    // The rest keeps its leading blank, which separates the time from "de" in the row.
    QString rest = name.mid(14);
    rest.remove(QStringLiteral(".txt"));
    rest = CallsignOfFileName(rest);
    return s.mid(0, 4) + QLatin1Char('/') + s.mid(4, 2) + QLatin1Char('/') + s.mid(6, 2) + QLatin1Char(' ')
           + s.mid(8, 2) + QLatin1Char(':') + s.mid(10, 2) + QLatin1Char(':') + s.mid(12, 2) + rest;
}

QString HistoryCallsign(const QString &name)
{
    // Without a blank lastIndexOf gives -1, so the cut starts at 0 and the whole name is taken.
    QString call = name.mid(name.lastIndexOf(QLatin1Char(' ')) + 1);
    call.remove(QStringLiteral(".txt"));
    return CallsignOfFileName(call);
}

namespace {

QString readText(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return FromUtf16LeBytes(f.readAll());
}

} // namespace

QStringList ReadSavedMessages(const QString &path)
{
    const QString text = readText(path);
    // Splitting an empty text would give one empty piece, which would show up as a blank entry.
    if (text.isEmpty())
        return {};
    // A full file written by ReplaceSavedMessage ends with a separator and splits into eleven
    // pieces; the cut drops the empty last one.
    return text.split(kSeparator).mid(0, kSavedMessages);
}

SaveOutcome SaveMessage(const QString &path, const QString &text)
{
    const QDir dir = QFileInfo(path).dir();
    // Tested before the folder is made, so an empty text leaves nothing behind on the disk.
    if (text.isEmpty())
        return SaveOutcome::NothingToSave;
    // A text holding the separator would be read back as two entries.
    if (text.contains(kSeparator))
        return SaveOutcome::Refused;
    if (!dir.exists() && !QDir().mkpath(dir.path()))
        return SaveOutcome::WriteFailed;
    const QString old = readText(path);
    QString content;
    if (old.isEmpty()) {
        content = text;
    } else {
        // The pieces are counted without the cut to ten, so the eleven of a replaced full file
        // also count as full.
        if (old.split(kSeparator).size() >= kSavedMessages)
            return SaveOutcome::Full;
        content = old + kSeparator + text;
    }
    return WriteUnicodeFile(path, content) ? SaveOutcome::Saved : SaveOutcome::WriteFailed;
}

SaveOutcome ReplaceSavedMessage(const QString &path, int index, const QString &text)
{
    if (text.contains(kSeparator))
        return SaveOutcome::Refused;
    QStringList entries = ReadSavedMessages(path);
    if (index < 0 || index >= kSavedMessages)
        return SaveOutcome::NothingToSave;
    // Fills up with empty entries until the index exists: with two entries and index 3, two are
    // added and the list holds four.
    while (entries.size() <= index)
        entries << QString();
    entries[index] = text;
    QString content;
    for (const QString &e : entries)
        content += e + kSeparator;
    return WriteUnicodeFile(path, content) ? SaveOutcome::Saved : SaveOutcome::WriteFailed;
}

} // namespace panes
