#pragma once
// The exchange with the shared server: on-air entries in TalvoOnAir, RX-OK
// reports in TalvoRxOk, their file names and contents, and the folder listings
// read back over HTTP. None of the operations reports a failure to its caller;
// the listing-based ones show the server-unreachable message.

#include "flow.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

class AppState;
struct SettingsRecord;

// ---- names, stamps and contents (pure)

// "." "," ":" "/" blank "=" CR LF become "--1" .. "--7"; "_" stays (it joins
// the fields). Both convert the text in place and return it.
QString EscapeNameField(QString &text);
QString UnescapeNameField(QString &text);
QString EscapedName(const QString &text);
QString UnescapedName(const QString &text);
// Text read from the server's listings, unescaped for showing: a line break
// (an unescaped "--7", or one of the listing's own) becomes one blank, so no
// field ever starts a row, a label or a list line of its own.
QString UnescapedShownName(const QString &text);
// A callsign as a part of a file name in any store (message copies, the
// archive, the station's own picture): escaped as the server's names are, so
// the "/" of a portable or prefixed callsign (QO1KK/P, DL/K1ABC) becomes "--4"
// and never makes a sub-folder; a callsign of letters and digits stays as it
// is. CallsignOfFileName reads such a part back.
QString CallsignFileName(const QString &callsign);
QString CallsignOfFileName(const QString &part);
// A callsign field: letters, digits and "/" only, not empty.
bool IsCallsignField(const QString &text);

// "yyyymmddhhnnss" of the given local time (now when invalid).
QString CompactTimeStamp(const QDateTime &when = QDateTime());
// "?d=" + the compact time stamp.
QString CacheBustingStamp(const QDateTime &when = QDateTime());

// Callsign of 4 to 8 characters with a digit, and name, web address and TX
// server login all filled in.
bool OwnStationSettingsComplete(const SettingsRecord &s);

// The one line that entries and reports hold: "MM/dd/yyyy" CR LF.
QByteArray ServerEntryContent(const QDate &date);
// "_" joins the fields, so the operator name is written with a blank for each
// "_" and the web address with "%5F" (the same address for a web server).
QString NameFieldText(const QString &operatorName);
QString AddressFieldText(const QString &webAddress);
QString OnAirEntryName(const SettingsRecord &s);
QString RxOkReportName(const SettingsRecord &s, const QString &receivedCallsign);
// The fields that a "_" would shift, named for the message; "" when none holds
// one.
QString FieldsHoldingUnderscore(const QStringList &namedFields);

// ---- folder listings

// The listing as text, or "" when nothing was answered. `status`, when
// given, receives the answer's HTTP status (0: no answer came).
flow::Task<QString> ReadFolderListing(const AppState &app, QString folder, QDateTime now = QDateTime(),
                                      long *status = nullptr);
// A listing is valid when it names its folder (exact case).
bool ListingIsValid(const QString &text, const QString &folder);
// Entry lines (from line 6 on) of a listing text split at CR LF.
QStringList ListingEntryLines(const QString &text);
// The entry's file name: the line up to and including its first ".txt";
// "" when the line has none.
QString ListingEntryName(const QString &line);
// The modification time in the 17 characters after ".txt"; invalid when they
// do not read as a date and time.
QDateTime ListingEntryTime(const QString &line);
// True for a name the program may delete: an entry or report name ending in
// "_.txt" with no control character and no "/".
bool IsDeletableServerName(const QString &name);

// ---- operations: steps of flows (flow.h); `app` outlives them.

flow::Task<void> PublishOnAirEntry(AppState &app);
flow::Task<void> WithdrawOnAirEntry(AppState &app, QString callsign);
flow::Task<void> PostRxOkReport(AppState &app, QString receivedCallsign);
// The names of the reports to `ownCallsign` (field 1, compared with case) in
// a listing text.
QStringList RxOkReportsTo(const QString &listingText, const QString &ownCallsign);
// Deletes the reports to the own station among `readReports` (names that a
// poll read) that are still listed. A report posted since was not read and
// stays; the reports this station posted about others are left to the
// stations they confirm (and to the purge).
flow::Task<void> DeleteOwnRxOkReports(AppState &app, QStringList readReports);
// The purges delete the entries that are too old at `now` (the caller's
// clock): an RX-OK report more than a minute after the end of its listed
// minute, an on-air entry more than ten calendar days old.
bool RxOkReportTooOld(const QDateTime &listed, const QDateTime &now);
bool OnAirEntryTooOld(const QDateTime &listed, const QDateTime &now);
flow::Task<void> PurgeRxOkReports(AppState &app, QDateTime now);
flow::Task<void> PurgeOnAirList(AppState &app, QDateTime now);

// True when Server.txt gave the shared server's FTP host, user and password
// and an http/https web address. Without them the operations above do
// nothing (no connection is tried) and say nothing.
bool SharedServerSet(const AppState &app);
// The message that no shared server is set and how to get one (LangText 179,
// the data folder put in on a line of its own, the rest wrapped in lines for
// the information box).
QString NoSharedServerText(const AppState &app);

// What a read that gave no valid listing met, in the information box: with
// no answer (`status` 0) LangText 110 and 111; a server that answered "not
// found" (404, 410) or another failure says so with its status; when no
// shared server is set, the message that says so instead (nothing was asked
// of any server).
void ShowServerUnreachable(const AppState &app, long status = 0);
// The text of ShowServerUnreachable for an answer with `status`.
QString ServerUnreachableText(const AppState &app, long status);
