// The new-version listing and the Digi-Sites update file.
#include "stationlink/newversion.h"

#include <QtTest>

using namespace stationlink;

namespace {
// Checks how a newer version is found in a listing, how a Digi-Sites update file is parsed and
// accepted, and how its rows are merged into the known ones. The input is built in memory and the
// current date is passed in, so neither a server nor the clock affects the results. Twenty blanks
// separate the fields of a row, both in the file's detail lines and in the parsed rows.
const QString B20(20, QLatin1Char(' '));
// Joins seven sections with six markers, so head is section 0 and the pairs land in section 6. The
// marker follows head with no line break between them.
QString updateText(const QString &head, const QStringList &section6)
{
    QStringList sections{head, QStringLiteral("* file size *"), QString(), QString(), QString(), QString(),
                         section6.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")};
    return sections.join(QStringLiteral("/////5\r\n"));
}
} // namespace

class TestNewVersion : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void listing_data()
    {
        QTest::addColumn<QString>("listing");
        QTest::addColumn<bool>("newer");
        QTest::newRow("245") << "Index of /NewVersion\nTalvo 245.zip" << true;
        QTest::newRow("244") << "NewVersion Talvo 244" << false;
        QTest::newRow("099") << "NewVersion Talvo 099" << false;
        // Only the first number decides: 243 is below 244, the digits of 2.44, so the later 245 is
        // not considered.
        QTest::newRow("first counts") << "NewVersion Talvo 243 Talvo 245" << false;
        QTest::newRow("not digits") << "NewVersion Talvo 2.5" << false;
        QTest::newRow("none") << "NewVersion" << false;
        QTest::newRow("300") << "NewVersion Talvo 300" << true;
    }
    void listing()
    {
        QFETCH(QString, listing);
        QFETCH(bool, newer);
        QCOMPARE(NewerVersionListed(listing, QStringLiteral("2.44")), newer);
    }

    void updateAcceptance_data()
    {
        // Must stay the same date as the one passed to the parser in updateAcceptance(), or the
        // age rows no longer test the limits.
        const QDate today(2026, 12, 17);
        QTest::addColumn<QString>("head");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("today") << QStringLiteral("2*") + today.toString(Qt::ISODate) << true;
        // The age limit is inclusive: 2026-11-17 still passes, 2026-11-16 does not.
        QTest::newRow("30 days back") << QStringLiteral("2*") + today.addDays(-30).toString(Qt::ISODate) << true;
        QTest::newRow("31 days back") << QStringLiteral("2*") + today.addDays(-31).toString(Qt::ISODate) << false;
        QTest::newRow("ahead") << QStringLiteral("2*") + today.addDays(1).toString(Qt::ISODate) << false;
        // The number before the star must match the pairs in section 6, and updateAcceptance()
        // supplies two.
        QTest::newRow("count differs") << QStringLiteral("3*") + today.toString(Qt::ISODate) << false;
        QTest::newRow("no date") << QStringLiteral("2*") << false;
    }
    void updateAcceptance()
    {
        QFETCH(QString, head);
        QFETCH(bool, accepted);
        // Lines alternate between a call ending in a star and its name and address. Text after the
        // star, such as the x here, does not reach the row.
        const QStringList s6{QStringLiteral("QQ9QQ*"), QStringLiteral("Jan") + B20 + QStringLiteral("http://a/x/image1"),
                             QStringLiteral("QB2BB*x"), QStringLiteral("Bob") + B20 + QStringLiteral("https://b/image1")};
        const DigiSitesUpdate u = ParseDigiSitesUpdate(updateText(head, s6), QDate(2026, 12, 17));
        QVERIFY(u.reachable);
        QCOMPARE(u.accepted, accepted);
        if (accepted)
            QCOMPARE(u.rows, (QStringList{QStringLiteral("QQ9QQ") + B20 + QStringLiteral("Jan") + B20
                                              + QStringLiteral("http://a/x/image1"),
                                          QStringLiteral("QB2BB") + B20 + QStringLiteral("Bob") + B20
                                              + QStringLiteral("https://b/image1")}));
    }

    void updateRowsChecked()
    {
        // The head's 2 counts both pairs, yet only one row comes out: the pair with the file:
        // address is dropped and the other kept.
        const QStringList s6{QStringLiteral("EV1L*"), QStringLiteral("x") + B20 + QStringLiteral("file:///etc/passwd"),
                             QStringLiteral("QQ9QQ*"), QStringLiteral("Jan") + B20 + QStringLiteral("http://a/image1")};
        DigiSitesUpdate u = ParseDigiSitesUpdate(updateText(QStringLiteral("2*2026-12-17"), s6), QDate(2026, 12, 17));
        QCOMPARE(u.rows.size(), 1);
        QVERIFY(u.rows.first().startsWith(QStringLiteral("QQ9QQ")));
        // Text with neither section markers nor the file size line counts as not reachable, which
        // is different from a file that was read but not accepted.
        QVERIFY(!ParseDigiSitesUpdate(QStringLiteral("nothing here"), QDate(2026, 12, 17)).reachable);
        // A file without section 6 changes nothing.
        u = ParseDigiSitesUpdate(QStringLiteral("2*2026-12-17/////5\r\n* file size *"), QDate(2026, 12, 17));
        QVERIFY(u.reachable && !u.accepted);
    }

    void merge()
    {
        const QString same = QStringLiteral("QA1AA") + B20 + QStringLiteral("http://a/image1");
        const QString oldQQ = QStringLiteral("QQ9QQ") + B20 + QStringLiteral("http://old/image1");
        const QString newQQ = QStringLiteral("QQ9QQ") + B20 + QStringLiteral("http://new/image1");
        const QString gone = QStringLiteral("QZ0ZZ") + B20 + QStringLiteral("http://z/image1");
        // The known list goes first, the update second. The row missing from the update goes, and
        // the unchanged row leads the result although the update lists it last; the changed row
        // follows.
        QCOMPARE(MergeDigiSites({gone, oldQQ, same}, {newQQ, same}), (QStringList{same, newQQ}));
    }
};

// The guiless main creates only a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(TestNewVersion)
#include "test_newversion.moc"
