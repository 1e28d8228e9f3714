#pragma once
// JPEG through libjpeg, for DecodePicture: the guards read what the decoder
// reads. A progress monitor counts the scans as the decoder takes them in and
// stops the decode past kJpegMaxScans, and stops it when the request's owner
// has gone; the decoder's own memory is bounded; the picture is decoded at
// the smallest DCT scale not smaller than where it is shown, then smoothed to
// the exact size. A whole picture goes into an image allocated here, so a
// 200-megapixel photo is decoded like any other.

#include "picturedecode.h"

// What libjpeg may take for itself beside the coefficients a progressive
// picture keeps (2 bytes each, 64 a block, over every component's blocks,
// as its frame declares them): those are bounded by the pixel limit, so any
// picture within kPictureMaxPixels is decoded, a greyscale or 4:4:4 one as
// well as the usual 4:2:0. A sequential picture needs a few rows of blocks.
constexpr long kJpegMaxDecoderBytes = 320l * 1024 * 1024;

// The scans of a progressive picture may walk its blocks this many times
// over, all scans together; one more scan is refused like one past
// kJpegMaxScans. libjpeg's standard progressive script walks them 5.3 times
// (4:2:0: the luminance six times, each colour four), scripts that refine
// every component bit by bit about 10; a scan repeated to hold the decoder
// walks them once more with every copy (a 24-megapixel picture: about 20 ms
// each), so a limit of scans alone lets 100 of them take seconds.
constexpr int kJpegMaxScanPasses = 12;

// Decodes the JPEG `bytes` fitted into `box` (whole for an empty box).
// A file cut short shows what arrived, the rest grey, as libjpeg fills it.
// A whole picture may be turned `quarterTurns` clockwise as it is decoded.
DecodedPicture DecodeJpeg(const QByteArray &bytes, QSize box, const PictureCancel &cancel, int quarterTurns = 0);
