// The main window's controls as the window is created: every control with
// its kind, container and initial state. FormLayout places them.
#include "mainwindow.h"

#include "filehelpers.h"
#include "secretstore.h"
#include "serverfile.h"
#include "skins.h"
#include "windowstyle.h"
#include "tabstrip.h"
#include "services/appstate.h"
#include "modem/modem.h"
#include "modem/modemview.h"
#include "widgets/anipicture.h"
#include "widgets/infobox.h"
#include "widgets/popupmenu.h"
#include "widgets/tooltip.h"
#include "widgets/unicontrols.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTextOption>
#include <QTimer>
#include <QUrl>
#include <cmath>

namespace {

// A holder with edges drawn around its inside (the information strip, the
// progress bar's track, the spectrum view's holder).
class EdgeBox : public QWidget {
public:
    enum Kind { Info, Progress, View };
    EdgeBox(Kind k, QWidget *parent) : QWidget(parent), m_kind(k) { setAutoFillBackground(true); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const int w = width(), h = height();
        auto box = [&](int x1, int y1, int x2, int y2, QColor c) {
            p.setPen(c);
            p.setBrush(Qt::NoBrush);
            p.drawRect(x1, y1, x2 - x1, y2 - y1);
        };
        auto line = [&](int x1, int y1, int x2, int y2, QColor c) {
            p.setPen(c);
            p.drawLine(x1, y1, x2, y2);
        };
        const QColor dark(100, 100, 100), mid(160, 160, 160);
        switch (m_kind) {
        case Info:
            box(0, 0, w - 1, h - 1, dark);
            box(1, 1, w - 2, h - 2, QColor(240, 240, 240));
            line(1, 1, w - 1, 1, mid);
            line(1, 1, 1, h - 1, mid);
            break;
        case Progress:
            box(0, 0, w - 1, h - 1, dark);
            box(1, 1, w - 2, h - 2, QColor(255, 255, 255));
            line(1, 1, w - 1, 1, mid);
            line(1, 1, 1, h - 2, mid);
            break;
        case View:
            box(0, 0, w - 1, h - 1, QColor(255, 255, 255));
            line(0, 0, w, 0, mid);
            line(0, 0, 0, h, mid);
            break;
        }
    }

private:
    Kind m_kind;
};

// Draws list rows with tab stops given in dialog units (a quarter of the
// list font's average character width).
class TabStopDelegate : public QStyledItemDelegate {
public:
    TabStopDelegate(QVector<int> stops, QObject *parent) : QStyledItemDelegate(parent), m_stops(std::move(stops)) {}

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString text = opt.text;
        opt.text.clear();
        QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, p, opt.widget);
        const double unit = QFontMetricsF(opt.font).averageCharWidth() / 4.0;
        QList<qreal> tabs;
        for (int s : m_stops)
            tabs << s * unit;
        QTextOption to(Qt::AlignLeft | Qt::AlignVCenter);
        to.setTabArray(tabs);
        to.setWrapMode(QTextOption::NoWrap);
        p->save();
        p->setFont(opt.font);
        p->setPen(opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        p->drawText(QRectF(opt.rect.adjusted(2, 0, -2, 0)), text, to);
        p->restore();
    }

private:
    QVector<int> m_stops;
};

QListWidget *hiddenList(QWidget *parent, const char *name)
{
    auto *l = new QListWidget(parent);
    l->setObjectName(QLatin1String(name));
    l->hide();
    return l;
}

SkinButton makeSkinButton(QWidget *parent, const QString &name, const QString &caption, bool large)
{
    SkinButton b;
    b.holder = new QWidget(parent);
    b.holder->setObjectName(QStringLiteral("pic") + name);
    b.img = new QLabel(b.holder);
    b.img->setObjectName(QStringLiteral("img") + name);
    b.img->setScaledContents(true);
    b.img->setPixmap(large ? largeButtonSkin() : smallButtonSkin());
    b.cmd = new UniButton(caption, b.holder);
    b.cmd->setObjectName(QStringLiteral("cmd") + name);
    b.cmd->setTransparent(true);
    b.cmd->setStyleSheet(QStringLiteral(
        "QPushButton{background:transparent;border:1px solid rgb(110,140,180);border-radius:2px;}"
        "QPushButton:hover{background:rgba(255,255,255,90);}"
        "QPushButton:pressed{background:rgba(40,90,160,60);}"
        "QPushButton:disabled{color:rgb(130,130,130);}"));
    b.cmd->setCursor(Qt::PointingHandCursor);
    b.cmd->setFont(arial(10, true));
    return b;
}

} // namespace

