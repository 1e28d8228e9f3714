#pragma once
// Window-free parts of the picture panes: the 685 x 514 pane, the byte-count
// wording, the RX and TX captions and the sender line.

#include <QLocale>
#include <QRectF>
#include <QSize>
#include <QString>

namespace panes {

constexpr double kPaneWidth = 685.0;
constexpr double kPaneHeight = 514.0;
// The least box, in pixels, a pane's picture is decoded into (the pane's own
// size when it is larger): the overlay editor and the viewer take the whole
// picture from its file.
inline constexpr QSize kPanePictureBox{1600, 1200};

// "1023 Bytes", "120.56 KB", "953.67 MB", "0.93 GB" (the GB row starts at
// 1,000,000,000 bytes, its divisor is 1024^3); grouping and decimal point by
// the locale.
QString fileSize(qint64 lSize, const QLocale &locale = QLocale());

// The image trailer's fields: callsign (field 0 up to its first "-"), signal
// report (field 1) and date (field 2 without NUL characters).
struct TrailerFields {
    QString callsign;
    QString report;
    QString date;
};
TrailerFields SplitTrailer(const QString &trailer);

// RX caption: two blanks, report, four blanks, date, `gap` blanks (3 from the
// pane refresh, 4 from the reception), "W x H pixels    " and the size text.
// An empty size text (length unknown) ends the caption after the pixels.
QString RxCaption(const QString &report, const QString &date, int w, int h, const QString &sizeText,
                  int gap);
// TX caption: "name  W x H  size".
QString TxCaption(const QString &itemName, int w, int h, const QString &sizeText);
// Sender line: "de " + callsign.
QString SenderLine(const QString &callsign);

// The TX item's name: the text after the last path separator ("/" or "\"),
// all of the path when there is none.
QString TxItemNameOf(const QString &path);

} // namespace panes
