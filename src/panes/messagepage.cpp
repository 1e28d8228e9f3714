/*
 * Runs the text message page: its buttons, its font choice, its speech and one row picker shared
 * by three uses. A click fills PickerItems, ShowMessagePicker notes the kind and lays out the
 * rows, and lblMenu_Click later reads both to load a history message, load a saved one or
 * overwrite a saved one. The list must therefore stay as it was shown until a row is picked. Fonts
 * pass through the application settings. Speech runs as a flow, one text at a time, and a text
 * that comes meanwhile is dropped.
 */
#include "messagepage.h"
#include "services/language.h"

#include "mainwindow/mainlayout.h"
#include "mainwindow/textpage.h"
#include "panes/textmessages.h"
#include "services/appstate.h"
#include "services/speech.h"
#include "services/unicodefile.h"
#include "services/waitcursor.h"
#include "widgets/unicontrols.h"
#include "widgets/windowstyle.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFontDialog>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QPushButton>

namespace panes {

namespace {
constexpr double kPageW = 685, kPageH = 514;
const QColor kRowBack(255, 255, 225);

// The system font dialog, sizes 10 to 72 points.
QString fontDialog(const QString &spec, QWidget *owner)
{
    QFont start = MessageFont(QFont(QStringLiteral("Arial"), 20), spec);
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, start, owner, QString(), QFontDialog::DontUseNativeDialog);
    if (!ok)
        return QString();
    // A font sized in pixels reports -1 for both sizes and ends at 10. Other sizes are held to the
    // range: 8 becomes 10, 96 becomes 72. A medium weight already counts as bold below, being
    // above Normal.
    const int points = std::clamp(chosen.pointSize() > 0 ? chosen.pointSize() : qRound(chosen.pointSizeF()), 10, 72);
    return MessageFontText(chosen.family(), points, chosen.weight() > QFont::Normal, chosen.italic());
}
} // namespace

MessagePage::MessagePage(AppState &app, TextPage *page, QWidget *dialogOwner)
    : QObject(page), m_app(app), m_page(page), m_owner(dialogOwner)
{
    pickFont = [this](const QString &spec) { return fontDialog(spec, m_owner); };
    speaker = [this](const QString &text) { return Speak(m_app, text); };

    connect(page->rxClearButton.cmd, &QPushButton::clicked, this, &MessagePage::cmdRxClear_Click);
    connect(page->txClearButton.cmd, &QPushButton::clicked, this, &MessagePage::cmdTxClear_Click);
    connect(page->speakButton.cmd, &QPushButton::clicked, this, &MessagePage::cmdSpeak_Click);
    connect(page->txSpeakButton.cmd, &QPushButton::clicked, this, &MessagePage::cmdTxSpeak_Click);
    connect(page->txFontButton.cmd, &QPushButton::clicked, this, &MessagePage::cmdTxtFont_Click);
    connect(page->saveMsgButton.cmd, &QPushButton::clicked, this, &MessagePage::cmdSaveMsg_Click);
    // The option runs also when the page switch checks it in code.
    for (int i = 0; i < 2; ++i)
        connect(page->optFont[i], &QRadioButton::toggled, this, [this, i](bool on) {
            // The signal comes for the button going off as well; without the test one switch would
            // run the handler for both options.
            if (on)
                optFont_Click(i);
        });
    connect(page->lblMsg30, &UniLabel::Click, this, &MessagePage::lblMsg30_Click);
    connect(page->lblArrow, &UniLabel::Click, this, &MessagePage::lblMsg30_Click);
    connect(page->lblSavedMsg, &UniLabel::Click, this, &MessagePage::lblSavedMsg_Click);
    connect(page->lblCboArrow, &UniLabel::Click, this, &MessagePage::lblSavedMsg_Click);
    // ShowMessagePicker keeps row 0 and connects only the rows it creates, so this row is
    // connected here, once, and one click runs the handler once.
    connect(page->lblMenu.at(0), &UniLabel::Click, this, [this] { lblMenu_Click(0); });
    page->txtRxText->installEventFilter(this);
    page->txtTxText->installEventFilter(this);
}

bool MessagePage::eventFilter(QObject *watched, QEvent *event)
{
    // Going back to either text box closes an open picker. The event is passed on, so the box
    // still gets its focus.
    if (event->type() == QEvent::FocusIn && m_page
        && (watched == m_page->txtRxText || watched == m_page->txtTxText))
        hidePicker();
    return QObject::eventFilter(watched, event);
}

