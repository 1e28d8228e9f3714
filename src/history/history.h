#pragma once
// The history subsystem's one object: it opens and closes the two gallery
// pages and the log window, registers their menus while they exist and
// passes the archive notices on to the log.

#include "galleries.h"
#include "logwindow.h"

#include <QObject>
#include <QPointer>

class QWidget;
struct MenuOwners;

namespace history {

class HistoryHost;

class History : public QObject {
    Q_OBJECT
public:
    // `owners` receives the gallery and log windows while they exist.
    History(HistoryHost &host, MenuOwners *owners);
    ~History() override;

    // Page 5 and page 6: built anew on every call, closed on every page change.
    void showRx30(QWidget *pane);
    void closeRx30();
    void showTx30(QWidget *pane);
    void closeTx30();
    // The log window: created on first use, brought forward afterwards.
    void showLog();
    // An item was archived: a loaded log lists all files again.
    void archiveChanged();

    Rx30Window *rx30() const { return m_rx30; }
    Tx30Window *tx30() const { return m_tx30; }
    LogWindow *log() const { return m_log; }

private:
    HistoryHost &m_host;
    MenuOwners *m_owners;
    QPointer<Rx30Window> m_rx30;
    QPointer<Tx30Window> m_tx30;
    QPointer<LogWindow> m_log;
};

} // namespace history
