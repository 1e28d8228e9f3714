// The speech child ("talvo --speak", RunSpeechChild) under the test run's
// sound server: twenty texts in a row, each spoken by a child of the program
// that ends with exit code 0. The engine's thread may still synthesize when
// a speech has ended; a child that tore the engine down under it ended in a
// segmentation fault in two texts of three.
#include "testsound.h"

#include <QProcess>
#include <QtTest>

class TestSpeech : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void childEndsCleanlyAfterEveryText()
    {
        const QString server = testPulseServer();
        if (server.isEmpty())
            QFAIL("No PulseAudio test server: run scripts/test-env.sh start first");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PULSE_SERVER"), server);
        const QStringList texts = {
            QStringLiteral("Hello Bob."),
            QStringLiteral("QA1ABC de QB2BB, thank you for the picture. Seventy three."),
            QStringLiteral("Good morning from the mountain, the band is open today."),
            QStringLiteral("One two three four five six seven eight nine ten."),
            QStringLiteral("Your signal is five by nine, the picture came through complete, all in one go."),
            QStringLiteral("Ok."),
            QStringLiteral("Is the repeater on the air tonight? Please call me back."),
            QStringLiteral("Weather here: rain, wind from the west, twelve degrees."),
            QStringLiteral("Testing, testing."),
            QStringLiteral("The new antenna is up at last; it works well on twenty metres."),
        };
        QStringList faults;
        for (int i = 0; i < 20; ++i) {
            const QString text = texts.at(i % texts.size());
            QProcess child;
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::SeparateChannels);
            child.start(QStringLiteral(TALVO_EXE), {QStringLiteral("--speak"), QStringLiteral("0"), QStringLiteral("100")});
            QVERIFY(child.waitForStarted(30000));
            child.write(text.toUtf8());
            child.closeWriteChannel();
            // The child gives up on a speech after a minute itself.
            QVERIFY2(child.waitForFinished(120000), qPrintable(text));
            if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
                faults << QStringLiteral("text %1 \"%2\": %3 %4: %5")
                              .arg(i + 1)
                              .arg(text,
                                   child.exitStatus() == QProcess::NormalExit ? QStringLiteral("exit code")
                                                                              : QStringLiteral("crashed, code"))
                              .arg(child.exitCode())
                              .arg(QString::fromLocal8Bit(child.readAllStandardError()).trimmed());
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(TestSpeech)
#include "test_speech.moc"
