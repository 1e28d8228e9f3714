/*
 * Builds three framed groups of controls and turns their raw mouse and widget events into signals
 * that speak of rows, positions and entries. Each constructor creates its controls with starting
 * texts and colours but leaves most places open; applyLayout must follow to give fonts and
 * geometry, and may be called again for a new layout. Values then arrive through setters, which
 * write straight into the controls. The transmit frame also remembers which buttons were asked to
 * be enabled, so that a temporary lock can be lifted without losing those requests. Presses and
 * hovers that the stock widgets do not report in the needed form are caught by event filters.
 */
#include "controlcolumn.h"

#include "mainlayout.h"
#include "modem/modemview.h"
#include "widgets/tooltip.h"
#include "widgets/unicontrols.h"
#include "widgets/windowstyle.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>

// ---------------------------------------------------------------- RxFrame

RxFrame::RxFrame(QWidget *parent) : FramePanel(QStringLiteral("Rx"), parent)
{
    setObjectName(QStringLiteral("frRx"));
    lblFrom = new UniLabel(QStringLiteral("Image from"), this);
    lblFrom->setObjectName(QStringLiteral("lblFrom"));
    lblFrom->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    lblFrom->setMouseTracking(true);
    picCall = new QWidget(this);
    lblCall = new UniLabel(picCall);
    lblCall->setObjectName(QStringLiteral("lblCall"));
    lblCall->setFrameShape(QFrame::Box);
    lblCall->setAlignment(Qt::AlignCenter);
    setBackground(lblCall, QColor(208, 208, 208));
    picInfo = new EdgeBox(EdgeBox::Info, this);
    setBackground(picInfo, Qt::black);
    picFreq = new QWidget(picInfo);
    picMode = new QWidget(picInfo);
    picSNR = new QWidget(picInfo);
    lblFreq = new QLabel(QStringLiteral("Frequency"), picFreq);
    lblMode = new QLabel(QStringLiteral("Mode FSK-W"), picMode);
    lblSNR = new QLabel(QStringLiteral("snr"), picSNR);
    for (QWidget *w : {picFreq, picMode, picSNR})
        setBackground(w, Qt::black);
    for (QLabel *l : {lblFreq, lblMode, lblSNR}) {
        l->setAlignment(Qt::AlignCenter);
        // Plain text keeps Qt from reading a text with angle brackets as markup.
        l->setTextFormat(Qt::PlainText);
        setTextColour(l, Qt::white);
    }
    picView = new EdgeBox(EdgeBox::View, this);
    setBackground(picView, Qt::black);
    // The member has the same name as its class, so the leading :: is needed to name the type
    // here.
    ModemView = new ::ModemView(picView);
    ModemView->setObjectName(QStringLiteral("ModemView"));
    // A plain QLabel has no click signal; eventFilter makes one from the press.
    lblFreq->installEventFilter(this);
}

void RxFrame::applyLayout(const mainlayout::Layout &l)
{
    lblFrom->setFont(arial(l.font10, true));
    lblFrom->setGeometry(l.lblFrom);
    lblCall->setFont(arial(l.font12, true));
    picCall->setGeometry(l.picCall);
    // Taken from picCall after it has been placed, so the label fills the holder's new size.
    lblCall->setGeometry(picCall->rect());
    picInfo->setGeometry(l.picInfo);
    picFreq->setGeometry(l.picFreq);
    picMode->setGeometry(l.picMode);
    picSNR->setGeometry(l.picSNR);
    for (QLabel *c : {lblFreq, lblMode, lblSNR}) {
        // Each label is as large as its cell but sits one pixel higher. The cells must have been
        // placed above, since their sizes are read here.
        c->setGeometry(0, -1, c->parentWidget()->width(), c->parentWidget()->height());
        c->setFont(arial(l.font10, true));
    }
    // Puts the mode cell on top of its neighbours wherever the layout lets them overlap.
    picMode->raise();
    picView->setGeometry(l.picView);
    ModemView->setGeometry(l.modemView);
}

void RxFrame::setCall(const QString &text, bool blocked)
{
    lblCall->setText(text);
    // A blocked sender's call stands on red; every other call on the
    // label's own grey.
    setBackground(lblCall, blocked ? QColor(255, 0, 0) : QColor(208, 208, 208));
}

