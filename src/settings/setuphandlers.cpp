// The settings window's handlers: fields, frequency list, options, theme,
// tune, port, level, voice and sounds.
#include "setupwindow.h"

#include "mainwindow/skins.h"
#include "widgets/windowstyle.h"
#include "modem/modem.h"
#include "services/appstate.h"
#include "services/filekind.h"
#include "services/filesave.h"
#include "services/language.h"
#include "services/pictures.h"
#include "services/picturewaiting.h"
#include "services/picturework.h"
#include "services/sound.h"
#include "services/speech.h"
#include "services/windowhelpers.h"
#include "setuprules.h"
#include "widgets/slider.h"
#include "widgets/unicontrols.h"
#include "services/picturewaiting.h"
#include "services/speech.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>

namespace {
// tuneOn() compares m_tuneFace with this colour, so the two faces must differ. The style sheet in
// setTuneFace() repeats the numbers and has to be changed along with them.
const QColor kTuneOnFace(255, 110, 110);
const QColor kTuneOffFace(240, 240, 240);
} // namespace

// ---------------------------------------------------------------- fields

void frmSetup::txtCall_Change()
{
    // Works in two passes: lower-case text is replaced first and the length check is left to the
    // nested call, so a long callsign brings up the message once.
    QString t = txtCall->text();
    const QString upper = t.toUpper();
    if (upper != t) {
        const int pos = txtCall->cursorPosition();
        txtCall->setText(upper); // runs this handler again
        // setText() moves the cursor to the end; putting it back lets the user go on typing in the
        // middle of the callsign.
        txtCall->setCursorPosition(pos);
        return;
    }
    if (t.size() > 8) {
        message(LanguageText(m_app, kTextCallsignOnly) + QStringLiteral("\r\n")
                + LanguageText(m_app, kTextCallsignLength));
        txtCall->setText(t.left(8));
    }
}

// The box always holds the real password; masking is its echo mode, so a
// password holding "*" is stored like any other.
void frmSetup::passwordChanged(QLineEdit *box, QString *setting)
{
    *setting = box->text().trimmed();
}

void frmSetup::maskClicked(QCheckBox *own, QCheckBox *other, QLineEdit *box)
{
    const bool masked = own->isChecked();
    box->setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
    // The comparison ends the mutual calls: when the other box's handler runs in turn, it finds
    // both boxes equal and goes no further.
    if (other->isChecked() != masked)
        other->setChecked(masked); // masks or unmasks the other box in turn
}

void frmSetup::cmdHello_Click()
{
    // One greeting at a time: a press while it is spoken is ignored.
    if (m_app.settings.SpeechOn != 1 || m_greeting)
        return;
    flow::Start(this, greet(cmdHello->text()));
}

flow::Task<void> frmSetup::greet(QString text)
{
    // Set before the wait for Speak(), because events run meanwhile and cmdHello_Click() tests
    // this flag to drop further presses.
    m_greeting = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    co_await Speak(m_app, text);
    // Override cursors form a stack in Qt, so each one set needs exactly one restore.
    QApplication::restoreOverrideCursor();
    m_greeting = false;
}

void frmSetup::cmdMug_Click()
{
    flow::Start(this, chooseMugShot());
}

flow::Task<void> frmSetup::chooseMugShot()
{
    const QString path = m_dialogs.openFile(m_app, PictureFilesFilter(m_app), m_app.settings.LastPictureFolder, this);
    if (path.isEmpty())
        co_return;
    // Remembered before the picture is decoded, so the next dialog starts in this folder even when
    // the file turns out not to be a picture. The path is kept with a closing slash.
    m_app.settings.LastPictureFolder = QFileInfo(path).absolutePath() + QLatin1Char('/');
    // Decoded whole and stored on a picture thread while the events run
    // (the window places the mug shot by its own size).
    const QString target = m_app.dataPath(QStringLiteral("MugShot.jpg"));
    PictureRequest request;
    request.path = path;
    const StoredPicture stored = co_await DecodeAndSaveAsync(request, target, QSize());
    // Decoding is tested before saving, so that a file that is no picture gets its own message;
    // the mug shot on show changes only when both have succeeded.
    if (!stored.decoded()) {
        message(LanguageText(m_app, kTextNotAPicture, {QFileInfo(path).fileName()}));
        co_return;
    }
    if (!stored.saved) {
        message(LanguageText(m_app, kTextFileNotStored, {QStringLiteral("MugShot.jpg")}));
        co_return;
    }
    showMugShot(stored.fitted);
}

