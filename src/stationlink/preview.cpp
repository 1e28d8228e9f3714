/*
 * Builds two texts for the on-air list: a menu item carrying a frequency, and a cache-stamped
 * preview address.
 */
#include "preview.h"

#include "fetch.h"

namespace stationlink {

QString SortItemWithFrequency(const QString &item, const QString &frequency)
{
    const int blank = int(item.indexOf(u' '));
    const QString word = blank >= 0 ? item.left(blank) : item;
    // Replacing an empty word would insert the frequency between all characters.
    if (word.isEmpty())
        return item;
    return QString(item).replace(word, frequency.trimmed());
}

QString PreviewAddress(const QString &webFolder, const QString &compactStamp)
{
    const QString address = ItemAddress(webFolder);
    return address.isEmpty() ? QString() : WithCacheStamp(address, compactStamp);
}

} // namespace stationlink
