/*
 * Shows a message with an icon, up to three buttons and a countdown of 15 timer ticks, after which
 * the box hides itself. ShowUniMsgBox stores the message in m_shown, and arrange measures it, has
 * infoBoxLayout compute the rectangles and applies them. The call does not wait for the user: it
 * returns the code left by the latest button press. A press, the last tick and closing the window
 * all end in Unload, which resets the box for the next message. When the language or the window
 * frame changes, arrange runs again on the stored message without moving the box to its starting
 * place.
 */
#include "infobox.h"

#include "windowstyle.h"
#include "rounding.h"
#include "unicontrols.h"

#include "services/windowplace.h"
#include "services/appstate.h"
#include "services/language.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>

// Only CR LF pairs count as breaks, so an empty prompt has 1 line and one pair gives 2.
int promptLines(const QString &prompt)
{
    return int(prompt.count(QStringLiteral("\r\n"))) + 1;
}

// Pure arithmetic, so arrange can call it several times with partial arguments. Text 200 wide, not
// cjk, with 2 lines of 16 gives a prompt of 380 x 42 and an outer size of 525 x 227. A
// maxPromptWidth of 0 means no limit.
InfoBoxLayout infoBoxLayout(int textWidth, int lines, int lineHeight, bool cjk, double pointSize,
                            int buttons, int stripWidth, int maxPromptWidth)
{
    InfoBoxLayout l;
    int width = int(roundEven(textWidth * (cjk ? 2.5 : 1.9)));
    if (maxPromptWidth > 0)
        width = std::min(width, maxPromptWidth);
    const int height = std::max(21 * lines, lineHeight * lines);
    l.prompt = QRect(85, 20, width, height);
    l.timeOut = QRect(85, height + 40, width, 25);
    l.outer = QSize(width + 145, 25 + height + 160);

    // The remainder picks the button set and the rest picks the icon: 36 gives style 4 and icon
    // 32. An unlisted icon value becomes 0, no icon.
    const int style = buttons % 16;
    l.iconKind = buttons - style;
    switch (l.iconKind) {
    case 16: l.icon = QRect(24, 56, 56, 56); break;
    case 32: l.icon = QRect(20, 20, 50, 50); break;
    case 48: l.icon = QRect(10, 10, 50, 50); break;
    case 64: l.icon = QRect(30, 30, 40, 40); break;
    default: l.iconKind = 0; break;
    }

    // In each size class the rightmost button ends 10 pixels before the strip's right edge: for a
    // strip of 400 at 9 points, 305 + 85 = 390.
    int right, top, w, h;
    if (pointSize < 9) {
        right = stripWidth - 80; top = 30; w = 70; h = 30;
    } else if (pointSize < 12) {
        right = stripWidth - 95; top = 25; w = 85; h = 32;
    } else {
        right = stripWidth - 110; top = 20; w = 100; h = 35;
    }
    if (style == 0) {
        l.buttons[0] = QRect(right, top, w, h);
    } else if (style == 1 || style == 4 || style == 5) {
        l.buttons[0] = QRect(right - w - 10, top, w, h);
        l.buttons[1] = QRect(right, top, w, h);
    } else if (style == 2 || style == 3) {
        // Slot order is not screen order: slot 2 stands leftmost, then slot 0, then slot 1. Unused
        // slots keep a null rectangle, which arrange takes as no button.
        l.buttons[2] = QRect(right - 2 * w - 20, top, w, h);
        l.buttons[0] = QRect(right - w - 10, top, w, h);
        l.buttons[1] = QRect(right, top, w, h);
    }
    return l;
}

QStringList wrapToWidth(const QString &text, const QFont &font, int width)
{
    QStringList out;
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    for (const QString &line : text.split(u'\n')) {
        // An empty line is added by hand so that blank lines in the message survive.
        if (line.isEmpty()) {
            out << QString();
            continue;
        }
        QTextLayout layout(line, font);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
            // The width must be set before the line's start and length are read, as it decides
            // where the line breaks. At least 1 keeps it positive.
            l.setLineWidth(std::max(1, width));
            QString part = line.mid(l.textStart(), l.textLength());
            // The blanks a line was broken at stay behind it.
            while (part.size() > 1 && part.endsWith(u' '))
                part.chop(1);
            out << part;
        }
        layout.endLayout();
    }
    return out;
}

