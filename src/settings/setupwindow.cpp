/*
 * Builds the settings window as a child that covers the main window, shows the settings in it and
 * writes the operator's changes back. The constructor makes the controls; Form_Load then lays them
 * out, sets captions and fills the fields, and closeSetup ends the window's life. Controls are
 * found by object name, which ties the layout and caption tables to buildControls. Check boxes and
 * device lists store a change at once, while most text boxes are read at closing. m_layout keeps
 * the design rectangles that later fitting starts from, and m_filling marks the time in which
 * code, not the operator, changes the controls.
 */
#include "setupwindow.h"

#include "mainwindow/devicecheck.h"
#include "mainwindow/listfiles.h"
#include "mainwindow/settingsfile.h"
#include "mainwindow/skins.h"
#include "widgets/windowstyle.h"
#include "modem/modem.h"
#include "services/appstate.h"
#include "services/dialogs.h"
#include "services/language.h"
#include "services/pictures.h"
#include "services/picturework.h"
#include "services/sharedserver.h"
#include "setuprules.h"
#include "widgets/combobox.h"
#include "widgets/infobox.h"
#include "widgets/slider.h"
#include "widgets/unicontrols.h"
#include "services/picturework.h"
#include "services/sharedserver.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>

#include <algorithm>
#include <vector>

namespace {

// Entry i of this array belongs to entry i of kButtonFrames, and buildControls walks both with a
// fixed count of ten. A new button needs an entry in each array and a higher count there.
const char *const kButtonStems[] = {"Mug", "Tune", "CloseMe", "Add", "Remove", "TxtColor",
                                    "Color", "Cancel", "Apply", "SaveRx"};
// The container of each image button's holder.
const char *const kButtonFrames[] = {"", "", "", "frFreq", "frFreq", "frColor", "frColor", "frColor", "frColor",
                                     "frSaveRx"};
// Paired by index with kTitleNames: title i becomes a child of frame i. The loop in buildControls
// counts to seven.
const char *const kFrameNames[] = {"frFreq", "frTxServer", "frDigiSites", "frColor", "frSounds", "frSaveRx",
                                   "frSpeech"};
const char *const kTitleNames[] = {"lblFreq", "lblTxServer", "lblDigiSites", "lblColors", "lblSound", "lblSaveRx",
                                   "lblSpeech"};

} // namespace

SetupDialogs SetupDialogs::standard()
{
    SetupDialogs d;
    d.openFile = [](const AppState &app, const QString &filter, const QString &folder, QWidget *owner) {
        return OpenFileDialog(app, filter, folder, owner);
    };
    d.browseFolder = [](QWidget *owner, const QString &title, const QString &folder) {
        return BrowseForFolder(owner, title, folder);
    };
    d.chooseColour = [](const QColor &initial, QWidget *owner) {
        // The custom colours start black at every opening and are not kept.
        for (int i = 0; i < QColorDialog::customCount(); ++i)
            QColorDialog::setCustomColor(i, Qt::black);
        // Qt returns an invalid colour when the dialog is cancelled, so a caller has to test
        // isValid() before it uses the result.
        return QColorDialog::getColor(initial, owner, QString(), QColorDialog::DontUseNativeDialog);
    };
    return d;
}

frmSetup::frmSetup(AppState &app, SetupHost &host, SetupDialogs dialogs)
    : QWidget(host.hostWindow()), m_app(app), m_host(host), m_dialogs(std::move(dialogs))
{
    setObjectName(QStringLiteral("frmSetup"));
    // Closing the widget must not delete it, because closeSetup still works with the controls
    // across its waits and ends with deleteLater() itself.
    setAttribute(Qt::WA_DeleteOnClose, false);
    buildControls();
}

frmSetup::~frmSetup()
{
    // However the window goes, the main window can be closed again and no
    // keyed transmitter is left without a control that stops it.
    if (!m_closing) {
        // Once m_closing is set, closeSetup does both steps itself; here they cover a window
        // destroyed without the Close button, for instance along with its parent.
        stopTuneIfRunning();
        m_host.setCloseBlocked(false);
    }
}

QString frmSetup::lang(int k) const
{
    // An index that the language list lacks gives an empty text instead of an assertion;
    // ApplyCaptions tests for that.
    return m_app.LangText.value(k);
}

QWidget *frmSetup::containerFor(const QString &name) const
{
    // A name that is not in m_frames gives a null parent, and a control made with it would become
    // a window of its own. The frames must therefore exist before the first control asks for its
    // container.
    return name.isEmpty() ? const_cast<frmSetup *>(this) : static_cast<QWidget *>(m_frames.value(name));
}

void frmSetup::message(const QString &text)
{
    if (UniMsgBox *box = m_host.infoBox())
        box->ShowUniMsgBox(this, text, 64, QStringLiteral("Talvo"), LanguageText(m_app, kTextOk), QString(), QString(),
                           QString(), 0, 0);
    else
        m_app.info(text);
}

// ---------------------------------------------------------------- controls

