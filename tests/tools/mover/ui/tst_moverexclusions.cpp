/*
 * Drives the exclusions sheet through the main window's own button and through real clicks and key
 * presses, then compares what the sheet shows with MoverModule::FolderExclusions, the stored list.
 * That list is the state both sides share: opening copies it into the text area, OK writes the
 * text back, and Cancel or Escape leaves it alone. Stored lines are parted by carriage returns
 * while toPlainText gives line feeds, so expected values differ by which of the two is read. Every
 * test starts a program in a temporary folder of its own, and cleanup resets it after a failed
 * check as well.
 */
#include "MoverPaneTestSupport.h"

#include "kit/ui/AnchorLayout.h"
#include "tools/mover/MoverActions.h"
#include "TestData.h"

#include <QTemporaryDir>
#include <QTest>

using namespace moverpane;

// The exclusions sheet, opened from the Mover pane's "Exclusions…" button: its layout and keyboard order, what it
// loads, "Common home folder items", OK and Cancel, the keys Return and Escape, and the list through a restart.
class TestMoverExclusions : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_app;

    // Null when the click opened nothing, so callers check the pointer before using it.
    static MoverExclusionsWindow* open()
    {
        w().MoverFolderExclusions()->click();
        return MoverExclusionsWindow::existing();
    }

