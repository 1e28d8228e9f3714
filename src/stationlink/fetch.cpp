/*
 * Turns an on-air row into a label and a download address, then fetches the item under fixed
 * limits. PlanFetch builds the address through ItemAddress and leaves it unstamped. WithCacheStamp
 * is a separate step that belongs before DownloadItem.
 */
#include "fetch.h"

#include "blocklist.h"

#include <QStringList>

namespace stationlink {

FetchPlan PlanFetch(const QString &row, const QString &callsign, const BlockList &blocks)
{
    FetchPlan p;
    const QStringList f = row.split(u'\t');
    const QString field0 = f.value(0);
    p.operatorName = f.value(1);
    const int blank = int(field0.indexOf(u' '));
    p.callLabel = (blank >= 0 ? field0.left(blank) : field0) + QStringLiteral("  ") + p.operatorName;
    p.webFolder = f.value(2).trimmed();
    p.blocked = blocks.blocks(callsign);
    // A blocked call keeps an empty address, just as an unusable web folder does; the blocked flag
    // tells the two apart.
    if (!p.blocked)
        p.address = ItemAddress(p.webFolder);
    return p;
}

QString ItemAddress(const QString &webFolder)
{
    QString a = webFolder.trimmed();
    if (a.isEmpty())
        return {};
    if (!a.endsWith(u'/'))
        a += u'/';
    a += QStringLiteral("Talvo/image1");
    return net::isWebAddress(a) ? a : QString();
}

QString WithCacheStamp(const QString &address, const QString &compactStamp)
{
    return address + QStringLiteral("?d=") + compactStamp;
}

net::Limits ItemDownloadLimits()
{
    net::Limits l;
    l.connectTimeoutSec = ItemDownload::kConnectSeconds;
    l.lowSpeedBytes = ItemDownload::kMinBytesPerSecond;
    l.lowSpeedTimeSec = ItemDownload::kSlowSeconds;
    l.maxBytes = ItemDownload::kMaxBytes;
    return l;
}

// The parameters are taken by value so that the coroutine owns them while the download is
// suspended.
flow::Task<net::HttpResult> DownloadItem(QString address, QString slotPath, QString agent)
{
    co_return co_await net::httpGetToFile(address, slotPath, agent, ItemDownloadLimits());
}

} // namespace stationlink