void frmSetup::buildControls()
{
    // A child widget paints no background by default, so the main window would show through the
    // gaps between the controls. The object names given below are more than labels: LayoutSetup,
    // ApplyCaptions and the fitting methods find controls by them, and some use the result without
    // a null test.
    setAutoFillBackground(true);
    for (const char *f : kFrameNames) {
        auto *frame = new QFrame(this);
        frame->setObjectName(QLatin1String(f));
        frame->setFrameShape(QFrame::Box);
        frame->setFrameShadow(QFrame::Sunken);
        frame->setAutoFillBackground(true);
        m_frames.insert(QLatin1String(f), frame);
    }
    for (int i = 0; i < 7; ++i) {
        auto *title = new UniLabel(m_frames.value(QLatin1String(kFrameNames[i])));
        title->setObjectName(QLatin1String(kTitleNames[i]));
        title->setAutoFillBackground(true);
    }
    // The makers below take an optional frame name; left out, it is empty and containerFor gives
    // the window itself as the parent.
    auto label = [this](const char *name, const QString &frame = QString()) {
        auto *l = new UniLabel(containerFor(frame));
        l->setObjectName(QLatin1String(name));
        l->setWordWrap(true);
        return l;
    };
    auto line = [this](const char *name, const QString &frame = QString()) {
        auto *t = new QLineEdit(containerFor(frame));
        t->setObjectName(QLatin1String(name));
        return t;
    };
    auto check = [this](const char *name, const QString &frame = QString()) {
        auto *c = new QCheckBox(containerFor(frame));
        c->setObjectName(QLatin1String(name));
        c->setBackgroundRole(QPalette::Window); // a coloured face is the window colour
        return c;
    };
    auto combo = [this](const char *name, const QString &frame = QString()) {
        auto *c = new QComboBox(containerFor(frame));
        c->setObjectName(QLatin1String(name));
        return c;
    };
    const QString frFreq = QStringLiteral("frFreq"), frTx = QStringLiteral("frTxServer"),
                  frDS = QStringLiteral("frDigiSites"), frColor = QStringLiteral("frColor"),
                  frSounds = QStringLiteral("frSounds"), frSave = QStringLiteral("frSaveRx"),
                  frSpeech = QStringLiteral("frSpeech");

    label("lblGuiSize");
    cboGuiSize = combo("cboGuiSize");
    label("lblLanguage");
    cboLanguage = combo("cboLanguage");
    label("lblCommPort");
    cboCommPort = combo("cboCommPort");
    label("lblCallsign");
    txtCall = line("txtCall");
    label("lblName");
    txtName = line("txtName");
    label("lblLatLon");
    // The coordinate labels sit under the format hint, at their boxes.
    label("lblLat")->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    label("lblLon")->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    txtLat = line("txtLat");
    txtLon = line("txtLon");
    label("lblRxSnd");
    label("lblTxSnd");
    lblTxOut = label("lblTxOut");
    sliTxMod = new Slider(this);
    sliTxMod->setObjectName(QStringLiteral("sliTxMod"));
    ckCWID = check("ckCWID");
    ckRptr = check("ckRptr");
    label("lblMug");
    imgMugShot = new QLabel(this);
    imgMugShot->setObjectName(QStringLiteral("imgMugShot"));
    // Stays hidden until showMugShot has a picture with a usable size.
    imgMugShot->hide();

    lstFreq = new QListWidget(containerFor(frFreq));
    lstFreq->setObjectName(QStringLiteral("lstFreq"));
    label("lblAddFreq", frFreq);
    txtFreq = line("txtFreq", frFreq);
    label("lblRemove", frFreq);

    txtAdd = line("txtAdd", frTx);
    label("lblAdd", frTx);
    txtUser = line("txtUser", frTx);
    label("lblUser", frTx);
    txtPass = line("txtPass", frTx);
    ckPass = check("ckPass", frTx);
    txtDir = line("txtDir", frTx);
    label("lblDir", frTx);
    label("lblFolder", frTx);

    txtDSadd = line("txtDSadd", frDS);
    label("lblDSadd", frDS);
    txtDSuser = line("txtDSuser", frDS);
    label("lblDSuser", frDS);
    txtDSpass = line("txtDSpass", frDS);
    ckDSpass = check("ckDSpass", frDS);
    txtDSdir = line("txtDSdir", frDS);
    label("lblDSdir", frDS);
    ckFtp = check("ckFtp", frDS);

    for (int i = 0; i < 3; ++i) {
        auto *sample = label(QStringLiteral("imgImage%1").arg(i).toLatin1().constData(), frColor);
        sample->setObjectName(QStringLiteral("imgImage%1").arg(i));
        sample->setScaledContents(true);
        sample->setCursor(Qt::PointingHandCursor);
        imgImage[i] = sample;
        // i is captured by value, so each sample keeps its own index after the loop has ended.
        connect(sample, &UniLabel::MouseDown, this,
                [this, i](Qt::MouseButton b, Qt::KeyboardModifiers, QPoint) { imgImage_MouseDown(i, b); });
    }
    label("lblColor", frColor);

    label("lblSounds", frSounds);
    lblDownloadOk = label("lblDownloadOk", frSounds);
    lblDownloadFailed = label("lblDownloadFailed", frSounds);
    ckOk = check("ckOk", frSounds);
    ckFailed = check("ckFailed", frSounds);

    lblRxFolder = label("lblRxFolder", frSave);
    lblRxFolder->setWordWrap(false);
    lblRxFolder->setFocusPolicy(Qt::StrongFocus);
    lblRxFolder->setFrameShape(QFrame::Panel);
    lblRxFolder->setFrameShadow(QFrame::Sunken);
    cboSaveRx = combo("cboSaveRx", frSave);
    ckSaveRx = check("ckSaveRx", frSave);

    ckOnOff = check("ckOnOff", frSpeech);
    ckGreet = check("ckGreet", frSpeech);
    for (int i = 0; i < 2; ++i) {
        optVoice[i] = new QRadioButton(containerFor(frSpeech));
        optVoice[i]->setObjectName(QStringLiteral("optVoice%1").arg(i));
    }
    picVol = new QWidget(containerFor(frSpeech));
    picVol->setObjectName(QStringLiteral("picVol"));
    setBackground(picVol, QColor(255, 255, 255));
    // The bar is a child of picVol, so drawVolumeBar places it in picVol's own coordinates and the
    // white track shows around it.
    lblVol = new QLabel(picVol);
    lblVol->setObjectName(QStringLiteral("lblVol"));
    setBackground(lblVol, QColor(40, 160, 60));
    // The two speech buttons lie over skin images without a holder.
    for (const char *stem : {"Volume", "Hello"}) {
        SkinButton b;
        // The null holder is what LayoutSetup tests: for these two it lays the image under the
        // button instead of calling fill().
        b.holder = nullptr;
        b.img = new QLabel(containerFor(frSpeech));
        b.img->setObjectName(QStringLiteral("img") + (QLatin1String(stem) == QLatin1String("Volume")
                                                          ? QStringLiteral("Vol")
                                                          : QStringLiteral("Hello")));
        b.img->setScaledContents(true);
        // Made after the image in the same frame, the button lies above it and takes the presses;
        // it has to be transparent for the image to show.
        b.cmd = new UniButton(containerFor(frSpeech));
        b.cmd->setObjectName(QStringLiteral("cmd") + QLatin1String(stem));
        b.cmd->setTransparent(true);
        m_buttons.insert(QLatin1String(stem), b);
    }
    cmdVolume = m_buttons.value(QStringLiteral("Volume")).cmd;
    cmdHello = m_buttons.value(QStringLiteral("Hello")).cmd;

    for (int i = 0; i < 10; ++i) {
        const QString stem = QLatin1String(kButtonStems[i]);
        m_buttons.insert(stem, makeSkinButton(containerFor(QLatin1String(kButtonFrames[i])), stem, QString(), true));
    }
    for (const char *stem : {"Volume", "Hello"})
        m_buttons.value(QLatin1String(stem)).cmd->setStyleSheet(QStringLiteral(
            "QPushButton{background:transparent;border:1px solid rgb(110,140,180);border-radius:2px;}"
            "QPushButton:hover{background:rgba(255,255,255,90);}"
            "QPushButton:pressed{background:rgba(40,90,160,60);}"));
    setTuneFace(false);

    // Wiring. Handlers that store at once run on the operator's changes only.
    auto button = [this](const char *stem) { return m_buttons.value(QLatin1String(stem)).cmd; };
    connect(button("CloseMe"), &QPushButton::clicked, this, &frmSetup::cmdCloseMe_Click);
    connect(button("Add"), &QPushButton::clicked, this, &frmSetup::cmdAdd_Click);
    connect(button("Remove"), &QPushButton::clicked, this, &frmSetup::cmdRemove_Click);
    connect(button("Tune"), &QPushButton::clicked, this, &frmSetup::cmdTune_Click);
    connect(button("Mug"), &QPushButton::clicked, this, &frmSetup::cmdMug_Click);
    connect(button("Color"), &QPushButton::clicked, this, &frmSetup::cmdColor_Click);
    connect(button("TxtColor"), &QPushButton::clicked, this, &frmSetup::cmdTxtColor_Click);
    connect(button("Apply"), &QPushButton::clicked, this, &frmSetup::cmdApply_Click);
    connect(button("Cancel"), &QPushButton::clicked, this, &frmSetup::cmdCancel_Click);
    connect(button("SaveRx"), &QPushButton::clicked, this, &frmSetup::cmdSaveRx_Click);
    connect(cmdHello, &QPushButton::clicked, this, &frmSetup::cmdHello_Click);
    connect(cmdVolume, &UniButton::MouseDown, this,
            [this](Qt::MouseButton, Qt::KeyboardModifiers, QPoint p) { cmdVolume_MouseDown(p.x()); });
    // activated reports a choice by the operator and not a setCurrentText() call, so filling the
    // lists does not run these handlers. It also fires when the row already shown is chosen again.
    connect(cboGuiSize, &QComboBox::activated, this, &frmSetup::cboGuiSize_Click);
    connect(cboLanguage, &QComboBox::activated, this, &frmSetup::cboLanguage_Click);
    connect(cboSaveRx, &QComboBox::activated, this, &frmSetup::cboSaveRx_Click);
    connect(cboCommPort, &QComboBox::activated, this, &frmSetup::cboCommPort_Click);
    connect(sliTxMod, &Slider::Change, this, &frmSetup::sliTxMod_Change);
    // Unlike clicked and activated, textChanged also fires for setText(), so this handler and the
    // two password handlers run while fillFields loads the boxes.
    connect(txtCall, &QLineEdit::textChanged, this, &frmSetup::txtCall_Change);
    connect(txtPass, &QLineEdit::textChanged, this,
            [this] { passwordChanged(txtPass, &m_app.settings.TxServerPassword); });
    connect(txtDSpass, &QLineEdit::textChanged, this,
            [this] { passwordChanged(txtDSpass, &m_app.settings.DigiSitesPassword); });
    // toggled also follows setChecked(), but just when the state really changes. That is why
    // fillFields calls maskClicked itself afterwards.
    connect(ckPass, &QCheckBox::toggled, this, [this] { maskClicked(ckPass, ckDSpass, txtPass); });
    connect(ckDSpass, &QCheckBox::toggled, this, [this] { maskClicked(ckDSpass, ckPass, txtDSpass); });
    // The lambdas capture the settings record that s refers to, not the local name, so they stay
    // valid after this method returns.
    SettingsRecord &s = m_app.settings;
    // This switch and RxArchiveOn store -1 for on, the sound and speech switches 1. fillFields
    // accepts any value but 0 as on; closeSetup writes the same numbers for the switches it reads
    // again.
    connect(ckFtp, &QCheckBox::clicked, this, [this, &s](bool on) { s.DigiSitesUploadOn = on ? -1 : 0; });
    connect(ckCWID, &QCheckBox::clicked, this, [&s](bool on) { s.CwIdOn = on; });
    connect(ckRptr, &QCheckBox::clicked, this, [&s](bool on) { s.RepeaterToneOn = on; });
    connect(ckSaveRx, &QCheckBox::clicked, this, [&s](bool on) { s.RxArchiveOn = on ? -1 : 0; });
    connect(ckOk, &QCheckBox::clicked, this, [&s](bool on) { s.SoundOkOn = on ? 1 : 0; });
    connect(ckFailed, &QCheckBox::clicked, this, [&s](bool on) { s.SoundFailedOn = on ? 1 : 0; });
    connect(ckOnOff, &QCheckBox::clicked, this, [&s](bool on) { s.SpeechOn = on ? 1 : 0; });
    connect(ckGreet, &QCheckBox::clicked, this, [&s](bool on) { s.GreetingOn = on ? 1 : 0; });
    for (int i = 0; i < 2; ++i)
        connect(optVoice[i], &QRadioButton::clicked, this,
                [this, &s] { s.VoiceIndex = optVoice[0]->isChecked() ? 0 : 1; });
    connect(lblDownloadOk, &UniLabel::MouseDown, this, [this](Qt::MouseButton b, Qt::KeyboardModifiers, QPoint) {
        soundLabel_MouseDown(QStringLiteral("DownloadOk.wav"), b);
    });
    connect(lblDownloadFailed, &UniLabel::MouseDown, this,
            [this](Qt::MouseButton b, Qt::KeyboardModifiers, QPoint) {
                soundLabel_MouseDown(QStringLiteral("DownloadFailed.wav"), b);
            });
    // txtAdd is a plain QLineEdit with no signal for a key release, so eventFilter catches that
    // event for it.
    txtAdd->installEventFilter(this);
}

