/*
 * Reads a version listing and a Digi-Sites update from plain text, and merges update rows with the
 * known ones. ParseDigiSitesUpdate is a chain of gates: each early return leaves accepted false
 * and rows empty, while reachable tells a missing marker from a refused text. MergeDigiSites
 * checks nothing about its rows, so that has to happen before it.
 */
#include "newversion.h"

#include <QRegularExpression>
#include <QUrl>

namespace stationlink {

namespace {
const QString kBlanks20(20, QLatin1Char(' '));

bool hasControl(const QString &s)
{
    for (QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    return false;
}

bool webAddress(const QString &s)
{
    const QUrl u(s.trimmed(), QUrl::StrictMode);
    return u.isValid() && (u.scheme() == QLatin1String("http") || u.scheme() == QLatin1String("https"))
           && !u.host().isEmpty();
}
} // namespace

double ListedVersion(const QString &listing)
{
    const int at = listing.indexOf(QStringLiteral("Talvo "));
    if (at < 0)
        return 0;
    // 6 is the length of "Talvo " with its blank. The first mention alone counts: if three digits
    // do not follow it, a later one is not tried.
    const QString digits = listing.mid(at + 6, 3);
    static const QRegularExpression three(QStringLiteral("^\\d{3}$"));
    if (!three.match(digits).hasMatch())
        return 0;
    return digits.toInt() / 100.0;
}

bool NewerVersionListed(const QString &listing, const QString &programVersion)
{
    bool ok = false;
    const double own = programVersion.toDouble(&ok);
    const double listed = ListedVersion(listing);
    // Versions have two decimals: compare in hundredths.
    return ok && listed > 0 && qRound(own * 100) < qRound(listed * 100);
}

DigiSitesUpdate ParseDigiSitesUpdate(const QString &text, const QDate &today)
{
    DigiSitesUpdate u;
    u.reachable = text.contains(QStringLiteral("* file size *"));
    if (!u.reachable)
        return u;
    const QStringList sections = text.split(QStringLiteral("/////5\r\n"));
    // Section 6 is read below, so at least seven sections are needed.
    if (sections.size() < 7)
        return u;
    const QStringList head = sections.at(0).split(QLatin1Char('*'));
    bool ok = false;
    const int pairsClaimed = head.value(0).trimmed().toInt(&ok);
    const QDate date = QDate::fromString(head.value(1).trimmed().left(10), QStringLiteral("yyyy-MM-dd"));
    // With today at 31 January, 1 January is 30 days back and passes, while 31 December is
    // refused.
    if (!ok || !date.isValid() || date > today || date.daysTo(today) > 30)
        return u;
    QStringList lines = sections.at(6).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // Integer division drops an odd last line: five lines make two pairs, and the loop bound below
    // leaves out the same line.
    const int pairs = int(lines.size() / 2);
    if (pairs != pairsClaimed || pairs == 0)
        return u;
    for (int i = 0; i + 1 < lines.size(); i += 2) {
        const QString name = lines.at(i).section(QLatin1Char('*'), 0, 0);
        const QString rest = lines.at(i + 1);
        const QString row = name + kBlanks20 + rest;
        if (name.trimmed().isEmpty() || hasControl(row))
            continue;
        // The address is whatever follows the last run of twenty blanks, so a line with further
        // columns is judged by its final one.
        const QString last = row.split(kBlanks20).last();
        if (!webAddress(last))
            continue;
        u.rows << row;
    }
    u.accepted = !u.rows.isEmpty();
    return u;
}

QStringList MergeDigiSites(const QStringList &known, const QStringList &update)
{
    QStringList digi = known, upd = update, result;
    for (QString &entry : upd) {
        for (int i = 0; i < digi.size(); ++i) {
            if (digi.at(i).compare(entry, Qt::CaseInsensitive) == 0) {
                result << entry;
                // A known row confirms one update row and is then used up; a repeat in the update
                // goes to the second group unless the known list holds it twice.
                digi.removeAt(i);
                // Empty marks the entry as placed, and the second pass skips it.
                entry.clear();
                break;
            }
        }
    }
    for (const QString &entry : upd) {
        if (entry.isEmpty())
            continue;
        const int blank = entry.indexOf(QLatin1Char(' '));
        const QString key = blank < 0 ? entry : entry.left(blank + 1);
        result << entry;
        for (int i = 0; i < digi.size(); ++i) {
            if (digi.at(i).startsWith(key, Qt::CaseInsensitive)) {
                digi.removeAt(i);
                break;
            }
        }
    }
    return result;
}

} // namespace stationlink
