// The overlay editor's window-free parts: canvas fit, overlay and card sizes,
// the translations file, the overlay font specification, the card's UTC
// cells and drawing, and the composition into the full-size picture.
#include "imageprep/card.h"
#include "imageprep/compose.h"
#include "imageprep/overlayfont.h"
#include "imageprep/overlaymath.h"
#include "imageprep/translations.h"

#include <QPainter>
#include <QtTest>
#include <ctime>

using namespace imageprep;

namespace {
// Encodes text as little-endian UTF-16 behind the byte-order mark FF FE, two bytes per code unit
// with the low one first: "A" becomes FF FE 41 00. This gives byte arrays to compare with real
// file contents.
QByteArray utf16File(const QString &text)
{
    QByteArray b("\xFF\xFE", 2);
    for (QChar c : text) {
        b.append(char(c.unicode() & 0xFF));
        b.append(char(c.unicode() >> 8));
    }
    return b;
}
void setZone(const char *tz)
{
    // Changing the variable alone is not enough: tzset() makes the C library read it again, so
    // later local-time conversions use the new zone.
    qputenv("TZ", tz);
    tzset();
}
QImage white(int w, int h)
{
    // RGB32 pixels read back fully opaque, so they can be compared directly with qRgb values. A
    // new QImage holds undefined pixels until it is filled.
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}
// The bounding box of pixels that differ from the base.
QRect changed(const QImage &a, const QImage &b)
{
    // Starts as a null rectangle, and a union with that yields the other operand, so equal images
    // return a null rectangle. Both images need the same size, because the loops run over the
    // first one's.
    QRect r;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                r |= QRect(x, y, 1, 1);
    return r;
}
} // namespace