void RxFrame::setModeText(const QString &text) { lblMode->setText(text); }
void RxFrame::setScaleText(const QString &text) { lblFreq->setText(text); }
QString RxFrame::scaleText() const { return lblFreq->text(); }
void RxFrame::setSignalText(const QString &text) { lblSNR->setText(text); }

void RxFrame::setDial(bool lowerSideband, int rfFrequencyHz)
{
    // At 0 Hz the view keeps the sideband it had, and only the frequency is passed on. With a
    // radio frequency the sideband is set first, then the frequency.
    if (rfFrequencyHz != 0)
        ModemView->setLowerSideband(lowerSideband);
    ModemView->setRfFrequency(rfFrequencyHz);
}

void RxFrame::drawDisplay() { ModemView->DrawDisplay(m_displayHandle); }
void RxFrame::drawLevel() { ModemView->DrawLevel(m_displayHandle); }

bool RxFrame::eventFilter(QObject *o, QEvent *e)
{
    if (o == lblFreq) {
        if (e->type() == QEvent::MouseButtonPress) {
            emit scaleClicked();
            // The press ends here and does not reach the label. What the click switches is left to
            // the receiver of scaleClicked.
            return true;
        }
        // The tip is chosen as the pointer enters, from the text shown at that moment, so
        // setScaleText need not keep it up to date. While the label reads "Frequency" the tip
        // offers tones, otherwise radio frequency.
        if (e->type() == QEvent::Enter) {
            lblFreq->setToolTip(lblFreq->text() == QLatin1String("Frequency")
                                    ? QStringLiteral(" Click to display tone freqency ")
                                    : QStringLiteral(" Click to display radio freqency "));
        }
    }
    return FramePanel::eventFilter(o, e);
}

// ---------------------------------------------------------------- TxFrame

TxFrame::TxFrame(QWidget *parent) : FramePanel(QStringLiteral("Tx"), parent)
{
    setObjectName(QStringLiteral("frTx"));
    loadPicButton = makeSkinButton(this, QStringLiteral("LoadPic"), QStringLiteral("Load image"), true);
    picUploading = new QWidget(this);
    lblUploading = new UniLabel(picUploading);   // its text comes with the language
    lblUploading->setObjectName(QStringLiteral("lblUploading"));
    lblUploading->setFrameShape(QFrame::Box);
    lblUploading->setAlignment(Qt::AlignCenter);
    setBackground(lblUploading, QColor(208, 208, 208));
    transmitButton = makeSkinButton(this, QStringLiteral("Transmit"), QStringLiteral("Transmit"), true);
    transmitButton.cmd->setObjectName(QStringLiteral("cmdTx"));
    cqButton = makeSkinButton(this, QStringLiteral("CQ"), QStringLiteral("Send CQ"), true);
    cqButton.holder->setObjectName(QStringLiteral("piccmdCQ"));
    lblIDon = new UniLabel(this);
    lblIDon->setObjectName(QStringLiteral("lblIDon"));
    lblRPTRon = new UniLabel(this);
    lblRPTRon->setObjectName(QStringLiteral("lblRPTRon"));
    for (UniLabel *l : {lblIDon, lblRPTRon}) {
        l->setFrameShape(QFrame::Box);
        setBackground(l, QColor(0, 255, 0));
        l->hide();
    }
    lblRPTRon->setToolTip(QStringLiteral("Repeatertone enabled."));
    // The mark's place is counted within this frame, so the frame's own x and y are added to reach
    // its parent's coordinates. The balloon points at the middle of the mark's width, 5 pixels
    // below its top: a frame at x 10 with a mark at x 20, 30 wide, gives 45.
    auto tip = [this](UniLabel *mark, const QString &text) {
        const QRect r = mark->geometry();
        // m_tooltip is empty until setTooltip is called and turns null by itself when the tooltip
        // is destroyed; no balloon is shown then.
        if (m_tooltip)
            m_tooltip->Tip(window(), text, x() + r.x() + r.width() / 2, y() + r.y() + 5, true);
    };
    // The handlers copy the tip lambda, as they outlive this constructor and a reference to it
    // would dangle.
    connect(lblIDon, &UniLabel::MouseEnter, this, [=] { tip(lblIDon, QStringLiteral("CW ID enabled")); });
    connect(lblRPTRon, &UniLabel::MouseEnter, this, [=] { tip(lblRPTRon, QStringLiteral("Repeater tone enabled")); });
    for (UniLabel *l : {lblIDon, lblRPTRon})
        connect(l, &UniLabel::MouseLeave, this, [this] {
            if (m_tooltip)
                m_tooltip->Unload();
        });
    picTxProg = new EdgeBox(EdgeBox::Progress, this);
    setBackground(picTxProg, QColor(0, 64, 0));
    lblTxProg = new QLabel(picTxProg);
    lblTxProg->setObjectName(QStringLiteral("lblTxProg"));
    lblTxProg->setFrameShape(QFrame::Box);
    setBackground(lblTxProg, QColor(0, 255, 0));
    cboFreq = new QComboBox(this);
    cboFreq->setObjectName(QStringLiteral("cboFreq"));
    cboFreq->setEditable(true);
    cboFreq->setFont(courier(12));
    cboFreq->setEditText(QStringLiteral("Freq"));
    tuneButton = makeSkinButton(this, QStringLiteral("Tune"), QStringLiteral("Tune"), true);

    connect(loadPicButton.cmd, &QPushButton::clicked, this, &TxFrame::loadClicked);
    connect(transmitButton.cmd, &QPushButton::clicked, this, &TxFrame::txClicked);
    connect(tuneButton.cmd, &QPushButton::clicked, this, &TxFrame::tuneClicked);
    // Any mouse button: where it is pressed chooses CQ or 73.
    connect(cqButton.cmd, &UniButton::MouseDown, this, [this](Qt::MouseButton, Qt::KeyboardModifiers, QPoint pos) {
        emit cqPressed(pos.x(), cqButton.cmd->width());
    });
    // activated comes only from the user's choice, so chooseFrequency and setFrequencies do not
    // emit frequencyChosen. Typing in the box does not emit it either, unless it activates an
    // entry.
    connect(cboFreq, &QComboBox::activated, this, [this](int i) {
        emit frequencyChosen(cboFreq->itemText(i));
        // Takes the keyboard focus out of the editable box, so that later keys do not change the
        // chosen frequency.
        picTxProg->setFocus();
    });
}

