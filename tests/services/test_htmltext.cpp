// The page-to-text step, on small pages and on the real listing pages.
#include "services/flowwait.h"
#include "services/htmltext.h"
#include "services/sharedserver.h"
#include "testservers.h"

#include <QtTest>

// Checks the text made from HTML in two ways: short snippets go straight through HtmlToText, while
// the listing and file tests fetch pages over HTTP from local servers and block in flow::WaitFor
// until the text is there. The servers start once and are shared, so a folder or file made by one
// test is still there for the ones after it. The listing tests then take names and times back out
// of the text by its line and TAB layout, so a change in spacing or line ends breaks them too.
class TestHtmlText : public QObject {
    Q_OBJECT
    TestServers srv;

private Q_SLOTS:
    void initTestCase() { TALVO_START_SERVERS(srv); }

    void pages_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("text");
        // An unknown entity, and one lacking its semicolon, stay as written. The paragraph gives a
        // line end on both sides.
        QTest::newRow("entities") << "<p>a &amp; b &lt;c&gt; &#233;&#xE9; &nbsp;x &bogus; &amp</p>"
                                  << "\r\na & b <c> \u00E9\u00E9  x &bogus; &amp\r\n";
        // The "<" in the script's condition must not open a tag, or the B after it could be lost.
        QTest::newRow("head and script dropped")
            << "<html><head><title>T</title><style>p{}</style></head><body>A<script>if (a<b) x();</script>B</body>"
            << "AB";
        // Four cells give just two fields and one TAB, since a dropped cell leaves no separator.
        // The second row holds only a rule and adds no line at all.
        QTest::newRow("row cells, blank and icon cells dropped")
            << "<table><tr><td><img src=i.gif></td><td> n  1 </td><td>&nbsp;</td><td>d</td></tr>"
               "<tr><th colspan=2><hr></th></tr></table>"
            << "n 1\td\r\n";
        // A new cell or row tag ends the one before it.
        QTest::newRow("unclosed cells") << "<table><tr><td>a<td>b<tr><td>c</table>" << "a\tb\r\nc";
        QTest::newRow("br and comments") << "one<br>two<!-- <p>hidden</p> -->three" << "one\r\ntwothree";
    }
    void pages()
    {
        QFETCH(QString, html);
        QFETCH(QString, text);
        QCOMPARE(HtmlToText(html), text);
    }

    // The real server's index page: entries from line 6, each name followed
    // by a TAB and the 16-character date.
    void listingGolden()
    {
        srv.makeDir(QStringLiteral("TalvoOnAir"));
        QString empty = flow::WaitFor(HttpGetText(srv.webBase() + QStringLiteral("TalvoOnAir/?d=1")));
        QStringList lines = empty.split(QStringLiteral("\r\n"));
        // The later value() calls give an empty string past the end, so a short page fails here
        // with its text printed.
        QVERIFY2(lines.size() >= 6, qPrintable(empty));
        QCOMPARE(lines.value(0), QString());
        QCOMPARE(lines.value(1), QStringLiteral("Index of /TalvoOnAir"));
        QCOMPARE(lines.value(2), QString());
        QVERIFY(lines.value(3).startsWith(QStringLiteral("Name\tLast modified")));
        QCOMPARE(lines.value(4), QString());
        QVERIFY(lines.value(5).startsWith(QStringLiteral("Parent Directory")));
        QVERIFY(ListingEntryName(lines.value(6)).isEmpty());
        QVERIFY(ListingIsValid(empty, QStringLiteral("TalvoOnAir")));

        // Name order and newest first both put a ahead of b, so the checks below hold under
        // either. The ampersand in b has to come back decoded.
        const QString a = QStringLiteral("QA1ABC_14--1230_John--5Smith_http--3--4--4a--1b--4_.txt");
        const QString b = QStringLiteral("QA2X_7--1171_Jo & Ann_http--3--4--4c--4_.txt");
        srv.writeFile(QStringLiteral("TalvoOnAir/") + a, "12/17/2026\r\n");
        srv.writeFile(QStringLiteral("TalvoOnAir/") + b, "12/17/2026\r\n");
        // Whole minutes, because the listing shows no seconds and the parsed time is compared
        // exactly.
        const QDateTime when(QDate(2026, 3, 4), QTime(5, 6));
        // Set after writing, which would itself change the time.
        QVERIFY(srv.setModTime(QStringLiteral("TalvoOnAir/") + a, when));
        QVERIFY(srv.setModTime(QStringLiteral("TalvoOnAir/") + b, when.addDays(-1)));
        const QString full = flow::WaitFor(HttpGetText(srv.webBase() + QStringLiteral("TalvoOnAir/?d=2")));
        const QStringList entries = ListingEntryLines(full);
        QVERIFY2(entries.size() >= 2, qPrintable(full));
        QVERIFY2(entries.at(0).startsWith(a + QStringLiteral("\t2026-03-04 05:06")), qPrintable(entries.at(0)));
        QVERIFY2(entries.at(1).startsWith(b + QStringLiteral("\t2026-03-03 05:06")), qPrintable(entries.at(1)));
        QCOMPARE(ListingEntryName(entries.at(0)), a);
        QCOMPARE(ListingEntryTime(entries.at(0)), when);
        QCOMPARE(ListingEntryName(entries.at(1)), b);
        // The footer row ends the entries.
        QVERIFY(entries.size() < 3 || ListingEntryName(entries.at(2)).isEmpty());
    }

    // A plain text file keeps its lines (the update file is read this way).
    void plainTextKeepsLines()
    {
        // Mixed line ends all become CRLF, while double spaces and the angle brackets survive.
        srv.writeFile(QStringLiteral("updates/updates.txt"), "0*2030-01-01\n/////5\r\nQQ9QQ*\r\nrest  of <row>\n");
        QCOMPARE(flow::WaitFor(HttpGetText(srv.webBase() + QStringLiteral("updates/updates.txt?d=1"))),
                 QStringLiteral("0*2030-01-01\r\n/////5\r\nQQ9QQ*\r\nrest  of <row>\r\n"));
        // The charset parameter must not stop the type from counting as HTML.
        QCOMPARE(PageToText(QStringLiteral("a<b>c</b>"), QStringLiteral("text/html; charset=ISO-8859-1")),
                 QStringLiteral("ac"));
    }

    void errorPageLacksFolderName()
    {
        // The body of an error reply is returned as text, so a non-empty result does not prove a
        // listing; ListingIsValid tells them apart.
        const QString text = flow::WaitFor(HttpGetText(srv.webBase() + QStringLiteral("TalvoRxOk/?d=1")));
        QVERIFY2(text.contains(QStringLiteral("Not Found")), qPrintable(text));
        QVERIFY(!ListingIsValid(text, QStringLiteral("TalvoRxOk")));
        // Nothing answering, or not a web address: no text at all.
        QCOMPARE(flow::WaitFor(HttpGetText(QStringLiteral("http://127.0.0.1:1/"))), QString());
        QCOMPARE(flow::WaitFor(HttpGetText(QStringLiteral("file:///etc/hostname"))), QString());
    }
};

// Supplies a main with a core application and no display, enough for the event-driven fetches.
QTEST_GUILESS_MAIN(TestHtmlText)
#include "test_htmltext.moc"