private slots:
    // A new folder for each test and each data row keeps one row's preferences from reaching the
    // next; the restart test starts twice in this same folder.
    void init()
    {
        m_app = std::make_unique<QTemporaryDir>();
        freshProgram(*m_app);
    }
    void cleanup()
    {
        // Some tests end with the sheet still open, such as the "Return inside the list" row. It
        // is closed before the reset, and m_app keeps its folder until the next init, so the
        // folder is still there while the application is reset.
        if (MoverExclusionsWindow* sheet = MoverExclusionsWindow::existing())
            sheet->close();
        resetImport();
        resetApplication(*m_app);
    }

    void theSheetAsLaidOut_data()
    {
        QTest::addColumn<QString>("name");
        // Left, top, width and height within the sheet's content. The right edges agree: the list
        // ends at 20 + 263 = 283 and OK at 203 + 80 = 283, which leaves 20 of the 303 wide sheet.
        QTest::addColumn<QRect>("place");
        QTest::addColumn<QString>("text");
        QTest::newRow("Label1") << "Label1" << QRect(20, 14, 255, 26) << "Exclude these files or folders";
        QTest::newRow("PushButton3") << "PushButton3" << QRect(20, 46, 206, 20) << "Common home folder items";
        // The text column is compared for buttons and labels only, so the empty text here is a
        // filler.
        QTest::newRow("TextArea1") << "TextArea1" << QRect(20, 78, 263, 270) << "";
        QTest::newRow("CancelButton") << "CancelButton" << QRect(111, 360, 80, 20) << "Cancel";
        QTest::newRow("OKButton") << "OKButton" << QRect(203, 360, 80, 20) << "OK";
    }

    void theSheetAsLaidOut()
    {
        QFETCH(QString, name);
        QFETCH(QRect, place);
        QFETCH(QString, text);
        MoverExclusionsWindow* sheet = open();
        QVERIFY(sheet);
        QCOMPARE(sheet->contentSize(), QSize(303, 400));
        auto* control = qobject_cast<QWidget*>(sheet->findControl(name));
        QVERIFY(control);
        QCOMPARE(kit::AnchorLayout::of(sheet->content())->contentRect(control), place);
        if (auto* button = qobject_cast<QAbstractButton*>(control))
            QCOMPARE(button->text(), text);
        else if (auto* label = qobject_cast<QLabel*>(control))
            QCOMPARE(label->text(), text);
        QVERIFY(sheet->OKButton()->isDefaultButton());
        QVERIFY(sheet->CancelButton()->isCancelButton());
    }

    // The button shows the sheet over the main window and returns at once; Tab goes from the list to OK, Cancel
    // and "Common home folder items" (the text area takes no tab characters).
    void theSheetOpensOverTheWindowWithItsKeyboardOrder()
    {
        MoverExclusionsWindow* sheet = open();
        QVERIFY(sheet);
        QVERIFY(sheet->isVisible());
        QCOMPARE(sheet->parentWidget(), static_cast<QWidget*>(&w()));
        QCOMPARE(sheet->windowModality(), Qt::WindowModal);
        sheet->activateWindow();
        sheet->TextArea1()->setFocus();
        // Focus arrives through the event loop after the window is activated. Without this wait
        // the first Tab could go to another widget, or to none.
        QVERIFY(QTest::qWaitFor([&] { return sheet->TextArea1()->hasFocus(); }, kTestWaitMs));
        QList<QWidget*> order;
        for (int i = 0; i < 3; ++i) {
            // Each Tab goes to whichever widget has the focus by then, so the loop walks the chain
            // instead of pressing Tab three times in the list.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            order << QApplication::focusWidget();
        }
        QCOMPARE(order, (QList<QWidget*>{sheet->OKButton(), sheet->CancelButton(), sheet->PushButton3()}));
        QVERIFY(!sheet->TextArea1()->toPlainText().contains('\t'));
    }

    void openingShowsTheStoredList_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("two names") << "Library\rMusic"
                                   << "Library\nMusic";
        QTest::newRow("blanks and empty lines as stored") << "Library \r\r Music\r"
                                                          << "Library \n\n Music\n";
    }

    void openingShowsTheStoredList()
    {
        QFETCH(QString, stored);
        // This local name hides the helper shown() inside this method, so the strings below are
        // compared as they are.
        QFETCH(QString, shown);
        MoverModule::FolderExclusions = stored;
        MoverExclusionsWindow* sheet = open();
        QVERIFY(sheet);
        QCOMPARE(sheet->TextArea1()->toPlainText(), shown);
        // The insertion point stands after the last character: "Library\nMusic" gives 7 + 1 + 5 =
        // 13, and an empty list gives 0.
        QCOMPARE(sheet->TextArea1()->textCursor().position(), int(shown.size()));
    }

    void editingTheList_data()
    {
        QTest::addColumn<QString>("before");
        // Steps run from left to right, and one that closes the sheet has to come last, because
        // the later steps use the sheet and its text area.
        QTest::addColumn<QString>("steps"); // c: common items, t: type the text, r: Return, o: OK, x: Cancel, e: Escape
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("closed");
        // Written out here instead of taken from commonHomeFolderItems(), so these rows also check
        // the nine names and their order.
        const QString nine = "Desktop\rDocuments\rDownloads\rLibrary\rMovies\rMusic\rPictures\rPublic\rSites";
        QTest::newRow("common items, OK") << "Cache"
                                          << "co"
                                          << "" << nine << true;
        QTest::newRow("common items replace, not merge, then OK") << "Cache\rTemp"
                                                                  << "co"
                                                                  << "" << nine << true;
        QTest::newRow("common items, Cancel") << "Cache"
                                              << "cx"
                                              << ""
                                              << "Cache" << true;
        QTest::newRow("common items, Escape") << "Cache"
                                              << "ce"
                                              << ""
                                              << "Cache" << true;
        // "trtrto" types "Library ", presses Return, twice over, types it once more and presses
        // OK: three lines, each with its blank kept and no return after the last.
        QTest::newRow("typed lines with a trailing blank and an empty one, OK")
            << ""
            << "trtrto"
            << "Library "
            << "Library \rLibrary \rLibrary " << true;
        QTest::newRow("an empty list, OK") << ""
                                           << "o"
                                           << ""
                                           << "" << true;
        QTest::newRow("Return inside the list starts a line and leaves the sheet open") << "Cache"
                                                                                        << "r"
                                                                                        << ""
                                                                                        << "Cache" << false;
        // The sheet opens with the insertion point at the end, so Return adds an empty line after
        // "Cache", and OK stores it as "Cache\r".
        QTest::newRow("Return, then OK stores the empty last line") << "Cache"
                                                                    << "ro"
                                                                    << ""
                                                                    << "Cache\r" << true;
    }

    void editingTheList()
    {
        QFETCH(QString, before);
        QFETCH(QString, steps);
        QFETCH(QString, typed);
        QFETCH(QString, after);
        QFETCH(bool, closed);
        MoverModule::FolderExclusions = before;
        MoverExclusionsWindow* sheet = open();
        QVERIFY(sheet);
        sheet->activateWindow();
        kit::TextArea* area = sheet->TextArea1();
        area->setFocus();
        // Typing rows start from an empty area; the others keep the loaded text, which the Return
        // rows build on.
        if (steps.contains('t'))
            area->clear();
        for (const QChar step : steps) {
            switch (step.toLatin1()) {
            case 'c':
                sheet->PushButton3()->click();
                break;
            case 't':
                QTest::keyClicks(area, typed);
                break;
            case 'r':
                QTest::keyClick(area, Qt::Key_Return);
                break;
            case 'o':
                sheet->OKButton()->click();
                break;
            case 'x':
                sheet->CancelButton()->click();
                break;
            case 'e':
                // The key goes to the text area, not the sheet, so this also shows that Escape
                // works while the list has the focus.
                QTest::keyClick(area, Qt::Key_Escape);
                break;
            }
        }
        // For the row that leaves the sheet open this shows that an edit reaches the stored list
        // only with OK.
        QCOMPARE(shown(MoverModule::FolderExclusions), shown(after));
        QCOMPARE(MoverExclusionsWindow::existing() == nullptr, closed);
        if (closed) {
            // Every opening starts from the stored list.
            sheet = open();
            QVERIFY(sheet);
            // text() gives carriage returns, as the stored list has them, so it can be compared
            // with after directly. After Cancel or Escape it also shows that the discarded text
            // does not come back.
            QCOMPARE(sheet->TextArea1()->text(), after);
        }
    }

    // OK, then the program's quit and a new start: the sheet opens with the same list, and the roots are none.
    void theListSurvivesARestart()
    {
        chooseRoots(m_app->filePath("a"), m_app->filePath("b"));
        MoverExclusionsWindow* sheet = open();
        QVERIFY(sheet);
        sheet->PushButton3()->click();
        // The expected list relies on the insertion point being at the end after the common items
        // were filled in: Return and the typed name then follow the ninth item.
        QTest::keyClick(sheet->TextArea1(), Qt::Key_Return);
        QTest::keyClicks(sheet->TextArea1(), "Library ");
        sheet->OKButton()->click();
        const QString stored = movertool::commonHomeFolderItems() + "\rLibrary ";
        QCOMPARE(shown(MoverModule::FolderExclusions), shown(stored));
        quitAndStartAgain(*m_app);
        // Checked before the sheet is opened again, so the value cannot have come from the sheet.
        QCOMPARE(shown(MoverModule::FolderExclusions), shown(stored));
        QVERIFY(!Module1::sf.isValid());
        QVERIFY(!Module1::df.isValid());
        sheet = open();
        QVERIFY(sheet);
        QCOMPARE(sheet->TextArea1()->text(), stored);
    }
};

// The sheet needs widgets, focus and key events, so this main creates a full QApplication.
QTEST_MAIN(TestMoverExclusions)
#include "tst_moverexclusions.moc"
