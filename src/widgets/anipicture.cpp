#include "anipicture.h"

#include "services/pictures.h"

#include <QFile>
#include <QImageReader>
#include <QMouseEvent>
#include <QMovie>
#include <QPaintEvent>
#include <QPainter>

namespace {

// A JPEG that repeats its scans would hold the window for minutes in the
// decoder: it is refused from its markers, as every picture loader does.
bool tooManyScans(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && ReadJpegFacts(&file).scans > kJpegMaxScans;
}

} // namespace

AniPicture::AniPicture(QWidget *parent) : QWidget(parent)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

AniPicture::~AniPicture() = default;

bool AniPicture::LoadFile(const QString &path)
{
    delete m_movie;
    m_movie = nullptr;
    m_path = path;
    m_first = QImage();
    m_current = QImage();
    if (!path.isEmpty() && !tooManyScans(path)) {
        QImageReader reader(path);
        reader.setDecideFormatFromContent(true);
        reader.setAutoTransform(true);
        const bool animated = reader.supportsAnimation() && reader.imageCount() > 1;
        m_first = reader.read();
        if (!m_first.isNull() && animated) {
            m_movie = new QMovie(path, QByteArray(), this);
            connect(m_movie, &QMovie::frameChanged, this, [this] {
                m_current = m_movie->currentImage();
                update();
            });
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
    m_first = picture;
    m_current = picture;
    update();
}

void AniPicture::Play()
{
    if (m_movie)
        m_movie->start();
}

int AniPicture::FrameWidth(int) const { return m_first.width(); }

int AniPicture::FrameHeight(int) const { return m_first.height(); }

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