bool frmSetup::eventFilter(QObject *o, QEvent *e)
{
    // The release comes after the press has changed the text, so txtAdd_KeyUp finds the new
    // address in the box. The event is not consumed, and text set by the program does not come
    // this way.
    if (o == txtAdd && e->type() == QEvent::KeyRelease)
        txtAdd_KeyUp();
    return QWidget::eventFilter(o, e);
}

// ---------------------------------------------------------------- opening

void frmSetup::Form_Load()
{
    // From here the main window's closing is blocked; closeSetup releases it, or the destructor
    // when no closing was begun.
    m_host.setCloseBlocked(true);
    QWidget *main = m_host.hostWindow();
    // Kept because closeSetup overwrites the setting and then needs the old callsign to withdraw
    // the entry listed under it.
    CallsignAtOpen = m_app.settings.OwnCallsign;
    LayoutSetup();
    // While this is set, ApplyCaptions leaves out its call of sliTxMod_Change, since the slider
    // gets its value later, in fillFields.
    m_filling = true;
    // This list has to be filled before ApplyCaptions, which puts its current text into ckSaveRx's
    // caption. A stored "750" selects "750 MB"; a limit that matches no item leaves the first one
    // selected.
    cboSaveRx->clear();
    cboSaveRx->addItems(setuprules::archiveLimitItems());
    cboSaveRx->setCurrentText(m_app.settings.RxArchiveLimit + QStringLiteral(" MB"));
    ApplyCaptions();
    lstFreq->clear();
    lstFreq->addItems(m_host.frequencyEntries());
    fillFields();
    m_filling = false;
    // Makes up for the call that ApplyCaptions left out, now that the slider holds the stored
    // level.
    sliTxMod_Change();
    ApplyTheme();
    if (main)
        setGeometry(QRect(QPoint(0, 0), main->size()));
    show();
    // The window is one of the main window's children and starts hidden, so it has to be shown and
    // then lifted above the siblings in the same area.
    raise();
    // The sound lists show a missing device as the default one the modem
    // uses, the port list the missing port itself: say which of the
    // settings' devices is not there, all in the one box (a second message
    // would take the first one's place).
    const QStringList missing =
        MissingDeviceTexts(m_app, m_host.soundInputs().size(), m_host.soundOutputs().size(), true);
    if (!missing.isEmpty())
        m_app.info(missing.join(QStringLiteral("\r\n\r\n")));
}

