#pragma once
// The text-message item: UTF-16LE with byte-order mark, first line "txt_" and
// the message font specification, CR LF, then the message as typed.

#include "services/flow.h"
#include <QByteArray>
#include <QLocale>
#include <QString>

class AppState;
class ServerItem;

namespace stationlink {

// "Face_Size_Bold_Italic": the size without trailing zeros (a fractional size
// with the locale's decimal separator), the flags as True or False.
QString MessageFontSpec(const QString &face, double pointSize, bool bold, bool italic,
                        const QLocale &locale = QLocale());

QByteArray BuildTextItem(const QString &fontSpec, const QString &message);

struct TextItem {
    QString fontSpec;   // the first line without its leading "txt_"
    QString message;    // everything after the first CR LF
};
// Reads an item back as a receiver does: the first line with every occurrence
// of its first five characters (byte-order mark and "txt_") removed gives the
// font specification.
TextItem ParseTextItem(const QByteArray &bytes);

// Name of a received message in the message history: compact time stamp,
// " de ", the sender's callsign as a file name part (CallsignFileName), ".txt".
QString MessageHistoryName(const QString &compactStamp, const QString &callsign);

// The text button's item, built in the arrival slot Last30Rx/image31 and
// uploaded as the current item.
enum class TextSend {
    Empty,      // nothing typed: nothing happens
    Failed,     // the upload failed: show the upload-failure box, announce nothing
    Ready,      // uploaded: announce
};
flow::Task<TextSend> SendTextItem(AppState &app, ServerItem &server, QString fontSpec, QString message);

} // namespace stationlink
