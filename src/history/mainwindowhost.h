#pragma once
// The history windows' host over the running program: the main window (its
// popup menus, boxes, status panel and ports) and its TX pane. The one place
// of this subsystem that names the main window's controls.

#include "handover.h"
#include "historyhost.h"

class MainWindow;
class ServerItem;

namespace history {

class MainWindowHost : public HistoryHost, public TxHandOverTarget {
public:
    // `server` records what the station's web space holds (the Tx button's
    // check uses the same one).
    MainWindowHost(AppState &app, MainWindow &window, ServerItem &server);

    // ---- HistoryHost
    AppState &app() override { return m_app; }
    QWidget *mainWindow() override;
    void showPage(int page) override;
    void openMenu(QPoint screenPos, int mnu, int opt) override;
    MenuTables *menuTables() override;
    void closeMenus() override;
    Tooltip *tooltip() override;
    void openViewer() override;
    void startVideo(const QString &path, int source) override;
    void closeVideoPlayer() override;
    QPixmap errorPagePicture() override;
    QPixmap videoPicture() override;
    void reloadRxPane() override;
    bool confirmDelete(const QString &shownName, QWidget *parent) override;
    QString saveFileDialog(const QString &filter, const QString &proposal, const QString &folder,
                           QWidget *owner) override;
    QDateTime now() override { return QDateTime::currentDateTime(); }
    void showStatus(const QString &text, bool red) override;
    void showPublishing(const QString &notice) override;
    void setStatusProgress(qint64 done, qint64 total) override;
    void hideStatus() override;
    QStringList frequencies() override;
    QString currentFrequency() override;
    void openFolder(const QString &folder) override;
    void infoBox(const QString &text) override;
    void setTabStops(QListWidget *list, const QVector<int> &stops) override;
    TxHandOverTarget &txPane() override { return *this; }

    // ---- TxHandOverTarget
    void setUploadStatus(const QString &text, bool done) override;
    void clearTxPicture() override;
    void setTxItem(const QString &path, const QString &itemName) override;
    void showTxStill(const QImage &picture, const QRectF &fit) override;
    void showTxAnimation(const QString &path, const QRectF &fit) override;
    QSize playTxVideo(const QString &path) override;
    void showTxPage() override;
    flow::Task<bool> uploadCurrentItem(QString uploadPath, QString itemPath) override;
    void showUploadFailure() override;
    void setTxCaptions(const QString *sender, const QString &itemLine) override;
    void focusTxButton() override;
    QObject *handOverOwner() override;

private:
    AppState &m_app;
    MainWindow *m_window;
    ServerItem &m_server;
};

} // namespace history