void frmSetup::fillFields()
{
    // Form_Load calls this with m_filling set and after LayoutSetup, whose rectangles
    // drawVolumeBar and the mug shot depend on.
    const SettingsRecord &s = m_app.settings;
    txtCall->setText(s.OwnCallsign);
    txtName->setText(s.OperatorName);
    txtAdd->setText(s.TxServerAddress);
    txtUser->setText(s.TxServerUser);
    txtPass->setText(s.TxServerPassword);
    txtDir->setText(s.TxServerUrl);
    txtDSadd->setText(s.DigiSitesAddress);
    txtDSuser->setText(s.DigiSitesUser);
    txtDSpass->setText(s.DigiSitesPassword);
    txtDSdir->setText(s.DigiSitesFolder);
    ckFtp->setChecked(s.DigiSitesUploadOn != 0);
    ckPass->setChecked(s.MaskPasswords);
    ckDSpass->setChecked(s.MaskPasswords);
    // Masking is the boxes' echo mode; set it whatever the boxes' states were.
    maskClicked(ckPass, ckDSpass, txtPass);
    maskClicked(ckDSpass, ckPass, txtDSpass);
    ckCWID->setChecked(s.CwIdOn);
    ckRptr->setChecked(s.RepeaterToneOn);
    ckOk->setChecked(s.SoundOkOn != 0);
    ckFailed->setChecked(s.SoundFailedOn != 0);

    cboCommPort->clear();
    cboCommPort->addItems(setuprules::commPortItems());
    Modem *modem = m_host.modem();
    // A running modem's port takes precedence over the stored one, so the list shows what is
    // really in use.
    const QString port = modem ? modem->PttPort() : s.PttPort;
    // For example "NONE" becomes "VOX" and is found, while "Com20" passes unchanged, is not found
    // and gets a row of its own. Without that row, setCurrentText would find no match and leave
    // the first item, "VOX", standing.
    const QString portItem = setuprules::itemForPttPort(port);
    if (cboCommPort->findText(portItem) < 0)
        cboCommPort->addItem(portItem);   // a port of the settings that the list lacks
    cboCommPort->setCurrentText(portItem);
    if (modem)
        cboCommPort->setToolTip(plainToolTip(Modem::pttPortMapping().join(QLatin1Char('\n'))));

    cboGuiSize->clear();
    cboGuiSize->addItems(setuprules::guiSizeItems());
    // The selection goes by text, so guiSizeText must write the number just as guiSizeItems does:
    // 1.3f gives "1.3" in both. A scale outside the list leaves the first row selected.
    cboGuiSize->setCurrentText(setuprules::guiSizeText(s.GuiScale));

    // Range first: a value set before the range would be cut to the old one.
    sliTxMod->setMin(0);
    sliTxMod->setMax(100);
    sliTxMod->setValue(s.TxModLevel);

    cboLanguage->clear();
    cboLanguage->addItems(setuprules::languageItems());
    cboLanguage->setCurrentText(s.LanguageName);

    lblRxFolder->setText(s.RxArchiveFolder);
    ckSaveRx->setChecked(s.RxArchiveOn != 0);
    txtLat->setText(s.Latitude);
    txtLon->setText(s.Longitude);
    ckOnOff->setChecked(s.SpeechOn != 0);
    ckGreet->setChecked(s.GreetingOn != 0);
    // Any index but 1 counts as the first voice. Checking one button clears the other.
    optVoice[s.VoiceIndex == 1 ? 1 : 0]->setChecked(true);
    drawVolumeBar();
    // The button samples and the mug shot follow when they are decoded.
    flow::Start(this, showPictures());
}