FramePanel::FramePanel(const QString &title, QWidget *parent) : QWidget(parent), m_title(title)
{
    setAutoFillBackground(true);
}

void FramePanel::setTitle(const QString &t)
{
    m_title = t;
    update();
}

void FramePanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QFontMetrics fm(font());
    const int top = m_title.isEmpty() ? 0 : fm.height() / 2;
    const QRect r = rect().adjusted(0, top, -2, -2);
    p.setPen(QColor(128, 128, 128));
    p.drawRect(r);
    p.setPen(QColor(255, 255, 255));
    p.drawRect(r.translated(1, 1));
    if (!m_title.isEmpty()) {
        const QRect t(8, 0, fm.horizontalAdvance(m_title) + 6, fm.height());
        p.fillRect(t, palette().color(QPalette::Window));
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(t, Qt::AlignCenter, m_title);
    }
}

void SkinButton::fill()
{
    if (!holder)
        return;
    img->setGeometry(0, 0, holder->width(), holder->height());
    cmd->setGeometry(0, 0, holder->width(), holder->height());
}

void SkinButton::setGeometry(const QRect &r)
{
    if (!holder)
        return;
    holder->setGeometry(r);
    fill();
}

void MainWindow::buildControls()
{
    setBackground(this, QColor(192, 192, 192));

    // ---- control column
    cmdLeft = new UniButton(QStringLiteral("<<"), this);
    cmdLeft->setObjectName(QStringLiteral("cmdLeft"));
    cmdRight = new UniButton(QStringLiteral(">>"), this);
    cmdRight->setObjectName(QStringLiteral("cmdRight"));
    for (UniButton *b : {cmdLeft, cmdRight}) {
        b->setFont(arial(8.25, true));
        b->setStyleSheet(QStringLiteral("QPushButton{background:rgb(192,255,255);border:1px solid rgb(60,60,60);}"
                                        "QPushButton:hover{background:rgb(220,255,255);}"));
        b->setCursor(Qt::PointingHandCursor);
    }
    connect(cmdLeft, &QPushButton::clicked, this, &MainWindow::cmdLeft_Click);
    connect(cmdRight, &QPushButton::clicked, this, &MainWindow::cmdRight_Click);

    settingsButton = makeSkinButton(this, QStringLiteral("Settings"), QStringLiteral("Settings"), true);
    setBackground(settingsButton.holder, Qt::white);
    connect(settingsButton.cmd, &QPushButton::clicked, this, &MainWindow::cmdSettings_Click);

    frRx = new FramePanel(QStringLiteral("Rx"), this);
    frRx->setObjectName(QStringLiteral("frRx"));
    frTx = new FramePanel(QStringLiteral("Tx"), this);
    frTx->setObjectName(QStringLiteral("frTx"));
    frOnAir = new FramePanel(QString(), this);
    frOnAir->setObjectName(QStringLiteral("frOnAir"));
    for (FramePanel *g : {frRx, frTx, frOnAir}) {
        g->setMouseTracking(true);
        g->installEventFilter(this);
        g->setFont(arial(10, true));
    }

    lblFrom = new UniLabel(QStringLiteral("Image from"), frRx);
    lblFrom->setObjectName(QStringLiteral("lblFrom"));
    lblFrom->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    lblFrom->installEventFilter(this);
    lblFrom->setMouseTracking(true);
    picCall = new QWidget(frRx);
    lblCall = new UniLabel(picCall);
    lblCall->setObjectName(QStringLiteral("lblCall"));
    lblCall->setFrameShape(QFrame::Box);
    lblCall->setAlignment(Qt::AlignCenter);
    setBackground(lblCall, QColor(208, 208, 208));
    picInfo = new EdgeBox(EdgeBox::Info, frRx);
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
        l->setTextFormat(Qt::PlainText);
        setTextColour(l, Qt::white);
    }
    picView = new EdgeBox(EdgeBox::View, frRx);
    setBackground(picView, Qt::black);
    ModemView = new ::ModemView(picView);
    ModemView->setObjectName(QStringLiteral("ModemView"));

    loadPicButton = makeSkinButton(frTx, QStringLiteral("LoadPic"), QStringLiteral("Load image"), true);
    picUploading = new QWidget(frTx);
    lblUploading = new UniLabel(QStringLiteral("No image selected"), picUploading);
    lblUploading->setObjectName(QStringLiteral("lblUploading"));
    lblUploading->setFrameShape(QFrame::Box);
    lblUploading->setAlignment(Qt::AlignCenter);
    setBackground(lblUploading, QColor(208, 208, 208));
    transmitButton = makeSkinButton(frTx, QStringLiteral("Transmit"), QStringLiteral("Transmit"), true);
    transmitButton.cmd->setObjectName(QStringLiteral("cmdTx"));
    cqButton = makeSkinButton(frTx, QStringLiteral("CQ"), QStringLiteral("Send CQ"), true);
    cqButton.holder->setObjectName(QStringLiteral("piccmdCQ"));
    lblIDon = new UniLabel(frTx);
    lblIDon->setObjectName(QStringLiteral("lblIDon"));
    lblRPTRon = new UniLabel(frTx);
    lblRPTRon->setObjectName(QStringLiteral("lblRPTRon"));
    for (UniLabel *l : {lblIDon, lblRPTRon}) {
        l->setFrameShape(QFrame::Box);
        setBackground(l, QColor(0, 255, 0));
        l->hide();
    }
    lblRPTRon->setToolTip(QStringLiteral("Repeatertone enabled."));
    connect(lblIDon, &UniLabel::MouseEnter, this, [this] {
        const QRect r = lblIDon->geometry();
        if (m_tooltip)
            m_tooltip->Tip(this, QStringLiteral("CW ID enabled"), frTx->x() + r.x() + r.width() / 2,
                           frTx->y() + r.y() + 5, true);
    });
    connect(lblRPTRon, &UniLabel::MouseEnter, this, [this] {
        const QRect r = lblRPTRon->geometry();
        if (m_tooltip)
            m_tooltip->Tip(this, QStringLiteral("Repeater tone enabled"), frTx->x() + r.x() + r.width() / 2,
                           frTx->y() + r.y() + 5, true);
    });
    for (UniLabel *l : {lblIDon, lblRPTRon})
        connect(l, &UniLabel::MouseLeave, this, [this] {
            if (m_tooltip)
                m_tooltip->Unload();
        });
    picTxProg = new EdgeBox(EdgeBox::Progress, frTx);
    setBackground(picTxProg, QColor(0, 64, 0));
    lblTxProg = new QLabel(picTxProg);
    lblTxProg->setObjectName(QStringLiteral("lblTxProg"));
    lblTxProg->setFrameShape(QFrame::Box);
    setBackground(lblTxProg, QColor(0, 255, 0));
    cboFreq = new QComboBox(frTx);
    cboFreq->setObjectName(QStringLiteral("cboFreq"));
    cboFreq->setEditable(true);
    cboFreq->setFont(courier(12));
    cboFreq->setEditText(QStringLiteral("Freq"));
    tuneButton = makeSkinButton(frTx, QStringLiteral("Tune"), QStringLiteral("Tune"), true);

    lblOnAir = new UniLabel(QStringLiteral("On air now"), frOnAir);
    lblOnAir->setObjectName(QStringLiteral("lblOnAir"));
    lstOnAir = new QListWidget(frOnAir);
    lstOnAir->setObjectName(QStringLiteral("lstOnAir"));
    lstOnAir->setFont(courier(12));
    lblRxOk = new QLabel(QStringLiteral("Rx Ok"), frOnAir);
    lblRxOk->setObjectName(QStringLiteral("lblRxOk"));
    lblRxOk->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lstRxOk = new QListWidget(frOnAir);
    lstRxOk->setObjectName(QStringLiteral("lstRxOk"));
    lstRxOk->setFont(courier(8.25));
    for (QWidget *w : {static_cast<QWidget *>(lblOnAir), static_cast<QWidget *>(lblRxOk)}) {
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }

    picBlock = new QWidget(this);
    picBlock->setObjectName(QStringLiteral("picBlock"));
    {
        // A dark panel: only its own face is dark; the list and the text box
        // keep their light fields, and the two captions are drawn light.
        QPalette p = picBlock->palette();
        p.setColor(QPalette::Window, QColor(64, 64, 64));
        picBlock->setPalette(p);
        picBlock->setAutoFillBackground(true);
    }
    lblBlock = new UniLabel(QStringLiteral("Block images"), picBlock);
    lblCallsign = new UniLabel(QStringLiteral("Callsign"), picBlock);
    setTextColour(lblBlock, QColor(240, 240, 240));
    setTextColour(lblCallsign, QColor(240, 240, 240));
    txtBlock = new QLineEdit(picBlock);
    lstBlock = new QListWidget(picBlock);
    lstBlock->setObjectName(QStringLiteral("lstBlock"));
    addButton = makeSkinButton(picBlock, QStringLiteral("Add"), QStringLiteral("Add"), false);
    removeButton = makeSkinButton(picBlock, QStringLiteral("Remove"), QStringLiteral("Remove"), false);
    closeButton = makeSkinButton(picBlock, QStringLiteral("Close"), QStringLiteral("Close"), false);
    lblBorder = new UniLabel(picBlock);
    lblBorder->setFrameShape(QFrame::Box);
    picBlock->hide();

    // ---- picture area
    picPics = new QWidget(this);
    picPics->setObjectName(QStringLiteral("picPics"));
    picTabstrip = new TabStrip(picPics);
    picTabstrip->setObjectName(QStringLiteral("picTabstrip"));
    connect(picTabstrip, &TabStrip::tabClicked, this, &MainWindow::lblTab_Click);
    connect(picTabstrip, &TabStrip::mouseMoved, this, [this] {
        if (m_tooltip)
            m_tooltip->Unload();
    });
    auto pane = [this](const char *name) {
        auto *w = new QWidget(picPics);
        w->setObjectName(QLatin1String(name));
        setBackground(w, QColor(32, 32, 32));
        return w;
    };
    picRx = pane("picRx");
    picTx = pane("picTx");
    picCQ = pane("picCQ");
    picLastRx = pane("picLastRx");
    picLastTx = pane("picLastTx");
    picDS = pane("picDS");
    picTxText = pane("picTxText");
    picTxText->hide();
    imgRx = new QLabel(picRx);
    imgRx->setObjectName(QStringLiteral("imgRx"));
    imgRx->setScaledContents(true);
    imgRx->hide();
    AniGifRX = new AniPicture(picRx);
    AniGifRX->setObjectName(QStringLiteral("AniGifRX"));
    AniGifRX->hide();
    imgTX = new QLabel(picTx);
    imgTX->setObjectName(QStringLiteral("imgTX"));
    imgTX->setScaledContents(true);
    AniGifTX = new AniPicture(picTx);
    AniGifTX->setObjectName(QStringLiteral("AniGifTX"));
    AniGifTX->hide();

    picCQ73 = new QWidget(picCQ);
    picCQ73->setObjectName(QStringLiteral("picCQ73"));
    picCQ73->hide();
    cqsButtons[0] = makeSkinButton(picCQ73, QStringLiteral("CQs0"), QStringLiteral("CQ"), true);
    cqsButtons[1] = makeSkinButton(picCQ73, QStringLiteral("CQs1"), QStringLiteral("73's"), true);
    for (int i = 0; i < 2; ++i) {
        cqsButtons[i].cmd->setFont(arial(14.25, true));
        connect(cqsButtons[i].cmd, &QPushButton::clicked, this, [this, i] { m_ports.panes->cmdCQs_Click(i); });
    }
    imgCQ73.resize(2);
    shpCQ73.resize(2);
    shpCQ73[1] = new QFrame(picCQ73);
    setBackground(shpCQ73[1], QColor(128, 128, 128));
    imgCQ73[1] = new QLabel(picCQ73);
    imgCQ73[1]->setScaledContents(true);
    picOptions = new QWidget(picCQ);
    picOptions->hide();
    fontButton = makeSkinButton(picOptions, QStringLiteral("Font"), QStringLiteral("Font"), true);
    fcolorButton = makeSkinButton(picOptions, QStringLiteral("Fcolor"), QStringLiteral("Text color"), true);
    shColorButton = makeSkinButton(picOptions, QStringLiteral("ShColor"), QStringLiteral("Shadow color"), true);
    bkColorButton = makeSkinButton(picOptions, QStringLiteral("BkColor"), QStringLiteral("Bk color"), true);
    imageButton = makeSkinButton(picOptions, QStringLiteral("Image"), QStringLiteral("Image"), true);
    doneButton = makeSkinButton(picOptions, QStringLiteral("Done"), QStringLiteral("Done"), true);
    {
        static const char *const effects[] = {"Shadow", "Outline", "3d"};
        for (int i = 0; i < 3; ++i)
            optText[i] = new QRadioButton(QLatin1String(effects[i]), picOptions);
    }
    picText = new QWidget(picCQ);
    setBackground(picText, QColor(128, 128, 128));
    picText->hide();
    buildTextPage();

    lblRxDe = new QLabel(QStringLiteral("de"), picPics);
    lblRxDe->setObjectName(QStringLiteral("lblRxDe"));
    lblRxDe->hide();
    lblRxName = new QLabel(picPics);
    lblRxName->setObjectName(QStringLiteral("lblRxName"));
    lblTxDe = new QLabel(QStringLiteral("de"), picPics);
    lblTxDe->setObjectName(QStringLiteral("lblTxDe"));
    lblTxDe->hide(); // shown with the page that has a sender to name
    lblTxName = new QLabel(picPics);
    lblTxName->setObjectName(QStringLiteral("lblTxName"));
    for (QLabel *l : {lblRxDe, lblRxName, lblTxDe, lblTxName}) {
        l->setTextFormat(Qt::PlainText);
        setTextColour(l, QColor(224, 224, 224));
        l->setFont(arial(10, true));
    }

    // ---- status panel
    picMsg = new QWidget(this);
    picMsg->setObjectName(QStringLiteral("picMsg"));
    setBackground(picMsg, QColor(0, 255, 0));
    lblMsg = new UniLabel(picMsg);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    lblMsg->setAlignment(Qt::AlignCenter);
    setBackground(lblMsg, QColor(0, 255, 0));
    lblMsg->setFont(arial(14, true));
    lblUpProg = new QLabel(picMsg);
    setBackground(lblUpProg, QColor(0, 128, 0));
    lblUpProg->hide();
    picMsg->hide();

    // ---- hidden lists and work labels
    lstOldRx = hiddenList(this, "lstOldRx");
    lstUpdate = hiddenList(this, "lstUpdate");
    lstTemp = hiddenList(this, "lstTemp");
    lstViewList = hiddenList(this, "lstViewList");
    lstViewList->setFont(courier(12));
    auto work = [this](const char *name, const char *text) {
        auto *l = new QLabel(QLatin1String(text), this);
        l->setObjectName(QLatin1String(name));
        l->setTextFormat(Qt::PlainText);
        l->hide();
        return l;
    };
    auto picture = [this](const char *name, const QPixmap &pm) {
        auto *l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        l->setPixmap(pm);
        l->hide();
        return l;
    };
    img404 = picture("img404", notFoundPicture());
    imgMp4 = picture("imgMp4", filmStripIcon());
    imgVideo = picture("imgVideo", videoIcon());
    imgLastRx = picture("imgLastRx", QPixmap());
    imgSize = picture("imgSize", QPixmap());
    picRotate0 = picture("picRotate0", QPixmap());
    picGetSize = picture("picGetSize", QPixmap());
    picInv = picture("picInv", QPixmap());
    picToInv = picture("picToInv", QPixmap());
    picFromInv = picture("picFromInv", QPixmap());
    picCkNew = picture("picCkNew", QPixmap());
    lblUrl = work("lblUrl", "");
    lblUrl->setFont(arial(12, true));
    lblDragImage = work("lblDragImage", "");
    lblLastCall = work("lblLastCall", "Last call");
    lblLastTime = work("lblLastTime", "Last time");
    lblLastSNR = work("lblLastSNR", "Last SNR");

    // ---- timers: only the 60-second one runs from the start
    auto timer = [this](int ms) {
        auto *t = new QTimer(this);
        t->setInterval(ms);
        return t;
    };
    Timer2 = timer(3000);
    Timer4 = timer(60000);
    connect(Timer2, &QTimer::timeout, this, [this] {
        Timer2->stop();
        picMsg->hide();
        setBackground(lblMsg, QColor(0, 255, 0));
    });
    connect(Timer4, &QTimer::timeout, this, &MainWindow::Timer4_Timer);
    Timer4->start();
}

