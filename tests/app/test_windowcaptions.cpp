// Every window with captions, opened as the program opens it, in each of the
// eight languages at GuiScale 1.0 and 1.5: no caption is clipped by its
// control or by the controls that hold it, and no caption's text lies over
// another's. (The settings window has its own test with a finer host.) The
// trash question over the gallery names the tile as it reads, with Qt's own
// buttons in the language.
//
// TALVO_SHOTS=DIR saves a picture of each window there, named
// <window>-<language>-<scale>.png (switched-... after a language switch).
#include "captions.h"
#include "station.h"

#include "mainwindow/textpage.h"
#include "panes/panetext.h"

#include <QMessageBox>
#include <QTimer>
#include <QtTest>

class TestWindowCaptions : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // TALVO_CAPTION_PART=k/n runs every n-th row from row k (ctest runs the
    // test in parts side by side, tests/app/CMakeLists.txt); every row runs
    // in one part or another.
    static std::pair<int, int> part()
    {
        const QStringList kn = qEnvironmentVariable("TALVO_CAPTION_PART").split(u'/');
        if (kn.size() != 2)
            return {0, 1};
        return {kn.at(0).toInt(), kn.at(1).toInt()};
    }
    void initTestCase()
    {
        const auto [k, n] = part();
        QVERIFY2(n >= 1 && k >= 0 && k < n, qPrintable(qEnvironmentVariable("TALVO_CAPTION_PART")));
    }
    void everyWindow_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("scale");
        const auto [k, n] = part();
        int row = 0;
        for (const char *scale : {"1.0", "1.5"})
            for (const char *l : captions::kLanguages)
                if (row++ % n == k)
                    QTest::addRow("%s %s", l, scale) << QString::fromLatin1(l) << QString::fromLatin1(scale);
    }

    void everyWindow()
    {
        QFETCH(QString, language);
        QFETCH(QString, scale);
        Station st(language, scale);
        QVERIFY(!st.w->unloaded());
        QCOMPARE(st.state.settings.LanguageName, language);
        QStringList faults;
        int checked = 0;
        const QString shots = qEnvironmentVariable("TALVO_SHOTS");
        auto check = [&](const char *name, QWidget *opened) {
            QPointer<QWidget> window(opened);
            if (!window) {
                faults << QStringLiteral("%1: not opened").arg(QLatin1String(name));
                return;
            }
            if (!QTest::qWaitFor([window] { return window->isVisible(); }, 20000))
                faults << QStringLiteral("%1: not shown").arg(QLatin1String(name));
            QCoreApplication::processEvents();
            if (!window) {
                faults << QStringLiteral("%1: gone").arg(QLatin1String(name));
                return;
            }
            ++checked;
            for (const QString &f : captions::captionFaults(window))
                faults << QLatin1String(name) + QStringLiteral(": ") + f;
            if (!shots.isEmpty())
                window->grab().save(QDir(shots).filePath(
                    QStringLiteral("%1-%2-%3.png").arg(QLatin1String(name), language, scale)));
        };

        // A closed window goes at the next turn of the loop.
        auto settle = [] { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); };
        check("main", st.w.get());
        st.pages->showLog();
        check("log", st.pages->log());
        st.pages->closeLog();

        // the text page with a received message and its sender under "RX"
        st.w->lblTab_Click(4);
        st.w->panes().text->showMessage(panes::SenderLine(QStringLiteral("QQ9QQ")), QString(), QStringLiteral("73"));
        check("text", st.w.get());
        {
            // the sender's light line lies on the dark strip, not over the white text box
            TextPage *text = st.w->panes().text;
            captions::Caption de;
            if (captions::captionOf(text->lblDe, text, &de) && de.textRect.intersects(text->txtRxText->geometry()))
                faults << QStringLiteral("text: \"%1\" lies over the received text's box").arg(text->lblDe->text());
        }

        st.w->lblTab_Click(5);
        // The tiles' captions come with their pictures, on the event loop.
        QVERIFY(QTest::qWaitFor([&st] { return !st.pages->rx30() || st.pages->rx30()->isFilled(); }, 30000));
        check("rx30", st.pages->rx30());
        // The trash question over the gallery: the item as the tile names
        // it, Qt's own Yes and No in the language, nothing clipped.
        bool asked = false;
        QTimer::singleShot(0, [&] {
            QMessageBox *box = nullptr;
            const bool shown = QTest::qWaitFor([&box] {
                for (QWidget *t : QApplication::topLevelWidgets())
                    if (auto *b = qobject_cast<QMessageBox *>(t); b && b->isVisible())
                        box = b;
                return box != nullptr;
            }, 20000);
            if (!shown)
                return;
            asked = true;
            check("trash", box);
            if (!box->text().contains(QStringLiteral("de QQ9QQ 06/15/2024  3:45 pm")))
                faults << QStringLiteral("trash: \"%1\" does not name the tile").arg(box->text());
            const QString yes = box->button(QMessageBox::Yes)->text(), no = box->button(QMessageBox::No)->text();
            if ((yes == QLatin1String("&Yes")) != (language == QLatin1String("English")))
                faults << QStringLiteral("trash: buttons \"%1\" \"%2\"").arg(yes, no);
            box->button(QMessageBox::No)->click();
        });
        st.pages->rx30()->mnuLast30DeleteClick(1);
        QVERIFY(asked);
        QVERIFY(QFile::exists(history::SlotPath(st.state.dataPath(QStringLiteral("Last30Rx")), 1)));
        st.w->lblTab_Click(6);
        check("tx30", st.pages->tx30());

        st.w->lblTab_Click(3);
        st.panesOwner->gallery()->mnuCreateNewCQClick(0);
        check("cq73editor", st.w->panes().cq73);
        st.panesOwner->gallery()->optText_Click(1); // the shadow's colour becomes the outline's
        check("cq73outline", st.w->panes().cq73);
        st.panesOwner->gallery()->optText_Click(0);
        st.panesOwner->gallery()->cmdDone_Click();

        st.prep->showOverlayEditor(st.picture);
        check("overlay", st.prep->overlayEditor());
        if (st.prep->overlayEditor())
            st.prep->overlayEditor()->close();
        settle();
        st.state.EditCropMode = true;
        st.prep->loadPic(st.picture);
        check("crop", st.prep->pictureEditor());
        if (st.prep->pictureEditor())
            st.prep->pictureEditor()->close();
        settle();
        st.state.EditCropMode = false;
        st.prep->loadPic(st.picture);
        check("colour", st.prep->pictureEditor());
        if (st.prep->pictureEditor())
            st.prep->pictureEditor()->close();
        settle();

        st.settings->showCredits();
        check("credits", st.settings->credits());
        if (st.settings->credits())
            st.settings->credits()->close();

        st.digiSites->showMap(0);
        check("map", st.digiSites->map());
        if (maps::MapWindow *map = st.digiSites->map()) // each map's name in the top strip
            for (int row = 1; row < map->mapRows().size(); ++row) {
                map->lstMaps_Click(row);
                for (const QString &f : captions::captionFaults(map))
                    faults << QStringLiteral("map %1: ").arg(row) + f;
            }
        st.digiSites->closeMap();

        st.w->lblTab_Click(7);
        check("digisites", st.digiSites->board());
        if (st.digiSites->board()) // the first tile's site, which no list holds here: nothing is fetched
            st.digiSites->board()->mnuDSlast30Click(1);
        check("last30", st.digiSites->last30());

        QCOMPARE(checked, 15);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n"))));
    }

    // The windows open in one language while the operator switches to
    // another in the settings window: their captions fit the new texts.
    void afterLanguageSwitch_data() { everyWindow_data(); }
    void afterLanguageSwitch()
    {
        QFETCH(QString, language);
        QFETCH(QString, scale);
        const QString first = language == QLatin1String("English") ? QStringLiteral("Japanese") : QStringLiteral("English");
        Station st(first, scale);
        st.pages->showLog();
        st.state.EditCropMode = true;
        st.prep->loadPic(st.picture);
        st.settings->showCredits();
        st.digiSites->showMap(0);
        QVERIFY(QTest::qWaitFor([&st] { return st.digiSites->map() && st.digiSites->map()->isVisible(); }, 20000));
        st.w->lblTab_Click(7);
        QVERIFY(st.digiSites->board());
        st.digiSites->board()->cmdAddSite_Click(); // the add button with its count
        st.settings->showSetup();
        frmSetup *setup = st.settings->setup();
        QVERIFY(setup);
        // The list offers six of the eight languages; the other two are
        // chosen in the settings file, and switch alike.
        if (setup->cboLanguage->findText(language) < 0)
            setup->cboLanguage->addItem(language);
        const int row = setup->cboLanguage->findText(language);
        setup->cboLanguage->setCurrentIndex(row);
        setup->cboLanguage_Click(row);
        QCOMPARE(st.state.settings.LanguageName, language);
        QCoreApplication::processEvents();
        QStringList faults;
        const std::pair<const char *, QWidget *> windows[] = {{"log", st.pages->log()},
                                                              {"crop", st.prep->pictureEditor()},
                                                              {"credits", st.settings->credits()},
                                                              {"map", st.digiSites->map()},
                                                              {"digisites", st.digiSites->board()}};
        for (const auto &[name, window] : windows) {
            QVERIFY2(window && window->isVisible(), name);
            for (const QString &f : captions::captionFaults(window))
                faults << QLatin1String(name) + QStringLiteral(": ") + f;
            if (qEnvironmentVariableIsSet("TALVO_SHOTS"))
                window->grab().save(QDir(qEnvironmentVariable("TALVO_SHOTS"))
                                        .filePath(QStringLiteral("switched-%1-%2-%3.png").arg(QLatin1String(name), language, scale)));
        }
        setup->close();
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n"))));
    }
};

QTEST_MAIN(TestWindowCaptions)
#include "test_windowcaptions.moc"