flow::Task<void> frmSetup::showPictures()
{
    // Decoded on a picture thread while the events run.
    struct Pictures {
        QString samplePaths[3];
        QString mug;
        QImage samples[3], mugShot;
    };
    // The worker and this coroutine share the record through the pointer. The closure holds its
    // own reference, so the buffers outlive the decoding whatever becomes of the window.
    const auto p = std::make_shared<Pictures>();
    // The paths are worked out before the thread starts, so the worker touches neither m_app nor a
    // member of the window.
    for (int i = 0; i < 3; ++i)
        p->samplePaths[i] = m_app.assetPath(QStringLiteral("Button images/image%1.jpg").arg(i + 1));
    p->mug = m_app.dataPath(QStringLiteral("MugShot.jpg"));
    const std::function<void()> decode = [p] {
        PictureRequest request;
        for (int i = 0; i < 3; ++i) {
            request.path = p->samplePaths[i];
            p->samples[i] = DecodePicture(request).image;
        }
        request.path = p->mug;
        if (QFile::exists(p->mug))
            p->mugShot = DecodePicture(request).image;
    };
    co_await RunPictureWork(decode);
    for (int i = 0; i < 3; ++i) {
        m_samples[i] = p->samples[i];
        // The worker delivers QImage because QPixmap belongs to the GUI thread; the conversion
        // waits until the work is done. m_samples keeps the decoded image beside the one shown.
        imgImage[i]->setPixmap(QPixmap::fromImage(m_samples[i]));
    }
    // Without a mug shot file the image stays null and the preview is left as it is.
    if (!p->mugShot.isNull())
        showMugShot(p->mugShot);
}

void frmSetup::drawVolumeBar()
{
    // The track is 102 units wide: one unit of margin on each side and one for each volume step.
    // At 204 x 20 pixels a unit is 2 pixels both ways, so volume 50 gives a bar at (2, 2), 100
    // wide and 16 high.
    const double unit = picVol->width() / 102.0, unitY = picVol->height() / 10.0;
    lblVol->setGeometry(qRound(unit), qRound(unitY), qRound(m_app.settings.SpeechVolume * unit), qRound(8 * unitY));
}

void frmSetup::showMugShot(const QImage &picture)
{
    // Takes client size and scale from m_layout, so LayoutSetup must have run. A picture without
    // width or height gives an empty rectangle and leaves the label untouched.
    const QRect r = setuplayout::mugShotRect(picture.width(), picture.height(), m_layout.client, m_layout.scale);
    if (r.isEmpty())
        return;
    imgMugShot->setScaledContents(true);
    imgMugShot->setPixmap(QPixmap::fromImage(picture));
    imgMugShot->setGeometry(r);
    imgMugShot->show();
}

// ---------------------------------------------------------------- layout

