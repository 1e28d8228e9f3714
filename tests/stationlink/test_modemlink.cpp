// Modem link rules and the announcement.
#include "stationlink/announcement.h"
#include "stationlink/modemlink.h"

#include <QtTest>

using namespace stationlink;

// Checks the modem link's free functions on plain values: frequency text to mode and to dial
// scale, the signal report, CW id timing, the announcement with its progress bar, and the repeater
// tone burst. The table-driven tests take their rows from the slot of the same name ending in
// _data, which Qt Test runs first. The tests share no state, so each can run alone.
class TestModemLink : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void modeFromFrequency_data()
    {
        QTest::addColumn<QString>("freq");
        QTest::addColumn<QString>("mode");
        QTest::newRow("40 m") << "7.171" << "GMSK";
        QTest::newRow("just below 2 m") << "143.999" << "GMSK";
        QTest::newRow("2 m") << "144.000" << "FSK-W";
        QTest::newRow("70 cm") << "432.100" << "FSK-W";
        QTest::newRow("leading blanks, trailing text") << "  145.500 FM" << "FSK-W";
        // Reading stops at the comma, so the value is 145, still at or above the 144 limit.
        // DialScaleFor takes the same text differently: there the comma is a decimal mark.
        QTest::newRow("comma stops the number") << "145,500" << "FSK-W";
        QTest::newRow("no number") << "Calling channel" << "GMSK";
        QTest::newRow("empty") << "" << "GMSK";
    }
    void modeFromFrequency()
    {
        QFETCH(QString, freq);
        QFETCH(QString, mode);
        QCOMPARE(ModeFromFrequency(freq), mode);
    }

    void dialScale_data()
    {
        QTest::addColumn<QString>("freq");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("lsb");
        QTest::addColumn<int>("hz");
        QTest::newRow("7.171") << "7.171" << true << true << 7171000;
        QTest::newRow("9.999 still lower") << "9.999" << true << true << 9999000;
        QTest::newRow("14.233 upper") << "14.233" << true << false << 14233000;
        QTest::newRow("comma") << "145,500" << true << false << 145500000;
        // Unlike the mode lookup, which accepts trailing text, the dial scale needs the whole text
        // to be a number.
        QTest::newRow("not a number") << "14.2x" << false << false << 0;
        // 10000.000 MHz would be 10,000,000,000 Hz, more than the int used for hz can hold.
        QTest::newRow("too large") << "10000.000" << false << false << 0;
    }
    void dialScale()
    {
        QFETCH(QString, freq);
        QFETCH(bool, valid);
        const auto s = DialScaleFor(freq);
        QCOMPARE(s.has_value(), valid);
        // An invalid frequency gives an empty optional, which must not be dereferenced.
        if (valid) {
            QFETCH(bool, lsb);
            QFETCH(int, hz);
            QCOMPARE(s->lowerSideband, lsb);
            QCOMPARE(s->rfFrequencyHz, hz);
        }
    }

    // The ties tell the rounding rules apart: 12.5 goes down to 12 and 13.5 up to 14, while
    // rounding half away from zero would give 13 and -3 for 12.5 and -2.5.
    void signalReportRoundsHalfToEven()
    {
        QCOMPARE(SignalReportText(12.4), QStringLiteral("S/N=12dB"));
        QCOMPARE(SignalReportText(12.5), QStringLiteral("S/N=12dB"));
        QCOMPARE(SignalReportText(13.5), QStringLiteral("S/N=14dB"));
        QCOMPARE(SignalReportText(-2.5), QStringLiteral("S/N=-2dB"));
        QCOMPARE(SignalReportText(0.6), QStringLiteral("S/N=1dB"));
    }

    void cwIdAfterDataSent()
    {
        // Tune stopped with CW id off: the next notice only clears the mark.
        bool tune = true;
        QVERIFY(!CwIdOnDataSent(&tune, false));
        QVERIFY(!tune);
        // Tune stopped with CW id on (the id went out at once): the first
        // notice after that sends nothing, the next one sends it.
        tune = true;
        QVERIFY(!CwIdOnDataSent(&tune, true));
        // The arguments are the same as in the call before; the answer changes because that call
        // cleared the mark.
        QVERIFY(CwIdOnDataSent(&tune, true));
        QVERIFY(!CwIdOnDataSent(&tune, false));
        QCOMPARE(CwIdText(QStringLiteral("QQ9QQ")), QStringLiteral("de QQ9QQ"));
    }

    void announcement()
    {
        const QString a = BuildAnnouncement(QStringLiteral("QQ9QQ"));
        // The lead-in is 12 characters and each of the 12 repeats is the call plus two stars: 12 +
        // 12 * 7 = 96. A six-letter call gives 12 + 12 * 8 = 108.
        QCOMPARE(a.size(), 96);
        QCOMPARE(a, QStringLiteral("<><><><><>**") + QStringLiteral("QQ9QQ**").repeated(12));
        QCOMPARE(BuildAnnouncement(QStringLiteral("QA1ABC")).size(), 108);

        // The echoes of the announcement fill the bar exactly.
        TxProgress p;
        QCOMPARE(p.scale(), 110);
        p.start(108);
        for (int i = 0; i < 107; ++i)
            p.echo();
        // Checked one echo short of the end, so a bar that fills too early fails here.
        QVERIFY(p.fraction() < 1.0);
        p.echo();
        QCOMPARE(p.width(), 108);
        QCOMPARE(p.fraction(), 1.0);
        p.idle();
        QCOMPARE(p.scale(), 110);
    }

    void repeaterToneBurst()
    {
        // 37 appears in no other step, so finding it in the last one shows that the caller's level
        // is put back after the burst.
        const auto steps = RepeaterToneBurst(37);
        const QVector<ModemStep> want = {
            {ModemStep::SetTxCarrier, 0, QStringLiteral("1750")},
            {ModemStep::SetTxState, 4, {}},
            {ModemStep::WaitPumping, 1000, {}},
            {ModemStep::SetTxLevel, 0, {}},
            {ModemStep::WaitBlocking, 10000, {}},
            {ModemStep::SetTxCarrier, 0, QStringLiteral("1500")},
            {ModemStep::SetTxLevel, 37, {}},
        };
        // Comparing whole vectors fixes the order too: the level drops to 0 before the blocking
        // wait, and the carrier returns to 1500 before the level is raised again.
        QCOMPARE(steps, want);
    }
};

QTEST_MAIN(TestModemLink)
#include "test_modemlink.moc"
