#include "anipicture.h"

#include "services/picturework.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QMovie>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>

namespace {

// An animation's frames are decoded by the player on the window's thread as
// it plays: only an animation of at most this many pixels a frame plays;
// a larger one shows its first frame, decoded as every still is.
constexpr qint64 kAnimationMaxPixels = 4096ll * 4096;
constexpr int kAnimationMaxFrames = 5000;

} // namespace

AniPicture::AniPicture(QWidget *parent) : QWidget(parent)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

AniPicture::~AniPicture() = default;

QSize AniPicture::decodeBox() const
{
    if (m_box.isValid())
        return m_box;
    const qreal dpr = devicePixelRatioF();
    const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    const QSize screenSize = s ? s->size() : QSize(1920, 1200);
    return size().expandedTo(screenSize) * dpr;
}

bool AniPicture::LoadFile(const QString &path)
{
    delete m_movie;
    m_movie = nullptr;
    m_path = path;
    m_first = QImage();
    m_current = QImage();
    m_size = QSize(0, 0);
    const quint64 load = ++m_load;
    if (!path.isEmpty()) {
        // Decoded by the picture service on a picture thread while the
        // events run; a later LoadFile meanwhile, or the control's end,
        // makes this one's result go unused.
        QPointer<AniPicture> self(this);
        PictureRequest request;
        request.path = path;
        request.box = decodeBox();
        const DecodedPicture decoded = DecodePictureWaiting(request);
        if (!self || load != m_load)
            return false;
        if (decoded.ok()) {
            m_first = decoded.image;
            m_size = decoded.fullSize.isValid() ? decoded.fullSize : decoded.image.size();
            const bool animated = decoded.frames > 1 && decoded.frames <= kAnimationMaxFrames
                                  && qint64(m_size.width()) * m_size.height() <= kAnimationMaxPixels;
            if (animated) {
                m_movie = new QMovie(path, QByteArray(), this);
                if (m_first.size() != m_size)
                    m_movie->setScaledSize(m_first.size());
                connect(m_movie, &QMovie::frameChanged, this, [this] {
                    m_current = m_movie->currentImage();
                    update();
                });
            }
        }
    }
    m_current = m_first;
    update();
    return !m_first.isNull();
}

void AniPicture::ShowImage(const QImage &picture)
{
    delete m_movie;
    m_movie = nullptr;
    m_path.clear();
    ++m_load;
    m_first = picture;
    m_current = picture;
    m_size = picture.size();
    update();
}

void AniPicture::Play()
{
    if (m_movie)
        m_movie->start();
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
