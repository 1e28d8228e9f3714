#pragma once
// Image preparation plugged into the main window: its port (the two editors
// opened on a picture file), the picture-menu rows that open them, and what
// the editors need of the window (the TX pane, the received picture, the
// hand-over of their result).

#include "cropeditor.h"
#include "edithost.h"
#include "mainwindow/ports.h"
#include "overlayeditor.h"
#include "overlayhost.h"

#include <QObject>
#include <QPointer>

class AppState;
class MainWindow;
class ServerItem;

namespace imageprep {

class ImagePrep : public QObject, public ImagePrepPort, private EditHost, private OverlayHost {
    Q_OBJECT
public:
    // server: the record of what the station's web space holds (the station
    // link's), so that Tx does not upload the editors' result again.
    ImagePrep(AppState &app, MainWindow &window, ServerItem &server);
    ~ImagePrep() override;

    // ---- ImagePrepPort
    void showOverlayEditor(const QString &picturePath) override;
    void loadPic(const QString &picturePath) override;

    // The picture-menu rows: TX 1 (overlay editor), 3 and 4 (crop, colour)
    // and RX 6 (overlay editor on the received picture).
    void txMenuRow(int row);
    void rxMenuRow(int row);

    Form3 *overlayEditor() const { return m_form3; }
    frmEdit *pictureEditor() const { return m_edit; }

private:
    flow::Task<void> uploadFlow(QString path);
    // EditHost
    QString txItemPath() const override;
    QRect mainWindowFrame() const override;
    void setMainWindowAvailable(bool available) override;
    void closeTooltip() override;
    void showInTxPane(const QString &path, const QImage &picture) override;
    void uploadItem(const QString &path) override;
    void info(const QString &message) override;
    // OverlayHost
    QString selectedFile() const override;
    QImage txPanePicture() const override;
    flow::Task<QImage> lastRxPicture() const override;
    ReceptionInfo reception() const override;
    PopupMenus *popupMenus() const override;
    void handOver(const QString &path, const QImage &picture) override;
    void closeVideoPlayer() override;
    void openDocument(const QUrl &address) override;

    void setReceptionLabels();
    void placeInTxPane(const QImage &picture);
    // The TX captions of the written item at `path`: its picture size and
    // file size as they are now.
    void showTxCaption(const QString &path);
    QString lang(int k) const;

    AppState &m_app;
    MainWindow &m_window;
    ServerItem &m_server;
    QString m_editPath;
    ReceptionInfo m_reception;
    int m_editorsOpen = 0;
    QPointer<Form3> m_form3;
    QPointer<frmEdit> m_edit;

public:
    // How long the upload-failure box stays (tests shorten it).
    int failureBoxMs = 15000;
};

} // namespace imageprep
