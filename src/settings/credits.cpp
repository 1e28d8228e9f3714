/*
 * Steps through the contributors, showing a photo and a caption line for the number in m_current.
 * The constructor builds the controls and starts reading the photos; open places the window, lays
 * it out and starts the timer. The timer and the two arrows each change m_current and then call
 * ShowContributor. Opening doesn't wait for the photos: loadPeople shows the current contributor
 * again once they are there.
 */
#include "services/picturework.h"
#include "credits.h"

#include "services/windowplace.h"
#include "widgets/windowstyle.h"
#include "services/appstate.h"
#include "widgets/unicontrols.h"

#include <QCloseEvent>
#include <QTimer>
#include <cmath>


frmCredits::frmCredits(AppState &app) : QWidget(nullptr), m_app(app)
{
    setObjectName(QStringLiteral("frmCredits"));
    setWindowTitle(QStringLiteral("Talvo Credits"));
    setFixedSize(credits::kClientWidth, credits::kClientHeight);
    const QColor grey(64, 64, 64);
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("picCredits"));
    setBackground(m_panel, grey);
    m_panel->hide();
    auto label = [this](const char *name, int points) {
        auto *l = new UniLabel(m_panel);
        l->setObjectName(QLatin1String(name));
        l->setAlignment(Qt::AlignCenter);
        l->setFont(arial(points, true));
        setTextColour(l, QColor(235, 235, 235));
        return l;
    };
    m_lblThanks = label("lblThanks", 12);
    m_picPic = new QWidget(m_panel);
    m_picPic->setObjectName(QStringLiteral("picPic"));
    setBackground(m_picPic, grey);
    m_imgCredit = new QLabel(m_picPic);
    m_imgCredit->setObjectName(QStringLiteral("imgCredit"));
    // The pixmap is stretched to the label, so the label's rectangle alone decides the size of the
    // photo on show.
    m_imgCredit->setScaledContents(true);
    m_imgCredit->hide();
    m_lblCallName = label("lblCallName", 11);
    // The caption row reaches past the panel's foot: its text keeps to the top.
    m_lblCallName->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_lblBack = label("lblBack", 11);
    m_lblBack->setText(QStringLiteral("<<"));
    m_lblBack->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_lblBack->setCursor(Qt::PointingHandCursor);
    m_lblForward = label("lblForward", 11);
    m_lblForward->setText(QStringLiteral(">>"));
    m_lblForward->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_lblForward->setCursor(Qt::PointingHandCursor);
    connect(m_lblBack, &UniLabel::Click, this, &frmCredits::lblBack_Click);
    connect(m_lblForward, &UniLabel::Click, this, &frmCredits::lblForward_Click);
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer4"));
    m_timer->setInterval(credits::kStepMs);
    connect(m_timer, &QTimer::timeout, this, &frmCredits::Timer4_Timer);
    // The contributors' photos are read on a picture thread; an open window
    // shows its contributor when they have come.
    flow::Start(this, loadPeople(m_app.assetPath(QStringLiteral("Credits"))));
}

flow::Task<void> frmCredits::loadPeople(QString folder)
{
    // The work fills a block that it shares with the flow, not the member: it touches nothing of
    // the window, and m_people changes only after the wait, in one step.
    const auto people = std::make_shared<credits::Contributors>();
    const std::function<void()> load = [people, folder] { *people = credits::loadContributors(folder); };
    co_await RunPictureWork(load);
    m_people = *people;
    // A window not yet open needs nothing here, as open shows the contributor itself.
    if (isVisible())
        ShowContributor(m_current);
}

void frmCredits::layoutPanel()
{
    m_panel->setGeometry(0, 0, width(), height());
    const int S = m_panel->width();
    const double uy = m_panel->height() / credits::kPanelUnitsY;
    // y and h are in units of which the panel's height holds kPanelUnitsY, and are scaled to
    // pixels; x and w are pixels already.
    auto rect = [uy](int x, double y, int w, double h) {
        return QRect(x, int(std::lround(y * uy)), w, int(std::lround(h * uy)));
    };
    m_lblThanks->setGeometry(rect(0, 4, S, 23));
    m_picPic->setGeometry(rect(0, 23, S, 514));
    m_lblCallName->setGeometry(rect(0, 541, S, 23));
    m_lblBack->setGeometry(rect(200, 541, 35, 17));
    // This mirrors the other arrow: that one starts 200 from the left, and this one, 35 wide from
    // S - 235, ends 200 from the right.
    m_lblForward->setGeometry(rect(S - 235, 541, 35, 17));
}

void frmCredits::open(QPoint mainTopLeft)
{
    if (isVisible()) {
        raise();
        activateWindow();
        return;
    }
    move(credits::placeBeside(mainTopLeft));
    // PlaceOnScreen may shrink the window, so the panel is laid out after it, from the final size.
    PlaceOnScreen(this);
    layoutPanel();
    m_lblThanks->setText(m_app.LangText.value(76));
    m_panel->show();
    m_timer->start();
    m_current = 1;
    ShowContributor(1);
    show();
    raise();
}

void frmCredits::ShowContributor(int n)
{
    // value gives a null image for a number that has no photo, as for every number until loading
    // is done.
    const QImage &photo = m_people.photos.value(n);
    const QRect r = credits::photoRect(photo.size(), m_picPic->size());
    if (!r.isEmpty()) {
        m_imgCredit->setGeometry(r);
        m_imgCredit->setPixmap(QPixmap::fromImage(photo));
        m_imgCredit->show();
    } else {
        m_imgCredit->setPixmap(QPixmap()); // keeps its place, shows nothing
    }
    // The caption goes by m_current while the photo goes by n, so callers set m_current to the
    // same number before the call.
    m_lblCallName->setText(m_people.lines.value(m_current));
}

QString frmCredits::callName() const
{
    return m_lblCallName->text();
}

void frmCredits::Timer4_Timer()
{
    m_current = credits::next(m_current);
    ShowContributor(m_current);
}

// After a step by hand the full interval starts over; otherwise a click just before the timeout
// would be followed by a second step almost at once.
void frmCredits::restartTimer()
{
    m_timer->stop();
    m_timer->start();
}

void frmCredits::lblForward_Click()
{
    m_current = credits::next(m_current);
    ShowContributor(m_current);
    restartTimer();
}

void frmCredits::lblBack_Click()
{
    m_current = credits::previous(m_current);
    ShowContributor(m_current);
    restartTimer();
}

void frmCredits::closeEvent(QCloseEvent *e)
{
    // The timer would otherwise go on stepping behind the closed window; open starts it again,
    // from contributor 1.
    m_timer->stop();
    QWidget::closeEvent(e);
}
