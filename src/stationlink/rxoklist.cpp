/*
 * Turns the report names of a server listing into rows of confirming stations, and reads that
 * listing in a coroutine that reaches window and server only through the callbacks in Host. The
 * pass counter and the names read carry over from tick to tick. The first pass empties the list,
 * the later ones add to it, and the fourth has the read reports deleted and sets the counter back
 * for the next poll.
 */
#include "rxoklist.h"

#include "onairlist.h"
#include "services/appstate.h"
#include "services/net.h"
#include "services/sharedserver.h"

#include <QDateTime>
#include <memory>
#include <utility>

namespace stationlink {

namespace {
const QString kFolder = QStringLiteral("TalvoRxOk");
}

int RxOkList::addReports(const QString &listingText, const QString &ownCallsign)
{
    int added = 0;
    for (const QString &line : ListingEntryLines(listingText)) {
        // K1ABC_QO1KK_48_11_Op, read for QO1KK, gives a row for K1ABC with 48, 11 and Op; a name
        // with fewer than five fields is passed over.
        const QStringList f = UnescapedShownName(line).split(u'_');
        if (f.size() < 5 || !IsCallsignField(f[0]))
            continue;
        if (f[1] != ownCallsign || FindRowByPrefix(m_rows, f[0]) >= 0)
            continue;
        m_rows << f[0] + QStringLiteral("\t\t") + f[2] + u'\t' + f[3] + u'\t' + f[4];
        ++added;
    }
    return added;
}

QString RxOkList::label() const
{
    return m_rows.isEmpty() ? QStringLiteral("Rx Ok") : QStringLiteral("Rx Ok (%1)").arg(m_rows.size());
}

QString RxOkList::tipOf(const QString &row)
{
    // The double Tab in a row leaves field 1 empty, so the operator name is field 4.
    const QStringList f = row.split(u'\t');
    const QString call = f.value(0);
    const QString name = f.value(4);
    if (call.isEmpty() || name.isEmpty())
        return {};
    return call + u' ' + name;
}

flow::Task<bool> RxOkPoll::pass(RxOkList &list, QString ownCallsign, Host host)
{
    if (m_inPass)
        co_return false;
    m_inPass = true;
    if (m_counter == 3 && host.stopTimer)
        host.stopTimer();
    if (m_counter == 0) {
        m_read.clear();
        if (host.refreshOnAir)
            co_await host.refreshOnAir();
        // Emptied only after the awaited refresh, so the previous rows stay listed while it runs.
        list.clear();
        if (host.rowsChanged)
            host.rowsChanged();
    }
    if (host.showLabel)
        host.showLabel(QStringLiteral("Downloading"));
    QString text;
    if (host.readListing)
        text = co_await host.readListing();
    // A failed read does not end the pass: it still counts as one of the four.
    if (!ListingIsValid(text, kFolder) && host.serverUnreachable)
        host.serverUnreachable();
    if (list.addReports(text, ownCallsign) > 0 && host.rowsChanged)
        host.rowsChanged();
    for (const QString &name : RxOkReportsTo(text, ownCallsign))
        if (!m_read.contains(name))
            m_read << name;
    if (host.wait)
        co_await host.wait(1000);
    if (host.showLabel)
        host.showLabel(list.label());
    ++m_counter;
    if (m_counter >= 4) {
        m_counter = 0;
        if (host.stopTimer)
            host.stopTimer();
        if (host.restoreLabelColour)
            host.restoreLabelColour();
        if (host.showLabel)
            host.showLabel(list.label());
        const QStringList read = std::exchange(m_read, {});
        if (host.deleteReadReports)
            co_await host.deleteReadReports(read);
    }
    m_inPass = false;
    co_return true;
}

RxOkPoll::Host RxOkPoll::serverHost(AppState &app, Host windowSide)
{
    // The read writes the status and the message reads it later, so both callbacks share ownership
    // of it beyond this function's return.
    AppState *a = &app;
    // The status of the last read, for the message when it gave no listing.
    auto status = std::make_shared<long>(0);
    windowSide.readListing = [a, status] { return ReadFolderListing(*a, kFolder, QDateTime(), status.get()); };
    windowSide.serverUnreachable = [a, status] { ShowServerUnreachable(*a, *status); };
    windowSide.deleteReadReports = [a](QStringList read) { return DeleteOwnRxOkReports(*a, read); };
    return windowSide;
}

} // namespace stationlink
