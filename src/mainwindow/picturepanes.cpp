/*
 * Shows a received or sent item as a still or an animation, set into the pane by a fit rectangle
 * that place() turns into pixels at the pane's current size. RxPane scales its still through
 * PictureWork and keeps an unscaled copy for lastPicture(); TxPane lets its label do the scaling.
 * The caption labels belong to another widget, so their visibility is worked out from what callers
 * asked for and whether the pane is shown. makeCaptions() has to run before setCaptions().
 */
#include "picturepanes.h"

#include "mainlayout.h"
#include "widgets/anipicture.h"
#include "services/picturework.h"
#include "widgets/windowstyle.h"

#include <QLabel>
#include <memory>

namespace {
// A pane's picture is placed in 685 x 514 units.
constexpr double kPaneUnitsX = 685.0;
constexpr double kPaneUnitsY = 514.0;
} // namespace

PicturePane::PicturePane(const char *name, QWidget *parent) : QWidget(parent)
{
    setObjectName(QLatin1String(name));
    setBackground(this, QColor(32, 32, 32));
}

void PicturePane::makeCaptions(QWidget *area, const char *deName, const char *nameName)
{
    m_de = new QLabel(QStringLiteral("de"), area);
    m_de->setObjectName(QLatin1String(deName));
    m_de->hide();
    m_name = new QLabel(area);
    m_name->setObjectName(QLatin1String(nameName));
    m_name->hide();
    for (QLabel *l : {m_de, m_name}) {
        // Plain text, so a caption that contains markup appears as its literal characters.
        l->setTextFormat(Qt::PlainText);
        setTextColour(l, QColor(224, 224, 224));
        l->setFont(arial(10, true));
    }
}

void PicturePane::setCaptions(const QString &senderLine, const QString &caption)
{
    m_de->setText(senderLine);
    m_name->setText(caption);
}

void PicturePane::showCaptions(bool on)
{
    m_deWanted = on;
    m_nameWanted = on;
    applyCaptions();
}

// Asks for the sender's line only; the item's caption keeps whatever state was last asked for.
void PicturePane::showSenderLine()
{
    m_deWanted = true;
    applyCaptions();
}

void PicturePane::applyCaptions()
{
    // Show and hide events can come before makeCaptions() has made the labels; the wishes are kept
    // until then.
    if (!m_de)
        return;
    // Tests the pane against its parent only, so captions asked for before the window itself is on
    // screen are not lost.
    const bool paneShown = parentWidget() ? isVisibleTo(parentWidget()) : isVisible();
    m_de->setVisible(m_deWanted && paneShown);
    m_name->setVisible(m_nameWanted && paneShown);
}

// The labels are not children of the pane, so Qt does not show or hide them with it; both events
// have to do it.
void PicturePane::showEvent(QShowEvent *)
{
    applyCaptions();
}

void PicturePane::hideEvent(QHideEvent *)
{
    applyCaptions();
}

void PicturePane::place(QWidget *control, const QRectF &fit)
{
    if (fit.isEmpty())
        return; // no size: the control keeps its place
    control->setGeometry(mainlayout::unitRect(fit.x(), fit.y(), fit.width(), fit.height(), size(),
                                              kPaneUnitsX, kPaneUnitsY));
}

// ---------------------------------------------------------------- RxPane

RxPane::RxPane(QWidget *parent) : PicturePane("picRx", parent)
{
    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("imgRx"));
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->hide();
    m_fitting = new PictureWork(this);
    m_animation = new AniPicture(this);
    m_animation->setObjectName(QStringLiteral("AniGifRX"));
    m_animation->hide();
    m_last = new QLabel(this);
    m_last->setObjectName(QStringLiteral("imgLastRx"));
    m_last->hide();
    m_refusal = new QLabel(this);
    m_refusal->setObjectName(QStringLiteral("lblRxRefusal"));
    m_refusal->setTextFormat(Qt::PlainText);
    m_refusal->setAlignment(Qt::AlignCenter);
    m_refusal->setWordWrap(true);
    setTextColour(m_refusal, QColor(224, 224, 224));
    m_refusal->setFont(arial(10, true));
    m_refusal->hide();
}

void RxPane::showRefusal(const QString &text)
{
    m_refusal->setText(text);
    placeRefusal();
    m_refusal->setVisible(!text.isEmpty());
    m_refusal->raise();
}

