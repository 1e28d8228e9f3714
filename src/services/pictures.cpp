/*
 * Encodes pictures to GIF, JPEG, PNG, BMP and JPEG 2000, decodes JPEG 2000, and reads JPEG and
 * JPEG 2000 headers without decoding pixels. Encoders build the whole file in a QByteArray, which
 * goes to WriteWholeFile only after the encode succeeded. Loading and conversion go through
 * DecodePicture, and conversion then picks an encoder by the target's suffix. OpenJPEG and giflib
 * work on memory through the callbacks at the top. The JPEG walker keeps its place between pieces,
 * so the same code serves a byte array and a device.
 */
#include "pictures.h"

#include "appstate.h"
#include "filesave.h"
#include "picturedecode.h"

#include <algorithm>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QIODevice>

#include <gif_lib.h>
#include <openjpeg.h>

#include <cstring>

namespace {

// ---- OpenJPEG over memory

struct MemStream {
    // Borrowed, not owned: the array must outlive the OpenJPEG stream that uses it.
    QByteArray *data = nullptr;
    // May lie past the end after a skip or seek: memRead then reports the end, and memWrite grows
    // the array up to it.
    qint64 pos = 0;
};

OPJ_SIZE_T memRead(void *buffer, OPJ_SIZE_T n, void *user)
{
    auto *m = static_cast<MemStream *>(user);
    const qint64 left = m->data->size() - m->pos;
    // OpenJPEG takes this value, all bits set, as the end of the stream; a short read before the
    // end returns the bytes it got.
    if (left <= 0)
        return OPJ_SIZE_T(-1);
    const qint64 k = qMin<qint64>(left, qint64(n));
    memcpy(buffer, m->data->constData() + m->pos, size_t(k));
    m->pos += k;
    return OPJ_SIZE_T(k);
}

OPJ_SIZE_T memWrite(void *buffer, OPJ_SIZE_T n, void *user)
{
    auto *m = static_cast<MemStream *>(user);
    // The array grows only when a write passes its end. The encoder seeks back to fill in box
    // lengths, and such a write replaces bytes in place. At position 90 of 100 bytes, writing 20
    // resizes to 110.
    if (m->pos + qint64(n) > m->data->size())
        m->data->resize(m->pos + qint64(n));
    memcpy(m->data->data() + m->pos, buffer, n);
    m->pos += qint64(n);
    return n;
}

OPJ_OFF_T memSkip(OPJ_OFF_T n, void *user)
{
    auto *m = static_cast<MemStream *>(user);
    m->pos = qMax<qint64>(0, m->pos + n);
    return n;
}

OPJ_BOOL memSeek(OPJ_OFF_T to, void *user)
{
    auto *m = static_cast<MemStream *>(user);
    if (to < 0)
        return OPJ_FALSE;
    m->pos = to;
    return OPJ_TRUE;
}

// Swallows the library's messages; failures are taken from the return values of its calls instead.
void quiet(const char *, void *) {}

// No free function is registered, so destroying the stream leaves the MemStream and its array to
// the caller. The length is given only for input, where OpenJPEG needs it to know how many bytes
// remain; an output array is still growing.
opj_stream_t *makeStream(MemStream *m, bool input)
{
    opj_stream_t *s = opj_stream_create(1 << 16, input ? OPJ_TRUE : OPJ_FALSE);
    opj_stream_set_user_data(s, m, nullptr);
    if (input)
        opj_stream_set_user_data_length(s, OPJ_UINT64(m->data->size()));
    opj_stream_set_read_function(s, memRead);
    opj_stream_set_write_function(s, memWrite);
    opj_stream_set_skip_function(s, memSkip);
    opj_stream_set_seek_function(s, memSeek);
    return s;
}

bool isJp2(const QByteArray &b)
{
    // The length is passed explicitly because the signature starts with zero bytes, where a plain
    // C string would end.
    return b.startsWith(QByteArray("\x00\x00\x00\x0CjP  \r\n\x87\n", 12));
}

bool isJ2k(const QByteArray &b)
{
    return b.startsWith(QByteArray("\xFF\x4F\xFF\x51", 4));
}

// Gives the value of one component at a canvas pixel, scaled to 0..255. A component stored at half
// width has dx 2, so x = 5 reads column 2; the clamp holds the last column or row when rounding
// would step past it.
int sample(const opj_image_comp_t &c, int x, int y)
{
    const int cx = qMin<int>(x / int(qMax(1u, c.dx)), int(c.w) - 1);
    const int cy = qMin<int>(y / int(qMax(1u, c.dy)), int(c.h) - 1);
    int v = c.data[size_t(cy) * c.w + size_t(cx)];
    // Signed samples are moved up to start at zero: 8-bit -128..127 becomes 0..255.
    if (c.sgnd)
        v += 1 << (c.prec - 1);
    // Deep samples lose their low bits, so 4095 of 12 bits becomes 255. Shallow ones are scaled,
    // not shifted, so that the highest value is full white: 15 of 4 bits gives 15 * 255 / 15 =
    // 255.
    if (c.prec > 8)
        v >>= (c.prec - 8);
    else if (c.prec < 8 && c.prec > 0)
        v = v * 255 / ((1 << c.prec) - 1);
    return qBound(0, v, 255);
}

QImage imageFromOpj(const opj_image_t *img, int reduce)
{
    if (!img || img->numcomps == 0)
        return {};
    // The canvas keeps its full size when levels are left out.
    const int w = int(((qint64(img->x1) - img->x0) + (1 << reduce) - 1) >> reduce);
    // Rounds up, as a reduced picture keeps its partial last row: 1001 rows with reduce 2 give
    // (1001 + 3) >> 2 = 251.
    const int h = int(((qint64(img->y1) - img->y0) + (1 << reduce) - 1) >> reduce);
    // sample() relies on these checks: an empty component would make its clamp yield index -1, and
    // a precision outside 1..31 would break its shifts.
    for (OPJ_UINT32 i = 0; i < img->numcomps; ++i)
        if (!img->comps[i].data || img->comps[i].w == 0 || img->comps[i].h == 0 || img->comps[i].prec == 0
            || img->comps[i].prec > 31)
            return {};
    if (w <= 0 || h <= 0)
        return {};
    // One component is grey, two are grey with alpha, three colour, four colour with alpha; with
    // five or more, the first three are used as colour and the rest ignored.
    const bool colour = img->numcomps >= 3;
    const bool alpha = img->numcomps == 4 || img->numcomps == 2;
    QImage out(w, h, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (out.isNull())
        return {};
    const bool ycc = img->color_space == OPJ_CLRSPC_SYCC;
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            int r, g, b, a = 255;
            if (colour) {
                r = sample(img->comps[0], x, y);
                g = sample(img->comps[1], x, y);
                b = sample(img->comps[2], x, y);
                if (ycc) {
                    // Chroma is centred on 128, so 100, 128, 128 stays grey at 100. With cr at
                    // 228, red is 100 + 140.2 + 0.5, cut to 240.
                    const double Y = r, cb = g - 128.0, cr = b - 128.0;
                    r = qBound(0, int(Y + 1.402 * cr + 0.5), 255);
                    g = qBound(0, int(Y - 0.344136 * cb - 0.714136 * cr + 0.5), 255);
                    b = qBound(0, int(Y + 1.772 * cb + 0.5), 255);
                }
                if (alpha)
                    a = sample(img->comps[3], x, y);
            } else {
                r = g = b = sample(img->comps[0], x, y);
                if (alpha)
                    a = sample(img->comps[1], x, y);
            }
            line[x] = qRgba(r, g, b, a);
        }
    }
    return out;
}

