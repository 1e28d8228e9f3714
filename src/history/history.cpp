/*
 * Holds the two gallery pages and the log window and passes menu clicks to whichever is open. The
 * constructor registers the menu handlers with the host's table, and the destructor clears them
 * before the windows go, since the handlers capture this object. Showing a gallery replaces its
 * previous page, while a log that is already open is brought forward instead.
 */
#include "history.h"

#include "historyhost.h"
#include "widgets/menutables.h"

namespace history {

History::History(HistoryHost &host) : m_host(host)
{
    registerMenus();
}

History::~History()
{
    if (MenuTables *t = m_host.menuTables()) {
        for (int menu : {5, 6, 16})
            t->clear(menu);
    }
    closeRx30();
    closeTx30();
    // Destroyed at once, unlike the galleries, whose closePage puts off their deletion; deleting a
    // null pointer does nothing.
    delete m_log;
}

void History::registerMenus()
{
    MenuTables *t = m_host.menuTables();
    if (!t)
        return;
    t->setMenu(5, [this](int row, const QString &, int opt) {
        // Looked up at each click, not captured, because the handler stays registered while pages
        // come and go.
        Rx30Window *w = m_rx30;
        if (!w)
            return;
        switch (row) {
        case 0: w->mnuCopyLastRxClick(); break;
        case 1: w->mnuSaveLast30Click(); break;
        case 2: w->mnuLast30DeleteClick(opt); break;
        case 3: w->mnuLast30RxToTxClick(); break;
        case 4: w->mnuRx30DigiClick(); break;
        default: break;
        }
    });
    t->setMenu(6, [this](int row, const QString &, int) {
        Tx30Window *w = m_tx30;
        if (!w)
            return;
        switch (row) {
        case 0: w->mnuCopyLastTxClick(); break;
        case 1: w->mnuLast30TxToTxClick(); break;
        case 2: w->mnuTx30DigiClick(); break;
        default: break;
        }
    });
    t->setMenu(16, [this](int row, const QString &, int) {
        LogWindow *w = m_log;
        // A log that is closing counts as none, here and in the methods below.
        if (!w || w->isClosing())
            return;
        switch (row) {
        case 0: w->mnuCopyLogClick(); break;
        case 1: w->mnuSaveLogClick(); break;
        case 2: w->mnuLogDeleteImageClick(); break;
        case 3: w->mnuLogDigiClick(); break;
        case 4: w->mnuLogToTxClick(); break;
        case 5: w->mnuLogBookToTxClick(); break;
        default: break;
        }
    });
}

void History::showRx30(QWidget *pane)
{
    closeRx30();
    m_rx30 = new Rx30Window(m_host, pane);
    m_rx30->Form_Load();
}

void History::closeRx30()
{
    // Its own handlers may be running (a delete or a hand-over changes page).
    if (m_rx30)
        m_rx30->closePage();
    // Dropped at once although the page itself lives a little longer, so that no menu click
    // reaches a closing page.
    m_rx30 = nullptr;
}

void History::showTx30(QWidget *pane)
{
    closeTx30();
    m_tx30 = new Tx30Window(m_host, pane);
    m_tx30->Form_Load();
}

void History::closeTx30()
{
    if (m_tx30)
        m_tx30->closePage();
    m_tx30 = nullptr;
}

void History::showLog()
{
    if (m_log && !m_log->isClosing()) {
        m_log->show();
        m_log->raise();
        m_log->activateWindow();
        return;
    }
    // Reached with no log or with one still closing, which is not reused.
    m_log = new LogWindow(m_host);
    m_log->Form_Load();
}

void History::closeLog()
{
    if (m_log && !m_log->isClosing())
        m_log->close();
}

void History::archiveChanged()
{
    if (m_log && !m_log->isClosing())
        m_log->archiveChanged();
}

} // namespace history
