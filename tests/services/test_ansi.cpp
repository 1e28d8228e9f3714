/*
 * Checks that ToAnsi undoes FromAnsi for all 256 byte values, and pins a few Windows-1252
 * characters.
 */
#include "services/ansi.h"

#include <QtTest>

class TestAnsi : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundTripEveryByte()
    {
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all.append(char(b));
        QCOMPARE(ToAnsi(FromAnsi(all)), all);
    }
    void knownCharacters()
    {
        QCOMPARE(FromAnsi("\x80\xe9\x93"), QString::fromUtf8("€é“"));
        QCOMPARE(ToAnsi(QString::fromUtf8("€é“")), QByteArray("\x80\xe9\x93"));
        // A character outside the code page becomes a question mark.
        QCOMPARE(ToAnsi(QString::fromUtf8("日")), QByteArray("?"));
    }
};

QTEST_MAIN(TestAnsi)
#include "test_ansi.moc"
