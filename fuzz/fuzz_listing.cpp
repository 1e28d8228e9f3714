// The shared server's folder listing: page to text, then the on-air rows and
// the RX-OK reports read from that text.
#include "fuzzinput.h"
#include "services/htmltext.h"
#include "stationlink/onairlist.h"
#include "stationlink/rxoklist.h"

// Runs one input through the listing readers in a chain, each fed by the one before; no result is
// checked, so an input fails only by a crash, a hang or a sanitizer's report.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString page = fuzz::text(data, size);
    // The input's length picks the type: 5 bytes go in as plain text, 4 as HTML.
    const QString text = PageToText(page, size % 2 ? QStringLiteral("text/plain") : QStringLiteral("text/html"));
    QStringList rows, calls;
    for (const QString &line : text.split(QStringLiteral("\r\n"))) {
        QString call, freq;
        const QString row = stationlink::OnAirRowOfLine(line, &call, &freq);
        if (!row.isEmpty()) {
            rows << row;
            // Grows in step with rows, so one index serves both lists.
            calls << call;
        }
    }
    stationlink::MarkBlockedRows(rows, calls, {QStringLiteral("QQ9QQ"), QStringLiteral("qb2 ")});
    stationlink::FindRowByPrefix(rows, QStringLiteral("QB2BB"));
    stationlink::RxOkList reports;
    reports.addReports(text, QStringLiteral("QQ9QQ"));
    for (int i = 0; i < reports.rows().size(); ++i)
        stationlink::RxOkList::tipOf(reports.rows().at(i));
    // Takes the raw page, so odd sizes reach it too.
    DecodeHtmlEntities(page);
    return 0;
}