int infoBoxClientWidth(const InfoBoxLayout &l, int frameExtraWidth)
{
    return l.outer.width() - frameExtraWidth;
}

// Centres child on parent, then pushes it back inside virt. A child 400 wide on a parent 1000 wide
// at left 100 gets left 400; with virt 700 wide it moves to 300.
QPoint centerOn(QSize child, const QRect &parent, QSize virt)
{
    int left = int(roundEven((parent.width() - child.width()) / 2.0 + parent.left()));
    if (left < 0)
        left = 0;
    if (child.width() + left > virt.width())
        left = virt.width() - child.width();
    int top = int(roundEven((parent.height() - child.height()) / 2.0 + parent.top()));
    if (top < 0)
        top = 0;
    if (child.height() + top > virt.height())
        top = virt.height() - child.height();
    return {left, top};
}

UniMsgBox::UniMsgBox(AppState &state)
    : QWidget(nullptr, kFixedToolWindowFlags),
      m_state(state)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);
    // Showing the box leaves the keyboard focus with the window the user is working in.
    setAttribute(Qt::WA_ShowWithoutActivating);

    QFont bold(QStringLiteral("Arial"));
    bold.setBold(true);
    m_prompt = new UniLabel(this);
    m_prompt->setFont(bold);
    m_prompt->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_timeOut = new UniLabel(this);
    m_timeOut->setFont(bold);
    m_strip = new QWidget(this);
    m_strip->setAutoFillBackground(true);
    QPalette sp = m_strip->palette();
    sp.setColor(QPalette::Window, QColor(240, 240, 240));
    m_strip->setPalette(sp);
    for (int i = 0; i < 3; ++i) {
        m_cmd[i] = new UniButton(m_strip);
        m_cmd[i]->hide();
    }
    // The codes belong to the slots, whatever captions they carry: slot 0 answers 7, slot 1
    // answers 6 and slot 2 answers 2.
    connect(m_cmd[0], &QPushButton::clicked, this, [this] { press(7); });
    connect(m_cmd[1], &QPushButton::clicked, this, [this] { press(6); });
    connect(m_cmd[2], &QPushButton::clicked, this, [this] { press(2); });
    m_icon = new QLabel(this);
    m_icon->setScaledContents(true);
    m_icon->hide();
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &UniMsgBox::Timer1_Timer);
    m_texts = m_state.LangText;
    connect(&m_state, &AppState::languageLoaded, this, &UniMsgBox::languageLoaded);
}

// On a 1920 x 1080 screen this gives (710, 440).
QPoint UniMsgBox::standardCorner()
{
    QScreen *s = QGuiApplication::primaryScreen();
    const QRect g = s ? s->geometry() : QRect(0, 0, 1024, 768);
    return {int(roundEven(g.width() / 2.0 - 250)), int(roundEven(g.height() / 2.0 - 100))};
}

void UniMsgBox::info(const QString &prompt, QWidget *frm)
{
    const QPoint c = standardCorner();
    ShowUniMsgBox(frm, prompt, 64, QStringLiteral("Talvo"), LanguageText(m_state, kTextOk), QString(), QString(),
                  QString(), c.x(), c.y());
}

void UniMsgBox::Form_Load()
{
    m_loaded = true;
    m_ticks = 0;
    m_timeOut->setText(CountDownText(m_state, 15));
    // With an interval of 0 or less the timer never starts, and the box stays until it is answered
    // or closed.
    if (m_interval > 0)
        m_timer->start(m_interval);
}

void UniMsgBox::Unload()
{
    m_timer->stop();
    m_loaded = false;
    hide();
    // arrange shows the buttons and icon a message needs but hides none, so they are cleared here
    // for the next message.
    for (UniButton *b : m_cmd)
        b->hide();
    m_icon->hide();
}