// Reads a big-endian number whatever the machine's byte order. There is no bounds check: the
// caller must know that four bytes exist at this offset.
quint32 be32(const QByteArray &b, qsizetype at)
{
    const auto *p = reinterpret_cast<const uchar *>(b.constData()) + at;
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

quint16 be16(const QByteArray &b, qsizetype at)
{
    const auto *p = reinterpret_cast<const uchar *>(b.constData()) + at;
    return quint16((p[0] << 8) | p[1]);
}

// The codestream of a JP2 file: the content of its top-level "jp2c" box.
QByteArray jp2Codestream(const QByteArray &b)
{
    qsizetype at = 0;
    while (at + 8 <= b.size()) {
        quint64 length = be32(b, at);
        const QByteArray type = b.mid(at + 4, 4);
        qsizetype header = 8;
        // A length of 1 means the real length follows as 64 bits, which makes the header 16 bytes;
        // a length of 0 means the box runs to the end of the file.
        if (length == 1) {
            if (at + 16 > b.size())
                return {};
            length = (quint64(be32(b, at + 8)) << 32) | be32(b, at + 12);
            header = 16;
        } else if (length == 0) {
            length = quint64(b.size() - at);
        }
        // A codestream box with an impossible length still yields all that follows its header, so
        // a file cut short can have its sizes read. For another kind of box there is no telling
        // where the next one starts, and the walk gives up.
        if (length < quint64(header) || length > quint64(b.size() - at))
            return type == "jp2c" ? b.mid(at + header) : QByteArray();
        if (type == "jp2c")
            return b.mid(at + header, qsizetype(length) - header);
        // The length is at least the header's 8 bytes and within the file here, so the walk moves
        // forward and ends.
        at += qsizetype(length);
    }
    return {};
}

// ---- GIF through giflib

int gifWrite(GifFileType *gif, const GifByteType *bytes, int n)
{
    // UserData is the output array handed to EGifOpen. Returning n tells giflib that everything
    // was written.
    static_cast<QByteArray *>(gif->UserData)->append(reinterpret_cast<const char *>(bytes), n);
    return n;
}

bool isWholePicture(const QImage &picture)
{
    return !picture.isNull() && picture.width() > 0 && picture.height() > 0;
}

// ---- JPEG markers

// Walks a JPEG's markers over bytes handed in pieces: segments are skipped
// by their lengths, the entropy-coded data after each SOS by its markers
// (a 0xFF there is followed by 0x00 or a restart marker), and the frame
// header is kept for its sizes.
class JpegWalker {
public:
    // The walk stops at the first scan over the limit, so the count never passes the limit by more
    // than one: with a limit of 3, the fourth SOS sets it to 4 and ends.
    explicit JpegWalker(int scanLimit) : m_limit(scanLimit) {}
    bool finished() const { return m_state == Done; }
    JpegFacts facts() const { return m_facts; }

    // All progress is kept in members, so a marker or a length split between two pieces is put
    // together again. Once the state is Done, further bytes are ignored.
    void feed(const uchar *p, qsizetype n)
    {
        qsizetype i = 0;
        while (i < n && m_state != Done) {
            const uchar c = p[i];
            switch (m_state) {
            case Soi0:
                m_state = c == 0xFF ? Soi1 : Done;
                ++i;
                break;
            case Soi1:
                if (c == 0xD8) {
                    m_facts.jpeg = true;
                    m_state = MarkerFF;
                } else {
                    m_state = Done;
                }
                ++i;
                break;
            case MarkerFF:
                m_state = c == 0xFF ? MarkerCode : Done;
                ++i;
                break;
            case MarkerCode:
                ++i;
                marker(c);
                break;
            case Length0:
                m_length = c << 8;
                m_state = Length1;
                ++i;
                break;
            case Length1:
                m_length |= c;
                ++i;
                // The length counts its own two bytes: 17 leaves 15 of content, and less than 2 is
                // impossible and ends the walk.
                if (m_length < 2) {
                    m_state = Done;
                } else {
                    m_left = m_length - 2;
                    m_segment.clear();
                    m_state = Segment;
                    // A segment without content is ended at once, not left waiting for another
                    // byte that may not come.
                    if (m_left == 0)
                        segmentEnd();
                }
                break;
            case Segment: {
                // Takes what this piece holds of the segment. Only frame headers are stored; large
                // metadata segments are passed over without a copy.
                const qsizetype k = qMin<qsizetype>(n - i, m_left);
                if (m_keep)
                    m_segment.append(reinterpret_cast<const char *>(p + i), k);
                i += k;
                m_left -= k;
                if (m_left == 0)
                    segmentEnd();
                break;
            }
            case Entropy: {
                const void *ff = memchr(p + i, 0xFF, size_t(n - i));
                if (!ff) {
                    i = n;
                    break;
                }
                i = static_cast<const uchar *>(ff) - p + 1;
                m_state = EntropyFF;
                break;
            }
            case EntropyFF:
                ++i;
                // 0xFF 0x00 is a data byte of 0xFF and D0 to D7 are restart markers, so both stay
                // inside the scan. A further 0xFF is fill and the state waits on; another code
                // ends the scan.
                if (c == 0x00 || (c >= 0xD0 && c <= 0xD7))
                    m_state = Entropy;
                else if (c != 0xFF)
                    marker(c);
                break;
            case Done:
                break;
            }
        }
    }

private:
    enum State { Soi0, Soi1, MarkerFF, MarkerCode, Length0, Length1, Segment, Entropy, EntropyFF, Done };

    void marker(uchar code)
    {
        if (code == 0xFF) {
            m_state = MarkerCode;   // fill bytes
        } else if (code == 0xD9) {
            m_state = Done;         // EOI
        } else if ((code >= 0xD0 && code <= 0xD7) || code == 0x01) {
            m_state = MarkerFF;     // no length
        } else {
            // Kept until segmentEnd(), which needs the kind of segment after its length and
            // content have gone by, perhaps several pieces later.
            m_code = code;
            m_keep = isFrame(code);
            m_state = Length0;
        }
    }

    static bool isFrame(uchar code)
    {
        // C4, C8 and CC lie in the frame range but are not frame headers, so no sizes may be read
        // from them.
        return code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
    }

    void segmentEnd()
    {
        // An SOS segment is only the scan's header. The compressed data behind it has no length,
        // so it must be searched for the next marker.
        if (m_code == 0xDA) {
            if (++m_facts.scans > m_limit) {
                m_state = Done;
                return;
            }
            m_state = Entropy;
            return;
        }
        if (m_keep)
            frame();
        m_state = MarkerFF;
    }

    // The content is one byte of precision, two of height, two of width, the component count, then
    // three bytes per component, the second of which packs the horizontal and vertical sampling
    // factors.
    void frame()
    {
        const QByteArray &f = m_segment;
        if (f.size() < 6)
            return;
        const auto *b = reinterpret_cast<const uchar *>(f.constData());
        m_facts.height = (b[1] << 8) | b[2];
        m_facts.width = (b[3] << 8) | b[4];
        const int count = b[5];
        m_facts.progressive = m_code == 0xC2 || m_code == 0xC6 || m_code == 0xCA || m_code == 0xCE;
        // The estimate is made only for progressive frames, whose coefficients a decoder has to
        // hold over all scans, and only if every declared component is present in the segment.
        if (!m_facts.progressive || f.size() < 6 + 3 * count)
            return;
        int hMax = 1, vMax = 1;
        for (int c = 0; c < count; ++c) {
            hMax = qMax(hMax, b[6 + 3 * c + 1] >> 4);
            vMax = qMax(vMax, b[6 + 3 * c + 1] & 15);
        }
        // Counts 8x8 blocks, rounded up, at 64 coefficients of two bytes. For 1600x1200 with
        // chroma halved both ways: 200 * 150 + 2 * (100 * 75) = 45000 blocks, or 5,760,000 bytes.
        qint64 total = 0;
        for (int c = 0; c < count; ++c) {
            const int h = qMax(1, b[6 + 3 * c + 1] >> 4), v = qMax(1, b[6 + 3 * c + 1] & 15);
            const qint64 cols = (qint64(m_facts.width) * h / hMax + 7) / 8;
            const qint64 rows = (qint64(m_facts.height) * v / vMax + 7) / 8;
            total += cols * rows * 64 * 2;
        }
        m_facts.coefficientBytes = total;
    }

    int m_limit;
    State m_state = Soi0;
    JpegFacts m_facts;
    uchar m_code = 0;
    bool m_keep = false;
    int m_length = 0;
    // Content bytes of the current segment still to come, which may span several pieces.
    qsizetype m_left = 0;
    QByteArray m_segment;
};

} // namespace