// ---------------------------------------------------------------- frequencies and options

void frmSetup::cmdAdd_Click()
{
    // The texts are copied out first because clear() destroys the items; addFrequency() then
    // returns the whole new list, not just the added entry.
    QStringList entries;
    for (int i = 0; i < lstFreq->count(); ++i)
        entries << lstFreq->item(i)->text();
    lstFreq->clear();
    lstFreq->addItems(setuprules::addFrequency(entries, txtFreq->text()));
    lstFreq->setCurrentRow(-1);
}

void frmSetup::cmdRemove_Click()
{
    const int row = lstFreq->currentRow();
    // A row can be current without being selected, so both are tested before something is removed.
    // takeItem() hands the item over to the caller, which is why it is deleted here.
    if (row >= 0 && lstFreq->item(row)->isSelected())
        delete lstFreq->takeItem(row);
}

void frmSetup::cboGuiSize_Click(int row)
{
    // Scales from 1.0 to 2.0 inclusive are accepted; a value outside leaves the setting and both
    // windows as they were.
    const float scale = setuprules::guiSizeValue(cboGuiSize->itemText(row));
    if (scale < 1.0f || scale > 2.0f)
        return;
    // Stored before the layouts run, so that they can work from the new scale.
    m_app.settings.GuiScale = scale;
    m_host.formLayout();
    LayoutSetup();
    raise(); // over whatever the main window's layout brought forward
    cboGuiSize->setCurrentText(setuprules::guiSizeText(scale));
    m_host.loadLastRx();
}

void frmSetup::cboLanguage_Click(int row)
{
    m_app.settings.LanguageName = cboLanguage->itemText(row);
    // Taken before LoadLanguage() replaces the texts: RecaptionOpenWindows() needs the old and the
    // new list together to exchange one for the other.
    const QStringList before = m_app.LangText;
    LoadLanguage(m_app);
    // what the open windows show in the language before goes over at once
    RecaptionOpenWindows(before, m_app.LangText);
    ApplyCaptions();
}

void frmSetup::cboSaveRx_Click(int row)
{
    const QString item = cboSaveRx->itemText(row);
    m_app.settings.RxArchiveLimit = setuprules::archiveLimitFromItem(item);
    // Text 91 may be missing from a language; the English words then stand in, so the check box is
    // not left without a caption.
    const QString t91 = lang(91).isEmpty() ? QStringLiteral("Save received images") : lang(91);
    ckSaveRx->setText(setuprules::saveRxCaption(t91, item));
    lblRxFolder->setFocus();
}

void frmSetup::cmdSaveRx_Click()
{
    const QString folder =
        m_dialogs.browseFolder(this, LanguageText(m_app, kTextChooseFolderTitle), m_app.settings.RxArchiveFolder);
    if (folder.isEmpty())
        return;
    m_app.settings.RxArchiveFolder = setuprules::archiveFolderText(folder);
    lblRxFolder->setText(m_app.settings.RxArchiveFolder);
}

void frmSetup::txtAdd_KeyUp()
{
    // The address box decides whether a preset applies, but the values come from the callsign, so
    // that has to be filled in first. Address, user, folder and both DigiSites boxes are
    // overwritten, while the two password boxes stay untouched.
    if (!setuprules::presetApplies(txtAdd->text()))
        return;
    const auto p = setuprules::presetFor(txtCall->text());
    txtAdd->setText(p.address);
    txtUser->setText(p.user);
    txtDir->setText(p.folderUrl);
    txtDSadd->setText(p.dsAddress);
    txtDSuser->setText(p.dsUser);
}

// ---------------------------------------------------------------- radio

void frmSetup::setTuneFace(bool on)
{
    // This colour is also the record of whether the tone is on, so it is set even when there is no
    // Tune button to paint.
    m_tuneFace = on ? kTuneOnFace : kTuneOffFace;
    const SkinButton b = m_buttons.value(QStringLiteral("Tune"));
    if (!b.cmd)
        return;
    // The face colour lies over the skin while the tone runs.
    b.cmd->setStyleSheet(on ? QStringLiteral("QPushButton{background:rgb(255,110,110);border:1px solid rgb(150,40,40);"
                                             "border-radius:2px;}")
                            : QStringLiteral("QPushButton{background:transparent;border:1px solid rgb(110,140,180);"
                                             "border-radius:2px;}QPushButton:hover{background:rgba(255,255,255,90);}"));
}