void TxFrame::applyLayout(const mainlayout::Layout &l)
{
    loadPicButton.cmd->setFont(arial(l.font10, true));
    loadPicButton.setGeometry(l.picLoadPic);
    picUploading->setGeometry(l.picUploading);
    lblUploading->setFont(arial(l.font10, true));
    lblUploading->setGeometry(picUploading->rect());
    transmitButton.cmd->setFont(arial(l.font10, true));
    transmitButton.setGeometry(l.picTransmit);
    cqButton.cmd->setFont(arial(l.font10, true));
    cqButton.setGeometry(l.piccmdCQ);
    lblIDon->setGeometry(l.lblIDon);
    lblRPTRon->setGeometry(l.lblRPTRon);
    cboFreq->setFont(courier(l.font11));
    // The layout gives place and width only. The height is the box's own wish for its font, which
    // is why the font is set first.
    cboFreq->setGeometry(l.cboFreq.x(), l.cboFreq.y(), l.cboFreq.width(), cboFreq->sizeHint().height());
    tuneButton.cmd->setFont(arial(l.font10, true));
    tuneButton.setGeometry(l.picTune);
    picTxProg->setGeometry(l.picTxProg);
    lblTxProg->setGeometry(l.lblTxProg);
}

// Tune and Tx are tested by name; CQ is what remains, so a value added to the enum would land on
// the CQ button until it is handled here.
void TxFrame::setButtonCaption(Button b, const QString &caption)
{
    (b == Tune ? tuneButton : b == Tx ? transmitButton : cqButton).cmd->setText(caption);
}

// The two directions are not mirror images. Going busy withdraws only Load and leaves Tx and Tune
// as they are, while ending also enables those two, overriding an earlier setTxEnabled(false) or
// setTuneEnabled(false). CQ is untouched both ways.
void TxFrame::setTransmitBusy(bool busy)
{
    m_loadWanted = !busy;
    if (!busy) {
        m_txWanted = true;
        tuneButton.cmd->setEnabled(true);
    }
    applyEnabled();
}

void TxFrame::setLoadEnabled(bool on)
{
    m_loadWanted = on;
    applyEnabled();
}

void TxFrame::setTxEnabled(bool on)
{
    m_txWanted = on;
    applyEnabled();
}

// Tune goes straight to its button: it has no remembered wish and is not held back by setItemBusy.
void TxFrame::setTuneEnabled(bool on) { tuneButton.cmd->setEnabled(on); }

void TxFrame::setCqEnabled(bool on)
{
    m_cqWanted = on;
    applyEnabled();
}