QString MessagePage::historyFolder() const { return QDir(m_app.DataFolder).filePath(QStringLiteral("Last30Msg")); }

QString MessagePage::savedMessagesPath() const
{
    return QDir(m_app.DataFolder).filePath(QStringLiteral("SavedMsg/SavedMessages.txt"));
}

void MessagePage::SpeakText(const QString &text)
{
    if (m_speaking || text.isEmpty())
        return;
    // Set before the start: a flow that ended at once would clear the flag first, and setting it
    // afterwards would block all later speech.
    m_speaking = true;
    flow::Start(this, speakFlow(text));
}

// The text is taken by value because the caller's string may be gone while the speech is awaited.
flow::Task<void> MessagePage::speakFlow(QString text)
{
    // The flow's frame goes with this page: so do the cursor and the flag.
    const WaitCursor wait;
    if (speaker)
        co_await speaker(text);
    m_speaking = false;
}

QString MessagePage::PickTxFont(const QString &spec) { return pickFont ? pickFont(spec) : QString(); }

void MessagePage::cmdRxClear_Click()
{
    if (m_page)
        m_page->txtRxText->clear();
}

void MessagePage::cmdTxClear_Click()
{
    if (m_page)
        m_page->txtTxText->clear();
}

void MessagePage::cmdSpeak_Click()
{
    if (m_page)
        SpeakText(m_page->txtRxText->toPlainText());
}

void MessagePage::cmdTxSpeak_Click()
{
    if (m_page)
        SpeakText(m_page->txtTxText->toPlainText());
}

void MessagePage::cmdTxtFont_Click()
{
    const QString spec = PickTxFont(m_app.settings.TxTextFont);
    if (spec.isEmpty() || !m_page)
        return;
    m_page->txtTxText->setFont(MessageFont(m_page->txtTxText->font(), spec));
    m_app.settings.TxTextFont = spec;
}

void MessagePage::optFont_Click(int index)
{
    m_app.settings.UseSenderFont = index == 0;
    if (m_page)
        m_page->applyRxFont(m_app.settings.UseSenderFont ? m_app.settings.RxTextFont : m_app.settings.TxTextFont);
}

void MessagePage::lblMsg30_Click()
{
    PickerItems = KeepMessageHistory(historyFolder());
    ShowMessagePicker(1);
}

void MessagePage::lblSavedMsg_Click()
{
    PickerItems = ReadSavedMessages(savedMessagesPath());
    ShowMessagePicker(2);
}

void MessagePage::ShowMessagePicker(int kind)
{
    if (!m_page)
        return;
    PickerKind = kind;
    TextPage &p = *m_page;
    // Row 0 stays and the others are made anew. They are deleted at once, so this must not run
    // from a click of such a row, which would still be emitting its signal.
    while (p.lblMenu.size() > 1)
        delete p.lblMenu.takeLast();
    const double s = m_app.settings.GuiScale;
    QFont rowFont(QStringLiteral("Arial"));
    rowFont.setBold(true);
    rowFont.setPointSizeF(10.0 * s);
    const int h = QFontMetrics(rowFont).boundingRect(QStringLiteral("Ag")).height();

    const QSize px = p.size();
    // In page units the panel spans 385 to 685, at the right edge, and starts at 53 for the
    // history and at 300 for saved messages.
    const QRect panel = mainlayout::unitRect(kPageW - 300, kind == 1 ? 53 : 300, 300, 163, px, kPageW, kPageH);
    p.picMenu->setGeometry(panel);
    setBackground(p.picMenu, QColor(255, 255, 225));
    int top = 0;
    // An empty list still shows one blank row; a click on it fails the range check in
    // lblMenu_Click and just closes the menu.
    const int rows = std::max<int>(1, PickerItems.size());
    for (int k = 0; k < rows; ++k) {
        UniLabel *row = k == 0 ? p.lblMenu.at(0) : nullptr;
        if (!row) {
            row = new UniLabel(p.picMenu);
            p.lblMenu.append(row);
            connect(row, &UniLabel::MouseEnter, &p, [pg = &p, k] { pg->lblMenu_MouseEnter(k); });
            connect(row, &UniLabel::Click, this, [this, k] { lblMenu_Click(k); });
        }
        row->setFont(rowFont);
        setBackground(row, kRowBack);
        setTextColour(row, Qt::black);
        QString text;
        if (k < PickerItems.size()) {
            text = kind == 1 ? HistoryRowText(PickerItems.at(k)) : PickerItems.at(k);
            // A row is one line high: a saved text's line breaks show as blanks.
            text.replace(QLatin1Char('\n'), QStringLiteral("  "));
        }
        // Only the label's text is flattened; PickerItems keeps the line breaks, so a picked entry
        // goes into the box unchanged.
        row->setText(text);
        row->setGeometry(4, top, panel.width() - 8, h + 2);
        row->show();
        top += h + 2;
    }
    p.picMenu->show();
    p.picMenu->raise();
}

