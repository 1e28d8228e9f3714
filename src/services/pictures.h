#pragma once
// Pictures to and from files: saving as GIF, JPEG (with a quality) or PNG,
// loading any picture format the program knows (JPEG 2000 included), and the
// conversion of a picture file into the 24-bit JPEG Temp.jpg that the picture
// controls and the upload use. Everything runs in-process and synchronously;
// untrusted pictures are decoded under an allocation limit.

#include <QByteArray>
#include <QRectF>
#include <QImage>
#include <QSize>
#include <QString>

enum class PictureFault;

class AppState;
class QIODevice;

// Pictures larger than this (decoded, in megabytes) are refused.
constexpr int kPictureAllocationLimitMB = 256;
// JPEG 2000 pictures with a longer side or more tiles are refused before the
// decoder reads them (its header read alone costs time for every tile).
constexpr quint32 kJpeg2000MaxSide = 65535;
constexpr quint64 kJpeg2000MaxTiles = 4096;

// A JPEG with more scans than this is refused before it is decoded: the
// decoder walks every block of the picture once for each scan, so a small
// file that repeats one scan thousands of times holds it for minutes.
// Cameras write one scan; progressive files from image tools have about
// ten (libjpeg's standard script), hand-made scripts a few dozen at most.
constexpr int kJpegMaxScans = 100;

// What a JPEG's markers declare, read without decoding: the frame's size and
// components, whether it is progressive, and the number of scans (SOS
// markers up to the EOI; counting stops one past `scanLimit`). `jpeg` is
// false when the bytes do not start a JPEG.
struct JpegFacts {
    bool jpeg = false;
    bool progressive = false;
    int width = 0, height = 0;
    int scans = 0;
    // What a progressive decode keeps of the picture's coefficients (2 bytes
    // each, for every block of every component); 0 for a sequential one.
    qint64 coefficientBytes = 0;
};
JpegFacts ReadJpegFacts(const QByteArray &bytes, int scanLimit = kJpegMaxScans);
// The same from a device, read from its current place in small pieces.
JpegFacts ReadJpegFacts(QIODevice *device, int scanLimit = kJpegMaxScans);
// Whether the bytes begin a JPEG that has more scans than kJpegMaxScans.
bool JpegHasTooManyScans(const QByteArray &bytes);

class PicSave {
public:
    enum Format { Gif = 0, Jpeg = 1, Png = 2 };
    // Writes the picture as Format (0 GIF, 1 JPEG, 2 PNG); JpegQualityPct must
    // be 1 to 100 for every format. The target is replaced only when the whole
    // picture was encoded and written: on any failure it keeps what it held
    // (or stays absent). Returns whether the file was written; callers may
    // ignore it.
    static bool SavePicture(const QImage &StdPicture, const QString &FileName, int Format, int JpegQualityPct);
};

// Encodes to memory; false (and no bytes) on failure.
bool EncodePicture(const QImage &picture, int format, int jpegQuality, QByteArray *out);
QByteArray EncodeGif(const QImage &picture);
QByteArray EncodeJpeg2000(const QImage &picture);

// Decodes any supported picture (JPEG, PNG, GIF, BMP, JPEG 2000, ...) whole,
// through DecodePicture and under its limits; a null image when the bytes are
// no picture or are refused. Runs where it is called: never on the window's
// thread for a picture from outside.
QImage LoadPictureBytes(const QByteArray &bytes);
QImage LoadPictureAnyFormat(const QString &path);
// `reduce` levels of resolution left out: each halves both sides.
QImage DecodeJpeg2000(const QByteArray &bytes, int reduce = 0);

// The sizes that a JPEG 2000 file (codestream or JP2 box file) declares in its
// SIZ marker; `valid` is false when the marker cannot be found or read.
struct Jpeg2000Size {
    bool valid = false;
    quint32 width = 0, height = 0, components = 0;
    quint64 tiles = 0;
};
Jpeg2000Size ReadJpeg2000Size(const QByteArray &bytes);
// Whether the declared sizes stay within the decoding limits.
bool Jpeg2000WithinLimits(const Jpeg2000Size &size);

// Converts a picture file into `target`, in the format that the target's
// extension names (jpg/jpeg at jpegQuality, 24-bit; png; bmp; gif; jp2/j2k).
// The target is removed first, so a failed conversion leaves none behind.
// A source the picture service refuses gives its fault and declared size in
// `refusedFault` and `refusedSize` when they are given.
bool ConvertPictureFile(const QString &source, const QString &target, int jpegQuality = 100,
                        PictureFault *refusedFault = nullptr, QSize *refusedSize = nullptr);
// The common case: source into DataFolder/Temp.jpg, 24-bit, quality 100.
bool ConvertToTempJpg(const AppState &app, const QString &source);

// A picture of w x h pixels fitted into a box of boxWidth x boxHeight units
// and centred: to the box width when h / w is at most 0.75, else to its
// height. Empty when w or h is not positive.
QRectF FitPicture(int w, int h, double boxWidth, double boxHeight);