// ---------------------------------------------------------------- JPEG markers

JpegFacts ReadJpegFacts(const QByteArray &bytes, int scanLimit)
{
    JpegWalker walker(scanLimit);
    walker.feed(reinterpret_cast<const uchar *>(bytes.constData()), bytes.size());
    return walker.facts();
}

JpegFacts ReadJpegFacts(QIODevice *device, int scanLimit)
{
    JpegWalker walker(scanLimit);
    QByteArray piece(64 * 1024, Qt::Uninitialized);
    // Reads from the device's current position and does not rewind it. Reading stops as soon as
    // the walker is done; at the end of the data or on a read error, the facts found so far are
    // returned.
    while (!walker.finished()) {
        const qint64 n = device->read(piece.data(), piece.size());
        if (n <= 0)
            break;
        walker.feed(reinterpret_cast<const uchar *>(piece.constData()), n);
    }
    return walker.facts();
}

bool JpegHasTooManyScans(const QByteArray &bytes)
{
    return ReadJpegFacts(bytes).scans > kJpegMaxScans;
}

// ---------------------------------------------------------------- encoding

QByteArray EncodeGif(const QImage &picture)
{
    if (!isWholePicture(picture))
        return {};
    // Going through RGB32 first drops the alpha channel, so the palette is built from opaque
    // colours only; dithering then spreads the error of the reduction to 256 colours.
    const QImage indexed = picture.convertToFormat(QImage::Format_RGB32)
                               .convertToFormat(QImage::Format_Indexed8, Qt::DiffuseDither);
    if (indexed.isNull())
        return {};
    GifColorType colours[256];
    // The map always has 256 entries, as giflib accepts only powers of two; entries the palette
    // does not fill stay black.
    memset(colours, 0, sizeof colours);
    const QList<QRgb> table = indexed.colorTable();
    for (int i = 0; i < table.size() && i < 256; ++i)
        colours[i] = {GifByteType(qRed(table[i])), GifByteType(qGreen(table[i])), GifByteType(qBlue(table[i]))};
    ColorMapObject *map = GifMakeMapObject(256, colours);
    QByteArray out;
    int error = 0;
    GifFileType *gif = EGifOpen(&out, gifWrite, &error);
    bool ok = gif && map;
    if (ok) {
        EGifSetGifVersion(gif, true);
        ok = EGifPutScreenDesc(gif, indexed.width(), indexed.height(), 8, 0, map) == GIF_OK
            && EGifPutImageDesc(gif, 0, 0, indexed.width(), indexed.height(), false, nullptr) == GIF_OK;
        // Lines are handed over one by one because QImage may pad each row to a multiple of four
        // bytes.
        for (int y = 0; ok && y < indexed.height(); ++y)
            ok = EGifPutLine(gif, const_cast<GifPixelType *>(indexed.constScanLine(y)), indexed.width()) == GIF_OK;
    }
    // Closing writes the trailer and frees the handle, so it is done even after an earlier
    // failure, and its own failure makes the result unusable.
    if (gif && EGifCloseFile(gif, &error) != GIF_OK)
        ok = false;
    // giflib made its own copy of the map for the screen descriptor, so this one is still ours to
    // free.
    if (map)
        GifFreeMapObject(map);
    return ok ? out : QByteArray();
}

