/*
 * Turns two tables of design measurements into pixel rectangles and font sizes for the settings
 * window, and places the mug shot. Window-level rows are stretched across to the client width and
 * scaled down the window by the GUI scale, while frame contents use the scale in both directions.
 * The frames are placed before their titles, because a title takes its width from the finished
 * frame. The results are collected by control name, and no widget is touched here.
 */
#include "services/pictures.h"
#include "setuplayout.h"

#include "mainwindow/mainlayout.h"
#include "widgets/rounding.h"

#include <cmath>

namespace setuplayout {

namespace {

// Font rule of a row; fontFor() turns it into points.
enum Font { None, Ten, Design825, Design975Scaled };

// One control's design place. The name becomes the key in the layout's places, so it has to be
// unique across both tables.
struct Row {
    const char *container; // nullptr: the window
    const char *name;
    double x, y, w, h;     // h < 0: a drop-down list's own height; h == -2: comboHeight
    Font font;
};

// Window-level controls, in window units.
const Row kWindow[] = {
    {nullptr, "lblGuiSize", 10, 3, 90, 25, Ten},
    {nullptr, "cboGuiSize", 106, 3, 45, -1, Ten},
    {nullptr, "lblLanguage", 24, 23, 97, 25, Ten},
    {nullptr, "cboLanguage", 24, 47, 97, -1, Ten},
    {nullptr, "lblCommPort", 166, 23, 97, 25, Ten},
    {nullptr, "cboCommPort", 166, 47, 97, -1, Ten},
    {nullptr, "lblCallsign", 24, 70, 113, 25, Ten},
    {nullptr, "txtCall", 24, 94, 113, -2, Ten},
    {nullptr, "lblName", 154, 70, 113, 25, Ten},
    {nullptr, "txtName", 154, 94, 113, -2, Ten},
    {nullptr, "lblLatLon", 24, 125, 245, 40, Design825},
    {nullptr, "lblLat", 24, 134, 113, 25, Design825},
    {nullptr, "lblLon", 154, 134, 113, 25, Design825},
    {nullptr, "txtLat", 24, 159, 113, 25, Ten},
    {nullptr, "txtLon", 154, 159, 113, 25, Ten},
    {nullptr, "lblRxSnd", 24, 187, 245, 20, Ten},
    {nullptr, "lblTxSnd", 24, 234, 245, 20, Ten},
    {nullptr, "lblTxOut", 24, 277, 165, 25, Ten},
    {nullptr, "sliTxMod", 24, 300, 165, 20, None},
    {nullptr, "picTune", 204, 295, 89, 28, Ten},
    {nullptr, "ckCWID", 20, 340, 120, 25, Ten},
    {nullptr, "ckRptr", 150, 340, 140, 25, Ten},
    {nullptr, "lblMug", 20, 370, 120, 25, Ten},
    {nullptr, "picMug", 28, 550, 100, 28, Ten},
    {nullptr, "picCloseMe", 410, 543, 100, 28, Ten},
    {nullptr, "frFreq", 303, 8, 297, 169, None},
    {nullptr, "frTxServer", 319, 184, 281, 169, None},
    {nullptr, "frDigiSites", 319, 358, 281, 169, None},
    {nullptr, "frColor", 610, 8, 321, 209, None},
    {nullptr, "frSounds", 610, 224, 321, 129, None},
    {nullptr, "frSaveRx", 610, 358, 321, 85, None},
    {nullptr, "frSpeech", 610, 447, 321, 120, None},
};

// Frame contents, in twips.
const Row kFrames[] = {
    {"frFreq", "lstFreq", 120, 360, 1305, 1950, Ten},
    {"frFreq", "lblAddFreq", 1560, 210, 2805, 645, Ten},
    {"frFreq", "txtFreq", 1560, 900, 975, 375, Ten},
    {"frFreq", "picAdd", 2760, 900, 1315, 375, Ten},
    {"frFreq", "lblRemove", 1560, 1320, 2805, 915, Ten},
    {"frFreq", "picRemove", 2760, 2070, 1315, 375, Ten},
    {"frTxServer", "txtAdd", 120, 360, 2655, 330, Ten},
    {"frTxServer", "lblAdd", 2880, 390, 1200, 255, Ten},
    {"frTxServer", "txtUser", 120, 720, 2655, 330, Ten},
    {"frTxServer", "lblUser", 2880, 750, 1200, 255, Ten},
    {"frTxServer", "txtPass", 120, 1080, 2655, 330, Ten},
    {"frTxServer", "ckPass", 2880, 1110, 1200, 255, Ten},
    {"frTxServer", "txtDir", 120, 1440, 3135, 330, Ten},
    {"frTxServer", "lblDir", 3480, 1470, 960, 255, Ten},
    {"frTxServer", "lblFolder", 120, 1920, 3975, 495, Ten},
    {"frDigiSites", "txtDSadd", 120, 360, 2655, 330, Ten},
    {"frDigiSites", "lblDSadd", 2880, 390, 1200, 255, Ten},
    {"frDigiSites", "txtDSuser", 120, 720, 2655, 330, Ten},
    {"frDigiSites", "lblDSuser", 2880, 720, 1200, 255, Ten},
    {"frDigiSites", "txtDSpass", 120, 1080, 2655, 330, Ten},
    {"frDigiSites", "ckDSpass", 2880, 1110, 1200, 255, Ten},
    {"frDigiSites", "txtDSdir", 120, 1440, 2655, 330, Ten},
    {"frDigiSites", "lblDSdir", 2880, 1470, 1200, 255, Ten},
    {"frDigiSites", "ckFtp", 350, 2040, 1215, 255, Ten},
    {"frColor", "picTxtColor", 1080, 300, 2535, 420, Ten},
    {"frColor", "picColor", 1080, 855, 2535, 420, Ten},
    {"frColor", "imgImage0", 240, 1425, 1215, 420, None},
    {"frColor", "imgImage1", 1680, 1425, 1215, 420, None},
    {"frColor", "imgImage2", 3240, 1425, 1215, 420, None},
    {"frColor", "lblColor", 240, 1905, 4215, 615, Ten},
    {"frColor", "picCancel", 1680, 2550, 1215, 420, Ten},
    {"frColor", "picApply", 3240, 2550, 1215, 420, Ten},
    {"frSounds", "lblSounds", 740, 240, 3375, 615, Ten},
    {"frSounds", "lblDownloadOk", 680, 960, 3495, 375, Ten},
    {"frSounds", "ckOk", 3780, 1020, 225, 225, None},
    {"frSounds", "lblDownloadFailed", 680, 1320, 3495, 375, Ten},
    {"frSounds", "ckFailed", 3780, 1380, 225, 225, None},
    {"frSaveRx", "lblRxFolder", 150, 300, 2875, 375, Ten},
    {"frSaveRx", "picSaveRx", 3075, 300, 1410, 375, Ten},
    {"frSaveRx", "cboSaveRx", 150, 790, 1175, -1, Ten},
    {"frSaveRx", "ckSaveRx", 1375, 790, 3625, -2, Ten},
    // The speech frame's contents: their design places, sizes and fonts,
    // grown with the GuiScale like the frame that holds them; the two buttons
    // and the volume bar a little wider, for the longer captions.
    {"frSpeech", "ckOnOff", 240, 360, 1455, 255, Design975Scaled},
    {"frSpeech", "ckGreet", 240, 720, 1575, 255, Design975Scaled},
    {"frSpeech", "optVoice0", 240, 1080, 1215, 255, Design975Scaled},
    {"frSpeech", "optVoice1", 240, 1440, 1215, 255, Design975Scaled},
    {"frSpeech", "picVol", 2400, 480, 1695, 200, None},
    {"frSpeech", "cmdVolume", 2400, 840, 1695, 375, Design975Scaled},
    {"frSpeech", "cmdHello", 2400, 1320, 1695, 375, Design975Scaled},
};

// Frames and their title labels.
const char *const kTitles[][2] = {
    {"frFreq", "lblFreq"},         {"frTxServer", "lblTxServer"}, {"frDigiSites", "lblDigiSites"},
    {"frColor", "lblColors"},      {"frSounds", "lblSound"},      {"frSaveRx", "lblSaveRx"},
    {"frSpeech", "lblSpeech"},
};

// At scale 1.5, Ten gives 15 points and Design975Scaled 14.625, while Design825 stays at 8.25.
// None gives 0, meaning that no size is laid down for the control.
double fontFor(Font f, float scale)
{
    switch (f) {
    case Ten: return 10.0 * scale;
    case Design825: return 8.25;
    case Design975Scaled: return 9.75 * scale;
    case None: break;
    }
    return 0;
}

// Whole pixels the way the window system takes a position given in units.
int px(double v) { return int(std::lround(v)); }

} // namespace

Layout LayoutSetup(QSize client, float scale, int comboHeight)
{
    Layout l;
    l.scale = scale;
    l.client = client;
    const double s = scale;
    // The scale is divided out here and multiplied back in below, so x and w depend on the client
    // width alone, while y and h follow the scale. A client width of 0 gives rectangles without
    // width.
    const double ux = client.width() / (kUnitsAcross * s); // pixels per window unit across
    for (const Row &r : kWindow) {
        Place p;
        const double h = r.h == -2 ? comboHeight : r.h * s;
        // Both -1 and -2 end up as comboHeight. The h worked out above is a meaningless negative
        // number for -1, so it must not be used in that case.
        p.rect = QRect(px(r.x * s * ux), px(r.y * s), px(r.w * s * ux), r.h == -1 ? comboHeight : px(h));
        // Only -1 marks a real drop-down list; a -2 row is another kind of control made as tall as
        // one, and its height may be set.
        p.keepHeight = r.h == -1;
        p.fontPoints = fontFor(r.font, scale);
        l.places.insert(QString::fromLatin1(r.name), p);
    }
    for (const Row &r : kFrames) {
        Place p;
        p.container = QString::fromLatin1(r.container);
        // Twips to pixels, the same in both directions: contents do not stretch with the client
        // width as the frame around them does.
        const double k = s / kTwipsPerPixel;
        p.rect = QRect(px(r.x * k), px(r.y * k), px(r.w * k),
                       r.h == -1 ? comboHeight : r.h == -2 ? comboHeight : px(r.h * k));
        p.keepHeight = r.h == -1;
        p.fontPoints = fontFor(r.font, scale);
        l.places.insert(QString::fromLatin1(r.name), p);
    }
    // Titles: 150, 0 twips from their frame's corner at every scale; the
    // width spans the frame, the height the text.
    for (const auto &t : kTitles) {
        Place p;
        p.container = QString::fromLatin1(t[0]);
        // Relies on the window loop having placed the frame already; an unknown name would give an
        // empty rectangle and so a title of no width.
        const QRect frame = l.places.value(p.container).rect;
        const int left = 150 / kTwipsPerPixel;
        // The margin is taken off both sides, and max() keeps a very narrow frame from giving a
        // negative width. At scale 1.5 the height is 27.
        p.rect = QRect(left, 0, std::max(0, frame.width() - 2 * left), px(18 * s));
        p.fontPoints = 10.0 * scale;
        l.places.insert(QString::fromLatin1(t[1]), p);
    }
    // The two sound device lists scale evenly in both directions and round halves to even, unlike
    // px(): at scale 1.5 the top of 203 becomes 304.5 and so 304, where px() would give 305.
    auto device = [&](int top) {
        return QRect(int(roundEven(24 * s)), int(roundEven(top * s)), int(roundEven(265 * s)),
                     int(roundEven(25 * s)));
    };
    l.cboIn = device(203);
    l.cboOut = device(250);
    return l;
}

QRect mugShotRect(int w, int h, QSize client, float scale)
{
    // An empty picture has no proportions to fit, and a client width of 0 would make ux zero and
    // the division below impossible.
    if (w <= 0 || h <= 0 || client.width() <= 0)
        return {};
    const double s = scale;
    const double ux = client.width() / (kUnitsAcross * s);
    // The picture's size in window units, whole, halves to even.
    const long long wu = roundEven(w / ux);
    const long long hu = roundEven(double(h));
    // A tiny picture can round away: 1 pixel at a ux of 2 is 0.5 units, which becomes 0, and there
    // is nothing left to show.
    if (wu <= 0 || hu <= 0)
        return {};
    const QRectF fit = FitPicture(int(wu), int(hu), 200, 150);
    // Only the size of the fit is used, not its offset, so the picture keeps its top-left corner
    // at 20, 395 units instead of being centred in the 200 by 150 box. At scale 1.5 the top is
    // 592.5, rounded to 593.
    return QRect(px(20 * s * ux), px(395 * s), px(fit.width() * s * ux), px(fit.height() * s));
}

} // namespace setuplayout
