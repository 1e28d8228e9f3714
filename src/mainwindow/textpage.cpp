/*
 * Builds and runs the page for text messages, with the received text in the upper box and the
 * outgoing text in the lower one. The constructor creates the controls with English captions,
 * layoutPage places them for the page's current size, and setTexts swaps the captions for another
 * language. Received messages enter through showMessage, while messageText and messageFont read
 * the outgoing side. The page does not send anything itself: a click on the transmit button is
 * passed on through transmitClicked.
 */
#include "textpage.h"

#include "mainlayout.h"
#include "panes/textmessages.h"
#include "widgets/unicontrols.h"
#include "widgets/windowstyle.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QRadioButton>

TextPage::TextPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("picTxText"));
    setBackground(this, QColor(32, 32, 32));

    txtRxText = new QPlainTextEdit(this);
    txtRxText->setObjectName(QStringLiteral("txtRxText"));
    txtRxText->setFont(arial(14.25, true));
    txtTxText = new QPlainTextEdit(this);
    txtTxText->setObjectName(QStringLiteral("txtTxText"));
    QFont narrow(QStringLiteral("Arial Narrow"));
    narrow.setPointSize(24);
    narrow.setBold(true);
    txtTxText->setFont(narrow);
    // Both colours are set explicitly so that the boxes stay black on white whatever palette the
    // desktop uses.
    for (QPlainTextEdit *t : {txtRxText, txtTxText}) {
        QPalette p = t->palette();
        p.setColor(QPalette::Base, Qt::white);
        p.setColor(QPalette::Text, Qt::black);
        t->setPalette(p);
    }
    lblRxText = new QLabel(QStringLiteral("RX"), this);
    lblTxText = new QLabel(QStringLiteral("TX"), this);
    lblDe = new QLabel(this);
    // The sender's line is shown literally, so characters such as < and > in it are not taken as
    // markup.
    lblDe->setTextFormat(Qt::PlainText);
    for (QLabel *l : {lblRxText, lblTxText, lblDe}) {
        setTextColour(l, QColor(224, 224, 224));
        l->setFont(arial(10, true));
    }
    optFont[0] = new QRadioButton(QStringLiteral("Senders font"), this);
    optFont[1] = new QRadioButton(QStringLiteral("My font"), this);
    for (QRadioButton *o : optFont) {
        setTextColour(o, QColor(224, 224, 224));
        o->setFont(arial(10, true));
    }
    rxClearButton = makeSkinButton(this, QStringLiteral("RxClear"), QStringLiteral("Clear"), false);
    txClearButton = makeSkinButton(this, QStringLiteral("TxClear"), QStringLiteral("Clear"), false);
    speakButton = makeSkinButton(this, QStringLiteral("Speak"), QStringLiteral("Speak"), false);
    txSpeakButton = makeSkinButton(this, QStringLiteral("TxSpeak"), QStringLiteral("Speak"), false);
    txFontButton = makeSkinButton(this, QStringLiteral("TxFont"), QStringLiteral("My font"), false);
    // The object name is separate from the "TxFont" string given to makeSkinButton; changing one
    // does not change the other.
    txFontButton.cmd->setObjectName(QStringLiteral("cmdTxtFont"));
    txTextButton = makeSkinButton(this, QStringLiteral("TxTxt"), QStringLiteral("Transmit"), false);
    txTextButton.cmd->setObjectName(QStringLiteral("cmdTxText"));
    saveMsgButton = makeSkinButton(this, QStringLiteral("SaveMsg"), QStringLiteral("Save message"), false);
    lblMsg30 = new UniLabel(QStringLiteral("Last 10 messages"), this);
    lblSavedMsg = new UniLabel(QStringLiteral("Saved messages"), this);
    for (UniLabel *l : {lblMsg30, lblSavedMsg}) {
        setBackground(l, Qt::white);
        l->setFrameShape(QFrame::Box);
        l->setIndent(4);
    }
    lblArrow = new UniLabel(this);
    lblCboArrow = new UniLabel(this);
    for (UniLabel *l : {lblArrow, lblCboArrow}) {
        // a drawn down arrow in place of a symbol font's glyph
        l->setAlignment(Qt::AlignCenter);
        l->setText(QStringLiteral("\u25BC"));
        setBackground(l, QColor(230, 230, 230));
        l->setFrameShape(QFrame::Box);
    }
    picMenu = new QWidget(this);
    picMenu->hide();
    lblMenu.append(new UniLabel(picMenu));
    // The index is fixed in the connection, so a row appended later needs a connection of its own
    // with its own index.
    connect(lblMenu[0], &UniLabel::MouseEnter, this, [this] { lblMenu_MouseEnter(0); });
    frSelMsg = new QWidget(this);
    frSelMsg->hide();
    lblSelMsg = new UniLabel(QStringLiteral("Select msg"), frSelMsg);
    connect(txTextButton.cmd, &QPushButton::clicked, this, &TextPage::transmitClicked);
}