void MessagePage::hidePicker()
{
    if (!m_page)
        return;
    m_page->picMenu->hide();
    m_page->frSelMsg->hide();
}

void MessagePage::lblMenu_Click(int index)
{
    if (!m_page)
        return;
    TextPage &p = *m_page;
    p.picMenu->hide();
    if (index < 0 || index >= PickerItems.size())
        return;
    const QString entry = PickerItems.at(index);
    switch (PickerKind) {
    case 1: {
        const QString callsign = HistoryCallsign(entry);
        QFile f(QDir(historyFolder()).filePath(entry));
        p.lblDe->setText(callsign);
        if (!f.open(QIODevice::ReadOnly)) {
            // Cleared so that the message shown before does not stand under the new callsign.
            p.txtRxText->clear();
            return;
        }
        const QString text = FromUtf16LeBytes(f.readAll());
        // The first line is the font, the rest the message: txt_A, a line break and Hi give cut =
        // 5, font A and text Hi. Without a line break everything is taken as the font and the
        // message is empty.
        const int cut = text.indexOf(QStringLiteral("\r\n"));
        const QString first = cut < 0 ? text : text.left(cut);
        m_app.settings.RxTextFont = first.startsWith(QStringLiteral("txt_")) ? first.mid(4) : first;
        m_app.settings.UseSenderFont = p.optFont[0]->isChecked();
        p.applyRxFont(m_app.settings.UseSenderFont ? m_app.settings.RxTextFont : m_app.settings.TxTextFont);
        p.txtRxText->setPlainText(cut < 0 ? QString() : text.mid(cut + 2));
        // Spoken whether or not received messages are spoken.
        SpeakText(p.txtRxText->toPlainText());
        break;
    }
    case 2:
        p.txtTxText->setPlainText(entry);
        SpeakText(p.txtTxText->toPlainText());
        break;
    case 3: {
        // The row index serves as the entry's place in the file, since the list was read from the
        // same file when the picker opened.
        const SaveOutcome r = ReplaceSavedMessage(savedMessagesPath(), index, p.txtTxText->toPlainText());
        p.frSelMsg->hide();
        if (r == SaveOutcome::WriteFailed)
            m_app.info(LanguageText(m_app, kTextSavedMessagesNotWritten));
        break;
    }
    default:
        break;
    }
}

void MessagePage::cmdSaveMsg_Click()
{
    if (!m_page)
        return;
    TextPage &p = *m_page;
    const QString path = savedMessagesPath();
    switch (SaveMessage(path, p.txtTxText->toPlainText())) {
    // No room is left, so kind 3 makes the next row click replace that entry instead of loading
    // it.
    case SaveOutcome::Full: {
        PickerItems = ReadSavedMessages(path);
        ShowMessagePicker(3);
        const QRect panel = p.picMenu->geometry();
        // The banner starts 25 units above the panel and is 30 high, so it covers the panel's top
        // 5 units: 275 to 305 with the panel at 300.
        const QRect unit = mainlayout::unitRect(0, 0, 1, 25, p.size(), kPageW, kPageH);
        const QRect banner(panel.left(), panel.top() - unit.height(), panel.width(),
                           mainlayout::unitRect(0, 0, 1, 30, p.size(), kPageW, kPageH).height());
        p.frSelMsg->setGeometry(banner);
        p.lblSelMsg->setGeometry(0, 0, banner.width(), banner.height());
        setBackground(p.lblSelMsg, QColor(255, 255, 225));
        p.frSelMsg->show();
        // Raised after ShowMessagePicker has raised the menu, or the overlap would lie behind it.
        p.frSelMsg->raise();
        break;
    }
    case SaveOutcome::Refused:
        m_app.info(LanguageText(m_app, kTextMessageHoldsSeparator, {QStringLiteral("***"), QStringLiteral("***")}));
        break;
    case SaveOutcome::WriteFailed:
        m_app.info(LanguageText(m_app, kTextSavedMessagesNotWritten));
        break;
    default:
        break;
    }
}

} // namespace panes
