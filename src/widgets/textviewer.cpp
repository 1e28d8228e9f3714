/*
 * Shows one text file at a time in a read-only editor that fills the window. The window is built
 * once and can be reused: each showFile() call replaces the text and title, then brings it to the
 * front.
 */
#include "textviewer.h"

#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QStringDecoder>
#include <QVBoxLayout>

TextViewer::TextViewer(QWidget *parent) : QWidget(parent, Qt::Window), m_text(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("TextViewer"));
    // Closing only hides the window, so a later showFile() can use the same object.
    setAttribute(Qt::WA_DeleteOnClose, false);
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_text);
}

void TextViewer::showFile(const QString &path, const QString &title)
{
    QFile f(path);
    if (f.open(QIODevice::ReadOnly)) {
        QStringDecoder utf8(QStringDecoder::Utf8);
        m_text->setPlainText(utf8.decode(f.readAll()));
    } else {
        // The error takes the place of the text, so no earlier file's content stays under the new
        // title.
        m_text->setPlainText(path + QStringLiteral("\n") + f.errorString());
    }
    setWindowTitle(title);
    // Only a hidden window is sized and centred; one already open keeps the place and size the
    // user gave it.
    if (!isVisible()) {
        // Wide enough for the manual's 80 columns, at most the screen's height.
        const QFontMetrics fm(m_text->font());
        QSize size(fm.horizontalAdvance(QString(84, QLatin1Char('m'))) + 40, fm.lineSpacing() * 48);
        if (const QScreen *screen = QGuiApplication::primaryScreen()) {
            const QRect avail = screen->availableGeometry();
            size = size.boundedTo(avail.size() * 9 / 10);
            move(avail.center() - QPoint(size.width() / 2, size.height() / 2));
        }
        resize(size);
    }
    m_text->moveCursor(QTextCursor::Start);
    show();
    raise();
    activateWindow();
}
