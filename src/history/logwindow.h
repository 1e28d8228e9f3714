#pragma once
// The log window over the RX archive: the list with its filters and
// statistics, the preview of the chosen row, the item menu (16) and the log
// book that sends a picture of the window itself.

#include "services/flow.h"

#include <QImage>
#include <QWidget>

class AniPicture;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class UniLabel;

namespace history {

class HistoryHost;

class LogWindow : public QWidget {
    Q_OBJECT
public:
    explicit LogWindow(HistoryHost &host);
    ~LogWindow() override;

    // Places and shows the window and starts the first listing.
    void Form_Load();
    // Starts the listing for filter index (0 all, 1 callsign, 2 frequency):
    // the folder is read on a thread of its own. One runs at a time: a
    // request during one runs one more listing after it. The first row is
    // previewed at the end.
    void optSort_MouseDown(int index);
    // The reception archived an item: list all files again.
    void archiveChanged() { optSort_MouseDown(0); }
    // Previews row `index`: the picture is decoded on a picture thread and
    // shown when it arrives, unless another row was asked for meanwhile.
    void ShowLogPreview(int index);
    void previewPressed(Qt::MouseButton button, bool animation);
    void cmdOpen_Click();

    void mnuCopyLogClick();
    void mnuSaveLogClick();
    void mnuLogDeleteImageClick();
    void mnuLogDigiClick();
    void mnuLogToTxClick();
    void mnuLogBookToTxClick();

    // The picture of the log book: the window's client area.
    QImage logBookPicture();

    QListWidget *lstLog = nullptr;
    QRadioButton *optSort[3] = {};
    QLineEdit *txtCall = nullptr;
    QComboBox *cboFreq = nullptr;
    UniLabel *lblSort = nullptr;
    UniLabel *lblImages = nullptr;
    QPushButton *cmdOpen = nullptr;
    QWidget *picLog = nullptr;
    UniLabel *imgLog = nullptr;
    AniPicture *aniLog = nullptr;
    int listings() const { return m_listings; }
    // A listing runs, or the preview waits for its picture.
    bool isListing() const { return m_listing; }
    bool isPreviewing() const { return m_previewing; }
    bool isClosing() const { return m_closing; }

protected:
    void closeEvent(QCloseEvent *e) override;
    // A caption that changed its size (a language change re-captions the
    // open windows) places the filters anew.
    bool event(QEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    flow::Task<void> listings(int index);
    flow::Task<void> runListing(int index);
    flow::Task<void> showPreview(int request, QString path, QString call, QString kind);
    flow::Task<void> copyPreview(int request, QString file);
    flow::Task<void> markDeleted(QString path, QImage placeholder);
    QString rowPath(int row, QString *callsign = nullptr);
    QString selectedSender();
    void previewError();
    void savePosition();
    // Places the filter boxes right of their options' captions, and the
    // statistics and folder button right of the boxes.
    void layoutFilters();
    // Shows the statistics (or the text of an empty archive, `folder` empty)
    // fitted to the label's width; kept for a later change of that width.
    void showStatistics(const QString &text, const QString &folder);

    HistoryHost &m_host;
    bool m_listing = false;
    bool m_pending = false;
    int m_pendingIndex = 0;
    int m_listings = 0;
    bool m_closing = false;
    bool m_archiveEmpty = false; // nothing archived yet: nothing to preview
    QString m_statistics;        // the statistics as they were made, unshortened
    QString m_statisticsFolder;  // their folder ("" for the empty archive's text)
    bool m_previewing = false;
    int m_previewRequest = 0;
    int m_copyRequest = 0;
    QImage m_preview;        // the previewed video's still
    QString m_previewFile;   // the previewed picture's file
};

// The placeholder written over a deleted archive file: 263 x 196, the white
// words (the language's "Image deleted") on dark red.
QImage DeletedPicture(const QString &words);
// Writes a picture as a BMP file, replacing the target only when it was
// written whole.
bool SaveBmp(const QImage &picture, const QString &path);

} // namespace history