void TextPage::layoutPage(double s, const QString &txTextFont, bool useSenderFont)
{
    // The size is read once here, so the page must already have its new size when layoutPage is
    // called.
    const QSize px = size();
    // Positions below are in a grid of 685 x 514 units, which unitRect turns into pixels for the
    // current size.
    auto at = [px](double x, double y, double w, double h) {
        return mainlayout::unitRect(x, y, w, h, px, 685, 514);
    };
    // "RX", and the sender's line under it, clear of the text box below
    lblRxText->setGeometry(at(5, 20, 35, 24));
    txtRxText->setGeometry(at(0, 60, 685, 186));
    txtTxText->setGeometry(at(0, 305, 685, 186));
    txTextButton.setGeometry(at(86, 277, 95, 25));
    lblTxText->setGeometry(at(10, 285, 30, 20));
    txFontButton.setGeometry(at(292, 252, 165, 25));
    optFont[0]->setGeometry(at(295, 6, 170, 25));
    optFont[1]->setGeometry(at(295, 31, 170, 25));
    lblMsg30->setGeometry(at(480, 31, 205, 25));
    lblArrow->setGeometry(at(661, 32, 21, 21));
    saveMsgButton.setGeometry(at(292, 277, 165, 25));
    lblSavedMsg->setGeometry(at(470, 277, 215, 25));
    lblCboArrow->setGeometry(at(661, 278, 21, 21));
    rxClearButton.setGeometry(at(105, 31, 100, 25));
    speakButton.setGeometry(at(210, 31, 80, 25));
    txClearButton.setGeometry(at(186, 277, 100, 25));
    txSpeakButton.setGeometry(at(186, 252, 100, 25));
    lblDe->setGeometry(at(5, 42, 98, 18));
    // Each arrow lies inside a caption box: the first spans 661 to 682 within the 480 to 685 of
    // lblMsg30. Raising them keeps the box's white background from covering them.
    lblArrow->raise();
    lblCboArrow->raise();

    // the outgoing text's font from its specification: face_size_bold_italic
    txtTxText->setFont(panes::MessageFont(txtTxText->font(), txTextFont));
    // Button 0 is the sender's font and button 1 the user's own. Radio buttons with the same
    // parent exclude each other, so checking one clears the other. The received text's font does
    // not change here; applyRxFont does that.
    optFont[useSenderFont ? 0 : 1]->setChecked(true);

    // Only the size changes, face and weight stay: a scale of 1.5 gives 15 points. The scale must
    // be above zero, since Qt rejects a point size of zero or less.
    auto points = [s](QWidget *w) {
        QFont fw = w->font();
        fw.setPointSizeF(10.0 * s);
        w->setFont(fw);
    };
    // The two message boxes are left out because their fonts come from font specifications, not
    // from the page's scale.
    for (QWidget *w : std::initializer_list<QWidget *>{
             lblRxText, optFont[0], optFont[1], lblMsg30, lblArrow, lblTxText, txTextButton.cmd, txFontButton.cmd,
             saveMsgButton.cmd, rxClearButton.cmd, txClearButton.cmd, lblSelMsg, lblSavedMsg, lblCboArrow,
             speakButton.cmd, lblDe})
        points(w);
}

void TextPage::setTexts(const QStringList &mt)
{
    // An index past the end of the list gives an empty string, which set then ignores, so the
    // control keeps the caption it had. A list of 8 entries, for example, changes only the Clear
    // and Speak buttons (items 6 and 7).
    auto text = [&mt](int item) { return item < mt.size() ? mt.at(item) : QString(); };
    auto set = [](auto *w, const QString &t) {
        if (w && !t.isEmpty())
            w->setText(t);
    };
    set(rxClearButton.cmd, text(6));
    set(txClearButton.cmd, text(6));
    set(speakButton.cmd, text(7));
    set(txSpeakButton.cmd, text(7));
    set(optFont[0], text(8));
    set(optFont[1], text(9));
    set(txFontButton.cmd, text(9));
    set(lblMsg30, text(10));
    set(txTextButton.cmd, text(11));
    set(saveMsgButton.cmd, text(12));
    set(lblSavedMsg, text(13));
    set(lblSelMsg, text(14));
}

void TextPage::showMessage(const QString &senderLine, const QString &fontSpec, const QString &message)
{
    // Replaces the previous message and its sender line instead of adding to them; setPlainText
    // also drops the box's undo history.
    lblDe->setText(senderLine);
    applyRxFont(fontSpec);
    txtRxText->setPlainText(message);
}

void TextPage::applyRxFont(const QString &fontSpec)
{
    // The box's current font goes in as the base for the specification. The text is not touched,
    // so this can also restyle a message already on show.
    txtRxText->setFont(panes::MessageFont(txtRxText->font(), fontSpec));
}

// The font is read from the box itself, so it is the one last set by layoutPage, or the
// constructor's bold Arial Narrow at 24 points before that.
QFont TextPage::messageFont() const { return txtTxText->font(); }

// A disabled button emits no clicked signal, so transmitClicked stays quiet while this is off.
void TextPage::setTransmitEnabled(bool on) { txTextButton.cmd->setEnabled(on); }

QString TextPage::messageText() const { return txtTxText->toPlainText(); }

void TextPage::lblMenu_MouseEnter(int index)
{
    // All rows are reset first, so at most one is highlighted and the previous row need not be
    // remembered. An index outside the list, such as -1, just clears the highlight.
    for (UniLabel *row : lblMenu) {
        setBackground(row, QColor(255, 255, 225));
        setTextColour(row, Qt::black);
    }
    if (index >= 0 && index < lblMenu.size()) {
        setBackground(lblMenu[index], QColor(0, 120, 215));
        setTextColour(lblMenu[index], Qt::white);
    }
}