// Changes only the lock, never the wishes. If setTxEnabled(false) comes while the item is busy, Tx
// is still disabled after the lock is lifted.
void TxFrame::setItemBusy(bool busy)
{
    m_itemBusy = busy;
    applyEnabled();
}

// The one place where Load, Tx and CQ are switched. A setter records its wish and calls this;
// enabling a button directly would bypass the item lock and be undone by the next call.
void TxFrame::applyEnabled()
{
    loadPicButton.cmd->setEnabled(m_loadWanted && !m_itemBusy);
    transmitButton.cmd->setEnabled(m_txWanted && !m_itemBusy);
    cqButton.cmd->setEnabled(m_cqWanted && !m_itemBusy);
}
void TxFrame::setUploadNotice(const QString &text) { lblUploading->setText(text); }
void TxFrame::setUploadNoticeColour(const QColor &c) { setBackground(lblUploading, c); }

void TxFrame::setProgress(qint64 part, qint64 whole)
{
    // Two pixels on each side stay free for the drawn edge, and a very narrow track counts as 0
    // rather than negative.
    const int track = std::max(0, picTxProg->width() - 4);
    // The zero test comes first, so there is no division by an empty whole. The product is 64-bit,
    // which leaves room for large byte counts. With a track of 200 pixels, part 50 of 400 gives
    // 25; a part beyond the whole is held at 200.
    const int px = part <= 0 || whole <= 0 ? 0 : int(std::min<qint64>(track, track * part / whole));
    lblTxProg->setGeometry(2, 2, px, std::max(0, picTxProg->height() - 4));
}

void TxFrame::setCwIdMark(bool on) { lblIDon->setVisible(on); }
void TxFrame::setRepeaterToneMark(bool on) { lblRPTRon->setVisible(on); }

// The text in the edit field does not survive the refill, so a caller who wants a certain entry or
// text sets it afterwards.
void TxFrame::setFrequencies(const QStringList &entries)
{
    cboFreq->clear();
    cboFreq->addItems(entries);
}

QStringList TxFrame::frequencies() const
{
    QStringList l;
    for (int i = 0; i < cboFreq->count(); ++i)
        l << cboFreq->itemText(i);
    return l;
}

// The text is written as well, so the field shows the entry even if something else had been typed.
// An index outside the list leaves no entry chosen and the field empty.
void TxFrame::chooseFrequency(int index)
{
    cboFreq->setCurrentIndex(index);
    cboFreq->setEditText(cboFreq->itemText(index));
}

void TxFrame::setFrequencyText(const QString &text) { cboFreq->setEditText(text); }

// ---------------------------------------------------------------- OnAirFrame

OnAirFrame::OnAirFrame(QWidget *parent) : FramePanel(QString(), parent)
{
    setObjectName(QStringLiteral("frOnAir"));
    lblOnAir = new UniLabel(QStringLiteral("On air now"), this);
    lblOnAir->setObjectName(QStringLiteral("lblOnAir"));
    connect(lblOnAir, &UniLabel::Click, this, &OnAirFrame::onAirCountClicked);
    lstOnAir = new QListWidget(this);
    lstOnAir->setObjectName(QStringLiteral("lstOnAir"));
    lstOnAir->setFont(courier(12));
    lblRxOk = new QLabel(QStringLiteral("Rx Ok"), this);
    lblRxOk->setObjectName(QStringLiteral("lblRxOk"));
    lblRxOk->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lstRxOk = new QListWidget(this);
    lstRxOk->setObjectName(QStringLiteral("lstRxOk"));
    lstRxOk->setFont(courier(8.25));
    for (QWidget *w : {static_cast<QWidget *>(lblOnAir), static_cast<QWidget *>(lblRxOk)})
        w->setMouseTracking(true);
    // Mouse events of a list go to its viewport, not to the list widget, so the filters must sit
    // there.
    lstRxOk->viewport()->installEventFilter(this);
    // Without tracking, moves would be reported only while a button is held, and onAirHovered
    // would miss plain hovering.
    lstOnAir->viewport()->setMouseTracking(true);
    lstOnAir->viewport()->installEventFilter(this);
}

int OnAirFrame::ItemUnderMouse(const QListWidget *list, const QPoint &inViewport)
{
    QListWidgetItem *item = list ? list->itemAt(inViewport) : nullptr;
    return item ? list->row(item) : -1;
}