void MainWindow::buildTextPage()
{
    txtRxText = new QPlainTextEdit(picTxText);
    txtRxText->setObjectName(QStringLiteral("txtRxText"));
    txtRxText->setFont(arial(14.25, true));
    txtTxText = new QPlainTextEdit(picTxText);
    txtTxText->setObjectName(QStringLiteral("txtTxText"));
    QFont narrow(QStringLiteral("Arial Narrow"));
    narrow.setPointSize(24);
    narrow.setBold(true);
    txtTxText->setFont(narrow);
    for (QPlainTextEdit *t : {txtRxText, txtTxText}) {
        QPalette p = t->palette();
        p.setColor(QPalette::Base, Qt::white);
        p.setColor(QPalette::Text, Qt::black);
        t->setPalette(p);
    }
    lblRxText = new QLabel(QStringLiteral("RX"), picTxText);
    lblTxText = new QLabel(QStringLiteral("TX"), picTxText);
    lblDe = new QLabel(picTxText);
    lblDe->setTextFormat(Qt::PlainText);
    for (QLabel *l : {lblRxText, lblTxText, lblDe}) {
        setTextColour(l, QColor(224, 224, 224));
        l->setFont(arial(10, true));
    }
    optFont[0] = new QRadioButton(QStringLiteral("Senders font"), picTxText);
    optFont[1] = new QRadioButton(QStringLiteral("My font"), picTxText);
    for (QRadioButton *o : optFont) {
        setTextColour(o, QColor(224, 224, 224));
        o->setFont(arial(10, true));
    }
    rxClearButton = makeSkinButton(picTxText, QStringLiteral("RxClear"), QStringLiteral("Clear"), false);
    txClearButton = makeSkinButton(picTxText, QStringLiteral("TxClear"), QStringLiteral("Clear"), false);
    speakButton = makeSkinButton(picTxText, QStringLiteral("Speak"), QStringLiteral("Speak"), false);
    txSpeakButton = makeSkinButton(picTxText, QStringLiteral("TxSpeak"), QStringLiteral("Speak"), false);
    txFontButton = makeSkinButton(picTxText, QStringLiteral("TxFont"), QStringLiteral("My font"), false);
    txFontButton.cmd->setObjectName(QStringLiteral("cmdTxtFont"));
    txTextButton = makeSkinButton(picTxText, QStringLiteral("TxTxt"), QStringLiteral("Transmit"), false);
    txTextButton.cmd->setObjectName(QStringLiteral("cmdTxText"));
    saveMsgButton = makeSkinButton(picTxText, QStringLiteral("SaveMsg"), QStringLiteral("Save message"), false);
    lblMsg30 = new UniLabel(QStringLiteral("Last 10 messages"), picTxText);
    lblSavedMsg = new UniLabel(QStringLiteral("Saved messages"), picTxText);
    for (UniLabel *l : {lblMsg30, lblSavedMsg}) {
        setBackground(l, Qt::white);
        l->setFrameShape(QFrame::Box);
        l->setIndent(4);
    }
    lblArrow = new UniLabel(picTxText);
    lblCboArrow = new UniLabel(picTxText);
    for (UniLabel *l : {lblArrow, lblCboArrow}) {
        // a drawn down arrow in place of a symbol font's glyph
        l->setAlignment(Qt::AlignCenter);
        l->setText(QStringLiteral("\u25BC"));
        setBackground(l, QColor(230, 230, 230));
        l->setFrameShape(QFrame::Box);
    }
    picMenu = new QWidget(picTxText);
    picMenu->hide();
    lblMenu.append(new UniLabel(picMenu));
    connect(lblMenu[0], &UniLabel::MouseEnter, this, [this] { lblMenu_MouseEnter(0); });
    frSelMsg = new QWidget(picTxText);
    frSelMsg->hide();
    lblSelMsg = new UniLabel(QStringLiteral("Select msg"), frSelMsg);
}

bool MainWindow::SetLBTabStops(QListWidget *lb, const QVector<int> &tabStops)
{
    if (!lb)
        return false;
    delete lb->itemDelegate();
    lb->setItemDelegate(new TabStopDelegate(tabStops, lb));
    return true;
}