QByteArray EncodeJpeg2000(const QImage &picture)
{
    if (!isWholePicture(picture))
        return {};
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    const int w = rgb.width(), h = rgb.height();
    opj_image_cmptparm_t parms[3];
    memset(parms, 0, sizeof parms);
    for (auto &p : parms) {
        p.dx = p.dy = 1;
        p.w = OPJ_UINT32(w);
        p.h = OPJ_UINT32(h);
        p.prec = 8;
        p.sgnd = 0;
    }
    opj_image_t *image = opj_image_create(3, parms, OPJ_CLRSPC_SRGB);
    if (!image)
        return {};
    image->x1 = OPJ_UINT32(w);
    image->y1 = OPJ_UINT32(h);
    for (int y = 0; y < h; ++y) {
        // QImage rows may be padded while the component arrays are not, so the source pointer is
        // fetched anew for each row.
        const uchar *line = rgb.constScanLine(y);
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                image->comps[c].data[size_t(y) * size_t(w) + size_t(x)] = line[x * 3 + c];
    }
    opj_cparameters_t params;
    opj_set_default_encoder_parameters(&params);
    params.tcp_numlayers = 1;
    params.tcp_rates[0] = 0;   // lossless
    params.cp_disto_alloc = 1;
    // Turns on the colour transform between the three components, which needs them equal in size
    // and precision, as set above.
    params.tcp_mct = 1;
    // Each resolution level halves the picture: a small one gets fewer.
    int levels = 1;
    // A shorter side of 20 gives 5 levels, since 20 >> 4 is 1 and 20 >> 5 is 0; from 32 pixels up
    // the cap of 6 applies.
    while (levels < 6 && (std::min(w, h) >> levels) > 0)
        ++levels;
    params.numresolution = levels;
    opj_codec_t *codec = opj_create_compress(OPJ_CODEC_JP2);
    opj_set_error_handler(codec, quiet, nullptr);
    opj_set_warning_handler(codec, quiet, nullptr);
    opj_set_info_handler(codec, quiet, nullptr);
    QByteArray out;
    MemStream mem{&out, 0};
    opj_stream_t *stream = makeStream(&mem, false);
    // The calls must run in this order, and the first failure skips the rest. Bytes already
    // written by then are discarded at the return.
    bool ok = opj_setup_encoder(codec, &params, image) && opj_start_compress(codec, image, stream)
        && opj_encode(codec, stream) && opj_end_compress(codec, stream);
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(image);
    return ok ? out : QByteArray();
}

