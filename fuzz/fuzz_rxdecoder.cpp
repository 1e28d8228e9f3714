// The receive decoder's character machine: decoded characters (and the
// lookup timer) against an on-air list of a few rows.
#include "fuzzinput.h"
#include "stationlink/rxdecoder.h"

#include <QStringList>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QStringList rows = {QStringLiteral("QQ9QQ           14.230"),
                                     QStringLiteral("QB2BB          145.500"),
                                     QStringLiteral("QZ0QZ/P         7.171")};
    const auto findRow = [](const QString &prefix) {
        for (int i = 0; i < rows.size(); ++i)
            if (rows[i].startsWith(prefix, Qt::CaseInsensitive))
                return i;
        return -1;
    };
    stationlink::AnnouncementDecoder decoder;
    for (size_t i = 0; i < size; ++i) {
        const uint8_t b = data[i];
        if (b == 0xff)
            decoder.lookupTimerTick(findRow, [] {});
        else
            decoder.rxChar(QChar(b), b == 0xfe, findRow);
    }
    return 0;
}
