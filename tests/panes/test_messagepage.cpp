// The Text page's actions in the main window, offscreen: fonts, the message
// history picker and the saved messages with the replace banner.
#include "mainwindow/mainwindow.h"
#include "mainwindow/panes.h"
#include "mainwindow/textpage.h"
#include "panes/messagepage.h"
#include "panes/panesowner.h"
#include "services/appstate.h"
#include "services/currentitem.h"
#include "services/unicodefile.h"
#include "widgets/unicontrols.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// A speech that ends at once, noted.
flow::Task<bool> record(QStringList *spoken, QString text)
{
    // The text is a by-value parameter and so lives in the coroutine's own frame. The list is
    // reached by pointer and must outlive the speech.
    spoken->append(text);
    co_return true;
}
// A speech that goes on until `*end` is called.
flow::Task<bool> heldSpeech(std::function<void()> *end, int *calls, QString)
{
    // Counted before the wait, so a test sees the call as soon as the speech has begun. The wait
    // then hands its completion out through *end, and calling that lets the coroutine run on to
    // its result.
    ++*calls;
    co_await flow::Wait<void>([end](flow::Done<void> done) { *end = [done] { done(); }; });
    co_return true;
}

// A main window with its panes on a temporary data folder. Members are destroyed in reverse order,
// so the owner goes before the window it refers to, and both go before the state and the folder.
struct Station {
    QTemporaryDir data;
    AppState app;
    QStringList spoken, shown;
    ServerItem server;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<panes::PanesOwner> owner;
    Station()
    {
        // The folder and the font are set before the window and the panes are built on this state,
        // so that they start from these values.
        app.DataFolder = data.path();
        // A font is stored as family, size, bold and italic, joined by underscores.
        app.settings.TxTextFont = QStringLiteral("Courier New_12_False_False");
        window = std::make_unique<MainWindow>(app);
        // Notes the message instead of opening a box that would wait for a click.
        app.showInfoBox = [this](const QString &p) { shown << p; };
        window->FormLayout();
        // Brings the Text page to the front. The tests ask isVisibleTo(window), which tells
        // whether a widget would be seen if the window were shown, so the window itself can stay
        // hidden.
        window->lblTab_Click(4);
        owner = std::make_unique<panes::PanesOwner>(app, *window, server);
        // Can be set no earlier, as the page belongs to the owner made just above.
        page()->speaker = [this](const QString &t) { return record(&spoken, t); };
    }
    panes::MessagePage *page() { return owner->messages(); }
    TextPage *text() { return window->panes().text; }
    // Writes an item in the form the history keeps: UTF-16 with a byte order mark, a first line of
    // "txt_" and the font, then the message after CR LF.
    void writeHistory(const QString &name, const QString &spec, const QString &message)
    {
        QDir(data.path()).mkpath(QStringLiteral("Last30Msg"));
        QFile f(data.filePath(QStringLiteral("Last30Msg/") + name));
        f.open(QIODevice::WriteOnly);
        f.write(Utf16LeWithBom(QStringLiteral("txt_") + spec + QStringLiteral("\r\n") + message));
    }
    QString savedPath() { return data.filePath(QStringLiteral("SavedMsg/SavedMessages.txt")); }
};
} // namespace

