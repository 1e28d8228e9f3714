#include "jpegdecode.h"

#include "pictures.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

namespace {

// The error manager: an error ends the decode by a jump back to where it
// started; a warning (a stray byte between segments, data cut short) is
// counted and the decode goes on, as libjpeg's own tools do.
struct Failure {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    PictureFault fault = PictureFault::Broken;
    int warnings = 0;
};

[[noreturn]] void jumpOut(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<Failure *>(cinfo->err)->jump, 1);
}

void countWarning(j_common_ptr cinfo, int level)
{
    if (level < 0)
        ++reinterpret_cast<Failure *>(cinfo->err)->warnings;
}

void silent(j_common_ptr) {}

// Called by libjpeg as it takes in each row of every scan and as it hands
// out each row: the scan it is in is the decoder's own count, whatever the
// bytes between the markers hold.
// A scan costs the decoder a walk over the blocks of the components it
// holds, whatever its bytes: the blocks of every scan so far are counted too.
struct Watch {
    jpeg_progress_mgr base;
    const PictureCancel *cancel = nullptr;
    int scan = 0;
    qint64 blocks = 0;          // walked by the scans so far
    qint64 blockBudget = 0;     // 0 until the frame is known
};

void watchDecode(j_common_ptr cinfo)
{
    auto *watch = reinterpret_cast<Watch *>(cinfo->progress);
    auto *failure = reinterpret_cast<Failure *>(cinfo->err);
    const auto *d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number > kJpegMaxScans) {
        failure->fault = PictureFault::TooManyScans;
        jumpOut(cinfo);
    }
    if (d->input_scan_number != watch->scan && d->comps_in_scan > 0) {
        watch->scan = d->input_scan_number;
        for (int i = 0; i < d->comps_in_scan && i < MAX_COMPS_IN_SCAN; ++i)
            watch->blocks += qint64(d->cur_comp_info[i]->width_in_blocks) * d->cur_comp_info[i]->height_in_blocks;
        if (watch->blockBudget > 0 && watch->blocks > watch->blockBudget) {
            failure->fault = PictureFault::TooManyScans;
            jumpOut(cinfo);
        }
    }
    if (*watch->cancel && (*watch->cancel)->load()) {
        failure->fault = PictureFault::Cancelled;
        jumpOut(cinfo);
    }
}

enum class Output { Rgb32, Rgb888, Grey, Cmyk };

// Everything a decode touches lives here, outside the frame that holds the
// jump's target, so an error's jump leaves nothing half-made behind.
struct JpegJob {
    jpeg_decompress_struct cinfo{};
    Failure failure;
    Watch watch;
    bool created = false;
    QSize full, fit;
    Output output = Output::Rgb32;
    QImage image;
    std::vector<JSAMPLE> row;   // one CMYK row
    int turns = 0;              // quarter turns clockwise, for a whole picture
};

// Rows y0 .. y0 + strip.height() - 1 of a picture `width` x `height` placed
// into `out`, the picture turned `turns` quarter turns clockwise. Each row
// of `out` takes a run of strip.height() pixels at a time.
void placeTurned(const QImage &strip, int y0, int width, int height, int turns, QImage &out)
{
    const int n = strip.height(), bpp = strip.depth() / 8;
    for (int r = 0; r < n; ++r) {
        const uchar *src = strip.constScanLine(r);
        const int y = y0 + r;
        if (turns == 2) {
            uchar *dst = out.scanLine(height - 1 - y);
            for (int x = 0; x < width; ++x)
                std::memcpy(dst + size_t(width - 1 - x) * bpp, src + size_t(x) * bpp, size_t(bpp));
        }
    }
    if (turns == 2)
        return;
    // A quarter turn: source column x becomes row x (clockwise) or row
    // width - 1 - x; the strip's rows become columns height - 1 - y or y.
    for (int x = 0; x < width; ++x) {
        uchar *dst = out.scanLine(turns == 1 ? x : width - 1 - x);
        for (int r = 0; r < n; ++r) {
            const int y = y0 + r;
            const int column = turns == 1 ? height - 1 - y : y;
            std::memcpy(dst + size_t(column) * bpp, strip.constScanLine(r) + size_t(x) * bpp, size_t(bpp));
        }
    }
}

void cmykRow(const JSAMPLE *in, QRgb *out, int width, bool compact, uchar *out888)
{
    // Photoshop writes CMYK inverted (an Adobe marker says so), as every
    // CMYK JPEG a program reads in practice is.
    for (int x = 0; x < width; ++x, in += 4) {
        const int k = in[3];
        const int r = in[0] * k / 255, g = in[1] * k / 255, b = in[2] * k / 255;
        if (compact) {
            out888[3 * x] = uchar(r);
            out888[3 * x + 1] = uchar(g);
            out888[3 * x + 2] = uchar(b);
        } else {
            out[x] = qRgb(r, g, b);
        }
    }
}