bool EncodePicture(const QImage &picture, int format, int jpegQuality, QByteArray *out)
{
    out->clear();
    // The quality is checked for every format, so PNG and GIF callers must pass a value in 1..100
    // too, though it has no effect there.
    if (!isWholePicture(picture) || format < 0 || format > 2 || jpegQuality < 1 || jpegQuality > 100)
        return false;
    if (format == PicSave::Gif) {
        *out = EncodeGif(picture);
        return !out->isEmpty();
    }
    QBuffer buffer(out);
    buffer.open(QIODevice::WriteOnly);
    bool ok;
    if (format == PicSave::Jpeg) {
        // 24-bit colour: no alpha, no palette.
        ok = picture.convertToFormat(QImage::Format_RGB888).save(&buffer, "JPG", jpegQuality);
    } else {
        ok = picture.save(&buffer, "PNG");
    }
    if (!ok)
        out->clear();
    return ok && !out->isEmpty();
}

bool PicSave::SavePicture(const QImage &StdPicture, const QString &FileName, int Format, int JpegQualityPct)
{
    QByteArray bytes;
    if (FileName.isEmpty() || !EncodePicture(StdPicture, Format, JpegQualityPct, &bytes))
        return false;
    return WriteWholeFile(FileName, bytes);
}

// ---------------------------------------------------------------- decoding