// Each test builds its own Station and with it a fresh folder, so no settings, history or saved
// messages pass from one test to the next.
class TestMessagePage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Picks a font twice through a replaced dialog. An empty answer is a cancel and must leave
    // both the setting and the box as they were; a real answer must reach both.
    void ownFont()
    {
        Station st;
        const QFont before = st.text()->txtTxText->font();
        st.page()->pickFont = [](const QString &) { return QString(); };
        st.page()->cmdTxtFont_Click();
        QCOMPARE(st.app.settings.TxTextFont, QStringLiteral("Courier New_12_False_False"));
        QCOMPARE(st.text()->txtTxText->font(), before);
        QString started;
        st.page()->pickFont = [&started](const QString &spec) -> QString {
            started = spec;
            return QStringLiteral("Arial_11_True_False");
        };
        st.page()->cmdTxtFont_Click();
        // The dialog is opened on the current setting, which the cancel before it has not changed.
        QCOMPARE(started, QStringLiteral("Courier New_12_False_False"));
        QVERIFY(st.app.settings.TxTextFont.contains(QStringLiteral("_11_")));
        QCOMPARE(st.text()->txtTxText->font().pointSize(), 11);
        QVERIFY(st.text()->txtTxText->font().bold());
    }

    // Switches the received text between the sender's font, button 0, and the station's own,
    // button 1. The two differ in size, 20 against 12, so the box shows which one is in use.
    void senderOrOwnFont()
    {
        Station st;
        st.app.settings.RxTextFont = QStringLiteral("Arial_20_True_True");
        // Button 0 is checked first so that checking button 1 is a real change: setChecked on a
        // button already checked signals nothing.
        st.text()->optFont[0]->setChecked(true);
        st.text()->optFont[1]->setChecked(true);
        QVERIFY(!st.app.settings.UseSenderFont);
        QCOMPARE(st.text()->txtRxText->font().pointSize(), 12);
        QCOMPARE(st.text()->txtRxText->font().family(), QStringLiteral("Courier New"));
        st.text()->optFont[0]->setChecked(true);
        QVERIFY(st.app.settings.UseSenderFont);
        QCOMPARE(st.text()->txtRxText->font().pointSize(), 20);
        QVERIFY(st.text()->txtRxText->font().italic());
    }

    // Opens the history on more items than it keeps, then takes one. Ten of the twelve stay,
    // newest first, and the oldest are deleted from the folder as well as left out of the list.
    void historyPicker()
    {
        Station st;
        // The number is padded to two digits and ends the 14-digit stamp as its seconds, 01 to 12,
        // so the order of the names is the order of time.
        for (int i = 1; i <= 12; ++i)
            st.writeHistory(QStringLiteral("202406151545%1 de QQ9QQ.txt").arg(i, 2, 10, QLatin1Char('0')),
                            QStringLiteral("Arial_20_True_True"), QStringLiteral("message %1").arg(i));
        // A name without the stamp is no history item: it takes no row, and the trimming must
        // leave the file alone.
        st.writeHistory(QStringLiteral("notes.txt"), QString(), QStringLiteral("mine"));
        emit st.text()->lblMsg30->Click();
        QCOMPARE(st.page()->PickerKind, 1);
        QCOMPARE(st.page()->PickerItems.size(), 10);
        QVERIFY(st.text()->picMenu->isVisibleTo(st.window.get()));
        QCOMPARE(st.text()->lblMenu.size(), 10);
        // The row is made from the file name: 20240615154512 reads as 2024/06/15 15:45:12,
        // followed by the sender and without ".txt".
        QCOMPARE(st.text()->lblMenu.at(0)->text(), QStringLiteral("2024/06/15 15:45:12 de QQ9QQ"));
        QVERIFY(QFile::exists(st.data.filePath(QStringLiteral("Last30Msg/notes.txt"))));
        QVERIFY(!QFile::exists(st.data.filePath(QStringLiteral("Last30Msg/20240615154501 de QQ9QQ.txt"))));

        // With this setting at 0 the message taken below is still spoken, since the click on its
        // row asks for it.
        st.app.settings.SpeechOn = 0;
        // With the sender's font chosen, the font in the item's first line is applied to the box
        // as well as stored.
        st.text()->optFont[0]->setChecked(true);
        emit st.text()->lblMenu.at(0)->Click();
        QVERIFY(!st.text()->picMenu->isVisibleTo(st.window.get()));
        QCOMPARE(st.text()->lblDe->text(), QStringLiteral("QQ9QQ"));
        QCOMPARE(st.text()->txtRxText->toPlainText(), QStringLiteral("message 12"));
        QCOMPARE(st.app.settings.RxTextFont, QStringLiteral("Arial_20_True_True"));
        QCOMPARE(st.text()->txtRxText->font().pointSize(), 20);
        QCOMPARE(st.spoken, QStringList{QStringLiteral("message 12")});
    }

    // Takes the saved list through its life in one file: filled to ten, one entry replaced, a
    // replacement given up, an entry taken and a text refused. The steps build on each other, so
    // their order matters.
    void savedMessages()
    {
        Station st;
        QPlainTextEdit *tx = st.text()->txtTxText;
        for (int i = 1; i <= 10; ++i) {
            // The first text looks like a file name. It must be saved and later come back as plain
            // text.
            tx->setPlainText(i == 1 ? QStringLiteral("see readme.txt") : QStringLiteral("m%1").arg(i));
            st.page()->cmdSaveMsg_Click();
        }
        QFile f(st.savedPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The entries are joined by "***" in the order they were saved, with none before the
        // first.
        QVERIFY(f.readAll().startsWith(Utf16LeWithBom(QStringLiteral("see readme.txt***m2"))));
        f.close();

        // The eleventh opens the replace list under its banner, writes nothing.
        tx->setPlainText(QStringLiteral("eleven"));
        st.page()->cmdSaveMsg_Click();
        QCOMPARE(st.page()->PickerKind, 3);
        QVERIFY(st.text()->frSelMsg->isVisibleTo(st.window.get()));
        // The banner sits above the list, so it does not hide the rows to choose from.
        QVERIFY(st.text()->frSelMsg->geometry().top() < st.text()->picMenu->geometry().top());
        // Rows count from 0, so row 3 holds m4, and that is the entry "eleven" replaces.
        emit st.text()->lblMenu.at(3)->Click();
        QVERIFY(!st.text()->frSelMsg->isVisibleTo(st.window.get()));
        QFile g(st.savedPath());
        QVERIFY(g.open(QIODevice::ReadOnly));
        const QString all = FromUtf16LeBytes(g.readAll());
        // Ten entries give ten separators, so the last one is followed by a separator too.
        QCOMPARE(all.count(QStringLiteral("***")), 10);
        QVERIFY(all.contains(QStringLiteral("m3***eleven***m5")));

        // Focus on a text box closes a replace list and saves nothing.
        tx->setPlainText(QStringLiteral("twelve"));
        // The list is still at ten, so this save opens the replace list again instead of adding an
        // entry.
        st.page()->cmdSaveMsg_Click();
        QVERIFY(st.text()->picMenu->isVisibleTo(st.window.get()));
        // Sent straight to the box, as the hidden window gives no real focus.
        QEvent focus(QEvent::FocusIn);
        QCoreApplication::sendEvent(st.text()->txtRxText, &focus);
        QVERIFY(!st.text()->picMenu->isVisibleTo(st.window.get()));
        QVERIFY(!st.text()->frSelMsg->isVisibleTo(st.window.get()));

        // Taking a saved message: unchanged, and spoken.
        emit st.text()->lblSavedMsg->Click();
        QCOMPARE(st.page()->PickerKind, 2);
        emit st.text()->lblMenu.at(0)->Click();
        QCOMPARE(tx->toPlainText(), QStringLiteral("see readme.txt"));
        QCOMPARE(st.spoken.last(), QStringLiteral("see readme.txt"));

        // A text holding the separator is refused with a message.
        QDir(st.data.path()).remove(QStringLiteral("SavedMsg/SavedMessages.txt"));
        tx->setPlainText(QStringLiteral("a***b"));
        st.page()->cmdSaveMsg_Click();
        QVERIFY(!QFile::exists(st.savedPath()));
        // One message in the whole test: the earlier saves, the replacement and the closed list
        // showed none.
        QCOMPARE(st.shown.size(), 1);
    }

    // The page's Clear and Speak buttons, each on its own box.
    void clearAndSpeakButtons()
    {
        // Real mouse clicks on the inner push buttons, so the wiring from button to page is tested
        // along with the action.
        Station st;
        TextPage *t = st.text();
        t->txtRxText->setPlainText(QStringLiteral("received"));
        t->txtTxText->setPlainText(QStringLiteral("to send"));
        QTest::mouseClick(t->speakButton.cmd, Qt::LeftButton);
        QTest::mouseClick(t->txSpeakButton.cmd, Qt::LeftButton);
        // The order tells the two buttons apart: the received box was clicked first.
        QCOMPARE(st.spoken, (QStringList{"received", "to send"}));

        QTest::mouseClick(t->rxClearButton.cmd, Qt::LeftButton);
        QVERIFY(t->txtRxText->toPlainText().isEmpty());
        QCOMPARE(t->txtTxText->toPlainText(), QStringLiteral("to send"));
        QTest::mouseClick(t->txClearButton.cmd, Qt::LeftButton);
        QVERIFY(t->txtTxText->toPlainText().isEmpty());
        // An empty box says nothing.
        QTest::mouseClick(t->speakButton.cmd, Qt::LeftButton);
        QTest::mouseClick(t->txSpeakButton.cmd, Qt::LeftButton);
        // The count stays at the two texts spoken before the boxes were cleared.
        QCOMPARE(st.spoken.size(), 2);
    }

    // The picker as it is opened and clicked: one row per entry, a saved
    // text's line breaks shown as blanks in its row but kept when taken,
    // fewer rows after a longer list, and a single empty row for none.
    void pickerRows()
    {
        // Opens lists of four, two and no entries one after the other on the same panel, which
        // shows that rows of a longer list do not stay behind.
        Station st;
        TextPage *t = st.text();
        for (int i = 1; i <= 4; ++i)
            st.writeHistory(QStringLiteral("2024061515450%1 de QQ9QQ.txt").arg(i), QStringLiteral("Arial_20_True_True"),
                            QStringLiteral("message %1").arg(i));
        QTest::mouseClick(t->lblMsg30, Qt::LeftButton);
        QCOMPARE(st.page()->PickerKind, 1);
        QCOMPARE(t->lblMenu.size(), 4);
        QVERIFY(t->picMenu->isVisibleTo(st.window.get()));
        // Rows stacked inside the panel, none over another.
        for (int k = 1; k < t->lblMenu.size(); ++k)
            QVERIFY(t->lblMenu.at(k)->geometry().top() >= t->lblMenu.at(k - 1)->geometry().bottom());
        QVERIFY(t->picMenu->rect().contains(t->lblMenu.last()->geometry()));

        QDir(st.data.path()).mkpath(QStringLiteral("SavedMsg"));
        QFile f(st.savedPath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Written by hand without a closing separator, so the reader must also take a last entry
        // that ends with the file.
        f.write(Utf16LeWithBom(QStringLiteral("two\nlines***short")));
        f.close();
        QTest::mouseClick(t->lblSavedMsg, Qt::LeftButton);
        QCOMPARE(st.page()->PickerKind, 2);
        QCOMPARE(t->lblMenu.size(), 2);
        // The one line break becomes two blanks in the row.
        QCOMPARE(t->lblMenu.at(0)->text(), QStringLiteral("two  lines"));
        QTest::mouseClick(t->lblMenu.at(0), Qt::LeftButton);
        QVERIFY(!t->picMenu->isVisibleTo(st.window.get()));
        // The text taken is the stored entry and not the row's label, or the line break would be
        // lost here.
        QCOMPARE(t->txtTxText->toPlainText(), QStringLiteral("two\nlines"));

        // No saved messages: one empty row that takes nothing.
        QFile::remove(st.savedPath());
        // Text put in beforehand shows that the empty row does not clear the box either.
        t->txtTxText->setPlainText(QStringLiteral("kept"));
        QTest::mouseClick(t->lblSavedMsg, Qt::LeftButton);
        QCOMPARE(t->lblMenu.size(), 1);
        QVERIFY(t->lblMenu.at(0)->text().isEmpty());
        QTest::mouseClick(t->lblMenu.at(0), Qt::LeftButton);
        QVERIFY(!t->picMenu->isVisibleTo(st.window.get()));
        QCOMPARE(t->txtTxText->toPlainText(), QStringLiteral("kept"));
    }

    // A speech goes on by itself; a request while it runs is ignored, and
    // the next one after its end is spoken.
    void oneSpeechAtATime()
    {
        // Holds a speech open by hand. "hello" starts one, "again" is dropped and not queued, and
        // "next" gets through after the end, so the speaker is called twice for four requests.
        Station st;
        int calls = 0;
        std::function<void()> end;
        st.page()->speaker = [&](const QString &t) { return heldSpeech(&end, &calls, t); };
        st.page()->SpeakText(QStringLiteral("hello"));
        QCOMPARE(calls, 1);
        QVERIFY(st.page()->speaking());
        st.page()->SpeakText(QStringLiteral("again")); // a click while speaking
        QCOMPARE(calls, 1);
        // The wait must have stored its completion by now; calling an empty std::function would
        // throw.
        QVERIFY(end);
        end();
        // Polled with the event loop running, so the page has time to notice the end.
        QTRY_VERIFY(!st.page()->speaking());
        // An empty text never reaches the speaker, so the count stays at 1 although nothing is
        // being spoken.
        st.page()->SpeakText(QString());
        QCOMPARE(calls, 1);
        st.page()->SpeakText(QStringLiteral("next"));
        QCOMPARE(calls, 2);
    }
};

QTEST_MAIN(TestMessagePage)
#include "test_messagepage.moc"
