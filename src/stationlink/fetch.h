#pragma once
// The fetch of an announced item: from the on-air row to the download address,
// the block check, and the download into the arrival slot.

#include "services/net.h"

#include <QString>

namespace stationlink {

class BlockList;

struct FetchPlan {
    bool blocked = false;       // the callsign is on the block list: no download
    QString callLabel;          // callsign (field 0 up to its first blank), two blanks, operator name
    QString operatorName;       // field 1
    QString webFolder;          // field 2, trimmed
    QString address;            // web folder + "Talvo/image1", no stamp yet; empty when
                                // the web folder is no http/https address with a host
};

// `row` is an on-air row (fields separated by Tab); `callsign` is the call
// token that selected it.
FetchPlan PlanFetch(const QString &row, const QString &callsign, const BlockList &blocks);

// The current item below a web folder: a "/" between them unless the folder
// ends with one. Empty unless the result is an http or https address with a host
// (the folder comes from anyone's on-air entry).
QString ItemAddress(const QString &webFolder);
// Appends the cache-busting stamp "?d=" + compact time stamp.
QString WithCacheStamp(const QString &address, const QString &compactStamp);

// Limits of an item download. The decoder hears no announcement while a fetch
// runs, so a peer that stalls, trickles or sends without end must not hold
// the reception: a fetch slower than the low-speed guard takes, or larger
// than the cap, fails as a failed fetch, and the next announcement is heard.
// A fetch that goes on at a healthy pace is never cut by a clock.
struct ItemDownload {
    static constexpr long kConnectSeconds = 10;
    static constexpr long kMinBytesPerSecond = 2000;   // slower than this ...
    static constexpr long kSlowSeconds = 15;           // ... for this long: dropped
    static constexpr qint64 kMaxBytes = 100ll * 1024 * 1024;  // short video clips fit
};
net::Limits ItemDownloadLimits();

// Downloads `address` into `slotPath`, replacing it only when the download
// completed (the network layer refuses anything but http and https). A step
// of a flow.
flow::Task<net::HttpResult> DownloadItem(QString address, QString slotPath, QString agent);

} // namespace stationlink
