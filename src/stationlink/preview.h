#pragma once
// The on-air list's pointer actions without a window: the sort menu's first
// item with the frequency, and the station preview's address.

#include <QString>

namespace stationlink {

// Item 1 of the sort menu with every occurrence of its first word (the text
// before its first blank, or all of it) replaced by the frequency.
QString SortItemWithFrequency(const QString &item, const QString &frequency);

// The preview of a station's current item: its web folder's Talvo/image1
// with the cache-busting stamp, built and checked like the fetch's address.
// Empty when the folder is no http/https address with a host.
QString PreviewAddress(const QString &webFolder, const QString &compactStamp);

} // namespace stationlink
