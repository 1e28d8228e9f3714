// The credits window: stepping with wrap-around, the timer restarted by a
// press, the photo fit, each opening at contributor 1, the installed lines.
#include "services/appstate.h"
#include "settings/credits.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <QtTest>

class TestCredits : public QObject {
    Q_OBJECT
    QTemporaryDir data;
    AppState app;

private Q_SLOTS:
    void initTestCase()
    {
        app.DataFolder = data.path();
        app.ProgramFolder = qEnvironmentVariable("TALVO_ASSETS");
        app.LangText = QStringList(200);
        app.LangText[76] = QStringLiteral("Thanks to");
    }

    void installedContributors()
    {
        const auto c = credits::loadContributors(app.assetPath(QStringLiteral("Credits")));
        QCOMPARE(c.lines.size(), 11);
        QVERIFY(c.lines[0].isEmpty());
        QString previous;
        for (int n = 1; n <= 10; ++n) {
            const QStringList parts = c.lines[n].split(QStringLiteral("  "));
            QCOMPARE(parts.size(), 2);                       // "callsign  name"
            QVERIFY2(parts[0] > previous, qPrintable(c.lines[n])); // ascending by callsign
            previous = parts[0];
            QVERIFY(!c.photos[n].isNull());
        }
    }

    void stepping()
    {
        QCOMPARE(credits::next(10), 1);
        QCOMPARE(credits::previous(1), 10);
        QCOMPARE(credits::next(3), 4);
        QCOMPARE(credits::placeBeside(QPoint(100, 50)), QPoint(427, 50));
        // A photo of ratio 0.75 fills the area's width and is centred.
        QCOMPARE(credits::photoRect(QSize(400, 300), QSize(700, 600)), QRect(0, 38, 700, 525));
        QCOMPARE(credits::photoRect(QSize(300, 600), QSize(700, 600)), QRect(200, 0, 300, 600));
        QVERIFY(credits::photoRect(QSize(0, 10), QSize(700, 600)).isEmpty());
    }

    void window()
    {
        frmCredits w(app);
        w.open(QPoint(0, 0));
        QCOMPARE(w.size(), QSize(700, 585));
        QVERIFY(w.isWindow());
        QCOMPARE(w.CurrentContributor(), 1);
        const auto people = credits::loadContributors(app.assetPath(QStringLiteral("Credits")));
        // Opened at once; the contributor shows when the photos have been read.
        QTRY_COMPARE_WITH_TIMEOUT(w.callName(), people.lines[1], 20000);
        QCOMPARE(w.findChild<QLabel *>(QStringLiteral("lblThanks"))->text(), QStringLiteral("Thanks to"));
        // The photo fills the area's width or height and stays inside it.
        const QRect photo = w.photo()->geometry();
        QVERIFY(photo.width() == w.photoArea()->width() || photo.height() == w.photoArea()->height());
        QVERIFY(w.photoArea()->rect().contains(photo));

        w.lblBack_Click();
        QCOMPARE(w.CurrentContributor(), 10);
        QCOMPARE(w.callName(), people.lines[10]);
        w.lblForward_Click();
        QCOMPARE(w.CurrentContributor(), 1);

        // The next automatic step comes a whole interval after a press, not
        // at the tick planned before it. No events run between the start and
        // the press, so that tick cannot slip in first however busy the
        // machine; unrestarted, it would come about 400 ms after the press
        // (at once, should the sleep overrun).
        w.timer()->setInterval(1000);
        w.timer()->start();
        QThread::msleep(600);
        w.lblForward_Click();            // contributor 2, timer restarted
        QElapsedTimer sincePress;
        sincePress.start();
        QCOMPARE(w.CurrentContributor(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(w.CurrentContributor(), 3, 30000);
        // A coarse timer may fire up to 5 % early.
        QVERIFY2(sincePress.elapsed() >= 900, qPrintable(QString::number(sincePress.elapsed())));

        // Closing stops the timer; reopening starts at 1.
        w.close();
        QVERIFY(!w.timer()->isActive());
        w.open(QPoint(0, 0));
        QCOMPARE(w.CurrentContributor(), 1);
        QVERIFY(w.timer()->isActive());
    }
};

QTEST_MAIN(TestCredits)
#include "test_credits.moc"