void RxPane::placeRefusal()
{
    // A tenth is left free on either side: a pane 800 pixels wide gives the text 640, starting at
    // 80.
    const int margin = width() / 10;
    m_refusal->setGeometry(rect().adjusted(margin, 0, -margin, 0));
}

// Only the refusal text follows a resize here; the picture and the animation keep the geometry of
// their last place().
void RxPane::resizeEvent(QResizeEvent *e)
{
    PicturePane::resizeEvent(e);
    placeRefusal();
}

void RxPane::clearPicture()
{
    m_refusal->hide();
    m_animation->LoadFile(QString());
    // Cancelled before the label is cleared, so that a copy still being scaled does not fill it
    // again. m_last is left alone, and lastPicture() still answers afterwards.
    m_fitting->cancelAll();
    m_picture->clear();
}

void RxPane::hidePicture()
{
    m_refusal->hide();
    m_animation->hide();
    m_picture->hide();
}

void RxPane::showAnimation(const QString &path, const QRectF &fit)
{
    m_refusal->hide();
    place(m_animation, fit);
    // The last picture is the first frame, once the picture service has it.
    m_last->clear();
    QObject::disconnect(m_lastFrame);
    // Connected before LoadFile(), so a signal sent during that call is caught too. The handler
    // disconnects itself at the first result, and a new call drops a connection still waiting, so
    // one load sets the last picture at most once.
    m_lastFrame = connect(m_animation, &AniPicture::Loaded, this, [this](bool ok) {
        QObject::disconnect(m_lastFrame);
        if (ok)
            m_last->setPixmap(QPixmap::fromImage(m_animation->FramePicture(0)));
    });
    m_animation->LoadFile(path);
    m_animation->show();
    m_animation->Play();
}

void RxPane::showPicture(const QImage &picture, const QRectF &fit)
{
    // A null picture leaves a refusal standing, since there is nothing to show in its place.
    if (!picture.isNull())
        m_refusal->hide();
    // Has to come before showFitted(), which takes the size to scale to from the label.
    place(m_picture, fit);
    showFitted(picture);
    m_picture->show();
    m_last->setPixmap(QPixmap::fromImage(picture));
}

void RxPane::showFitted(const QImage &picture)
{
    // An older picture still being scaled must not arrive later and replace this one.
    m_fitting->cancelAll();
    const qreal ratio = devicePixelRatioF();
    // The box is in device pixels: a label of 400 x 300 at ratio 1.5 needs 600 x 450. Setting the
    // same ratio on the pixmap brings it back to 400 x 300 when painted.
    const QSize box = m_picture->size() * ratio;
    if (picture.isNull() || box.isEmpty() || picture.size() == box) {
        QPixmap pixmap = QPixmap::fromImage(picture);
        pixmap.setDevicePixelRatio(ratio);
        m_picture->setPixmap(pixmap);
        return;
    }
    // A smooth scaling of a large picture takes long enough to be seen: it
    // is made away from the window's thread, and the label only paints it.
    m_picture->clear();
    // Shared by both functions: the first writes the scaled image, the second reads it, and it
    // lives as long as either holds it.
    auto fitted = std::make_shared<QImage>();
    m_fitting->start([picture, box, fitted] { *fitted = picture.scaled(box, Qt::IgnoreAspectRatio, Qt::SmoothTransformation); },
                     [this, fitted, ratio] {
                         QPixmap pixmap = QPixmap::fromImage(*fitted);
                         pixmap.setDevicePixelRatio(ratio);
                         m_picture->setPixmap(pixmap);
                     },
                     1);
}

QPixmap RxPane::lastPicture() const { return m_last->pixmap(); }

// ---------------------------------------------------------------- TxPane

TxPane::TxPane(QWidget *parent) : PicturePane("picTx", parent)
{
    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("imgTX"));
    // The label stretches the pixmap to its own size when painting, so no fitted copy is needed
    // here.
    m_picture->setScaledContents(true);
    m_animation = new AniPicture(this);
    m_animation->setObjectName(QStringLiteral("AniGifTX"));
    m_animation->hide();
}

void TxPane::showAnimation(const QString &path, const QRectF &fit)
{
    m_picture->hide();
    place(m_animation, fit);
    m_animation->LoadFile(path);
    m_animation->show();
    m_animation->Play();
}

void TxPane::showPicture(const QImage &picture, const QRectF &fit)
{
    m_animation->hide();
    m_animation->LoadFile(QString());
    place(m_picture, fit);
    m_picture->setPixmap(QPixmap::fromImage(picture));
    m_picture->show();
}
