// The picture menus' rows: disabled by kind and settings, built afresh for
// the TX pane.
#include "panes/picturemenus.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace panes;

// A leading "<" marks a row as disabled. The functions work on lists of strings and on files, so
// no window is needed and the GUI-less main is enough.
class TestPictureMenus : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The rows are marked in place, and the same list is used at every opening. Marking must
    // therefore not pile up, and must take away marks that no longer apply.
    void rxRows()
    {
        QStringList rows{"Copy", "Save as...", "Rotate>=", "Send this image", "Upload to Digi-Sites",
                         "Open archive folder", "Add overlays"};
        const QStringList plain = rows;
        MarkRxMenuRows(rows, QStringLiteral("gif"), false, false);
        QVERIFY(rows[0].startsWith('<') && rows[2].startsWith('<') && rows[4].startsWith('<')
                && rows[5].startsWith('<'));
        QCOMPARE(rows[1], plain[1]);
        QCOMPARE(rows[3], plain[3]);
        QCOMPARE(rows[6], plain[6]);
        // A second marking gives "<Copy" and not "<<Copy".
        MarkRxMenuRows(rows, QStringLiteral("gif"), false, false);
        QCOMPARE(rows[0], QStringLiteral("<Copy"));
        // A JPEG enables them again, also after an earlier opening.
        MarkRxMenuRows(rows, QStringLiteral("jpg"), true, true);
        QCOMPARE(rows, plain);
        // Rotate stays disabled for a video even with both switches on.
        MarkRxMenuRows(rows, QStringLiteral("mp4"), true, true);
        QCOMPARE(rows[2], QStringLiteral("<Rotate>="));
    }

    // The text function returns its number, so the expected rows show which text each one asks
    // for: 58 or 59 by the first switch, for example.
    void txRows()
    {
        const auto text = [](int k) { return QStringLiteral("t%1").arg(k); };
        QTemporaryDir dir;
        const QString item = dir.filePath(QStringLiteral("sunset.jpg"));
        // An empty file will do, as only its existence is asked for.
        QFile(item).open(QIODevice::WriteOnly);
        QVERIFY(!OriginalExists(item));
        QVERIFY(!OriginalExists(QString()));
        // The Rotate row comes in with a closing "=" and must lose it here. The last switch is
        // off, so t135 is disabled.
        QStringList rows = BuildTxMenuRows(text, QStringLiteral("Rotate>="), true, QStringLiteral("jpg"), false);
        QCOMPARE(rows, (QStringList{"t58=", "t112=", "Rotate>", "t133", "t134", "<t135"}));
        rows = BuildTxMenuRows(text, QStringLiteral("<Rotate>="), false, QStringLiteral("gif"), false);
        QCOMPARE(rows.mid(0, 5), (QStringList{"t59=", "t112=", "<Rotate>", "<t133", "<t134"}));
        // An original is a file of the same name in the [Originals] folder beside the picture.
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("[Originals]")));
        QFile(dir.filePath(QStringLiteral("[Originals]/sunset.jpg"))).open(QIODevice::WriteOnly);
        QVERIFY(OriginalExists(item));
        // The Rotate row still carries the mark of an earlier opening, and a PNG must clear it.
        rows = BuildTxMenuRows(text, QStringLiteral("<Rotate>="), false, QStringLiteral("png"), true);
        QCOMPARE(rows[2], QStringLiteral("Rotate>"));
        QCOMPARE(rows[5], QStringLiteral("t135"));
    }

    void tooltip() { QCOMPARE(OnAirTooltip("QQ9QQ", "Jan Doe"), QStringLiteral(" QQ9QQ  Jan Doe ")); }
};

QTEST_GUILESS_MAIN(TestPictureMenus)
#include "test_picturemenus.moc"