// The decode itself; false when it stopped, with job.failure.fault saying why.
bool runDecode(JpegJob &job, const QByteArray &bytes, QSize box)
{
    jpeg_decompress_struct *const cinfo = &job.cinfo;
    cinfo->err = jpeg_std_error(&job.failure.base);
    job.failure.base.error_exit = jumpOut;
    job.failure.base.emit_message = countWarning;
    job.failure.base.output_message = silent;
    if (setjmp(job.failure.jump))
        return false;
    jpeg_create_decompress(cinfo);
    job.created = true;
    job.watch.base.progress_monitor = watchDecode;
    cinfo->progress = &job.watch.base;
    cinfo->mem->max_memory_to_use = kJpegMaxDecoderBytes;
    jpeg_mem_src(cinfo, reinterpret_cast<const unsigned char *>(bytes.constData()), (unsigned long)bytes.size());
    jpeg_read_header(cinfo, TRUE);
    job.full = QSize(int(cinfo->image_width), int(cinfo->image_height));
    if (qint64(cinfo->image_width) * cinfo->image_height > kPictureMaxPixels) {
        job.failure.fault = PictureFault::TooLarge;
        return false;
    }
    qint64 frameBlocks = 0, bufferedBlocks = 0;
    for (int i = 0; i < cinfo->num_components; ++i) {
        const jpeg_component_info &c = cinfo->comp_info[i];
        frameBlocks += qint64(c.width_in_blocks) * c.height_in_blocks;
        // A multi-scan decode keeps every block, padded to whole MCUs.
        const qint64 h = qMax(1, c.h_samp_factor), v = qMax(1, c.v_samp_factor);
        bufferedBlocks += (qint64(c.width_in_blocks) + h - 1) / h * h * ((qint64(c.height_in_blocks) + v - 1) / v * v);
    }
    job.watch.blockBudget = kJpegMaxScanPasses * frameBlocks;
    cinfo->mem->max_memory_to_use = long(kJpegMaxDecoderBytes + bufferedBlocks * qint64(sizeof(JBLOCK)));
    job.fit = FittedSize(job.full, box);
    const bool whole = job.fit == job.full;
    // A whole picture asked for (a saved copy, the overlay's source) takes 3
    // bytes a pixel; one shown takes 4, the format windows paint unconverted.
    const bool compact = box.isEmpty();
    switch (cinfo->jpeg_color_space) {
    case JCS_GRAYSCALE:
        job.output = Output::Grey;
        cinfo->out_color_space = JCS_GRAYSCALE;
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        job.output = Output::Cmyk;
        cinfo->out_color_space = JCS_CMYK;
        break;
    default:
        job.output = compact ? Output::Rgb888 : Output::Rgb32;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
        cinfo->out_color_space = compact ? JCS_EXT_RGB : JCS_EXT_BGRX;
#else
        cinfo->out_color_space = compact ? JCS_EXT_RGB : JCS_EXT_XRGB;
#endif
        break;
    }
    // The smallest DCT scale whose output is not smaller than the fit.
    cinfo->scale_denom = 8;
    cinfo->scale_num = 8;
    if (!whole) {
        for (unsigned n = 1; n <= 8; ++n) {
            cinfo->scale_num = n;
            jpeg_calc_output_dimensions(cinfo);
            if (int(cinfo->output_width) >= job.fit.width() && int(cinfo->output_height) >= job.fit.height())
                break;
        }
    }
    jpeg_start_decompress(cinfo);
    const int width = int(cinfo->output_width), height = int(cinfo->output_height);
    const QImage::Format format = job.output == Output::Grey ? QImage::Format_Grayscale8
        : compact                                              ? QImage::Format_RGB888
                                                               : QImage::Format_RGB32;
    // A picture turned as it is decoded (whole only) goes through a strip of
    // rows into the turned image: never two whole copies.
    const int turns = whole ? job.turns : 0;
    job.image = turns % 2 ? QImage(height, width, format) : QImage(width, height, format);
    QImage strip;
    if (turns)
        strip = QImage(width, 16, format);
    if (job.image.isNull() || (turns && strip.isNull())) {
        job.failure.fault = PictureFault::TooLarge;
        return false;
    }
    if (job.output == Output::Cmyk)
        job.row.resize(size_t(width) * 4);
    int stripStart = 0;
    while (cinfo->output_scanline < cinfo->output_height) {
        const int y = int(cinfo->output_scanline);
        uchar *line = turns ? strip.scanLine(y - stripStart) : job.image.scanLine(y);
        JSAMPROW rows[1] = {job.output == Output::Cmyk ? job.row.data() : line};
        if (jpeg_read_scanlines(cinfo, rows, 1) != 1)
            break;
        if (job.output == Output::Cmyk)
            cmykRow(job.row.data(), reinterpret_cast<QRgb *>(line), width, compact, line);
        const int filled = y + 1 - stripStart;
        if (turns && (filled == strip.height() || y + 1 == height)) {
            placeTurned(filled == strip.height() ? strip : strip.copy(0, 0, width, filled), stripStart, width, height,
                        turns, job.image);
            stripStart = y + 1;
        }
    }
    // Not finished: what follows the picture's last row (more scans of a
    // sequential file, anything before its end marker) is not read.
    return cinfo->output_scanline == cinfo->output_height;
}

} // namespace

DecodedPicture DecodeJpeg(const QByteArray &bytes, QSize box, const PictureCancel &cancel, int quarterTurns)
{
    DecodedPicture out;
    out.format = "jpeg";
    JpegJob job;
    job.watch.cancel = &cancel;
    job.turns = ((quarterTurns % 4) + 4) % 4;
    const bool decoded = runDecode(job, bytes, box);
    if (job.created)
        jpeg_destroy_decompress(&job.cinfo);
    out.fullSize = job.full;
    if (!decoded) {
        // Beyond its memory the decoder asks for a backing store it has not.
        const int code = job.failure.base.msg_code;
        const bool memory = code == JERR_NO_BACKING_STORE || code == JERR_OUT_OF_MEMORY;
        out.fault = job.failure.fault == PictureFault::Broken && memory ? PictureFault::TooLarge : job.failure.fault;
        return out;
    }
    // A turned picture is whole: its size is the fit turned.
    const QSize fit = job.fit == job.full && job.turns % 2 ? job.fit.transposed() : job.fit;
    out.image = job.image.size() == fit
        ? std::move(job.image)
        : job.image.scaled(fit, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    job.image = QImage();
    return out;
}
