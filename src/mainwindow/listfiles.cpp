#include "listfiles.h"

#include "services/ansi.h"
#include "services/filesave.h"
#include "services/frequency.h"

#include <QFile>
#include <algorithm>
#include <QLocale>

namespace listfiles {

QStringList readLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text = FromAnsi(f.readAll());
    if (text.isEmpty())
        return {};
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (text.endsWith(QLatin1Char('\n')))
        lines.removeLast();
    return lines;
}

bool writeLines(const QString &path, const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &l : lines)
        bytes += ToAnsi(l) + "\r\n";
    return WriteWholeFile(path, bytes);
}

static bool isNumeric(const QString &s)
{
    bool ok = false;
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    c.toDouble(s.trimmed(), &ok);
    return ok;
}

QStringList frequencyEntries(const QStringList &lines)
{
    QStringList out;
    for (const QString &l : lines) {
        const QString t = l.trimmed();
        if (!isNumeric(t))
            continue;
        out << (t.size() > 9 ? l : t.rightJustified(9, QLatin1Char(' ')));
    }
    return out;
}

double frequencyValue(const QString &text, bool *ok)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool good = false;
    const double v = t.isEmpty() ? 0 : c.toDouble(t, &good);
    if (ok)
        *ok = good;
    return good ? v : 0;
}

FrequencyChoice chooseFrequency(const QStringList &entries, const QString &current)
{
    FrequencyChoice c;
    bool ok = false;
    const double wanted = frequencyValue(current, &ok);
    if (!ok)
        return c;
    for (int i = 0; i < entries.size(); ++i) {
        bool entryOk = false;
        if (frequencyValue(entries.at(i), &entryOk) == wanted && entryOk) {
            c.index = i;
            c.mode = ModeFromFrequency(entries.at(i));
        }
    }
    return c;
}

int entryForNoFrequency(const QStringList &entries, const QString &current)
{
    return current.trimmed().isEmpty() ? int(entries.size()) - 1 : -1;
}

QString digiSiteRowFromLine(const QString &line)
{
    QString row = line;
    return row.replace(QLatin1Char('*'), QString(20, QLatin1Char(' ')));
}

QString digiSiteLineFromRow(const QString &row)
{
    QString line = row;
    return line.replace(QString(20, QLatin1Char(' ')), QStringLiteral("*"));
}

QStringList boxRows(const QStringList &lines)
{
    QStringList out;
    for (const QString &l : lines)
        if (!l.trimmed().isEmpty())
            out << l;
    return out;
}

void sortCaseless(QStringList &rows)
{
    std::stable_sort(rows.begin(), rows.end(), [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
}

QStringList blockFields(const QStringList &lines)
{
    QStringList out;
    for (const QString &line : lines) {
        qsizetype i = 0;
        const qsizetype n = line.size();
        if (line.trimmed().isEmpty())
            continue;
        while (i <= n) {
            while (i < n && (line[i] == QLatin1Char(' ') || line[i] == QLatin1Char('\t')))
                ++i;
            QString field;
            if (i < n && line[i] == QLatin1Char('"')) {
                const qsizetype close = line.indexOf(QLatin1Char('"'), i + 1);
                const qsizetype end = close < 0 ? n : close;
                field = line.mid(i + 1, end - i - 1);
                i = end + 1;
                const qsizetype comma = line.indexOf(QLatin1Char(','), i);
                i = comma < 0 ? n + 1 : comma + 1;
            } else {
                const qsizetype comma = line.indexOf(QLatin1Char(','), i);
                const qsizetype end = comma < 0 ? n : comma;
                field = line.mid(i, end - i).trimmed();
                i = comma < 0 ? n + 1 : comma + 1;
            }
            out << field;
        }
    }
    return out;
}

} // namespace listfiles
