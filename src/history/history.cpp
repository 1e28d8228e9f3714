#include "history.h"

#include "galleries.h"
#include "logwindow.h"
#include "widgets/menuowners.h"

namespace history {

History::History(HistoryHost &host, MenuOwners *owners) : m_host(host), m_owners(owners) {}

History::~History()
{
    closeRx30();
    closeTx30();
    if (m_log) {
        if (m_owners && m_owners->log == m_log.data())
            m_owners->log = nullptr;
        delete m_log;
    }
}

void History::showRx30(QWidget *pane)
{
    closeRx30();
    m_rx30 = new Rx30Window(m_host, pane);
    if (m_owners)
        m_owners->rx30 = m_rx30;
    m_rx30->Form_Load();
}

void History::closeRx30()
{
    if (!m_rx30)
        return;
    if (m_owners && m_owners->rx30 == m_rx30.data())
        m_owners->rx30 = nullptr;
    // Its own handlers may be running (a delete or a hand-over changes page).
    m_rx30->closePage();
    m_rx30 = nullptr;
}

void History::showTx30(QWidget *pane)
{
    closeTx30();
    m_tx30 = new Tx30Window(m_host, pane);
    if (m_owners)
        m_owners->tx30 = m_tx30;
    m_tx30->Form_Load();
}

void History::closeTx30()
{
    if (!m_tx30)
        return;
    if (m_owners && m_owners->tx30 == m_tx30.data())
        m_owners->tx30 = nullptr;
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
    m_log = new LogWindow(m_host);
    if (m_owners)
        m_owners->log = m_log;
    LogMenuOwner *owner = m_log.data();
    connect(m_log, &QObject::destroyed, this, [this, owner] {
        if (m_owners && m_owners->log == owner)
            m_owners->log = nullptr;
    });
    m_log->Form_Load();
}

void History::archiveChanged()
{
    if (m_log && !m_log->isClosing())
        m_log->archiveChanged();
}

} // namespace history