void frmSetup::LayoutSetup()
{
    // The order matters: measure a list, compute the rectangles, apply them, then place what
    // depends on them, which is the button faces, caption widths, mug shot, volume bar and device
    // lists. The size and scale are read afresh, so a further call follows a changed window or GUI
    // scale.
    QWidget *main = m_host.hostWindow();
    const QSize client = main ? main->size() : QSize(995, 600);
    const float scale = m_app.settings.GuiScale;
    setGeometry(QRect(QPoint(0, 0), client));
    // A drop-down list's height follows its font.
    cboCommPort->setFont(arial(10 * scale));
    // Measured after the scaled font is set; this one list stands for the others, and the layout
    // gives its height to the boxes in the same row as well.
    const int comboHeight = cboCommPort->sizeHint().height();
    m_layout = setuplayout::LayoutSetup(client, scale, comboHeight);
    for (auto it = m_layout.places.cbegin(); it != m_layout.places.cend(); ++it) {
        // The search covers the frames' children too. A name in the layout that has no control is
        // passed over.
        QWidget *w = findChild<QWidget *>(it.key());
        if (!w)
            continue;
        const setuplayout::Place &p = it.value();
        if (p.fontPoints > 0) {
            QFont f = w->font();
            f.setFamily(QStringLiteral("Arial"));
            f.setPointSizeF(p.fontPoints);
            w->setFont(f);
        }
        // setGeometry works in the parent's coordinates, as the rectangle does in those of its
        // container, so a control created in another frame than the layout names would land in the
        // wrong place.
        w->setGeometry(p.rect);
    }
    // The entries are padded with blanks on the left, and these line up the decimal signs only in
    // a font whose characters are all equally wide.
    QFont mono = courier(10 * scale);
    mono.setBold(false);
    lstFreq->setFont(mono);
    for (auto it = m_buttons.begin(); it != m_buttons.end(); ++it) {
        SkinButton &b = it.value();
        if (b.holder) {
            // The holder has its new size from the loop above, so the face is filled after that
            // loop and not before.
            b.fill();
            b.cmd->setFont(arial(10 * scale));
        } else {
            b.img->setGeometry(b.cmd->geometry()); // the speech buttons keep their design place
        }
    }
    // Has to follow the fonts and rectangles set above, since it compares the captions' widths in
    // those fonts with the design widths.
    fitToCaptions();
    const QString mug = m_app.dataPath(QStringLiteral("MugShot.jpg"));
    // On a further layout the preview is placed again from the picture it already shows. Scaled
    // contents stretch just the painting, so the label still holds all pixels and repeated layouts
    // lose no detail.
    if (QFile::exists(mug) && !imgMugShot->pixmap().isNull())
        showMugShot(imgMugShot->pixmap().toImage());
    drawVolumeBar();
    createDeviceLists();
}

// Captions decide two widths: a frame title stands on the frame's top line
// as wide as its text, and a check box whose caption is longer than its
// design width grows towards the frame's right edge.
void frmSetup::fitToCaptions()
{
    // The widths below start from m_layout and not from the controls' present sizes. A control
    // widened for a long caption can thus shrink again when a shorter language is chosen, however
    // often this runs.
    for (const char *t : kTitleNames) {
        auto *title = findChild<UniLabel *>(QLatin1String(t));
        const QRect r = m_layout[QLatin1String(t)].rect;
        title->setGeometry(r.x(), r.y(), std::min(r.width(), title->sizeHint().width()), title->sizeHint().height());
        // The titles were created before the other controls of their frames, which would otherwise
        // lie over them.
        title->raise();
    }
    for (QCheckBox *c : {ckFtp, ckCWID, ckRptr, ckPass, ckDSpass, ckSaveRx, ckOnOff, ckGreet}) {
        const setuplayout::Place p = m_layout[c->objectName()];
        QWidget *box = c->parentWidget();
        // Room up to 4 pixels before the container's right edge. In a frame 300 wide, a box at x
        // 20 has 276: with a design width of 150, a caption needing 320 gets 276 and one needing
        // 100 keeps 150.
        const int room = (box == this ? width() : box->width()) - p.rect.x() - 4;
        c->resize(std::max(p.rect.width(), std::min(room, c->sizeHint().width())), c->height());
    }
    // The voice options keep their design place; a longer caption takes the
    // room up to the volume buttons' column.
    const int volumeLeft = m_layout[QStringLiteral("cmdVolume")].rect.x();
    for (QRadioButton *o : optVoice) {
        const int design = m_layout[o->objectName()].rect.width();
        o->resize(std::max(design, std::min(volumeLeft - o->x() - 4, o->sizeHint().width())), o->height());
    }
    // Runs last because it works out the two password boxes anew, as captions in the rows of their
    // frames.
    fitCaptionRows();
}

namespace {
// Width a one-line caption needs in its control.
int captionWidth(QWidget *w)
{
    // These labels wrap, so their size hint may already count on broken lines; the text itself is
    // measured line by line instead. Splitting at "\n" suffices because ApplyCaptions has replaced
    // "\r\n".
    if (auto *l = qobject_cast<QLabel *>(w)) {
        int widest = 0;
        for (const QString &line : l->text().split(QLatin1Char('\n')))
            widest = std::max(widest, l->fontMetrics().horizontalAdvance(line));
        return widest + 2 * l->margin() + 2;
    }
    // A check box's size hint includes the box itself and its gap, which the text's width would
    // miss.
    if (auto *c = qobject_cast<QCheckBox *>(w))
        return c->sizeHint().width();
    return w->width();
}
} // namespace

