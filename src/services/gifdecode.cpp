#include "gifdecode.h"

#include "picturebudget.h"
#include "pictures.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <gif_lib.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <mutex>
#include <vector>

namespace {

std::atomic<qint64> composedFrames{0};
std::atomic<qint64> composedOnWindowThread{0};

void noteComposed()
{
    ++composedFrames;
    const QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        ++composedOnWindowThread;
}

int readDevice(GifFileType *gif, GifByteType *buffer, int n)
{
    const qint64 got = static_cast<QIODevice *>(gif->UserData)->read(reinterpret_cast<char *>(buffer), n);
    return got < 0 ? 0 : int(got);
}

int readFile(GifFileType *gif, GifByteType *buffer, int n)
{
    return int(std::fread(buffer, 1, size_t(qMax(0, n)), static_cast<std::FILE *>(gif->UserData)));
}

bool startsGif(const QByteArray &head)
{
    return head.startsWith("GIF87a") || head.startsWith("GIF89a");
}

// giflib's decoder over a device or a file, from its start.
class GifReader {
public:
    explicit GifReader(QIODevice *device)
    {
        int error = 0;
        if (device->seek(0))
            m_gif = DGifOpen(device, readDevice, &error);
    }
    explicit GifReader(std::FILE *file)
    {
        int error = 0;
        if (std::fseek(file, 0, SEEK_SET) == 0)
            m_gif = DGifOpen(file, readFile, &error);
    }
    ~GifReader()
    {
        int error = 0;
        if (m_gif)
            DGifCloseFile(m_gif, &error);
    }
    GifReader(const GifReader &) = delete;
    GifReader &operator=(const GifReader &) = delete;

    GifFileType *gif() const { return m_gif; }
    QSize screen() const { return m_gif ? QSize(m_gif->SWidth, m_gif->SHeight) : QSize(); }

    enum Record { Image, End, Error };
    // Reads up to the next frame's descriptor; the graphic control of the
    // frame (its delay, disposal and transparent colour) into `control`.
    Record nextImage(GraphicsControlBlock &control)
    {
        control = GraphicsControlBlock{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
        for (;;) {
            GifRecordType type;
            if (DGifGetRecordType(m_gif, &type) == GIF_ERROR)
                return Error;
            if (type == TERMINATE_RECORD_TYPE)
                return End;
            if (type == IMAGE_DESC_RECORD_TYPE) {
                if (DGifGetImageDesc(m_gif) == GIF_ERROR)
                    return Error;
                // The decoder keeps a record of every frame it met: the
                // frame is read here, so the record is dropped again.
                forgetSavedImages();
                return Image;
            }
            if (type != EXTENSION_RECORD_TYPE)
                return Error;
            int code = 0;
            GifByteType *block = nullptr;
            if (DGifGetExtension(m_gif, &code, &block) == GIF_ERROR)
                return Error;
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4)
                DGifExtensionToGCB(block[0], block + 1, &control);
            while (block)
                if (DGifGetExtensionNext(m_gif, &block) == GIF_ERROR)
                    return Error;
        }
    }

    // Passes over the frame's pixels without decoding them.
    bool skipImage()
    {
        int codeSize = 0;
        GifByteType *block = nullptr;
        if (DGifGetCode(m_gif, &codeSize, &block) == GIF_ERROR)
            return false;
        while (block)
            if (DGifGetCodeNext(m_gif, &block) == GIF_ERROR)
                return false;
        return true;
    }

private:
    void forgetSavedImages()
    {
        for (int i = 0; i < m_gif->ImageCount; ++i) {
            SavedImage &saved = m_gif->SavedImages[i];
            if (saved.ImageDesc.ColorMap != m_gif->Image.ColorMap)
                GifFreeMapObject(saved.ImageDesc.ColorMap);
            saved.ImageDesc.ColorMap = nullptr;
        }
        free(m_gif->SavedImages);
        m_gif->SavedImages = nullptr;
        m_gif->ImageCount = 0;
    }

    GifFileType *m_gif = nullptr;
};

int delayOf(const GraphicsControlBlock &control)
{
    // Like every viewer: a delay under two hundredths is a tenth of a second.
    return control.DelayTime < 2 ? 100 : control.DelayTime * 10;
}

// The frames composed on a canvas of the shown size. Screen x goes to canvas
// x * canvas width / screen width; a frame's pixels are averaged into the
// canvas pixels they fall on and laid over them by the share of the canvas
// pixel they cover opaquely (a transparent pixel covers nothing).
class Composer {
public:
    Composer(QSize screen, QSize shown) : m_screen(screen), m_canvas(shown, QImage::Format_ARGB32)
    {
        m_canvas.fill(0);
    }
    bool valid() const { return !m_canvas.isNull(); }
    const QImage &canvas() const { return m_canvas; }

