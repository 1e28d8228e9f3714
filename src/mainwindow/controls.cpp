// The main window's controls as the window is created: every control with
// its kind, container and initial state. FormLayout places them.
#include "mainwindow.h"

#include "filehelpers.h"
#include "secretstore.h"
#include "serverfile.h"
#include "skins.h"
#include "widgets/windowstyle.h"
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
// Draws list rows with tab stops given in dialog units (a quarter of the
// list font's average character width).
class TabStopDelegate : public QStyledItemDelegate {
public:
    // The stops stay in dialog units and become pixels at each painting, so a later font change
    // moves the columns with it.
    TabStopDelegate(QVector<int> stops, QObject *parent) : QStyledItemDelegate(parent), m_stops(std::move(stops)) {}

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString text = opt.text;
        // With the text taken out, the style draws only the row's background, selection and other
        // decoration. The text is drawn afterwards with tab stops; leaving it in would show it
        // twice.
        opt.text.clear();
        QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, p, opt.widget);
        // With an average character width of 8 pixels a unit is 2 pixels, so a stop at 40 lies 80
        // pixels from the left edge of the text.
        const double unit = QFontMetricsF(opt.font).averageCharWidth() / 4.0;
        QList<qreal> tabs;
        for (int s : m_stops)
            tabs << s * unit;
        QTextOption to(Qt::AlignLeft | Qt::AlignVCenter);
        to.setTabArray(tabs);
        // A row stays on one line; wrapped text would spill out of the row's height.
        to.setWrapMode(QTextOption::NoWrap);
        // The view uses the same painter for other rows, so font and pen are put back afterwards.
        p->save();
        p->setFont(opt.font);
        p->setPen(opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        // The text starts 2 pixels inside the row, and the stops are counted from there, so all
        // rows line up.
        p->drawText(QRectF(opt.rect.adjusted(2, 0, -2, 0)), text, to);
        p->restore();
    }

private:
    QVector<int> m_stops;
};

// A list used as storage, not for display. The explicit hide() keeps it hidden when the parent is
// shown, and the parent deletes it.
QListWidget *hiddenList(QWidget *parent, const char *name)
{
    auto *l = new QListWidget(parent);
    l->setObjectName(QLatin1String(name));
    l->hide();
    return l;
}

} // namespace

// The order matters where one control is handed to another: the block panel takes the receive
// frame and the settings holder, the pages take picPics, and the status panel takes the receive
// pane, so those must exist first.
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

    // the control column: three frames, each owning its controls
    m_panes.rxFrame = new RxFrame(this);
    m_panes.txFrame = new TxFrame(this);
    m_panes.onAirFrame = new OnAirFrame(this);
    // The window filters the frames' events, with tracking on so that moves arrive without a
    // pressed button. The list type is spelled out because the three pointers have different
    // types.
    for (FramePanel *g : std::initializer_list<FramePanel *>{m_panes.rxFrame, m_panes.txFrame, m_panes.onAirFrame}) {
        g->setMouseTracking(true);
        g->installEventFilter(this);
        g->setFont(arial(10, true));
    }
    // The pointer's events go to the label under it before its frame, so these labels need the
    // filter themselves.
    m_panes.rxFrame->lblFrom->installEventFilter(this);
    for (QWidget *w : {static_cast<QWidget *>(m_panes.onAirFrame->lblOnAir),
                       static_cast<QWidget *>(m_panes.onAirFrame->lblRxOk)})
        w->installEventFilter(this);

    m_panes.block = new BlockPanel(this, m_panes.rxFrame, settingsButton.holder);

    // ---- picture area
    picPics = new QWidget(this);
    picPics->setObjectName(QStringLiteral("picPics"));
    picTabstrip = new TabStrip(picPics);
    picTabstrip->setObjectName(QStringLiteral("picTabstrip"));
    connect(picTabstrip, &TabStrip::tabClicked, this, &MainWindow::lblTab_Click);
    // Moving onto the tabs takes down a balloon that is still open from another control.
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
    m_panes.rx = new RxPane(picPics);
    m_panes.tx = new TxPane(picPics);
    m_panes.cq73 = new Cq73Page(picPics);
    // m_ports.panes is read when a button is clicked, not here, so it may be filled in after this
    // function but must be set before the first click.
    connect(m_panes.cq73, &Cq73Page::cqsClicked, this, [this](int i) { m_ports.panes->cmdCQs_Click(i); });
    picLastRx = pane("picLastRx");
    picLastTx = pane("picLastTx");
    picDS = pane("picDS");
    m_panes.text = new TextPage(picPics);
    m_panes.text->hide();


    // the caption strip above the panes
    m_panes.rx->makeCaptions(picPics, "lblRxDe", "lblRxName");
    m_panes.tx->makeCaptions(picPics, "lblTxDe", "lblTxName");

    // ---- status panel
    m_panes.status = new StatusPanel(this, picPics, m_panes.rx);

    // ---- hidden lists and work labels
    lstOldRx = hiddenList(this, "lstOldRx");
    lstUpdate = hiddenList(this, "lstUpdate");
    lstTemp = hiddenList(this, "lstTemp");
    lstViewList = hiddenList(this, "lstViewList");
    lstViewList->setFont(courier(12));
    // Labels that hold a text for other code to read or change; plain text keeps their content
    // from being taken as markup.
    auto work = [this](const char *name, const char *text) {
        auto *l = new QLabel(QLatin1String(text), this);
        l->setObjectName(QLatin1String(name));
        l->setTextFormat(Qt::PlainText);
        l->hide();
        return l;
    };
    // Hidden labels that serve as named holders for a pixmap. Those made with an empty QPixmap
    // have no picture until one is assigned.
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
    Timer4 = timer(60000);
    connect(Timer4, &QTimer::timeout, this, &MainWindow::Timer4_Timer);
    Timer4->start();
}

// Gives a list its column stops, replacing earlier ones rather than adding to them. Without a list
// it does nothing and returns false.
bool MainWindow::SetLBTabStops(QListWidget *lb, const QVector<int> &tabStops)
{
    if (!lb)
        return false;
    // A view does not own its delegate, so setting a new one would leave the old one alive as the
    // list's child, one more with each call.
    delete lb->itemDelegate();
    // The list is the delegate's parent, so the two are deleted together.
    lb->setItemDelegate(new TabStopDelegate(tabStops, lb));
    return true;
}