// Captions that are longer in some languages than at design: the window size
// label pushes its list to the right; the coordinates' hint stands on its own
// line above the two box labels; a server frame's labels keep to the frame's
// right edge and the boxes left of them give way.
void frmSetup::fitCaptionRows()
{
    auto *lblGuiSize = findChild<QLabel *>(QStringLiteral("lblGuiSize"));
    const QRect guiLabel = m_layout[QStringLiteral("lblGuiSize")].rect;
    const QRect guiList = m_layout[QStringLiteral("cboGuiSize")].rect;
    lblGuiSize->resize(std::max(guiLabel.width(), captionWidth(lblGuiSize)), lblGuiSize->height());
    // right() is the last pixel inside the label: at x 10 and width 100 it is 109, the list starts
    // at 115 and five pixels stay free. The list does not move left of its design place and keeps
    // its width.
    cboGuiSize->move(std::max(guiList.x(), lblGuiSize->geometry().right() + 6), cboGuiSize->y());

    auto *hint = findChild<QLabel *>(QStringLiteral("lblLatLon"));
    auto *lat = findChild<QLabel *>(QStringLiteral("lblLat"));
    auto *lon = findChild<QLabel *>(QStringLiteral("lblLon"));
    // With txtCall ending at 60 and a font 14 high, the hint takes 62 to 76 and the coordinate
    // labels start at 77. Boxes at 95 leave the labels 18 pixels, and their bottom alignment sets
    // the text just above the boxes.
    const int hintTop = txtCall->geometry().bottom() + 2;
    const int hintHeight = hint->fontMetrics().height() + 1;
    hint->setGeometry(hint->x(), hintTop, hint->width(), hintHeight);
    const int boxTop = txtLat->y();
    for (QLabel *l : {lat, lon})
        l->setGeometry(l->x(), hintTop + hintHeight, l->width(), std::max(1, boxTop - hintTop - hintHeight));

    const struct {
        const char *frame;
        std::vector<std::pair<const char *, const char *>> rows; // box, caption
    } frames[] = {
        {"frTxServer", {{"txtAdd", "lblAdd"}, {"txtUser", "lblUser"}, {"txtPass", "ckPass"}, {"txtDir", "lblDir"}}},
        {"frDigiSites",
         {{"txtDSadd", "lblDSadd"}, {"txtDSuser", "lblDSuser"}, {"txtDSpass", "ckDSpass"}, {"txtDSdir", "lblDSdir"}}},
    };
    for (const auto &f : frames) {
        auto *frame = findChild<QWidget *>(QLatin1String(f.frame));
        const int right = frame->width() - 4;
        for (const auto &[boxName, captionName] : f.rows) {
            auto *box = findChild<QWidget *>(QLatin1String(boxName));
            auto *caption = findChild<QWidget *>(QLatin1String(captionName));
            const QRect design = m_layout[QLatin1String(captionName)].rect;
            // In a frame 300 wide, right is 296. A caption designed at x 220 with width 60 that
            // needs 100 moves to 196 and is 100 wide; a box at x 10 designed 200 wide then shrinks
            // to 180 and ends 6 pixels before it.
            const int need = std::max(design.width(), captionWidth(caption));
            const int left = std::min(design.x(), right - need);
            caption->setGeometry(left, caption->y(), right - left, caption->height());
            const QRect boxDesign = m_layout[QLatin1String(boxName)].rect;
            // The design width is the upper limit, so the box regains it with a shorter caption.
            // The lower limit of 20 holds even when the caption leaves less room.
            box->setGeometry(boxDesign.x(), box->y(), std::max(20, std::min(boxDesign.width(), left - 6 - boxDesign.x())),
                             box->height());
        }
    }
}

void frmSetup::createDeviceLists()
{
    const SettingsRecord &s = m_app.settings;
    const float scale = s.GuiScale;
    // The object and its connection are made once, while Create runs at each layout. Connecting
    // outside this test would make one choice run the handler several times.
    if (!m_cboIn) {
        m_cboIn = new frmComboBox(this);
        m_cboIn->setObjectName(QStringLiteral("cboIn"));
        connect(m_cboIn, &frmComboBox::Selected, this, &frmSetup::cboIn_Selected);
    }
    if (!m_cboOut) {
        m_cboOut = new frmComboBox(this);
        m_cboOut->setObjectName(QStringLiteral("cboOut"));
        connect(m_cboOut, &frmComboBox::Selected, this, &frmSetup::cboOut_Selected);
    }
    const QRect in = m_layout.cboIn, out = m_layout.cboOut;
    const QString defaultRow = LanguageText(m_app, kTextDefaultDevice);
    const QStringList inRows = setuprules::deviceRows(m_host.soundInputs(), defaultRow);
    const QStringList outRows = setuprules::deviceRows(m_host.soundOutputs(), defaultRow);
    // rowForDevice gets the count of the rows really listed, so a stored device that is absent or
    // beyond the limit shows as row 0. The setting keeps its number until the operator chooses
    // another row.
    m_cboIn->Create(inRows, this, setuprules::rowForDevice(s.SoundInDevice, inRows.size()), in.x(), in.y(),
                    in.width(), in.height(), scale);
    m_cboOut->Create(outRows, this, setuprules::rowForDevice(s.SoundOutDevice, outRows.size()), out.x(), out.y(),
                     out.width(), out.height(), scale);
    // The modem is told at each layout, not just after a choice, so it follows the stored devices
    // from the window's opening on.
    if (Modem *modem = m_host.modem())
        modem->setSoundDevice(settingsfile::soundDeviceText(s));
}

void frmSetup::cboIn_Selected(int row)
{
    // Row 0 is the default device and becomes -1, row 3 becomes device 2. The setting is stored
    // first because the text for the modem is made from the whole record.
    m_app.settings.SoundInDevice = qint16(row - 1);
    if (Modem *modem = m_host.modem())
        modem->setSoundDevice(settingsfile::soundDeviceText(m_app.settings));
}

void frmSetup::cboOut_Selected(int row)
{
    // The same shift and order as in cboIn_Selected, for the output side; the modem again gets the
    // text of the complete record.
    m_app.settings.SoundOutDevice = qint16(row - 1);
    if (Modem *modem = m_host.modem())
        modem->setSoundDevice(settingsfile::soundDeviceText(m_app.settings));
}

// ---------------------------------------------------------------- captions