Jpeg2000Size ReadJpeg2000Size(const QByteArray &bytes)
{
    Jpeg2000Size s;
    const QByteArray cs = isJp2(bytes) ? jp2Codestream(bytes) : bytes;
    // SOC, then SIZ: Lsiz Rsiz Xsiz Ysiz XOsiz YOsiz XTsiz YTsiz XTOsiz YTOsiz
    // Csiz, and three bytes per component.
    if (!isJ2k(cs) || cs.size() < 42)
        return s;
    const quint32 lsiz = be16(cs, 4);
    const quint32 xsiz = be32(cs, 8), ysiz = be32(cs, 12);
    const quint32 xo = be32(cs, 16), yo = be32(cs, 20);
    const quint32 xt = be32(cs, 24), yt = be32(cs, 28);
    const quint32 xto = be32(cs, 32), yto = be32(cs, 36);
    const quint32 csiz = be16(cs, 40);
    // The segment length covers itself and the fixed fields, 38 bytes, plus three per component:
    // 47 for three components. The bytes must really be there before the component loop reads
    // them.
    if (csiz == 0 || lsiz != 38 + 3 * csiz || cs.size() < 4 + qsizetype(lsiz))
        return s;
    // The picture must have an area, and the first tile must start at or before its corner and
    // reach into it. This keeps the subtractions below from wrapping and the tile division from
    // dividing by zero; the sums are 64-bit for the same reason.
    if (xsiz <= xo || ysiz <= yo || xt == 0 || yt == 0 || xto > xo || yto > yo || quint64(xto) + xt <= xo
        || quint64(yto) + yt <= yo)
        return s;
    // The second and third byte of each component are its sampling steps, which cannot be zero.
    for (quint32 c = 0; c < csiz; ++c)
        if (uchar(cs[42 + 3 * c + 1]) == 0 || uchar(cs[42 + 3 * c + 2]) == 0)
            return s;
    s.width = xsiz - xo;
    s.height = ysiz - yo;
    s.components = csiz;
    // Tiles are counted across and down, rounded up: 1000x600 in tiles of 256 with no offsets
    // gives 4 * 3 = 12.
    s.tiles = (quint64(xsiz - xto) + xt - 1) / xt * ((quint64(ysiz - yto) + yt - 1) / yt);
    s.valid = true;
    return s;
}

