/*
 * Lets a test process drive and watch the station through plain files, by polling them with timers
 * in the window's event loop. The install step reads the environment once and starts a timer for
 * each hook asked for; the window is each timer's parent, so they end with it. One path turns the
 * labels, lists and map into text and writes it out when it changes, the others turn a trigger
 * file or command lines into loads, tab clicks and button presses.
 */
#include "testhooks.h"

#include "services/appstate.h"
#include "services/flow.h"

#include "digisites/mapwindow.h"
#include "mainwindow/mainwindow.h"
#include "modem/modem.h"
#include "services/filesave.h"
#include "widgets/unicontrols.h"

#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

namespace testhooks {

namespace {

// One line per value; line breaks inside a value become blanks so that a
// value never spans lines.
void addLine(QString &out, const char *name, const QString &value)
{
    QString v = value;
    // A CR LF pair becomes two blanks. TABs stay, because the map label lines carry their
    // coordinates behind TABs inside the value.
    v.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    out += QLatin1String(name) + QLatin1Char('\t') + v + QLatin1Char('\n');
}

QString textOf(const QLabel *l) { return l ? l->text() : QString(); }

void addRows(QString &out, const char *name, const QListWidget *list)
{
    if (!list)
        return;
    for (int i = 0; i < list->count(); ++i)
        addLine(out, name, list->item(i)->text());
}

// Presses Tx once the item just loaded is uploaded: a press while it is
// still prepared or uploaded would be refused, as an operator's is.
flow::Task<void> transmitWhenLoaded(MainWindow *w)
{
    // Looks again every 50 ms without blocking the event loop; if the item is not busy, the press
    // follows at once.
    while (w->state().itemBusy())
        co_await flow::Sleep(50);
    w->panes().txFrame->transmitButton.cmd->click();
}

// Runs one line of the command file.
void runCommand(MainWindow &w, const std::function<void(const QString &path)> &loadItem, const QString &line)
{
    const QString verb = line.section(QLatin1Char(' '), 0, 0);
    // Everything after the first blank is kept, so "send /tmp/a b.png" gives the verb "send" and
    // the path "/tmp/a b.png". An unknown verb does nothing.
    const QString rest = line.section(QLatin1Char(' '), 1);
    if (verb == QLatin1String("send")) {
        if (loadItem)
            loadItem(rest);
        flow::Start(&w, transmitWhenLoaded(&w));
    } else if (verb == QLatin1String("text")) {
        w.lblTab_Click(4);
        w.panes().text->txtTxText->setPlainText(rest);
        w.panes().text->txTextButton.cmd->click();
    } else if (verb == QLatin1String("cq")) {
        TxFrame *tx = w.panes().txFrame;
        emit tx->cqPressed(1, tx->cqButton.cmd->width());
    } else if (verb == QLatin1String("page")) {
        w.lblTab_Click(rest.toInt());
    }
}

// Polls the command file and runs each complete line that is new. A
// command runs inside the timer's slot and may pump events; the next poll
// waits until it has ended.
void watchCommands(MainWindow &w, const std::function<void(const QString &path)> &loadItem, const QString &file)
{
    auto *timer = new QTimer(&w);
    // Shared pointers, because the lambda outlives this function and has to change both values
    // from one poll to the next.
    auto done = std::make_shared<qint64>(0);   // bytes of the file already run
    auto busy = std::make_shared<bool>(false);
    QObject::connect(timer, &QTimer::timeout, &w, [&w, loadItem, file, done, busy] {
        if (*busy)
            return;
        QFile f(file);
        // The file is opened anew at each poll and read from the first byte not yet run. A missing
        // file, or one that has not grown, is simply tried again at the next poll.
        if (!f.open(QIODevice::ReadOnly) || f.size() <= *done || !f.seek(*done))
            return;
        const QByteArray fresh = f.readAll();
        // Only text up to the last line break is run, as the test may be halfway through writing a
        // line. With "cq\npage 2\nsen" the break is at 9, two commands run, the count grows by 10
        // and "sen" waits for its rest.
        const qsizetype end = fresh.lastIndexOf('\n');
        if (end < 0)
            return;
        *done += end + 1;
        *busy = true;
        // Split as bytes before decoding: a line break byte never occurs inside a UTF-8 character.
        // Trimming also drops the CR of a CR LF line.
        for (const QByteArray &line : fresh.left(end).split('\n'))
            if (!line.trimmed().isEmpty())
                runCommand(w, loadItem, QString::fromUtf8(line).trimmed());
        *busy = false;
    });
    timer->start(200);
}

} // namespace

QString describeWindowState(const MainWindow &w)
{
    QString out;
    addLine(out, "mode", textOf(w.panes().rxFrame->lblMode));
    addLine(out, "modemmode", w.modem ? w.modem->Mode() : QString());
    // "open" needs both input and output; with one of them closed, or no modem, the line reads
    // "closed".
    addLine(out, "sound", w.modem && w.modem->soundInputOpen() && w.modem->soundOutputOpen() ? QStringLiteral("open")
                                                                                             : QStringLiteral("closed"));
    addLine(out, "ptt", w.modem && w.modem->pttKeyed() ? QStringLiteral("keyed") : QStringLiteral("off"));
    addLine(out, "call", textOf(w.panes().rxFrame->lblCall));
    addLine(out, "rxde", textOf(w.panes().rx->senderLabel()));
    addLine(out, "rxname", textOf(w.panes().rx->captionLabel()));
    addLine(out, "rxok", textOf(w.panes().onAirFrame->lblRxOk));
    addRows(out, "rxokrow", w.panes().onAirFrame->lstRxOk);
    addRows(out, "onair", w.panes().onAirFrame->lstOnAir);
    return out;
}

QString describeMap(const maps::MapWindow *map)
{
    QString out;
    if (!map)
        return out;
    addLine(out, "mapname", map->mapName());
    // The numbers are filled into the format literal alone, before it joins the label text, so a
    // "%1" in a label stays as it is. A label "A" at 10, 20 of size 30 by 12 gives "A", 10, 20,
    // 30, 12, parted by TABs.
    for (const maps::MapLabel &l : map->stationLabels())
        if (l.shown)
            addLine(out, "maplabel",
                    l.text + QStringLiteral("\t%1\t%2\t%3\t%4").arg(l.rect.x()).arg(l.rect.y()).arg(l.rect.width()).arg(l.rect.height()));
    return out;
}

void install(MainWindow &w, const std::function<void(const QString &path)> &loadItem, const MapHooks &map)
{
    if (qEnvironmentVariableIsSet("TALVO_TEST_MAP") && map.open) {
        auto *timer = new QTimer(&w);
        // The function is copied into the lambda, since the hooks may be the default argument, a
        // temporary that is gone once install has returned.
        QObject::connect(timer, &QTimer::timeout, &w, [timer, open = map.open] {
            if (open())
                timer->stop();
        });
        timer->start(200);
    }

    const QString stateFile = qEnvironmentVariable("TALVO_TEST_STATE");
    if (!stateFile.isEmpty()) {
        auto *timer = new QTimer(&w);
        // Starts empty while the description never is, so the first poll writes the file even if
        // nothing has happened.
        auto last = std::make_shared<QString>();
        QObject::connect(timer, &QTimer::timeout, &w, [&w, stateFile, last, mapWindow = map.window] {
            const QString now = describeWindowState(w) + describeMap(mapWindow ? mapWindow() : nullptr);
            if (now == *last)
                return;
            // The text is remembered only after a successful write; a failed one is tried again
            // 100 ms later.
            if (WriteWholeFile(stateFile, now.toUtf8()))
                *last = now;
        });
        timer->start(100);
    }

    const QString commands = qEnvironmentVariable("TALVO_TEST_COMMANDS");
    if (!commands.isEmpty())
        watchCommands(w, loadItem, commands);

    const QString picture = qEnvironmentVariable("TALVO_TEST_SEND");
    const QString trigger = qEnvironmentVariable("TALVO_TEST_SEND_TRIGGER");
    if (!picture.isEmpty() && !trigger.isEmpty()) {
        auto *timer = new QTimer(&w);
        QObject::connect(timer, &QTimer::timeout, &w, [&w, timer, picture, trigger, loadItem] {
            if (!QFile::exists(trigger))
                return;
            // Stopped before the load, so that events handled during it cannot fire the timer a
            // second time. Deletion is deferred because this code runs inside the timer's own
            // signal.
            timer->stop();
            timer->deleteLater();
            if (loadItem)
                loadItem(picture);
            flow::Start(&w, transmitWhenLoaded(&w));
        });
        timer->start(100);
    }
}

} // namespace testhooks