// Exercises the overlay code with worked numbers, from single size calculations up to whole
// composed pictures whose pixels are read back. Qt Test runs a slot once for every row of the slot
// with the same name plus "_data". The slots share no members, so each can run alone. The time
// zone is process-wide, so the slot that changes it also puts it back.
class TestOverlayLogic : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void canvasFit_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QRectF>("canvas");
        // Height of the strip above the canvas; canvasFit() must pass the same 22.
        const double m = 22;
        // The picture is scaled to fit 800 by 600 and centred there. 640x480 grows by 1.25 and
        // fills it. 1000x300 becomes 800x240 around the middle line m + 310. 600x900 becomes
        // 400x600, with left edge 10 + (800 - 400) / 2 = 210.
        QTest::newRow("4:3") << QSize(640, 480) << QRectF(10, m + 10, 800, 600);
        QTest::newRow("wide") << QSize(1000, 300) << QRectF(10, m + 310 - 120, 800, 240);
        QTest::newRow("portrait") << QSize(600, 900) << QRectF(210, m + 10, 400, 600);
        // Without a picture there are no proportions to keep, and a fixed rectangle comes back
        // that does not depend on m.
        QTest::newRow("none") << QSize(0, 0) << QRectF(10, 50, 800, 560);
    }
    void canvasFit()
    {
        QFETCH(QSize, picture);
        QFETCH(QRectF, canvas);
        QCOMPARE(CanvasFit(picture.width(), picture.height(), 22), canvas);
    }

    void overlayAndCardSizes()
    {
        // The start width is a fifth of the canvas width and the height follows from the ratio:
        // 800 / 5 = 160, then 160 * 0.75 = 120.
        QCOMPARE(OverlayStartSize(800, 0.75), QSizeF(160, 120));
        QCOMPARE(OverlayStartSize(400, 0.5), QSizeF(80, 40));
        const QSizeF box(160, 120);
        // The ratio is kept by enlarging whichever side is too short. For 300x50 the width
        // decides, 300 * 0.75 = 225; for 100x300 the height decides, 300 / 0.75 = 400. A zero or
        // negative side leaves the old size.
        QCOMPARE(ResizeOverlay(box, 300, 50, 0.75), QSizeF(300, 225));
        QCOMPARE(ResizeOverlay(box, 100, 300, 0.75), QSizeF(400, 300));
        QCOMPARE(ResizeOverlay(box, 0, 300, 0.75), box);
        QCOMPARE(ResizeOverlay(box, 50, -1, 0.75), box);

        // The card starts at half the picture's width and is five times as wide as high: 640 gives
        // 320x64.
        QCOMPARE(CardStartRect(640), QRectF(0, 0, 320, 64));
        const QSizeF card(320, 64);
        // The same rule at 5 : 1: 400x40 needs a height of 400 / 5 = 80, and 100x60 needs a width
        // of 60 * 5 = 300.
        QCOMPARE(ResizeCard(card, 400, 40), QSizeF(400, 80));
        QCOMPARE(ResizeCard(card, 100, 60), QSizeF(300, 60));
        QCOMPARE(ResizeCard(card, 500, 100), QSizeF(500, 100));   // exactly 5 : 1
        QCOMPARE(ResizeCard(card, -5, 60), card);

        // The inset is 2 divided by the scale, so the border keeps its distance on the screen: 2
        // units at scale 1, 1 unit at scale 2.
        QCOMPARE(OverlayBorderRect(QSizeF(100, 50), 1.0), QRectF(QPointF(2, 2), QPointF(98, 48)));
        QCOMPARE(OverlayBorderRect(QSizeF(100, 50), 2.0), QRectF(QPointF(1, 1), QPointF(99, 49)));
    }

    void translationsFile()
    {
        TranslationTable empty;
        const QByteArray bytes = utf16File(TranslationsText(empty));
        // 20 rows of 6 columns give 120 empty lines. Each is CR LF in UTF-16, 4 bytes, so with the
        // 2-byte mark the file has 2 + 480 bytes.
        QCOMPARE(bytes.size(), 482);
        QCOMPARE(ReadTranslations(bytes), empty);

        // Shorter and longer files; a missing one.
        QStringList fifty;
        for (int k = 0; k < 50; ++k)
            fifty << QStringLiteral("t%1").arg(k);
        TranslationTable t = ReadTranslations(utf16File(fifty.join("\r\n") + "\r\n"));
        QCOMPARE(t.at(0, 0), QStringLiteral("t0"));
        QCOMPARE(t.at(8, 1), QStringLiteral("t49"));
        QCOMPARE(t.at(8, 2), QString());
        QCOMPARE(t.at(19, 5), QString());
        QStringList many;
        for (int k = 0; k < 130; ++k)
            many << QStringLiteral("x%1").arg(k);
        t = ReadTranslations(utf16File(many.join("\r\n") + "\r\n"));
        QCOMPARE(t.at(19, 5), QStringLiteral("x119"));
        QCOMPARE(ReadTranslations(QByteArray()), empty);

        // Read and written unchanged: the same bytes.
        QStringList lines;
        // Text on every seventh line only, so that a reader which skipped empty lines would move
        // the later texts to other cells.
        for (int k = 0; k < 120; ++k)
            lines << (k % 7 ? QString() : QStringLiteral("Привет_мир %1").arg(k));
        lines[0].prepend(QChar(0xFEFF));   // text, not a second byte-order mark
        const QByteArray file = utf16File(lines.join("\r\n") + "\r\n");
        QCOMPARE(utf16File(TranslationsText(ReadTranslations(file))), file);

        // Line breaks in any form become "_".
        t.set(5, 0, QStringLiteral("line1\r\nline2\nline3\rline4"));
        // CR LF counts as one break and gives one "_", not two.
        QCOMPARE(t.at(5, 0), QStringLiteral("line1_line2_line3_line4"));
        // The way back gives plain "\n" for each "_"; which form of break was typed is not kept.
        QCOMPARE(FromStoredText(t.at(5, 0)), QStringLiteral("line1\nline2\nline3\nline4"));

        // Columns count from 0, and -1 means that the language has no column in this table.
        QCOMPARE(LanguageColumn(QStringLiteral("Japanese")), 4);
        QCOMPARE(LanguageColumn(QStringLiteral("Spanish")), -1);
    }

    void translationsWrittenAtomically()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Translations.txt"));
        TranslationTable t;
        t.set(0, 0, QStringLiteral("Hello"));
        QVERIFY(WriteTranslationsFile(path, TranslationsText(t)));
        QCOMPARE(LoadTranslationsFile(path), t);
        // A folder that does not exist makes the write return false, while loading a missing file
        // simply gives an empty table.
        QVERIFY(!WriteTranslationsFile(dir.filePath(QStringLiteral("no/such/T.txt")), TranslationsText(t)));
        QCOMPARE(LoadTranslationsFile(dir.filePath(QStringLiteral("missing.txt"))), TranslationTable());
    }

    void overlayFontSpec()
    {
        OverlayFontSpec s;
        ApplyOverlayFont(DefaultOverlayFont(), &s);
        QCOMPARE(OverlayFontText(s), DefaultOverlayFont());
        // Fields are separated by "_": face, size, bold, italic, text colour, shadow colour. The
        // size may have a fraction.
        ApplyOverlayFont(QStringLiteral("Liberation Serif_31.5_False_True_255_0"), &s);
        QCOMPARE(s.face, QStringLiteral("Liberation Serif"));
        QCOMPARE(s.size, 31.5);
        QVERIFY(!s.bold && s.italic);
        QCOMPARE(s.textColor, 255);
        QCOMPARE(s.shadowColor, 0);
        // A malformed one leaves what it cannot read.
        OverlayFontSpec m;
        // Only the face is usable here. The values checked below are those of a fresh
        // specification, since nothing else was applied to m.
        ApplyOverlayFont(QStringLiteral("Courier_big_maybe"), &m);
        QCOMPARE(m.face, QStringLiteral("Courier"));
        QCOMPARE(m.size, 20.0);
        QVERIFY(m.bold && m.italic);
        QCOMPARE(m.textColor, 65535);

        QVERIFY(IsCompleteOverlayFont(DefaultOverlayFont()));
        QVERIFY(!IsCompleteOverlayFont(QStringLiteral("Courier_big_maybe")));
        // Six fields are not enough: the colour has to be a number too.
        QVERIFY(!IsCompleteOverlayFont(QStringLiteral("Arial_20_True_True_red_0")));
        // Fields count from 0, so 4 is the text colour. The others are carried over as text, which
        // is why "20.0" below does not turn into "20". An index past the last field changes
        // nothing.
        QCOMPARE(WithOverlayFontField(DefaultOverlayFont(), 4, QStringLiteral("255")),
                 QStringLiteral("Arial_20_True_True_255_-2147483630"));
        QCOMPARE(WithOverlayFontField(QStringLiteral("Arial_20.0_True_True_65535_7"), 5, QStringLiteral("1")),
                 QStringLiteral("Arial_20.0_True_True_65535_1"));
        QCOMPARE(WithOverlayFontField(QStringLiteral("Arial_20"), 4, QStringLiteral("1")), QStringLiteral("Arial_20"));
    }

    void utcCells_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("utc");
        // Berlin is one hour ahead of UTC in winter and two in summer, so 3:45 pm becomes 14:45 or
        // 13:45. New York is five behind in winter: 11:30 pm becomes 04:30 on the next day, here
        // in the next year.
        QTest::newRow("winter") << QByteArray("Europe/Berlin") << "01/15/2024  3:45 pm" << "01/15/2024" << "14:45";
        QTest::newRow("summer") << QByteArray("Europe/Berlin") << "07/15/2024  3:45 pm" << "07/15/2024" << "13:45";
        QTest::newRow("next day") << QByteArray("America/New_York") << "12/31/2024  11:30 pm" << "01/01/2025"
                                  << "04:30";
        QTest::newRow("unreadable") << QByteArray("Europe/Berlin") << "Last time" << "" << "";
    }
    void utcCells()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, local);
        QFETCH(QString, date);
        QFETCH(QString, utc);
        const QByteArray before = qgetenv("TZ");
        setZone(zone.constData());
        const CardTime t = CardTimeCells(local);
        // Put back before the comparisons, because a failing QCOMPARE returns at once and would
        // leave the foreign zone to the slots that follow.
        setZone(before.constData());
        QCOMPARE(t.date, date);
        QCOMPARE(t.utc, utc);
    }

    void cardTexts()
    {
        qint32 b = 0, t = 0, l = 0;
        // The defaults are filled in, and true returned, when all three colours are 0. One colour
        // that is set, as 255 below, keeps the values as they are.
        QVERIFY(ApplyCardDefaults(b, t, l));
        QCOMPARE(QList<qint32>({b, t, l}), QList<qint32>({65280, 16777215, 65535}));
        qint32 b2 = 255, t2 = 0, l2 = 0;
        QVERIFY(!ApplyCardDefaults(b2, t2, l2));
        QCOMPARE(b2, 255);
        const CardTexts c = MakeCardTexts("QA1ABC", "de QA9XYZ", "Last time", "14.230", "S/N=7dB");
        // The "de " in front of the second call is dropped. A time that cannot be read leaves both
        // time cells empty.
        QCOMPARE(c.title, QStringLiteral("QA1ABC confirms image from QA9XYZ"));
        QVERIFY(c.date.isEmpty() && c.utc.isEmpty());
        QCOMPARE(c.mode, QStringLiteral("Talvo"));
    }

    void cardOnWhitePicture()
    {
        qint32 b = 0, t = 0, l = 0;
        ApplyCardDefaults(b, t, l);
        OverlayScene scene;
        scene.card.visible = true;
        scene.card.rect = CardStartRect(640);
        scene.card.colours = {b, t, l};
        scene.card.texts = MakeCardTexts("QA1ABC", "de QA9XYZ", "01/15/2024  3:45 pm", "14.230", "7");
        const QImage out = ComposeOverlays(white(640, 480), scene);
        // Colours hold red in the lowest byte: 65280 is green, 65535 is yellow, and 255 further
        // down is red.
        QCOMPARE(out.pixel(5, 30), qRgb(0, 255, 0));
        QCOMPARE(out.pixel(5, 60), qRgb(0, 255, 0));
        // The dividing line may land on any of three neighbouring columns, depending on how the
        // pen is rounded.
        QVERIFY(out.pixel(89, 30) == qRgb(255, 255, 0) || out.pixel(90, 30) == qRgb(255, 255, 0)
                || out.pixel(91, 30) == qRgb(255, 255, 0));
        QCOMPARE(out.pixel(400, 100), qRgb(255, 255, 255));
        // The frame's line at the card's top-left corner; a 1-pixel pen for
        // a card of 25 pixels and less.
        QCOMPARE(out.pixel(0, 0), qRgb(255, 255, 0));
        scene.card.rect = QRectF(0, 0, 100, 20);
        QCOMPARE(ComposeOverlays(white(200, 100), scene).pixel(50, 0), qRgb(255, 255, 0));

        scene.card.rect = CardStartRect(640);
        scene.card.colours = {255, 16777215, 65535};
        QCOMPARE(ComposeOverlays(white(640, 480), scene).pixel(5, 30), qRgb(255, 0, 0));
    }

    void overlayPicturesAndNothing()
    {
        const QImage base = white(1600, 1200);
        QCOMPARE(ComposeOverlays(base, OverlayScene()), base);
        OverlayScene hiddenText;
        // A text alone draws nothing; it also has to be made visible.
        hiddenText.text.text = QStringLiteral("hidden");
        QCOMPARE(ComposeOverlays(base, hiddenText), base);

        QImage drawn(200, 150, QImage::Format_RGB32);
        drawn.fill(Qt::blue);
        OverlayScene s;
        s.pictures.append({drawn, QRectF(50, 40, 200, 150)});
        const QImage out = ComposeOverlays(base, s);
        // The picture has the size of its rectangle, so it is not scaled. QRect corners are
        // inclusive: 50 + 200 - 1 = 249 and 40 + 150 - 1 = 189.
        QCOMPARE(changed(base, out), QRect(QPoint(50, 40), QPoint(249, 189)));
    }

    void textWhereTheCanvasShowsIt_data()
    {
        QTest::addColumn<double>("scale");
        QTest::newRow("canvas at half size") << 2.0;
        QTest::newRow("canvas at full size") << 1.0;
    }
    void textWhereTheCanvasShowsIt()
    {
        // The canvas shows the text at (100, 60) picture pixels in a 27-px
        // font; the picture is `scale` times the canvas on the screen.
        QFETCH(double, scale);
        OverlayText t;
        t.visible = true;
        t.text = QStringLiteral("HEH");
        t.font = QFont(QStringLiteral("Arial"));
        t.font.setPixelSize(27);
        t.font.setBold(true);
        t.textColor = QColor(255, 255, 0);
        t.shadowColor = Qt::black;
        t.textPos = t.shadowPos = QPointF(100, 60);

        // The canvas: the same text at screen size.
        QImage canvas = white(int(1600 / scale), int(1200 / scale));
        {
            // The inner block ends the painter before the canvas is compared.
            QPainter p(&canvas);
            OverlayText c = t;
            // Positions are in picture pixels and must be divided for the canvas, (100, 60) to
            // (50, 30) at scale 2. The font size is already a screen size and stays.
            c.textPos = c.shadowPos = t.textPos / scale;
            DrawOverlayText(p, c, 1.0);
        }
        const QRect onCanvas = changed(white(canvas.width(), canvas.height()), canvas);

        OverlayScene s;
        s.text = t;
        // Composition multiplies the font by this scale, 27 to 54 pixels at scale 2, while the
        // text position is used as it is.
        s.canvasScale = scale;
        const QImage out = ComposeOverlays(white(1600, 1200), s);
        const QRect inPicture = changed(white(1600, 1200), out);
        QVERIFY(qAbs(inPicture.left() - onCanvas.left() * scale) <= 2);
        QVERIFY(qAbs(inPicture.top() - onCanvas.top() * scale) <= 2);
        // One canvas pixel covers `scale` picture pixels, so the rounding allowed for the height
        // grows with it.
        QVERIFY(qAbs(inPicture.height() - onCanvas.height() * scale) <= 1 + scale);
        // Yellow text over a black shadow.
        bool yellow = false;
        // Smoothed edges blend the colours, so one pixel of pure yellow is enough. If nothing was
        // drawn, the rectangle is null, the loops do not run and the check fails.
        for (int y = inPicture.top(); y <= inPicture.bottom() && !yellow; ++y)
            for (int x = inPicture.left(); x <= inPicture.right() && !yellow; ++x)
                yellow = out.pixel(x, y) == qRgb(255, 255, 0);
        QVERIFY(yellow);
    }
};

QTEST_MAIN(TestOverlayLogic)
#include "test_overlaylogic.moc"
