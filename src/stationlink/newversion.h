#pragma once
// The new-version check and the Digi-Sites list update without a window:
// reading the NewVersion listing, the update file's sections, its acceptance
// and the merge into the known Digi-Sites rows.

#include <QDate>
#include <QString>
#include <QStringList>

namespace stationlink {

// The version the first "Talvo " of a listing names ("Talvo 245" is 2.45),
// or 0 when there is none or it is not followed by three digits.
double ListedVersion(const QString &listing);
// True when the listing names a version above `programVersion` ("2.44").
bool NewerVersionListed(const QString &listing, const QString &programVersion);

struct DigiSitesUpdate {
    bool reachable = false;  // the text carries the "* file size *" marker
    bool accepted = false;   // section 0 passed the acceptance test
    QStringList rows;        // Digi-Sites rows of section 6, in order
};

// Reads the visible text of updates.txt. Section 0 is "<n>*<yyyy-mm-dd>":
// n the number of complete pairs of section 6 (a cut-off file fails), the
// date `today` or up to 30 days back. A pair holding control characters, or
// whose row does not end in an http/https address, is skipped (it would
// become a line of DigiSites.lst and an address the boards fetch).
DigiSitesUpdate ParseDigiSitesUpdate(const QString &text, const QDate &today);

// The update's rows alone: rows already known word for word (without regard
// to case) first, in the update's order, then the others in the update's
// order; a known row whose site the update names again is replaced.
QStringList MergeDigiSites(const QStringList &known, const QStringList &update);

} // namespace stationlink