bool frmSetup::tuneOn() const
{
    return m_tuneFace == kTuneOnFace;
}

// Switches between two states. The first press shows text 11, colours the face and starts the
// tone; the second undoes all three, with "Transmit" as the caption when text 10 is empty.
void frmSetup::cmdTune_Click()
{
    UniButton *cmd = m_buttons.value(QStringLiteral("Tune")).cmd;
    if (!tuneOn()) {
        cmd->setText(lang(11));
        setTuneFace(true);
        m_host.startTuneTone();
        return;
    }
    setTuneFace(false);
    m_host.stopTuneTone();
    cmd->setText(lang(10).isEmpty() ? QStringLiteral("Transmit") : lang(10));
}

void frmSetup::stopTuneIfRunning()
{
    // Going through the click handler puts face, tone and caption back together. The test is
    // essential, as the same click with the tone off would start it.
    if (tuneOn())
        cmdTune_Click();
}

void frmSetup::cboCommPort_Click(int row)
{
    const QString port = setuprules::pttPortForItem(cboCommPort->itemText(row));
    // The setting is kept even without a modem; one that exists is switched over at once.
    m_app.settings.PttPort = port;
    if (Modem *modem = m_host.modem())
        modem->setPttPort(port);
}

void frmSetup::sliTxMod_Change()
{
    // While m_filling is set, a slider movement comes from the program and must not reach the
    // caption, the setting or the modem.
    if (m_filling)
        return;
    const int v = sliTxMod->value();
    lblTxOut->setText(lang(9) + QStringLiteral("  ") + QString::number(v) + QLatin1Char('%'));
    m_app.settings.TxModLevel = qint16(v);
    // The percentage becomes a sample level: 50 gives 16,000 and 100 gives 32,000, just inside the
    // 16-bit limit of 32,767.
    if (Modem *modem = m_host.modem())
        modem->setTxLevel(v * 320);
}

void frmSetup::cmdVolume_MouseDown(double x)
{
    // The press position is passed with the bar's present width, since that width changes with the
    // layout and x alone would not say how far along the bar it fell.
    m_app.settings.SpeechVolume = qint16(setuprules::volumeAfterPress(m_app.settings.SpeechVolume, x, cmdVolume->width()));
    drawVolumeBar();
}

// ---------------------------------------------------------------- sounds

void frmSetup::soundLabel_MouseDown(const QString &fileName, Qt::MouseButton button)
{
    // The left button plays the sound; another button goes on to choose a replacement, which is
    // stored under fileName whatever the chosen file is called.
    if (button == Qt::LeftButton) {
        PlaySound(m_app, fileName, this);
        return;
    }
    const QString start = QDir(QStringLiteral("/usr/share/sounds")).exists() ? QStringLiteral("/usr/share/sounds")
                                                                              : QDir::homePath();
    const QString path = m_dialogs.openFile(m_app, SoundFilesFilter(m_app), start, this);
    if (path.isEmpty())
        return;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        message(LanguageText(m_app, kTextFileNotRead, {QFileInfo(path).fileName()}));
        return;
    }
    const QByteArray bytes = f.readAll();
    // Judged by the content, not the file's extension, and before writing, so a wrong choice
    // leaves the present sound in place.
    if (!setuprules::isWaveFile(bytes)) {
        message(LanguageText(m_app, kTextNotAWaveFile, {QFileInfo(path).fileName()}));
        return;
    }
    // The user's copy in the data folder wins over the installed sound.
    if (!WriteWholeFile(m_app.dataPath(fileName), bytes))
        message(LanguageText(m_app, kTextFileNotStored, {fileName}));
}

// ---------------------------------------------------------------- theme

flow::Task<QImage> frmSetup::skinPicture() const
{
    const DecodedPicture stored = co_await DecodeFileAsync(m_app.assetPath(QStringLiteral("Button image.bmp")));
    // A missing or undecodable file gives a null image; the built-in button skin then takes its
    // place, so callers need no failure case.
    co_return stored.image.isNull() ? largeButtonSkin().toImage() : stored.image;
}

