/*
 * Builds and runs a small list editor that lies over other controls of the window. The constructor
 * makes the controls once and leaves the panel hidden; showPanel then places, captions, fills and
 * raises it at each opening, so a changed scale or language is taken up there. The panel decides
 * nothing about the entries: typing and button clicks leave as signals, and new content comes in
 * through setEntries and replaceText.
 */
#include "blockpanel.h"

#include "panelayout.h"
#include "widgets/unicontrols.h"
#include "widgets/windowstyle.h"

#include <QLineEdit>
#include <QListWidget>

BlockPanel::BlockPanel(QWidget *parent, QWidget *rxFrame, QWidget *settingsBox)
    : QWidget(parent), m_rxFrame(rxFrame), m_settingsBox(settingsBox)
{
    setObjectName(QStringLiteral("picBlock"));
    {
        // A dark panel: only its own face is dark; the list and the text box
        // keep their light fields, and the two captions are drawn light.
        QPalette p = palette();
        p.setColor(QPalette::Window, QColor(64, 64, 64));
        setPalette(p);
        // A child widget does not fill its own background by default, so without this the dark
        // Window colour would not be painted.
        setAutoFillBackground(true);
    }
    lblBlock = new UniLabel(QStringLiteral("Block images"), this);
    lblCallsign = new UniLabel(QStringLiteral("Callsign"), this);
    setTextColour(lblBlock, QColor(240, 240, 240));
    setTextColour(lblCallsign, QColor(240, 240, 240));
    txtBlock = new QLineEdit(this);
    lstBlock = new QListWidget(this);
    lstBlock->setObjectName(QStringLiteral("lstBlock"));
    addButton = makeSkinButton(this, QStringLiteral("Add"), QStringLiteral("Add"), false);
    removeButton = makeSkinButton(this, QStringLiteral("Remove"), QStringLiteral("Remove"), false);
    closeButton = makeSkinButton(this, QStringLiteral("Close"), QStringLiteral("Close"), false);
    lblBorder = new UniLabel(this);
    lblBorder->setFrameShape(QFrame::Box);
    hide();
    // textEdited fires for the user's typing only, not for setText, so a slot may call replaceText
    // without setting itself off again.
    connect(txtBlock, &QLineEdit::textEdited, this, &BlockPanel::textEdited);
    connect(addButton.cmd, &QPushButton::clicked, this, &BlockPanel::addClicked);
    connect(removeButton.cmd, &QPushButton::clicked, this, &BlockPanel::removeClicked);
    connect(closeButton.cmd, &QPushButton::clicked, this, &BlockPanel::closeClicked);
}

void BlockPanel::showPanel(double guiScale, const QStringList &captions, const QStringList &entries)
{
    const panes::BlockPanelLayout l = panes::LayoutBlockPanel(guiScale);
    setGeometry(panes::BlockPanelRect(m_rxFrame->geometry(), m_settingsBox->geometry()));
    // Read after setGeometry, because the border follows the panel's new size.
    lblBorder->setGeometry(contentsRect());
    const QFont f = arial(l.fontSize);
    auto place = [&](QWidget *c, const QRect &r, const QString *text = nullptr) {
        c->setFont(f);
        c->setGeometry(r);
        if (auto *label = qobject_cast<QLabel *>(c); label && text)
            label->setText(*text);
        c->raise();
    };
    // value() gives an empty string past the end, so a short caption list leaves blank captions
    // instead of failing.
    const QString title = captions.value(0), callsign = captions.value(1);
    place(lblBlock, l.title, &title);
    place(lblCallsign, l.callsignCaption, &callsign);
    place(lstBlock, l.list);
    place(txtBlock, l.textBox);
    int k = 2;
    for (auto [b, r] : {std::pair{&addButton, l.add}, std::pair{&removeButton, l.remove},
                        std::pair{&closeButton, l.close}}) {
        b->cmd->setFont(f);
        b->setGeometry(r);
        b->cmd->setText(captions.value(k++));
        b->holder->raise();
    }
    setEntries(entries);
    show();
    raise();
    txtBlock->setFocus();
}

void BlockPanel::setEntries(const QStringList &entries)
{
    lstBlock->clear();
    lstBlock->addItems(entries);
}

QString BlockPanel::text() const { return txtBlock->text(); }

void BlockPanel::replaceText(const QString &text)
{
    // setText moves the cursor to the end, so its place is kept first; a place beyond a shorter
    // new text ends up at that text's end.
    const int pos = txtBlock->cursorPosition();
    txtBlock->setText(text);
    txtBlock->setCursorPosition(pos);
}

int BlockPanel::selectedRow() const
{
    // Qt keeps the current row apart from the selection, so a row can be current without being
    // highlighted; both are asked for.
    const int row = lstBlock->currentRow();
    if (row < 0 || !lstBlock->currentItem() || !lstBlock->currentItem()->isSelected())
        return -1;
    return row;
}
