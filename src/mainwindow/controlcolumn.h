#pragma once
// The control column: three frames beside the picture area. Each owns its
// controls (named as the window's parts are), places them from the window's
// layout, and offers setters and signals; the station link and the main
// window use those, not the controls.
//   RxFrame     "Image from" and the caller's callsign, the information strip
//               (scale, mode, signal report) and the modem's spectrum view
//   TxFrame     load, the upload notice, Tx, CQ/73, the CW-ID and repeater
//               marks, the transmit progress bar, the frequency box, Tune
//   OnAirFrame  the on-air list and the RX-OK list with their labels

#include "paneparts.h"
#include "widgets/tooltip.h"

#include <QPointer>
#include <QStringList>

class ModemView;
class QComboBox;
class QLabel;
class QListWidget;
class Tooltip;
class UniLabel;
namespace mainlayout { struct Layout; }

class RxFrame : public FramePanel {
    Q_OBJECT
public:
    explicit RxFrame(QWidget *parent);

    void applyLayout(const mainlayout::Layout &l);

    // The caller's callsign, red when blocked.
    void setCall(const QString &text, bool blocked);
    void setModeText(const QString &text);
    // The scale label ("Frequency" or "Tone").
    void setScaleText(const QString &text);
    QString scaleText() const;
    void setSignalText(const QString &text);
    // The spectrum view's dial: RfFrequency in Hz (0: audio-tone scale); the
    // sideband only changes with a radio frequency.
    void setDial(bool lowerSideband, int rfFrequencyHz);
    // The spectrum view draws the modem's display and level by the modem's
    // display handle (0 until the window has loaded: nothing is drawn).
    void setDisplayHandle(int handle) { m_displayHandle = handle; }
    void drawDisplay();
    void drawLevel();

    UniLabel *lblFrom = nullptr;
    QWidget *picCall = nullptr;
    UniLabel *lblCall = nullptr;
    QWidget *picInfo = nullptr, *picFreq = nullptr, *picMode = nullptr, *picSNR = nullptr;
    QLabel *lblFreq = nullptr, *lblMode = nullptr, *lblSNR = nullptr;
    QWidget *picView = nullptr;
    ::ModemView *ModemView = nullptr;     // the modem's spectrum view

signals:
    // The scale label was clicked (it switches tone and radio frequency).
    void scaleClicked();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    int m_displayHandle = 0;
};

class TxFrame : public FramePanel {
    Q_OBJECT
public:
    explicit TxFrame(QWidget *parent);

    void applyLayout(const mainlayout::Layout &l);
    // The balloon tips of the CW-ID and repeater marks.
    void setTooltip(Tooltip *tip) { m_tooltip = tip; }

    enum Button { Tune, Tx, CQ };
    void setButtonCaption(Button b, const QString &caption);
    // Load disabled while transmitting; Load, Tx and Tune enabled otherwise.
    void setTransmitBusy(bool busy);
    void setLoadEnabled(bool on);
    void setTxEnabled(bool on);
    void setTuneEnabled(bool on);
    void setCqEnabled(bool on);
    // While the current item is being prepared or uploaded, Load, Tx and
    // CQ/73 stay disabled whatever the setters above ask; when it ends they
    // take the state last asked for.
    void setItemBusy(bool busy);
    // The notice under the load button and its background.
    void setUploadNotice(const QString &text);
    void setUploadNoticeColour(const QColor &c);
    // The progress bar filled to part/whole of its track (nothing for part <= 0).
    void setProgress(qint64 part, qint64 whole);
    void setCwIdMark(bool on);
    void setRepeaterToneMark(bool on);
    // The frequency box: its entries, the chosen one, its text.
    void setFrequencies(const QStringList &entries);
    QStringList frequencies() const;
    void chooseFrequency(int index);
    void setFrequencyText(const QString &text);

    SkinButton loadPicButton;           // picLoadPic (imgLoadPic + cmdLoadPic)
    QWidget *picUploading = nullptr;
    UniLabel *lblUploading = nullptr;
    SkinButton transmitButton;          // picTransmit (imgTransmit + cmdTx)
    SkinButton cqButton;                // piccmdCQ (imgCQ + cmdCQ)
    UniLabel *lblIDon = nullptr, *lblRPTRon = nullptr;
    QWidget *picTxProg = nullptr;
    QLabel *lblTxProg = nullptr;
    QComboBox *cboFreq = nullptr;
    SkinButton tuneButton;              // picTune (imgTune + cmdTune)

signals:
    void loadClicked();
    void txClicked();
    void tuneClicked();
    // The CQ/73 button pressed with the left button at x of its width.
    void cqPressed(int x, int width);
    // An entry of the frequency box was chosen (its text).
    void frequencyChosen(const QString &entry);

private:
    void applyEnabled();

    QPointer<Tooltip> m_tooltip;
    bool m_loadWanted = true;
    bool m_txWanted = true;
    bool m_cqWanted = true;
    bool m_itemBusy = false;
};

class OnAirFrame : public FramePanel {
    Q_OBJECT
public:
    explicit OnAirFrame(QWidget *parent);

    void applyLayout(const mainlayout::Layout &l);

    // The on-air rows; the chosen row stays chosen when it still exists.
    void setOnAirRows(const QStringList &rows);
    void setOnAirLabel(const QString &text);
    // The RX-OK rows with their tips (an empty tip: none); the chosen row
    // stays chosen when its station is still listed.
    void setRxOkRows(const QStringList &rows, const QStringList &tips);
    void setRxOkLabel(const QString &text);
    void setRxOkLabelColour(const QColor &colour);
    // The row of a list under a point of its viewport, or -1 over no row.
    static int ItemUnderMouse(const QListWidget *list, const QPoint &inViewport);

    UniLabel *lblOnAir = nullptr;
    QListWidget *lstOnAir = nullptr;
    QLabel *lblRxOk = nullptr;
    QListWidget *lstRxOk = nullptr;

signals:
    // The right button on the RX-OK list while it has rows (screen point).
    void rxOkMenuRequested(const QPoint &globalPos);
    // A click on the on-air count (the list is to be read again).
    void onAirCountClicked();
    // A button pressed on the on-air list; `row` is the row the press chose
    // (-1 over no row).
    void onAirPressed(Qt::MouseButton button, const QPoint &globalPos, int row);
    // The pointer moved over the on-air list: the row under it (-1: none) and
    // its point in the list.
    void onAirHovered(int row, const QPoint &inList);

protected:
    bool eventFilter(QObject *o, QEvent *e) override;
};