bool Jpeg2000WithinLimits(const Jpeg2000Size &s)
{
    // The decoder holds each sample as a 32-bit integer, hence four bytes: 4000x3000 with three
    // components needs 144,000,000.
    const quint64 need = quint64(s.width) * s.height * 4 * qMax(1u, s.components);
    return s.valid && s.width <= kJpeg2000MaxSide && s.height <= kJpeg2000MaxSide && s.tiles <= kJpeg2000MaxTiles
        && need <= quint64(kPictureAllocationLimitMB) * 1024 * 1024;
}

QImage DecodeJpeg2000(const QByteArray &bytes, int reduce)
{
    const bool jp2 = isJp2(bytes);
    if (!jp2 && !isJ2k(bytes))
        return {};
    // The sizes are read here, before the decoder sees the file: a header
    // that declares a huge picture or tens of thousands of tiles would hold
    // the window for seconds in the decoder's own header read.
    if (!Jpeg2000WithinLimits(ReadJpeg2000Size(bytes)))
        return {};
    // The stream takes a non-const array. This copy shares its bytes with the original, since
    // memRead only reads them.
    QByteArray copy = bytes;
    MemStream mem{&copy, 0};
    opj_stream_t *stream = makeStream(&mem, true);
    opj_codec_t *codec = opj_create_decompress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
    opj_set_error_handler(codec, quiet, nullptr);
    opj_set_warning_handler(codec, quiet, nullptr);
    opj_set_info_handler(codec, quiet, nullptr);
    opj_dparameters_t params;
    opj_set_default_decoder_parameters(&params);
    // Each level left out halves both sides, so 2 gives a quarter of the width and height. The
    // same value goes to imageFromOpj, which must size its canvas to match.
    params.cp_reduce = OPJ_UINT32(qMax(0, reduce));
    opj_image_t *image = nullptr;
    QImage result;
    if (opj_setup_decoder(codec, &params) && opj_read_header(stream, codec, &image) && image
        && opj_decode(codec, stream, image) && opj_end_decompress(codec, stream))
        result = imageFromOpj(image, qMax(0, reduce));
    // The header read creates the image, so it can exist even when a later step failed. The pixels
    // are already copied into the result.
    if (image)
        opj_image_destroy(image);
    opj_destroy_codec(codec);
    opj_stream_destroy(stream);
    return result;
}

