#pragma once
// The crop and colour editor (frmEdit): the TX pane's picture unedited on the
// left and a working copy on the right, with a crop rectangle (crop mode) or
// four colour sliders with a live preview (colour mode). Done writes the
// result over the item's file and hands it to the TX pane and the server.

#include "cropmath.h"

#include "services/flow.h"

#include <QImage>

#include <QPointer>
#include <QWidget>

class AppState;
class QGroupBox;
class QLabel;
class QPushButton;
class Slider;

namespace imageprep {

class EditHost;

// A picture box of the editor: shows its picture stretched over its model
// size (fractional pixels), optionally with the yellow crop rectangle.
class EditPictureBox : public QWidget {
    Q_OBJECT
public:
    explicit EditPictureBox(QWidget *parent);
    void setModelRect(const QRectF &r);      // place and size in the parent
    QRectF modelRect() const { return m_model; }
    void setPicture(const QImage &picture);
    QImage picture() const { return m_picture; }
    void setCrop(const QRectF &r, bool visible);
    // Widget pixels to model pixels.
    QPointF toModel(const QPointF &p) const;

signals:
    void mouseDown(double x, double y);
    void mouseMove(double x, double y);
    void mouseUp();

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    QRectF m_model;
    QImage m_picture;
    QRectF m_crop;
    bool m_cropVisible = false;
};

class frmEdit : public QWidget {
    Q_OBJECT
public:
    frmEdit(AppState &app, EditHost &host);
    ~frmEdit() override;

    // Opens the editor when it is not open (the opening sequence), then loads
    // the TX pane's picture; returns it. Opening takes the picture's decode:
    // the editor shows itself when it has come, or goes when there is no
    // picture to edit (the information box says so). Null while an opening
    // runs.
    static frmEdit *loadPic(QPointer<frmEdit> &instance, AppState &app, EditHost &host, bool cropMode);
    void loadPic();

    bool cropMode() const { return m_cropMode; }
    bool cropPending() const { return m_cropPending; }
    QString file() const { return m_file; }
    const EditLayout &layout() const { return m_layout; }
    QRectF originalPlace() const;
    QRectF editPlace() const;
    QRectF cropRect() const { return m_crop.rect; }
    CropTracker &crop() { return m_crop; }
    QImage editedPicture() const { return m_edited; }
    QImage sourcePicture() const { return m_source; }
    QImage previewPicture() const;
    EditPictureBox *editBox() const { return m_picEdit; }

    // The controls, for the hand and for tests.
    QPushButton *cmdCrop = nullptr, *cmdUndo = nullptr, *cmdDone = nullptr;
    QPushButton *cmdUndoChange = nullptr, *cmdBCdone = nullptr;
    Slider *hscBrightness = nullptr, *hscContrast = nullptr, *hscColor = nullptr, *hscHue = nullptr;
    QLabel *lblBvalue = nullptr, *lblCvalue = nullptr, *lblColorValue = nullptr, *lblHueValue = nullptr;

    void cmdCrop_Click();
    void cmdUndo_Click();
    void cmdDone_Click();
    void cmdBCdone_Click();
    void cmdUndoChange_Click();

protected:
    void closeEvent(QCloseEvent *e) override;
    // A crop button's caption that changed its size (a language change
    // re-captions the open windows) fits the crop frame anew.
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    flow::Task<void> Form_Load(bool cropMode);
    void layoutControls();
    void setCaptions();
    void ApplyColorAdjust(const QImage &source, EditPictureBox *target);
    void ApplyColorAdjust(const QImage &source, QImage *target);
    void sliderChanged(Slider *s, QLabel *value);
    void picEdit_MouseDown(double x, double y);
    void picEdit_MouseMove(double x, double y);
    void picEdit_MouseUp();
    void showCrop();
    QString lang(int k) const;

    AppState &m_app;
    EditHost &m_host;
    EditLayout m_layout;
    bool m_cropMode = true;
    bool m_loading = false;
    bool m_opening = false;      // the opening waits for the picture
    bool m_cropPending = false;
    bool m_placed = false;       // crop rectangle placed since opening
    QString m_file;              // the TX item taken at opening
    QImage m_source;             // picInv: the picture at full size
    QImage m_shown;              // m_source fitted into what the boxes can show
    QImage m_edited;             // picEdited
    CropTracker m_crop;

    QWidget *m_picOuter = nullptr;
    EditPictureBox *m_picOriginol = nullptr;
    EditPictureBox *m_picEdit = nullptr;
    QGroupBox *m_frCrop = nullptr;
    QGroupBox *m_frame1 = nullptr;
    QLabel *m_lblBrightness = nullptr, *m_lblContrast = nullptr, *m_lblColor = nullptr, *m_lblHue = nullptr;
};

} // namespace imageprep