void OnAirFrame::applyLayout(const mainlayout::Layout &l)
{
    lblOnAir->setFont(arial(l.font10, true));
    lblOnAir->setGeometry(l.lblOnAir);
    lblRxOk->setFont(arial(l.font10, true));
    lblRxOk->setGeometry(l.lblRxOk);
    // A size of 0 or less means that the lists keep the fonts they have, at first the two
    // different sizes from the constructor. A positive size makes both alike.
    if (l.listFont > 0) {
        lstOnAir->setFont(courier(l.listFont));
        lstRxOk->setFont(courier(l.listFont));
    }
    setBackground(lstOnAir, QColor(240, 240, 240));
    setBackground(lstRxOk, QColor(240, 240, 240));
    lstOnAir->setGeometry(l.lstOnAir);
    lstRxOk->setGeometry(l.lstRxOk);
}

void OnAirFrame::setOnAirRows(const QStringList &rows)
{
    // The choice is kept by row number, not by text: with row 2 chosen, whatever stands in row 2
    // afterwards is chosen. If the list became too short, nothing is restored.
    const int current = lstOnAir->currentRow();
    lstOnAir->clear();
    lstOnAir->addItems(rows);
    if (current >= 0 && current < lstOnAir->count())
        lstOnAir->setCurrentRow(current);
}

void OnAirFrame::setOnAirLabel(const QString &text) { lblOnAir->setText(text); }

void OnAirFrame::setRxOkRows(const QStringList &rows, const QStringList &tips)
{
    // The chosen station stays chosen when the poll lists it again.
    const QListWidgetItem *current = lstRxOk->currentItem();
    // The text before the first tab is the key. It is copied now because clear() deletes the items
    // and leaves the pointer dangling.
    const QString chosen = current ? current->text().section(u'\t', 0, 0) : QString();
    lstRxOk->clear();
    for (int i = 0; i < rows.size(); ++i) {
        auto *item = new QListWidgetItem(rows.at(i), lstRxOk);
        // A tip list shorter than the rows gives empty strings, and those rows get no tip.
        const QString tip = tips.value(i);
        if (!tip.isEmpty())
            item->setToolTip(plainToolTip(tip));
        // Rows are matched by key alone, so a station is found again when it has moved or its
        // other columns have changed. If several rows share the key, the last one ends up chosen.
        if (!chosen.isEmpty() && rows.at(i).section(u'\t', 0, 0) == chosen)
            lstRxOk->setCurrentItem(item);
    }
}

void OnAirFrame::setRxOkLabel(const QString &text) { lblRxOk->setText(text); }
void OnAirFrame::setRxOkLabelColour(const QColor &colour) { setTextColour(lblRxOk, colour); }

bool OnAirFrame::eventFilter(QObject *o, QEvent *e)
{
    if (o == lstRxOk->viewport() && e->type() == QEvent::MouseButtonPress) {
        // The right button on a list with rows offers the map of the confirming stations.
        auto *me = static_cast<QMouseEvent *>(e);
        // On an empty list the right button falls through to the normal handling. The point is
        // sent in screen coordinates, as a popup menu needs.
        if (me->button() == Qt::RightButton && lstRxOk->count() > 0) {
            emit rxOkMenuRequested(me->globalPosition().toPoint());
            return true;
        }
    }
    if (o == lstOnAir->viewport() && e->type() == QEvent::MouseButtonPress) {
        auto *me = static_cast<QMouseEvent *>(e);
        // The press is swallowed below, so the list never makes its own selection; the left
        // button's choice is made by hand, before the signal, so that receivers already find the
        // new current row. Other buttons report the row under them but leave the choice alone.
        const int row = ItemUnderMouse(lstOnAir, me->position().toPoint());
        if (row >= 0 && me->button() == Qt::LeftButton)
            lstOnAir->setCurrentRow(row);
        emit onAirPressed(me->button(), me->globalPosition().toPoint(), row);
        return true;
    }
    if (o == lstOnAir->viewport() && e->type() == QEvent::MouseMove) {
        auto *me = static_cast<QMouseEvent *>(e);
        const QPoint p = me->position().toPoint();
        // The row is looked up in viewport coordinates, but the point sent is in the list's own,
        // which differ by its frame. The move is not swallowed and goes on to the list.
        emit onAirHovered(ItemUnderMouse(lstOnAir, p), lstOnAir->viewport()->mapTo(lstOnAir, p));
    }
    return FramePanel::eventFilter(o, e);
}