QImage LoadPictureBytes(const QByteArray &bytes)
{
    // With no box set the whole picture is decoded, on the calling thread. A failure shows only as
    // a null image; callers that need the reason use DecodePicture.
    PictureRequest request;
    request.bytes = bytes;
    return DecodePicture(request).image;
}

QImage LoadPictureAnyFormat(const QString &path)
{
    PictureRequest request;
    request.path = path;
    return DecodePicture(request).image;
}

// ---------------------------------------------------------------- conversion

bool ConvertPictureFile(const QString &source, const QString &target, int jpegQuality, PictureFault *refusedFault,
                        QSize *refusedSize)
{
    // The old target goes first, so a failed conversion cannot leave an earlier picture to be
    // taken for the new one. The source must therefore be a different file.
    QFile::remove(target);
    PictureRequest request;
    request.path = source;
    DecodedPicture decoded = DecodePicture(request);
    // The refusal is reported only for a failed decode. When encoding or writing fails later, both
    // outputs stay as the caller set them.
    if (!decoded.ok()) {
        if (refusedFault)
            *refusedFault = decoded.fault == PictureFault::None ? PictureFault::Broken : decoded.fault;
        if (refusedSize)
            *refusedSize = decoded.fullSize;
        return false;
    }
    const QImage picture = std::move(decoded.image);
    decoded.image = QImage();
    // The suffix alone decides the format, whatever its case. An unknown one leaves ok false, and
    // no file is written.
    const QString ext = QFileInfo(target).suffix().toLower();
    QByteArray bytes;
    bool ok = false;
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg")) {
        ok = EncodePicture(picture, PicSave::Jpeg, jpegQuality, &bytes);
    } else if (ext == QLatin1String("png")) {
        // The 100 has no effect on PNG or GIF; it only passes EncodePicture's range check.
        ok = EncodePicture(picture, PicSave::Png, 100, &bytes);
    } else if (ext == QLatin1String("gif")) {
        ok = EncodePicture(picture, PicSave::Gif, 100, &bytes);
    } else if (ext == QLatin1String("jp2") || ext == QLatin1String("j2k")) {
        bytes = EncodeJpeg2000(picture);
        ok = !bytes.isEmpty();
    } else if (ext == QLatin1String("bmp")) {
        // EncodePicture has no BMP format, so it is written here, as 24-bit colour without alpha.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        ok = picture.convertToFormat(QImage::Format_RGB888).save(&buffer, "BMP");
    }
    return ok && WriteWholeFile(target, bytes);
}

bool ConvertToTempJpg(const AppState &app, const QString &source)
{
    // Every call replaces the same file, so a caller must be done with it before the next
    // conversion starts.
    return ConvertPictureFile(source, app.dataPath(QStringLiteral("Temp.jpg")), 100);
}

// Centres a picture in a box, enlarging small ones too, unlike FittedSize. The 0.75 test suits a
// box of four by three: flatter pictures fill its width, taller ones its height. In 320x240, a
// 400x600 picture has ratio 1.5 and s = 2.5, and becomes 160x240 at x = 80.
QRectF FitPicture(int w, int h, double boxWidth, double boxHeight)
{
    if (w <= 0 || h <= 0)
        return {};
    const double ratio = double(h) / double(w);
    const double s = ratio <= 0.75 ? double(w) / boxWidth : double(h) / boxHeight;
    const double fw = w / s;
    const double fh = h / s;
    return QRectF((boxWidth - fw) / 2.0, (boxHeight - fh) / 2.0, fw, fh);
}
