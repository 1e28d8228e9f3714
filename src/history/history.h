#pragma once
// The history subsystem's one object, plugged into the main window's gallery
// port: it opens and closes the two gallery pages and the log window, owns
// their menus (5, 6 and 16) and passes the archive notices on to the log.

#include "galleries.h"
#include "logwindow.h"
#include "mainwindow/ports.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace history {

class HistoryHost;

class History : public QObject, public GalleryPort {
    Q_OBJECT
public:
    explicit History(HistoryHost &host);
    ~History() override;

    // Page 5 and page 6: built anew on every call, closed on every page change.
    void showRx30(QWidget *pane) override;
    void closeRx30() override;
    void showTx30(QWidget *pane) override;
    void closeTx30() override;
    // The log window: created on first use, brought forward afterwards.
    void showLog() override;
    void closeLog() override;
    // An item was archived: a loaded log lists all files again.
    void archiveChanged() override;

    Rx30Window *rx30() const { return m_rx30; }
    Tx30Window *tx30() const { return m_tx30; }
    LogWindow *log() const { return m_log; }

private:
    void registerMenus();
    HistoryHost &m_host;
    QPointer<Rx30Window> m_rx30;
    QPointer<Tx30Window> m_tx30;
    QPointer<LogWindow> m_log;
};

} // namespace history