    // A new loop: an empty canvas.
    void restart()
    {
        m_canvas.fill(0);
        m_disposal = DISPOSAL_UNSPECIFIED;
        m_saved = QImage();
    }

    // Draws the frame whose descriptor was just read. False when its pixels
    // are cut short or broken (what was read is drawn) or it was stopped.
    bool draw(GifFileType *gif, const GraphicsControlBlock &control, const std::atomic_bool &stop)
    {
        noteComposed();
        dispose();
        const GifImageDesc &desc = gif->Image;
        const ColorMapObject *map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
        const QRect frame(desc.Left, desc.Top, desc.Width, desc.Height);
        const QRect drawn = frame & QRect(QPoint(0, 0), m_screen);
        const QRect target = drawn.isEmpty() ? QRect()
                                             : QRect(QPoint(toX(drawn.left()), toY(drawn.top())),
                                                     QPoint(toX(drawn.right()), toY(drawn.bottom())));
        m_disposal = control.DisposalMode;
        m_disposed = target;
        m_saved = m_disposal == DISPOSE_PREVIOUS && !target.isEmpty() ? m_canvas.copy(target) : QImage();

        // Per canvas pixel of the target: the colour sums and the opaque
        // pixels that fell on it; per canvas column and row, how many screen
        // pixels fall on it. A canvas of the screen's own size takes the
        // pixels as they are.
        const bool direct = m_canvas.size() == m_screen;
        const int tw = target.width(), th = target.height();
        std::vector<float> sums(direct ? 0 : size_t(qMax(0, tw)) * size_t(qMax(0, th)) * 4, 0.0f);
        std::vector<int> column(size_t(qMax(0, drawn.width())));
        std::vector<quint32> columnCount(size_t(qMax(0, tw))), rowCount(size_t(qMax(0, th)));
        for (int x = drawn.left(); x <= drawn.right(); ++x)
            column[size_t(x - drawn.left())] = toX(x) - target.left();
        for (int c = 0; c < tw; ++c)
            columnCount[size_t(c)] = quint32(firstX(target.left() + c + 1) - firstX(target.left() + c));
        for (int r = 0; r < th; ++r)
            rowCount[size_t(r)] = quint32(firstY(target.top() + r + 1) - firstY(target.top() + r));

        std::vector<GifPixelType> line(size_t(qMax(1, desc.Width)));
        const int transparent = control.TransparentColor;
        bool whole = true;
        auto readRow = [&](int y) {
            if (DGifGetLine(gif, line.data(), desc.Width) == GIF_ERROR)
                return false;
            const int sy = desc.Top + y;
            if (sy < drawn.top() || sy > drawn.bottom())
                return true;
            const int from = drawn.left() - desc.Left;
            if (direct) {
                auto *out = reinterpret_cast<QRgb *>(m_canvas.scanLine(sy)) + drawn.left();
                for (int i = 0; i < drawn.width(); ++i) {
                    const int index = line[size_t(from + i)];
                    if (index == transparent)
                        continue;
                    const GifColorType c = map && index < map->ColorCount ? map->Colors[index] : GifColorType{0, 0, 0};
                    out[i] = qRgb(c.Red, c.Green, c.Blue);
                }
                return true;
            }
            float *row = sums.data() + size_t(toY(sy) - target.top()) * size_t(tw) * 4;
            for (int i = 0; i < drawn.width(); ++i) {
                const int index = line[size_t(from + i)];
                if (index == transparent)
                    continue;
                float *s = row + size_t(column[size_t(i)]) * 4;
                if (map && index < map->ColorCount) {
                    const GifColorType &c = map->Colors[index];
                    s[0] += c.Red;
                    s[1] += c.Green;
                    s[2] += c.Blue;
                }
                s[3] += 1.0f;
            }
            return true;
        };
        // An interlaced frame sends its rows in four passes.
        static const int first[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
        const int passes = desc.Interlace ? 4 : 1;
        for (int pass = 0; pass < passes && whole; ++pass) {
            const int start = desc.Interlace ? first[pass] : 0, by = desc.Interlace ? step[pass] : 1;
            for (int y = start; y < desc.Height && whole; y += by) {
                if ((y & 63) == 0 && stop.load())
                    return false;
                whole = readRow(y);
            }
        }
        if (!direct)
            blend(target, sums, columnCount, rowCount);
        return whole;
    }

private:
    int toX(int x) const { return int(qint64(x) * m_canvas.width() / m_screen.width()); }
    int toY(int y) const { return int(qint64(y) * m_canvas.height() / m_screen.height()); }
    // The first screen column (row) on canvas column (row) c.
    qint64 firstX(int c) const { return (qint64(c) * m_screen.width() + m_canvas.width() - 1) / m_canvas.width(); }
    qint64 firstY(int r) const { return (qint64(r) * m_screen.height() + m_canvas.height() - 1) / m_canvas.height(); }

    // What the frame before asked to be done with its rectangle.
    void dispose()
    {
        if (m_disposed.isEmpty())
            return;
        if (m_disposal == DISPOSE_BACKGROUND) {
            for (int y = m_disposed.top(); y <= m_disposed.bottom(); ++y)
                std::fill_n(reinterpret_cast<QRgb *>(m_canvas.scanLine(y)) + m_disposed.left(), m_disposed.width(),
                            QRgb(0));
        } else if (m_disposal == DISPOSE_PREVIOUS && !m_saved.isNull()) {
            for (int y = 0; y < m_saved.height(); ++y)
                memcpy(reinterpret_cast<QRgb *>(m_canvas.scanLine(m_disposed.top() + y)) + m_disposed.left(),
                       m_saved.constScanLine(y), size_t(m_saved.width()) * 4);
        }
        m_disposed = QRect();
        m_saved = QImage();
    }

    void blend(const QRect &target, const std::vector<float> &sums, const std::vector<quint32> &columnCount,
               const std::vector<quint32> &rowCount)
    {
        for (int ty = 0; ty < target.height(); ++ty) {
            auto *out = reinterpret_cast<QRgb *>(m_canvas.scanLine(target.top() + ty)) + target.left();
            const float *s = sums.data() + size_t(ty) * size_t(target.width()) * 4;
            for (int tx = 0; tx < target.width(); ++tx, s += 4) {
                const float opaque = s[3];
                if (opaque <= 0.0f)
                    continue;
                const float cover = qMin(1.0f, opaque / (float(columnCount[size_t(tx)]) * float(rowCount[size_t(ty)])));
                const QRgb old = out[tx];
                const float oldCover = qAlpha(old) / 255.0f * (1.0f - cover);
                const float total = cover + oldCover;
                auto mix = [&](float sum, int before) {
                    return qBound(0, int((sum / opaque * cover + before * oldCover) / total + 0.5f), 255);
                };
                out[tx] = qRgba(mix(s[0], qRed(old)), mix(s[1], qGreen(old)), mix(s[2], qBlue(old)),
                                qBound(0, int(total * 255.0f + 0.5f), 255));
            }
        }
    }

    QSize m_screen;
    QImage m_canvas;
    int m_disposal = DISPOSAL_UNSPECIFIED;
    QRect m_disposed;   // the last frame's rectangle on the canvas
    QImage m_saved;     // what it covered, for DISPOSE_PREVIOUS
};

} // namespace

GifComposeTally GifFramesComposed()
{
    return {composedFrames.load(), composedOnWindowThread.load()};
}

namespace {

// The one reading of a GIF's frames, for its facts and for its player: the
// frames are found by the blocks that hold their data, never by where the
// decoder stopped inside them. `position` tells where the reader is in the
// source; each frame's data ends at frameEnds[i] (-1 for a frame cut short).
GifFacts readFrames(GifReader &reader, int frameLimit, const std::function<qint64()> &position,
                    std::vector<qint64> *frameEnds)
{
    GifFacts facts;
    facts.gif = true;
    if (!reader.gif())
        return facts;
    facts.screen = reader.screen();
    GraphicsControlBlock control;
    while (facts.frames <= frameLimit && reader.nextImage(control) == GifReader::Image) {
        // The decoder reads every pixel a frame declares, on the screen or not.
        const GifImageDesc &d = reader.gif()->Image;
        const qint64 area = qint64(d.Width) * d.Height;
        if (facts.frames == 0)
            facts.firstFramePixels = area;
        ++facts.frames;
        facts.framePixels += area;
        facts.largestFrame = qMax(facts.largestFrame, area);
        const bool whole = reader.skipImage();
        if (frameEnds)
            frameEnds->push_back(whole ? position() : -1);
        if (!whole)
            break;
    }
    return facts;
}

} // namespace

GifFacts ReadGifFacts(const QByteArray &bytes, int frameLimit)
{
    if (!startsGif(bytes))
        return {};
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    GifReader reader(&buffer);
    return readFrames(reader, frameLimit, [&buffer] { return buffer.pos(); }, nullptr);
}

bool GifPlays(const GifFacts &facts)
{
    return facts.frames > 1 && facts.frames <= kPictureMaxFrames && facts.framePixels <= kAnimationMaxLoopPixels
        && facts.largestFrame <= kAnimationMaxFramePixels;
}

qint64 GifComposeBytes(QSize screen, QSize shown)
{
    // The canvas, what a frame covered, the frame handed out; a scaled
    // frame's sums take 16 bytes for each canvas pixel it falls on.
    const qint64 canvas = qint64(shown.width()) * shown.height() * 4;
    return shown == screen ? canvas * 3 : canvas * 7;
}

DecodedPicture DecodeGif(const QByteArray &bytes, QSize box, const PictureCancel &cancel)
{
    DecodedPicture out;
    out.format = "gif";
    const GifFacts facts = ReadGifFacts(bytes);
    out.fullSize = facts.screen;
    out.frames = facts.frames;
    if (facts.frames == 0 || facts.screen.isEmpty()) {
        out.fault = PictureFault::Broken;
        return out;
    }
    const QSize fit = FittedSize(facts.screen, box);
    if (qint64(facts.screen.width()) * facts.screen.height() > kPictureMaxPixels
        || facts.firstFramePixels > kPictureMaxPixels
        || qint64(fit.width()) * fit.height() * 4 > qint64(kPictureAllocationLimitMB) * 1024 * 1024) {
        out.fault = PictureFault::TooLarge;
        return out;
    }
    out.plays = GifPlays(facts);
    const PictureMemoryShare share(GifComposeBytes(facts.screen, fit), cancel);
    if (!share.granted()) {
        out.fault = share.fault();
        return out;
    }
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    GifReader reader(&buffer);
    Composer composer(facts.screen, fit);
    GraphicsControlBlock control;
    if (!reader.gif() || !composer.valid() || reader.nextImage(control) != GifReader::Image) {
        out.fault = PictureFault::Broken;
        return out;
    }
    // A frame cut short shows what arrived, like any picture.
    static const std::atomic_bool never{false};
    composer.draw(reader.gif(), control, cancel ? *cancel : never);
    if (cancel && cancel->load()) {
        out.fault = PictureFault::Cancelled;
        return out;
    }
    out.image = composer.canvas().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return out;
}

// ---------------------------------------------------------------- animation

qint64 GifAnimationBytes(QSize shown)
{
    // The canvas, the frame waiting for its time and the frame on show.
    return qint64(shown.width()) * shown.height() * 4 * 3 + kAnimationKeptBytes;
}

namespace {

// What the players keep beyond kAnimationKeptBytes, all together.
struct KeptPool {
    std::mutex lock;
    qint64 inUse = 0;
};

KeptPool &keptPool()
{
    static KeptPool *pool = new KeptPool;   // lives as long as the picture threads
    return *pool;
}

bool takeFromPool(qint64 bytes)
{
    KeptPool &pool = keptPool();
    std::lock_guard hold(pool.lock);
    if (pool.inUse + bytes > kAnimationKeptPoolBytes)
        return false;
    pool.inUse += bytes;
    return true;
}

void giveToPool(qint64 bytes)
{
    KeptPool &pool = keptPool();
    std::lock_guard hold(pool.lock);
    pool.inUse -= bytes;
}

} // namespace

qint64 GifKeptPoolInUse()
{
    std::lock_guard hold(keptPool().lock);
    return keptPool().inUse;
}

struct GifAnimation::State {
    QString path;
    QSize shown;
    std::atomic_bool stop{false};
    std::FILE *file = nullptr;
    // The file's frames as its facts count them, and where each one's data
    // ends: the player draws these and no others.
    GifFacts facts;
    std::vector<qint64> frameEnds;
    std::unique_ptr<GifReader> reader;
    std::unique_ptr<Composer> composer;
    QImage frame;
    int delay = 100;
    int index = -1;
    int inLoop = 0;        // frames composed in this loop
    // The first loop's frames, when the loop is kept (see gifdecode.h).
    std::vector<std::pair<QImage, int>> kept;
    bool keeping = false;
    bool keptAll = false;
    qint64 pooled = 0;     // taken from the pool of kept frames
    bool opened = false;
    bool plays = false;    // opened, and within the limits
};

GifAnimation::GifAnimation(const QString &path, QSize shown) : d(std::make_unique<State>())
{
    d->path = path;
    d->shown = shown;
}

GifAnimation::~GifAnimation()
{
    d->reader.reset();
    if (d->file)
        std::fclose(d->file);
    if (d->pooled > 0)
        giveToPool(d->pooled);
}

bool GifAnimation::open()
{
    State &s = *d;
    if (!s.file)
        s.file = std::fopen(QFile::encodeName(s.path).constData(), "rb");
    if (!s.file)
        return false;
    {
        // The limits are judged here, on the file as it is now (it may have
        // been replaced since it was loaded), from the reading that finds
        // the frames the player draws.
        GifReader scan(s.file);
        std::FILE *file = s.file;
        s.facts = readFrames(scan, kPictureMaxFrames, [file] { return qint64(std::ftell(file)); }, &s.frameEnds);
    }
    if (!GifPlays(s.facts))
        return false;
    s.reader = std::make_unique<GifReader>(s.file);
    if (!s.reader->gif() || s.reader->screen().isEmpty())
        return false;
    s.composer = std::make_unique<Composer>(s.reader->screen(), s.shown);
    if (!s.composer->valid())
        return false;
    // The whole loop at the shown size is kept after the first loop when it
    // is small, or when the pool of kept frames has room for it.
    const qint64 loopBytes = qint64(s.facts.frames) * s.shown.width() * s.shown.height() * 4;
    if (loopBytes <= kAnimationKeptBytes) {
        s.keeping = true;
    } else if (loopBytes <= kAnimationMaxKeptBytes && takeFromPool(loopBytes)) {
        s.keeping = true;
        s.pooled = loopBytes;
    }
    return true;
}

bool GifAnimation::next()
{
    State &s = *d;
    if (s.stop.load() || s.shown.isEmpty())
        return false;
    if (s.keptAll) {
        s.index = (s.index + 1) % int(s.kept.size());
        s.frame = s.kept[size_t(s.index)].first;
        s.delay = s.kept[size_t(s.index)].second;
        return true;
    }
    if (!s.opened) {
        s.opened = true;
        s.plays = open();
    }
    if (!s.plays)
        return false;
    for (int restarts = 0; restarts < 2; ++restarts) {
        GraphicsControlBlock control;
        // Only the frames the facts counted, each read from where its
        // descriptor stands: a frame whose data breaks off leaves the rest of
        // its blocks unread, and they are never taken for frames.
        const bool counted = s.inLoop < s.facts.frames && (s.inLoop == 0 || s.frameEnds[size_t(s.inLoop - 1)] >= 0);
        if (counted && s.reader->nextImage(control) == GifReader::Image
            && qint64(s.reader->gif()->Image.Width) * s.reader->gif()->Image.Height <= kAnimationMaxFramePixels) {
            const PictureMemoryShare share(GifComposeBytes(s.reader->screen(), s.shown));
            if (!share.granted())
                return false;
            // A frame cut short is shown as far as it came.
            s.composer->draw(s.reader->gif(), control, s.stop);
            if (s.stop.load())
                return false;
            const qint64 end = s.frameEnds[size_t(s.inLoop)];
            if (end >= 0 && std::fseek(s.file, long(end), SEEK_SET) != 0)
                s.frameEnds[size_t(s.inLoop)] = -1;   // nothing after it is read
            // Painted as it is, with no conversion on the window's thread.
            s.frame = s.composer->canvas().convertToFormat(QImage::Format_ARGB32_Premultiplied);
            s.delay = delayOf(control);
            s.index = s.inLoop++;
            if (s.keeping)
                s.kept.emplace_back(s.frame, s.delay);
            return true;
        }
        // The end of a loop (or a broken tail: what came before loops).
        if (s.inLoop == 0)
            return false;
        if (s.keeping && !s.kept.empty()) {
            s.keptAll = true;
            s.reader.reset();
            s.composer.reset();
            std::fclose(s.file);
            s.file = nullptr;
            return next();
        }
        s.inLoop = 0;
        s.reader = std::make_unique<GifReader>(s.file);
        if (!s.reader->gif())
            return false;
        s.composer->restart();
    }
    return false;
}

QImage GifAnimation::frame() const { return d->frame; }

int GifAnimation::delayMs() const { return d->delay; }

int GifAnimation::index() const { return d->index; }

QSize GifAnimation::shown() const { return d->shown; }

void GifAnimation::stop() { d->stop.store(true); }