void frmSetup::ApplyCaptions()
{
    for (const setuprules::CaptionRow &row : setuprules::captionTable()) {
        // A name without a control gives null, both casts then fail and the row is passed over.
        // The button branch also serves the check boxes and voice options, which share
        // QAbstractButton.
        QWidget *w = findChild<QWidget *>(QLatin1String(row.control));
        const QString text = setuprules::captionText(row, m_app.LangText).replace(QStringLiteral("\r\n"),
                                                                                  QStringLiteral("\n"));
        if (auto *l = qobject_cast<QLabel *>(w))
            l->setText(text);
        else if (auto *b = qobject_cast<QAbstractButton *>(w))
            b->setText(text);
    }
    // The tune button shows its stop caption while the tone runs.
    if (tuneOn())
        m_buttons.value(QStringLiteral("Tune")).cmd->setText(lang(11));
    cboLanguage->setCurrentText(m_app.settings.LanguageName);
    // This caption is not in the table because its "***" takes the chosen limit: a text with "max
    // ***" and the item "500 MB" shows "max 500 MB". The English fallback has no stars and is
    // shown unchanged.
    const QString t91 = lang(91).isEmpty() ? QStringLiteral("Save received images") : lang(91);
    ckSaveRx->setText(setuprules::saveRxCaption(t91, cboSaveRx->currentText()));
    // While Form_Load fills the window this is left to Form_Load itself, which calls the handler
    // once the slider has its value.
    if (!lang(9).isEmpty() && !m_filling)
        sliTxMod_Change();
    // New captions have new widths, so the fitting is repeated from the design rectangles.
    fitToCaptions();
    m_host.setMainButtonCaptions(lang(3), lang(12));
}

// ---------------------------------------------------------------- closing

void frmSetup::cmdCloseMe_Click()
{
    // One closing at a time: a press while it runs is ignored.
    if (m_closing)
        return;
    // Set before the coroutine starts, because events keep running while it waits and a second
    // press could come in then. The destructor reads the same flag.
    m_closing = true;
    flow::Start(this, closeSetup());
}

// Takes over the fields, passes the frequency list to the main window, renews the on-air entry and
// then removes the window. It can pause at each co_await with the window still open, so the order
// of the steps decides which state other code sees meanwhile.
flow::Task<void> frmSetup::closeSetup()
{
    SettingsRecord &s = m_app.settings;
    // A running tune tone stops with the window: no keyed transmitter is
    // left without the button that stops it.
    stopTuneIfRunning();
    // " n0call" is stored as "N0CALL". From here on the setting holds the new callsign, so an
    // entry under the old one can be reached just through CallsignAtOpen.
    s.OwnCallsign = txtCall->text().trimmed().toUpper();
    if (s.OwnCallsign != CallsignAtOpen)
        co_await WithdrawOnAirEntry(m_app, CallsignAtOpen);
    // These boxes are read after the wait, so text typed during it is still taken. The passwords
    // are not among them: passwordChanged gets their setting fields at each change of the two
    // boxes.
    s.Latitude = txtLat->text().trimmed();
    s.Longitude = txtLon->text().trimmed();
    s.TxServerAddress = txtAdd->text().trimmed();
    s.TxServerUser = txtUser->text().trimmed();
    s.TxServerUrl = txtDir->text().trimmed();
    s.OperatorName = txtName->text().trimmed();
    s.DigiSitesAddress = txtDSadd->text().trimmed();
    s.DigiSitesUser = txtDSuser->text().trimmed();
    s.DigiSitesFolder = txtDSdir->text().trimmed();
    s.DigiSitesUploadOn = ckFtp->isChecked() ? -1 : 0;
    s.CwIdOn = ckCWID->isChecked();
    s.RepeaterToneOn = ckRptr->isChecked();
    s.SoundOkOn = ckOk->isChecked() ? 1 : 0;
    s.SoundFailedOn = ckFailed->isChecked() ? 1 : 0;
    m_host.showIndicators(s.CwIdOn, s.RepeaterToneOn);
    s.MaskPasswords = ckPass->isChecked();

    QStringList entries;
    for (int i = 0; i < lstFreq->count(); ++i)
        entries << lstFreq->item(i)->text();
    // A station set up here alone has no frequency yet: the entry its list
    // shows becomes its frequency below, as a choice in that list would.
    const int adopted = listfiles::entryForNoFrequency(entries, s.CurrentFrequency);
    // A result of -1 from entryForNoFrequency means that no entry is adopted, and the stored
    // frequency is looked up instead. If that finds no entry either, the index is negative and the
    // modem keeps its mode.
    const auto choice = listfiles::chooseFrequency(entries, adopted >= 0 ? entries.at(adopted) : s.CurrentFrequency);
    m_host.setFrequencyEntries(entries, adopted >= 0 ? adopted : choice.index);
    if (choice.index >= 0)
        m_host.setModemMode(choice.mode);

    // Without Server.txt the station cannot go on the air whatever the
    // settings hold: say so, and how to get the file.
    if (!SharedServerSet(m_app))
        m_app.info(NoSharedServerText(m_app));
    if (OwnStationSettingsComplete(s)) {
        // An adopted entry goes through the host's own frequency choice. Otherwise the old entry
        // is withdrawn before the new one is published, so that the station is not listed with
        // outdated settings beside the new ones.
        if (adopted >= 0) {
            m_host.chooseFrequency(entries.at(adopted));
        } else {
            co_await WithdrawOnAirEntry(m_app, s.OwnCallsign);
            co_await PublishOnAirEntry(m_app);
            m_host.listOnAir();
        }
        m_host.enableTransmitButtons();
    } else {
        // The settings are taken: the main window may close while the box
        // waits.
        m_host.setCloseBlocked(false);
        m_host.showIncompleteSettingsBox();
    }
    // The device lists are deleted at once, ahead of the window that parents them and goes later.
    delete m_cboIn;
    delete m_cboOut;
    // Releases the main window after the branch with complete settings; after the other branch it
    // repeats a release already made.
    m_host.setCloseBlocked(false);
    // The main window may have closed during a wait or while the box stood open, so the host is
    // asked before it is laid out and again before the refresh.
    if (!m_host.programClosed())
        m_host.formLayout();
    hide();
    if (!m_host.programClosed())
        m_host.refreshAfterSetup();
    // This coroutine still runs inside the object, so deletion is left to the event loop; a plain
    // delete would pull the window away from under it.
    deleteLater();
}
