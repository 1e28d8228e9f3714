#pragma once
// The settings window: a child of the main window covering its client area,
// where the operator edits the station settings. It edits AppState's settings
// record directly (the main window writes the settings file at exit) and
// gives some values to the modem at once. Opening runs Form_Load; the Close
// button runs the closing sequence and removes the window.

#include "mainwindow/paneparts.h"
#include "setuphost.h"
#include "setuplayout.h"
#include "widgets/combobox.h"

#include "services/flow.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QWidget>

class AppState;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class Slider;
class UniButton;
class UniLabel;

class frmSetup : public QWidget {
    Q_OBJECT
public:
    frmSetup(AppState &app, SetupHost &host, SetupDialogs dialogs = SetupDialogs::standard());
    ~frmSetup() override;

    // The opening sequence; the window shows itself over the host window.
    void Form_Load();
    // The closing sequence; the window deletes itself at its end.
    void cmdCloseMe_Click();
    // True once the closing sequence has started (the window then goes).
    bool closing() const { return m_closing; }

    // ---- handlers (public so tests drive them as the controls do)
    void cmdAdd_Click();
    void cmdRemove_Click();
    void cboGuiSize_Click(int row);
    void cboLanguage_Click(int row);
    void cboSaveRx_Click(int row);
    void cmdSaveRx_Click();
    void cboCommPort_Click(int row);
    void cboIn_Selected(int row);
    void cboOut_Selected(int row);
    void cmdTune_Click();
    bool tuneOn() const;
    void cmdVolume_MouseDown(double x);
    void cmdHello_Click();
    void cmdMug_Click();
    void cmdColor_Click();
    void cmdTxtColor_Click();
    void imgImage_MouseDown(int index, Qt::MouseButton button);
    void cmdApply_Click();
    void cmdCancel_Click();
    void ApplyTheme();
    void soundLabel_MouseDown(const QString &fileName, Qt::MouseButton button);
    void txtAdd_KeyUp();

    // Controls by their names (the layout's names).
    template <class T> T *control(const QString &name) const { return findChild<T *>(name); }
    const setuplayout::Layout &layout() const { return m_layout; }
    frmComboBox *cboIn() const { return m_cboIn; }
    frmComboBox *cboOut() const { return m_cboOut; }
    SkinButton imageButton(const QString &stem) const { return m_buttons.value(stem); }
    QColor previewBackground() const { return m_previewBack; }
    QColor previewText() const { return m_previewText; }

    // The field controls.
    QLineEdit *txtCall = nullptr, *txtName = nullptr, *txtLat = nullptr, *txtLon = nullptr;
    QLineEdit *txtAdd = nullptr, *txtUser = nullptr, *txtPass = nullptr, *txtDir = nullptr;
    QLineEdit *txtDSadd = nullptr, *txtDSuser = nullptr, *txtDSpass = nullptr, *txtDSdir = nullptr;
    QLineEdit *txtFreq = nullptr;
    QCheckBox *ckPass = nullptr, *ckDSpass = nullptr, *ckFtp = nullptr, *ckCWID = nullptr, *ckRptr = nullptr;
    QCheckBox *ckSaveRx = nullptr, *ckOk = nullptr, *ckFailed = nullptr, *ckOnOff = nullptr, *ckGreet = nullptr;
    QRadioButton *optVoice[2] = {nullptr, nullptr};
    QListWidget *lstFreq = nullptr;
    QComboBox *cboCommPort = nullptr, *cboGuiSize = nullptr, *cboLanguage = nullptr, *cboSaveRx = nullptr;
    Slider *sliTxMod = nullptr;
    QLabel *imgMugShot = nullptr;
    QLabel *imgImage[3] = {nullptr, nullptr, nullptr};
    UniLabel *lblRxFolder = nullptr, *lblTxOut = nullptr, *lblDownloadOk = nullptr, *lblDownloadFailed = nullptr;
    QWidget *picVol = nullptr;
    QLabel *lblVol = nullptr;
    UniButton *cmdVolume = nullptr, *cmdHello = nullptr;

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void buildControls();
    void LayoutSetup();
    void createDeviceLists();
    void fitToCaptions();
    void fitCaptionRows();
    void ApplyCaptions();
    void fillFields();
    void showMugShot(const QImage &picture);
    void drawVolumeBar();
    void sliTxMod_Change();
    void txtCall_Change();
    void passwordChanged(QLineEdit *box, QString *setting);
    void maskClicked(QCheckBox *own, QCheckBox *other, QLineEdit *box);
    void setTuneFace(bool on);
    void stopTuneIfRunning();
    // The stored button skin, decoded on a picture thread while the events
    // run (callers guard themselves).
    flow::Task<QImage> skinPicture() const;
    // Shows the skin of "Button image.bmp" on the Color button, or on every
    // button.
    flow::Task<void> showSkin(bool everyButton);
    // The flows of the window's presses and of its opening and closing.
    flow::Task<void> greet(QString text);
    flow::Task<void> chooseMugShot();
    flow::Task<void> chooseSample(int index);
    flow::Task<void> applyColours();
    flow::Task<void> showPictures();
    flow::Task<void> closeSetup();
    void message(const QString &text);
    QString lang(int k) const;
    QWidget *containerFor(const QString &name) const;

    AppState &m_app;
    SetupHost &m_host;
    SetupDialogs m_dialogs;
    setuplayout::Layout m_layout;
    QString CallsignAtOpen;
    QHash<QString, SkinButton> m_buttons; // by name stem: "CloseMe", "Tune", ...
    QHash<QString, QFrame *> m_frames;
    QPointer<frmComboBox> m_cboIn, m_cboOut;
    QColor m_previewBack, m_previewText;
    QImage m_previewSkin;
    QImage m_samples[3];
    QColor m_tuneFace;
    bool m_filling = false;
    bool m_closing = false;
    bool m_greeting = false;     // the greeting is being spoken
    quint64 m_skinRuns = 0;      // looks at the skin: a later one replaces an earlier
};