int UniMsgBox::ShowUniMsgBox(QWidget *frm, const QString &Prompt, int Buttons, const QString &Title,
                             const QString &Button1Cap, const QString &Button2Cap,
                             const QString &Button3Cap, const QString &, int X, int Y)
{
    QApplication::restoreOverrideCursor();
    if (!m_loaded) {
        Form_Load();
    } else {
        // A new message in the open box gets its own full 15 seconds.
        m_ticks = 0;
        m_timeOut->setText(CountDownText(m_state, 15));
        if (m_interval > 0)
            m_timer->start(m_interval);
    }
    m_texts = m_state.LangText;
    m_shown = Shown{frm, Prompt, Title, {Button1Cap, Button2Cap, Button3Cap}, Buttons, X, Y};
    arrange(true);
    const int kind = m_layout.iconKind;
    // Icon kind 32 and a box without an icon stay silent.
    if (kind == 16 || kind == 48 || kind == 64)
        QApplication::beep();
    show();
    // Framed once shown: laid out again for the real frame, so the whole
    // box still fits its screen.
    if (frameGeometry().size() - size() != m_frameUsed)
        arrange(true);
    raise();
    return m_answer;
}

void UniMsgBox::arrange(bool place)
{
    const QFont menuFont = QApplication::font("QMenu");
    // A font sized in pixels reports a point size of -1; 9 points is used then.
    const double pt = menuFont.pointSizeF() > 0 ? menuFont.pointSizeF() : 9.0;
    QFont own(menuFont.family());
    own.setPointSizeF(pt);
    setFont(own);
    QFont bold = own;
    bold.setBold(true);
    m_prompt->setFont(bold);
    m_timeOut->setFont(bold);

    const QString &prompt = m_shown.prompt;
    const QFontMetrics fm(own);
    // The widest line is measured in the regular font although the prompt is drawn bold; the
    // factor in infoBoxLayout leaves room for the difference.
    int widest = 0;
    for (const QString &line : prompt.split(QStringLiteral("\r\n")))
        widest = std::max(widest, fm.horizontalAdvance(line));
    const QString lang = m_state.settings.LanguageName;
    const bool cjk = lang == QLatin1String("Chinese") || lang == QLatin1String("Japanese");
    const QFontMetrics bfm(bold);

    // The frame the window system adds around the client area.
    const QSize frameExtra = isVisible() ? frameGeometry().size() - size() : QSize(0, 0);
    // Recorded before setFixedSize below, whose resize event reaches event(): that handler
    // compares against this value and would otherwise call arrange again.
    m_frameUsed = frameExtra;
    // The prompt is at most as wide as lets the whole box fit its screen; a
    // longer line (a path, a long word) is broken to that width.
    const int margins = infoBoxLayout(0, 1, 0, cjk, pt, 0, 0).outer.width();
    // An empty text leaves just the fixed margins, 145. With a client room of 1000 and a frame of
    // 16 the prompt may take 871, and 871 + 145 fills the 1016 exactly.
    const int room = std::max(100, ClientRoomOf(this, m_shown.frm.data()).width() + frameExtra.width() - margins);
    const int promptWidth = infoBoxLayout(widest, 1, 0, cjk, pt, 0, 0, room).prompt.width();
    const QString text = QString(prompt).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList shown = text.split(u'\n');
    if (std::any_of(shown.cbegin(), shown.cend(),
                    [&](const QString &line) { return bfm.horizontalAdvance(line) > promptWidth; }))
        shown = wrapToWidth(text, bold, promptWidth);
    const int lines = int(shown.size());
    // Laid out twice: the buttons are placed from the strip's width, which is known only once the
    // first pass has given the outer width.
    InfoBoxLayout l = infoBoxLayout(widest, lines, bfm.lineSpacing(), cjk, pt, m_shown.buttons, 0, room);
    const int clientW = infoBoxClientWidth(l, frameExtra.width());
    l = infoBoxLayout(widest, lines, bfm.lineSpacing(), cjk, pt, m_shown.buttons, clientW, room);
    m_layout = l;

    switch (l.iconKind) {
    case 16: m_icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(64, 64)); break;
    case 32: m_icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(64, 64)); break;
    case 48: m_icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(64, 64)); break;
    case 64: m_icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(64, 64)); break;
    }
    if (l.iconKind) {
        m_icon->setGeometry(l.icon);
        m_icon->show();
    }

    m_prompt->setText(shown.join(u'\n'));
    m_prompt->setGeometry(l.prompt);
    m_timeOut->setGeometry(l.timeOut);

    // The layout's outer size includes the frame, while setFixedSize takes the client area, so the
    // frame is subtracted.
    const QSize client(clientW, l.outer.height() - frameExtra.height());
    setFixedSize(client);
    m_strip->setGeometry(0, client.height() - l.stripHeight, client.width(), l.stripHeight);
    setWindowTitle(m_shown.title);

    for (int i = 0; i < 3; ++i) {
        m_cmd[i]->setFont(own);
        m_cmd[i]->setText(m_shown.captions[i]);
        if (!l.buttons[i].isNull()) {
            m_cmd[i]->setGeometry(l.buttons[i]);
            m_cmd[i]->show();
        }
    }
    // A new layout of a box already on show stops here, so it stays where the user may have moved
    // it.
    if (!place)
        return;
    // Both coordinates must be non-zero to count; a 0 in either one centres the box on frm, or on
    // the primary screen without one.
    if (m_shown.x != 0 && m_shown.y != 0) {
        move(m_shown.x, m_shown.y);
    } else {
        QScreen *s = QGuiApplication::primaryScreen();
        const QSize virt = s ? s->virtualSize() : QSize(1024, 768);
        const QRect parent = m_shown.frm ? m_shown.frm->frameGeometry() : (s ? s->geometry() : QRect(0, 0, 1024, 768));
        move(centerOn(l.outer, parent, virt));
    }
    PlaceOnScreen(this);
}

