#include "anipicture.h"

#include "services/gifdecode.h"
#include "services/picturework.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

AniPicture::AniPicture(QWidget *parent)
    : QWidget(parent), m_work(new PictureWork(this)), m_frameTimer(new QTimer(this))
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_frameTimer->setSingleShot(true);
    connect(m_frameTimer, &QTimer::timeout, this, [this] {
        m_due = true;
        showDueFrame();
    });
}

AniPicture::~AniPicture()
{
    stopAnimation();
}

void AniPicture::stopAnimation()
{
    if (m_animation)
        m_animation->stop();   // a frame in progress ends
    m_work->cancelAll();
    m_animation.reset();
    m_frameTimer->stop();
    m_next = QImage();
    m_haveNext = m_asked = m_due = m_playing = false;
}

QSize AniPicture::decodeBox() const
{
    if (m_box.isValid())
        return m_box;
    const qreal dpr = devicePixelRatioF();
    const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    const QSize screenSize = s ? s->size() : QSize(1920, 1200);
    return size().expandedTo(screenSize) * dpr;
}

namespace {
// A load started by LoadFile, owned by the control.
flow::Task<void> Loading(AniPicture *control, QString path)
{
    co_await control->Load(path);
}
} // namespace

void AniPicture::LoadFile(const QString &path)
{
    flow::Start(this, Loading(this, path));
}

flow::Task<bool> AniPicture::Load(QString path)
{
    stopAnimation();
    m_path = path;
    m_first = QImage();
    m_current = QImage();
    m_size = QSize(0, 0);
    m_playWhenLoaded = false;
    const quint64 load = ++m_load;
    update();
    // Decoded by the picture service on a picture thread while the events
    // run; a later load meanwhile, or the control's end, makes this one's
    // result go unused. (A flow's locals that live through a wait are
    // declared at the top of its body.)
    QPointer<AniPicture> self(this);
    PictureRequest request;
    request.path = path;
    request.box = decodeBox();
    DecodedPicture decoded;
    if (!path.isEmpty()) {
        decoded = co_await DecodePictureAsync(request);
        if (!self || load != m_load)
            co_return false;
        if (decoded.ok()) {
            m_first = decoded.image;
            m_size = decoded.fullSize.isValid() ? decoded.fullSize : decoded.image.size();
            // Frames are composed at the size the control shows them (its
            // first frame, at the decode box, stays the still).
            if (decoded.plays)
                m_animation = std::make_shared<GifAnimation>(path, animationSize());
        }
    }
    m_current = m_first;
    update();
    const bool ok = !m_first.isNull();
    const bool play = m_playWhenLoaded;
    m_playWhenLoaded = false;
    emit Loaded(ok);
    if (self && play && load == m_load)
        Play();
    co_return ok;
}

QSize AniPicture::animationSize() const
{
    const QSize own = size() * devicePixelRatioF();
    return FittedSize(m_size, own.isEmpty() ? decodeBox() : own.boundedTo(decodeBox()));
}

void AniPicture::resizeEvent(QResizeEvent *)
{
    // Shown at another size: the frames are composed anew at that size.
    if (!m_animation || m_animation->shown() == animationSize())
        return;
    const bool playing = m_playing;
    stopAnimation();
    m_animation = std::make_shared<GifAnimation>(m_path, animationSize());
    if (playing)
        Play();
}

void AniPicture::ShowImage(const QImage &picture)
{
    stopAnimation();
    m_path.clear();
    ++m_load;
    m_playWhenLoaded = false;
    m_first = picture;
    m_current = picture;
    m_size = picture.size();
    update();
}

void AniPicture::Play()
{
    if (!m_animation && !m_path.isEmpty() && m_first.isNull() && m_size == QSize(0, 0))
        m_playWhenLoaded = true;   // the load still runs (or failed: nothing plays)
    if (!m_animation || m_playing)
        return;
    m_playing = true;
    m_due = true;
    askFrame();
}

void AniPicture::askFrame()
{
    if (m_asked || m_haveNext || !m_animation)
        return;
    m_asked = true;
    auto animation = m_animation;
    auto made = std::make_shared<bool>(false);
    // Below every still: a picture to show goes first.
    m_work->start([animation, made] { *made = animation->next(); },
                  [this, animation, made] {
                      m_asked = false;
                      if (animation != m_animation)
                          return;
                      if (!*made) {
                          // Nothing more to show: the frame on show stays.
                          m_playing = false;
                          return;
                      }
                      m_next = animation->frame();
                      m_nextDelay = animation->delayMs();
                      m_haveNext = true;
                      showDueFrame();
                  },
                  -1);
}

void AniPicture::showDueFrame()
{
    if (!m_due || !m_haveNext)
        return;
    m_current = std::move(m_next);
    m_next = QImage();
    m_haveNext = false;
    m_due = false;
    update();
    m_frameTimer->start(m_nextDelay);
    askFrame();
}

int AniPicture::FrameWidth(int) const { return m_size.width(); }

int AniPicture::FrameHeight(int) const { return m_size.height(); }

QImage AniPicture::FramePicture(int) const { return m_first; }

void AniPicture::setBackColor(const QColor &c)
{
    m_back = c;
    update();
}

void AniPicture::paintEvent(QPaintEvent *e)
{
    QPainter p(this);
    const QRect exposed = e->rect();
    p.fillRect(exposed, m_back);
    if (m_current.isNull() || width() <= 0 || height() <= 0)
        return;
    // Draw only the exposed part: map it back onto the picture's pixels.
    const double sx = double(m_current.width()) / width();
    const double sy = double(m_current.height()) / height();
    const QRectF source(exposed.x() * sx, exposed.y() * sy, exposed.width() * sx, exposed.height() * sy);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(exposed), m_current, source);
}

void AniPicture::mousePressEvent(QMouseEvent *e)
{
    emit MouseDown(e->button(), e->modifiers(), e->position());
}

void AniPicture::mouseMoveEvent(QMouseEvent *e)
{
    emit MouseMove(e->buttons(), e->modifiers(), e->position());
}

void AniPicture::mouseReleaseEvent(QMouseEvent *e)
{
    emit MouseUp(e->button(), e->modifiers(), e->position());
}

void AniPicture::mouseDoubleClickEvent(QMouseEvent *)
{
    emit DblClick();
}
