/*
 * Turns a typed message into a UTF-16LE file and uploads it as the station's current item, and
 * reads such bytes back into font specification and message. The first CR LF divides the two
 * parts, so a font specification must not contain one, while the message may.
 */
#include "textitem.h"

#include "services/unicodefile.h"

#include "services/appstate.h"
#include "services/currentitem.h"
#include "services/filesave.h"
#include "services/net.h"
#include "services/sharedserver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace stationlink {

QString MessageFontSpec(const QString &face, double pointSize, bool bold, bool italic,
                        const QLocale &locale)
{
    QLocale l = locale;
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    auto word = [](bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); };
    // With a German locale, 12.5 bold gives "Face_12,5_True_False".
    return face + u'_' + l.toString(pointSize, 'g', QLocale::FloatingPointShortest) + u'_' + word(bold) +
           u'_' + word(italic);
}

QByteArray BuildTextItem(const QString &fontSpec, const QString &message)
{
    const QString text = QStringLiteral("txt_") + fontSpec + QStringLiteral("\r\n") + message;
    return Utf16LeWithBom(text);
}

TextItem ParseTextItem(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size() / 2);
    // Low byte first; an odd byte at the end is dropped.
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        text.append(QChar(char16_t(uchar(bytes[i]) | (uchar(bytes[i + 1]) << 8))));
    TextItem item;
    // Without a CR LF the whole text counts as the first line and the message stays empty.
    const qsizetype eol = text.indexOf(QStringLiteral("\r\n"));
    QString first = eol >= 0 ? text.left(eol) : text;
    const QString head = first.left(5);
    if (!head.isEmpty())
        first.remove(head);
    item.fontSpec = first;
    item.message = eol >= 0 ? text.mid(eol + 2) : QString();
    return item;
}

QString MessageHistoryName(const QString &compactStamp, const QString &callsign)
{
    return compactStamp + QStringLiteral(" de ") + CallsignFileName(callsign) + QStringLiteral(".txt");
}

// The strings are taken by value so that they outlive the co_await; app and server are references
// and must outlive the flow.
flow::Task<TextSend> SendTextItem(AppState &app, ServerItem &server, QString fontSpec, QString message)
{
    // Returns before the slot is touched, so the file there survives an empty message.
    if (message.isEmpty())
        co_return TextSend::Empty;
    const QString slot = QDir(app.dataPath(QStringLiteral("Last30Rx"))).filePath(QStringLiteral("image31"));
    QDir().mkpath(QFileInfo(slot).path());
    QFile::remove(slot);
    if (!WriteWholeFile(slot, BuildTextItem(fontSpec, message))) {
        // Transmitter::textPress clears this flag after showing the failure box.
        app.setUploadFailed(true);
        co_return TextSend::Failed;
    }
    co_return co_await server.upload(app, slot) ? TextSend::Ready : TextSend::Failed;
}

} // namespace stationlink