flow::Task<void> frmSetup::showSkin(bool everyButton)
{
    // A later look at the skin replaces one still on its way.
    const quint64 run = ++m_skinRuns;
    const QImage skin = co_await skinPicture();
    // If run 1 is still decoding when run 2 starts, m_skinRuns is 2 and run 1 ends here without
    // painting, whichever of them finishes first.
    if (run != m_skinRuns)
        co_return;
    m_previewSkin = skin;
    const QPixmap pm = QPixmap::fromImage(skin);
    // For a preview only the Color button shows the skin; the other buttons wait until the theme
    // is applied.
    if (!everyButton) {
        m_buttons.value(QStringLiteral("Color")).img->setPixmap(pm);
        co_return;
    }
    for (auto it = m_buttons.cbegin(); it != m_buttons.cend(); ++it)
        it->img->setPixmap(pm);
}

void frmSetup::cmdColor_Click()
{
    const QColor c = m_dialogs.chooseColour(m_previewBack, this);
    if (!c.isValid())
        return;
    // Changes the preview only. The settings keep the old colour until applyColours(), which is
    // what lets cmdCancel_Click() go back to it.
    m_previewBack = c;
    setBackground(m_frames.value(QStringLiteral("frColor")), c);
    setBackground(control<QWidget>(QStringLiteral("lblColors")), c);
}

void frmSetup::cmdTxtColor_Click()
{
    const QColor c = m_dialogs.chooseColour(m_previewText, this);
    if (!c.isValid())
        return;
    m_previewText = c;
    setTextColour(control<QWidget>(QStringLiteral("lblColors")), c);
}

void frmSetup::imgImage_MouseDown(int index, Qt::MouseButton button)
{
    if (index < 0 || index > 2)
        return;
    if (button == Qt::LeftButton) {
        // A sample without a picture has nothing to preview, so the skin already chosen stays.
        if (m_samples[index].isNull())
            return;
        m_previewSkin = m_samples[index];
        m_buttons.value(QStringLiteral("Color")).img->setPixmap(QPixmap::fromImage(m_previewSkin));
        return;
    }
    flow::Start(this, chooseSample(index));
}

flow::Task<void> frmSetup::chooseSample(int index)
{
    const QString path = m_dialogs.openFile(m_app, PictureFilesFilter(m_app), m_app.settings.LastPictureFolder, this);
    if (path.isEmpty())
        co_return;
    // Decoded and encoded on a picture thread while the events run.
    struct Sample {
        QImage picture;
        QByteArray jpeg;
        bool encoded = false;
    };
    // Shared by the work and this coroutine, so the result outlives whichever ends first. The
    // coroutine reads it only after the wait, when the picture thread has finished writing.
    const auto made = std::make_shared<Sample>();
    const std::function<void()> make = [path, made] {
        PictureRequest request;
        request.path = path;
        made->picture = DecodePicture(request).image;
        // Stays false when either the decoding or the encoding fails, so a single test and message
        // cover both.
        made->encoded = !made->picture.isNull() && EncodePicture(made->picture, PicSave::Jpeg, 90, &made->jpeg);
    };
    co_await RunPictureWork(make);
    if (!made->encoded) {
        message(LanguageText(m_app, kTextNotAPicture, {QFileInfo(path).fileName()}));
        co_return;
    }
    const QImage picture = made->picture;
    const QByteArray jpeg = made->jpeg;
    // The sample is kept as a JPEG of the chosen picture, so the file matches
    // its name; it goes to the data folder, never into the program folder.
    const QString rel = QStringLiteral("Button images/image%1.jpg").arg(index + 1);
    // The subfolder may not exist yet in the data folder, and the file cannot be created without
    // it.
    QDir().mkpath(QFileInfo(m_app.dataPath(rel)).absolutePath());
    if (!WriteWholeFile(m_app.dataPath(rel), jpeg)) {
        message(LanguageText(m_app, kTextFileNotStored, {rel}));
        co_return;
    }
    // Replaced only after the file is stored, so a failed write leaves the old sample both in
    // memory and on show.
    m_samples[index] = picture;
    imgImage[index]->setPixmap(QPixmap::fromImage(picture));
}

void frmSetup::cmdApply_Click()
{
    flow::Start(this, applyColours());
}

