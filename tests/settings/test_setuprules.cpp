// The settings window's window-free rules: frequency list, devices, lists,
// server preset, volume, captions, wave files.
#include "settings/setuprules.h"

#include <QLocale>
#include <QtTest>

using namespace setuprules;

// Calls each rule of setuprules as a plain function and compares the answer with a literal value.
// The slots share no fields; the only process-wide state touched is the default locale, which
// deviceRowsAndLists sets to German and then back to C. Captions are looked up by control name, so
// those cases test captionTable and captionText together. It runs without a GUI application, so no
// widget may be created here.
class TestSetupRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void frequencyList()
    {
        QStringList l = addFrequency({}, QStringLiteral("14.07"));
        // Entries are right-aligned to 8 characters: "14.07" is completed to "14.070" and gets two
        // leading spaces.
        QCOMPARE(l, QStringList{"  14.070"});
        for (const char *t : {"7,1", "144", "3.5"})
            l = addFrequency(l, QString::fromLatin1(t));
        // The order is by value across both separators. Sorted as text, "     144" with its five
        // leading spaces would come first. A comma stays a comma, and a whole number gets no
        // decimals.
        QCOMPARE(l, (QStringList{"   3.500", "   7,100", "  14.070", "     144"}));
        // Texts that cannot stand in the list add nothing; the rest stays intact.
        for (const char *bad : {"10368.1", "abc", "", "14.0701", "1*4", "-7.1", "123456.7", "1e3", "14.07,5"})
            QCOMPARE(addFrequency(l, QString::fromLatin1(bad)), l);
        // Equal values are both kept, ordered by text; a repeat is listed twice.
        QCOMPARE(addFrequency({"  14.070"}, QStringLiteral("14,070")), (QStringList{"  14,070", "  14.070"}));
        // Outer spaces of the typed text are dropped before it is completed and padded.
        QCOMPARE(addFrequency({"  14.070"}, QStringLiteral(" 14.07 ")), (QStringList{"  14.070", "  14.070"}));
        // Entries coming from the main window (9 wide) are re-padded and sorted.
        QCOMPARE(addFrequency({"  144.800", "    7.050"}, QString()), (QStringList{"   7.050", " 144.800"}));
        QCOMPARE(padDecimals(QStringLiteral("14.")), QStringLiteral("14.000"));
        // 9999.999 fills the 8 columns exactly; 10000 is already over the limit without any
        // decimals.
        QVERIFY(acceptableFrequency(QStringLiteral("9999.999")));
        QVERIFY(!acceptableFrequency(QStringLiteral("10000")));
    }

    void deviceRowsAndLists()
    {
        QCOMPARE(deviceRows({"a", "b"}), (QStringList{defaultDeviceName(), "a", "b"}));
        QStringList many;
        for (int i = 0; i < 30; ++i)
            many << QString::number(i);
        const QStringList rows = deviceRows(many);
        // The default row plus the first 21 devices; the devices are numbered from 0, so the last
        // one kept is "20".
        QCOMPARE(rows.size(), 22);
        QCOMPARE(rows.last(), QStringLiteral("20"));
        // A device of the settings beyond the list shows as the default.
        QCOMPARE(rowForDevice(-1, 3), 0);
        QCOMPARE(rowForDevice(1, 3), 2);
        // Device n sits in row n + 1, because row 0 is the default. Device 2 would need row 3, but
        // three rows end at row 2, so it falls back to 0.
        QCOMPARE(rowForDevice(2, 3), 0);
        QCOMPARE(rowForDevice(40, 22), 0);

        // The size list is written and read with "." in every locale.
        QLocale::setDefault(QLocale(QLocale::German));
        const QStringList sizes = guiSizeItems();
        QCOMPARE(sizes, (QStringList{"1", "1.1", "1.2", "1.3", "1.4", "1.5", "1.6", "1.7", "1.8", "1.9", "2"}));
        // The round trip through float must give back the same text, or a stored size would no
        // longer match its list item.
        for (const QString &t : sizes)
            QCOMPARE(guiSizeText(guiSizeValue(t)), t);
        QCOMPARE(guiSizeValue(QStringLiteral("1.5")), 1.5f);
        QLocale::setDefault(QLocale::c());

        QCOMPARE(archiveLimitFromItem(QStringLiteral("1000 MB")), QStringLiteral("1000"));
        QCOMPARE(saveRxCaption(QStringLiteral("Save received images, up to ***"), QStringLiteral("1000 MB")),
                 QStringLiteral("Save received images, up to 1000 MB"));
        // Each *** is filled in, not just the first.
        QCOMPARE(saveRxCaption(QStringLiteral("*** and ***"), QStringLiteral("5 MB")), QStringLiteral("5 MB and 5 MB"));
        QCOMPARE(archiveFolderText(QStringLiteral("/srv/rx")), QStringLiteral("/srv/rx/"));
        QCOMPARE(archiveFolderText(QStringLiteral("/")), QStringLiteral("/"));

        QCOMPARE(commPortItems().size(), 17);
        QCOMPARE(commPortItems().last(), QStringLiteral("Com16"));
        QCOMPARE(pttPortForItem(QStringLiteral("VOX")), QStringLiteral("NONE"));
        QCOMPARE(pttPortForItem(QStringLiteral("Com3")), QStringLiteral("Com3"));
        QCOMPARE(itemForPttPort(QStringLiteral("NONE")), QStringLiteral("VOX"));
    }

    void volumeSteps()
    {
        // Arguments are the volume, the press position and the button width. A press in the right
        // half adds 10, held at 100; one in the left half takes 10, held at 0.
        QCOMPARE(volumeAfterPress(95, 60, 100), 100);
        QCOMPARE(volumeAfterPress(5, 10, 100), 0);
        QCOMPARE(volumeAfterPress(50, 50, 100), 40); // the exact middle lowers
        QCOMPARE(volumeAfterPress(50, 50.5, 100), 60);
    }

    void serverPreset()
    {
        // The built-in domain word is empty: the preset never fires.
        QVERIFY(!presetApplies(QStringLiteral("anything")));
        QVERIFY(!presetApplies(QString()));
        // The domain word may stand anywhere in the host name, and case is ignored.
        QVERIFY(presetApplies(QStringLiteral("FTP.Example.net"), QStringLiteral("example")));
        const auto p = presetFor(QStringLiteral("QA1ABC"), QStringLiteral("ftp.example.net"),
                                 QStringLiteral("http://example.net/"));
        QCOMPARE(p.user, QStringLiteral("qa1abc"));
        QCOMPARE(p.folderUrl, QStringLiteral("http://example.net/qa1abc"));
        QCOMPARE(p.dsAddress, QStringLiteral("ftp.example.net"));
    }

    void captions()
    {
        // All 200 texts start empty, so an index not filled below counts as missing from the
        // language.
        QStringList lang(200);
        lang[13] = QStringLiteral("Type");
        lang[14] = QStringLiteral("then Add");
        lang[35] = QStringLiteral("Ok sound");
        auto row = [](const char *name) {
            for (const CaptionRow &r : captionTable())
                if (QLatin1String(r.control) == QLatin1String(name))
                    return r;
            return CaptionRow{};
        };
        QCOMPARE(captionText(row("lblAddFreq"), lang), QStringLiteral("Type\r\nthen Add"));
        QCOMPARE(captionText(row("lblDownloadOk"), lang), QStringLiteral(" Ok sound"));
        // No text in the language: the stored English caption.
        QCOMPARE(captionText(row("cmdVolume"), lang), QStringLiteral("-    Volume    +"));
        lang[45] = QStringLiteral("Sluiten");
        QCOMPARE(captionText(row("cmdCloseMe"), lang), QStringLiteral("Sluiten"));
        // Kept in every language.
        lang[0] = QStringLiteral("x");
        // Text 0 is "x" now, so a fixed caption that took its text from the language by mistake
        // would show it.
        QCOMPARE(captionText(row("lblDir"), lang), QStringLiteral("URL"));
    }

    void waveFiles()
    {
        // The length is given because the header holds zero bytes; as a plain C string it would
        // end after five characters.
        QVERIFY(isWaveFile(QByteArray("RIFF\x24\0\0\0WAVEfmt ", 16)));
        QVERIFY(!isWaveFile("RIFF....AVI LIST"));
        QVERIFY(!isWaveFile("hello, this is text"));
        // Shorter than the header, so the check must not read on to the form type at offset 8.
        QVERIFY(!isWaveFile("RIFF"));
    }
};

QTEST_GUILESS_MAIN(TestSetupRules)
#include "test_setuprules.moc"