void UniMsgBox::languageLoaded()
{
    // The shown texts are in the old language, so the old list is needed to find them in the new
    // one.
    const QStringList before = m_texts;
    m_texts = m_state.LangText;
    if (!m_loaded)
        return;
    auto translated = [&](const QString &text) { return TranslateShownText(text, before, m_texts); };
    m_shown.prompt = translated(m_shown.prompt);
    m_shown.title = translated(m_shown.title);
    for (QString &caption : m_shown.captions)
        caption = translated(caption);
    m_timeOut->setText(CountDownText(m_state, 15 - m_ticks));
    arrange(false);
}

QString UniMsgBox::promptText() const
{
    // Gives the message as it was passed in, without the breaks arrange added to fit the width.
    return QString(m_shown.prompt).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QString UniMsgBox::timeOutText() const { return m_timeOut->text(); }

UniButton *UniMsgBox::button(int i) const
{
    // Counts from 1: button(1) is slot 0, and 0 or 4 gives null.
    return (i >= 1 && i <= 3) ? m_cmd[i - 1] : nullptr;
}

void UniMsgBox::Timer1_Timer()
{
    if (!m_loaded)
        return;
    ++m_ticks;
    m_timeOut->setText(CountDownText(m_state, 15 - m_ticks));
    // The fifteenth tick sets the count to 0 and closes the box; m_answer keeps its earlier value.
    if (m_ticks >= 15)
        Unload();
}

// Changes the period of a running countdown but keeps the ticks already counted; 0 or less halts
// it.
void UniMsgBox::setTickInterval(int ms)
{
    m_interval = ms;
    if (ms <= 0)
        m_timer->stop();
    else if (m_loaded)
        m_timer->start(ms);
}

void UniMsgBox::press(int code)
{
    m_answer = code;
    Unload();
}

bool UniMsgBox::event(QEvent *e)
{
    // The base class handles the event first. The box is then laid out again only if the frame
    // differs from the one arrange last used, which keeps this from repeating endlessly.
    const bool done = QWidget::event(e);
    const QEvent::Type t = e->type();
    if ((t == QEvent::Move || t == QEvent::Resize || t == QEvent::Show || t == QEvent::WindowActivate) && m_loaded
        && isVisible() && frameGeometry().size() - size() != m_frameUsed) {
        arrange(false);
        PlaceOnScreen(this);
    }
    return done;
}

void UniMsgBox::closeEvent(QCloseEvent *e)
{
    // Closing by the title bar stops the countdown too, and stores no answer.
    Unload();
    e->accept();
}