flow::Task<void> frmSetup::applyColours()
{
    // The skin on show, or the stored one while that is still on its way.
    const QImage stored = co_await skinPicture();
    // Read after the wait on purpose: a skin picked while the stored one was being decoded is the
    // one that counts.
    const QImage skin = m_previewSkin.isNull() ? stored : m_previewSkin;
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    // Encoded in memory first, so a failed encoding never touches the file. RGB888 drops
    // transparency, giving a plain 24-bit bitmap. A failure is reported, but the colours below are
    // still applied.
    if (!skin.convertToFormat(QImage::Format_RGB888).save(&buffer, "BMP") ||
        !WriteWholeFile(m_app.dataPath(QStringLiteral("Button image.bmp")), bmp))
        message(LanguageText(m_app, kTextFileNotStored, {QStringLiteral("Button image.bmp")}));
    m_app.settings.BackgroundColor = valueFromColour(m_previewBack);
    m_app.settings.TextColor = valueFromColour(m_previewText);
    // Comes last because ApplyTheme() takes the colours from the settings and reads the stored
    // skin anew.
    ApplyTheme();
}

void frmSetup::cmdCancel_Click()
{
    // The settings still hold the last applied colours, so they serve as the undo copy. The skin
    // has none in memory and is decoded again; m_previewSkin keeps the rejected one until that is
    // done.
    m_previewBack = colourFromValue(m_app.settings.BackgroundColor);
    m_previewText = colourFromValue(m_app.settings.TextColor);
    setBackground(m_frames.value(QStringLiteral("frColor")), m_previewBack);
    setBackground(control<QWidget>(QStringLiteral("lblColors")), m_previewBack);
    setTextColour(control<QWidget>(QStringLiteral("lblColors")), m_previewText);
    flow::Start(this, showSkin(false));
}

void frmSetup::ApplyTheme()
{
    // The buttons' skin follows when it has been decoded.
    flow::Start(this, showSkin(true));
    const QColor bg = colourFromValue(m_app.settings.BackgroundColor);
    const QColor tc = colourFromValue(m_app.settings.TextColor);
    // The previews start again from the applied colours, so a later Apply without a new choice
    // changes nothing.
    m_previewBack = bg;
    m_previewText = tc;
    // The window's face and frames take the background; boxes and lists keep
    // the standard field colours whatever the main window's palette holds.
    const QPalette standard = QApplication::palette();
    // Starts from the window's own palette and resets five roles from the application's, so that
    // only the Window role carries the theme's background to the child widgets.
    QPalette face = palette();
    for (QPalette::ColorRole role : {QPalette::Base, QPalette::Text, QPalette::Button, QPalette::ButtonText,
                                     QPalette::WindowText})
        face.setColor(role, standard.color(role));
    face.setColor(QPalette::Window, bg);
    setPalette(face);
    setAutoFillBackground(true);
    for (QFrame *f : std::as_const(m_frames)) {
        QPalette fp = f->palette();
        fp.setColor(QPalette::Window, bg);
        f->setPalette(fp);
    }
    auto named = [this](const char *n) { return findChild<QWidget *>(QLatin1String(n)); };
    for (const char *n : {"ckFtp", "ckCWID", "ckRptr", "ckSaveRx", "lblTxServer", "lblFreq", "lblDigiSites",
                          "lblColors", "lblSound", "lblSaveRx", "lblSpeech"}) {
        // Each name in this list must match the object name of an existing child, since the widget
        // is used straight away.
        QWidget *w = named(n);
        QPalette wp = w->palette();
        wp.setColor(QPalette::Window, bg); // the face only: a box's field keeps its colour
        w->setPalette(wp);
        // Qt leaves a child's background unpainted by default; with this the widget fills its own
        // rectangle. The names in the second list get the text colour only and let the frame or
        // window show through.
        w->setAutoFillBackground(true);
        setTextColour(w, tc);
    }
    for (const char *n : {"ckOnOff", "optVoice0", "optVoice1", "lblGuiSize", "lblCallsign", "lblTxOut",
                          "lblCommPort", "lblLanguage", "lblAdd", "lblUser", "ckPass", "lblDir", "lblFolder",
                          "lblAddFreq", "lblRemove", "lblDSadd", "lblDSuser", "ckDSpass", "lblDSdir", "lblColor",
                          "lblSounds", "lblName", "lblRxSnd", "lblTxSnd", "lblLatLon", "lblLon", "lblLat",
                          // labels the design leaves on the frame's face
                          "lblMug", "lblDownloadOk", "lblDownloadFailed", "ckGreet"})
        setTextColour(named(n), tc);
    // The main window follows last, once the settings window has taken over the stored colours.
    m_host.applyMainTheme();
}
