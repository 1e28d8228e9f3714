#pragma once
// ModemView: the modem's spectrum view. A waterfall from 0 to 3,000 Hz with
// the latest spectrum drawn over it, the receive carrier marked, the input
// level at the left edge and a scale under it in audio tone or, when
// RfFrequency is set, in dial frequency (mirrored for lower sideband).
//
// Members: RfFrequency (Hz; 0 = tone scale), LowerSideband, and the view
// settings given at start-up (ViewSetting3, 4, 7, 8, 15; stored).
// Methods: DrawDisplay(handle) adds the modem's newest spectrum as a
// waterfall line, DrawLevel(handle) redraws the level; the handle is the
// Modem's DisplayHandle. Event: ViewNotify(tone in Hz) on a click.

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <vector>

class QPainter;

class ModemView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int RfFrequency READ RfFrequency WRITE setRfFrequency)
    Q_PROPERTY(bool LowerSideband READ LowerSideband WRITE setLowerSideband)

public:
    explicit ModemView(QWidget *parent = nullptr);

    int RfFrequency() const { return rfHz_; }
    void setRfFrequency(int hz);
    bool LowerSideband() const { return lsb_; }
    void setLowerSideband(bool lsb);

    int ViewSetting3() const { return setting3_; }
    void setViewSetting3(int v) { setting3_ = v; }
    int ViewSetting4() const { return setting4_; }
    void setViewSetting4(int v) { setting4_ = v; }
    bool ViewSetting7() const { return setting7_; }
    void setViewSetting7(bool v) { setting7_ = v; }
    int ViewSetting8() const { return setting8_; }
    void setViewSetting8(int v) { setting8_ = v; }
    bool ViewSetting15() const { return setting15_; }
    void setViewSetting15(bool v) { setting15_ = v; }

    void DrawDisplay(int &handle);
    void DrawLevel(int &handle);

    QSize sizeHint() const override { return {400, 140}; }

signals:
    void ViewNotify(int ToneHz);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;

private:
    QRect plotRect() const;
    void paintLevel(QPainter &p);

    QImage waterfall_;           // ring of lines, newest at row_
    QPixmap scale_;              // the scale strip as last drawn
    QString scaleKey_;           // its width and dial setting
    int row_ = 0;
    std::vector<float> lineDb_;  // latest line, dB per column
    float floorDb_ = -60.0f;     // tracked noise floor
    float shownFloorDb_ = -60.0f; // the floor drawn from (viewscale::shownFloor)
    long lines_ = 0;
    int carrierHz_ = 1500;
    int level_ = 0;              // 0..32767
    double snr_ = 0;
    int rfHz_ = 0;
    bool lsb_ = false;
    int setting3_ = 0, setting4_ = 0, setting8_ = 0;
    bool setting7_ = false, setting15_ = false;
};
