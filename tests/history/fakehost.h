/*
 * Plays the program around the history pages without a main window. What the pages ask for lands
 * in plain fields that a test reads afterwards, and what they want to know, such as dialog answers
 * and the time, comes from fields a test sets beforehand. One object fills both roles, because
 * txPane() hands back the host itself. Page changes go to the History plugged into pages, and
 * uploads are passed on to the ServerItem member.
 */
#pragma once
// A host for the history windows in tests: records what the windows ask of
// the program, switches pages like the main window and offers a TX pane.

#include "services/flowwait.h"
#include "history/handover.h"
#include "history/history.h"
#include "history/historyhost.h"
#include "services/appstate.h"
#include "services/currentitem.h"
#include "widgets/menutables.h"
#include "widgets/tooltip.h"

#include <QListWidget>
#include <QPainter>
#include <QWidget>

struct FakeHost : history::HistoryHost, history::TxHandOverTarget {
    AppState &state;
    // Not owned. History is built from the host, so this can only be set afterwards; showPage uses
    // it unchecked and must not run before that.
    history::History *pages = nullptr;
    QWidget page5, page6;
    Tooltip tip;
    MenuTables tables;
    ServerItem server;

    // what the windows asked for
    int lastMenu = 0, lastMenuOpt = -1, viewerOpened = 0, rxReloads = 0, failures = 0, focus = 0;
    QString videoPath;
    int videoSource = 0;
    QStringList statuses, infoBoxes;
    QString proposal, dialogFilter;
    QString saveAnswer;               // the save dialog's answer
    bool confirmAnswer = true;
    QString confirmName;   // the name the last trash question asked about
    // Runs while the trash question counts as open, so a test can change the history between
    // question and answer.
    std::function<void()> duringConfirm;
    // A fixed time makes trailers predictable: this one is written as "03/07/2024  9:05 pm".
    QDateTime clock = QDateTime(QDate(2024, 3, 7), QTime(21, 5));
    // TX pane
    QString txItem, txItemName, txSender, txLine, txStatus, txAnimation;
    QImage txStill;
    bool txGreen = false;

    explicit FakeHost(AppState &a) : state(a)
    {
        page5.resize(685, 560);
        page6.resize(685, 560);
    }

    AppState &app() override { return state; }
    QWidget *mainWindow() override { return nullptr; }
    void showPage(int page) override
    {
        // Both galleries close whatever page is asked for. Asking for the page already open
        // therefore builds it anew, and page 2 leaves neither gallery open.
        pages->closeRx30();
        pages->closeTx30();
        if (page == 5)
            pages->showRx30(&page5);
        else if (page == 6)
            pages->showTx30(&page6);
    }
    void openMenu(QPoint, int mnu, int opt) override
    {
        lastMenu = mnu;
        lastMenuOpt = opt;
    }
    MenuTables *menuTables() override { return &tables; }
    void closeMenus() override {}
    Tooltip *tooltip() override { return &tip; }
    void openViewer() override { ++viewerOpened; }
    void startVideo(const QString &path, int source) override
    {
        videoPath = path;
        videoSource = source;
    }
    void closeVideoPlayer() override {}
    QPixmap errorPagePicture() override { return placeholder(Qt::darkRed); }
    QPixmap videoPicture() override { return placeholder(Qt::darkBlue); }
    static QPixmap placeholder(Qt::GlobalColor c)
    {
        // The size of SlotPlaceholderRect, 92 x 84.
        QPixmap p(92, 84);
        p.fill(c);
        return p;
    }
    void reloadRxPane() override { ++rxReloads; }
    bool confirmDelete(const QString &name, QWidget *) override
    {
        confirmName = name;
        if (duringConfirm)
            duringConfirm();
        return confirmAnswer;
    }
    QString saveFileDialog(const QString &filter, const QString &p, const QString &, QWidget *) override
    {
        dialogFilter = filter;
        proposal = p;
        return saveAnswer;
    }
    QDateTime now() override { return clock; }
    void showStatus(const QString &text, bool) override { statuses << text; }
    // The publishing panel: its notices, the bar's steps, whether it is up.
    QStringList notices;
    // Each step is kept, so a test can check that the bar starts at 0 and ends at the total.
    QList<qint64> progress;
    qint64 progressTotal = 0;
    bool panelUp = false;
    void showPublishing(const QString &notice) override
    {
        notices << notice;
        panelUp = true;
    }
    void setStatusProgress(qint64 done, qint64 total) override
    {
        progress << done;
        progressTotal = total;
    }
    void hideStatus() override { panelUp = false; }
    QStringList frequencies() override { return {QStringLiteral("7.040"), QStringLiteral("14.230")}; }
    QString currentFrequency() override { return QStringLiteral("14.230"); }
    void infoBox(const QString &text) override { infoBoxes << text; }
    QStringList foldersOpened;
    void openFolder(const QString &folder) override { foldersOpened << folder; }
    void setTabStops(QListWidget *, const QVector<int> &) override {}
    history::TxHandOverTarget &txPane() override { return *this; }

    void setUploadStatus(const QString &text, bool done) override
    {
        txStatus = text;
        txGreen = done;
    }
    void clearTxPicture() override
    {
        txStill = QImage();
        txAnimation.clear();
    }
    void setTxItem(const QString &path, const QString &name) override
    {
        txItem = path;
        txItemName = name;
    }
    void showTxStill(const QImage &picture, const QRectF &) override { txStill = picture; }
    void showTxAnimation(const QString &path, const QRectF &) override { txAnimation = path; }
    QSize playTxVideo(const QString &path) override
    {
        // Shares videoPath and videoSource with the galleries; source 1 marks the TX pane, while
        // they pass 2 and 3. The returned size is fixed, not read from the file.
        startVideo(path, 1);
        return {320, 240};
    }
    void showTxPage() override { showPage(2); }
    // The strings are taken by value because the coroutine suspends at the upload and must not
    // depend on the caller's strings still existing.
    flow::Task<bool> uploadCurrentItem(QString uploadPath, QString itemPath) override
    {
        state.setUploadFailed(false);
        const bool ok = co_await server.upload(state, uploadPath, itemPath);
        // The flag is wiped after the upload as well, so callers learn of a failure from the
        // returned value alone.
        state.setUploadFailed(false);
        co_return ok;
    }
    void showUploadFailure() override { ++failures; }
    void setTxCaptions(const QString *sender, const QString &line) override
    {
        // A null sender keeps the earlier one; the line is replaced in either case.
        if (sender)
            txSender = *sender;
        txLine = line;
    }
    void focusTxButton() override { ++focus; }
};
