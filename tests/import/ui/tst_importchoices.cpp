/*
 * Drives the sheet that asks for the kind and encoding of an import source, and checks the answer
 * it leaves in Module1::ich and Module1::importfileencoding. A case that answers the sheet stages
 * its clicks first and then calls showSheet(), which returns once the sheet is gone, so the
 * globals are compared only after that. Cases that merely look at a sheet take
 * ImportChoices::instance() and delete it themselves. resetImport() assigns neither global, so a
 * case that depends on a starting value sets it first.
 */
#include "ImportTestSupport.h"
#include "TestData.h"

class TestImportChoices : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { startApplication(m_dir); }
    void cleanupTestCase()
    {
        resetImport();
        resetApplication(m_dir);
    }
    void init() { resetImport(); }

    void freshSheet()
    {
        ImportChoices& sheet = ImportChoices::instance();
        QCOMPARE(sheet.windowTitle(), QString("Import Choices"));
        QCOMPARE(sheet.contentSize(), QSize(374, 207));
        QVERIFY(sheet.TextButton()->isChecked());
        QVERIFY(!sheet.FolderButton()->isChecked());
        QVERIFY(!sheet.NetworkButton()->isChecked());
        // The group box belongs to the folder choice, so it starts disabled while TextButton is
        // chosen.
        QVERIFY(!sheet.CheckBox1()->isEnabled());
        QVERIFY(!sheet.CheckBox1()->isChecked());
        QCOMPARE(sheet.EncodingMenu()->count(), 3);
        QCOMPARE(sheet.EncodingMenu()->itemText(2), QString("WindowsANSI"));
        QCOMPARE(sheet.EncodingMenu()->currentText(), QString("UTF-8"));
        QCOMPARE(sheet.TextButton()->text(), QString("Delimited or XML file"));
        QCOMPARE(sheet.CheckBox1()->text(), QString("Import first level as groups, second as users"));
        delete &sheet;
    }

    // ich depends on the radio button and, for folders, on the box: FolderButton gives 3 without
    // the tick and 4 with it. The encoding item is independent of both, e.g. item 2 stores
    // "WindowsANSI".
    void answers_data()
    {
        QTest::addColumn<QString>("radio");
        QTest::addColumn<bool>("groups");
        QTest::addColumn<int>("encodingItem");
        QTest::addColumn<int>("ich");
        QTest::addColumn<QString>("encoding");
        QTest::newRow("file, UTF-8") << "TextButton" << false << 0 << 1 << "UTF-8";
        QTest::newRow("file, Mac Roman") << "TextButton" << false << 1 << 1 << "MacRoman";
        QTest::newRow("user folders") << "FolderButton" << false << 0 << 3 << "UTF-8";
        QTest::newRow("group folders") << "FolderButton" << true << 2 << 4 << "WindowsANSI";
        QTest::newRow("directory node") << "NetworkButton" << false << 0 << 6 << "UTF-8";
    }
    void answers()
    {
        QFETCH(QString, radio);
        QFETCH(bool, groups);
        QFETCH(int, encodingItem);
        stageSourceSheet(radio, groups, encodingItem);
        showSheet();
        QTEST(Module1::ich, "ich");
        QTEST(Module1::importfileencoding, "encoding");
    }

    // Switching back to a file disables the box but leaves it ticked, so the answer must come from
    // the radio button: 1, not the 4 of group folders.
    void boxTickedUnderFoldersHasNoEffectOnAFile()
    {
        kit::dialogs::stageWindow("ImportChoices", [](kit::Window* w) {
            auto* sheet = static_cast<ImportChoices*>(w);
            sheet->FolderButton()->click();
            QVERIFY(sheet->CheckBox1()->isEnabled());
            sheet->CheckBox1()->click();
            sheet->TextButton()->click();
            QVERIFY(!sheet->CheckBox1()->isEnabled());
            QVERIFY(sheet->CheckBox1()->isChecked());
            sheet->PushButton1()->click();
        });
        showSheet();
        QCOMPARE(Module1::ich, 1);
    }

    // UTF-8 comes last on purpose of coverage: it starts from the stored "WindowsANSI", so item 0
    // has to overwrite another value.
    void encodingIsCarriedToTheNextSheet_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("stored");
        QTest::newRow("Mac Roman") << 1 << "MacRoman";
        QTest::newRow("Windows ANSI") << 2 << "WindowsANSI";
        QTest::newRow("UTF-8") << 0 << "UTF-8";
    }
    void encodingIsCarriedToTheNextSheet()
    {
        QFETCH(int, item);
        stageSourceSheet("TextButton", false, item);
        showSheet();
        QTEST(Module1::importfileencoding, "stored");
        ImportChoices& next = ImportChoices::instance();
        QCOMPARE(next.EncodingMenu()->listIndex(), item);
        QVERIFY(next.TextButton()->isChecked()); // only the encoding is carried over
        delete &next;
    }

    void storedNamesCompareWithoutCase()
    {
        Module1::importfileencoding = "windowsansi";
        ImportChoices& sheet = ImportChoices::instance();
        QCOMPARE(sheet.EncodingMenu()->listIndex(), 2);
        delete &sheet;
        // A stored name that matches no item falls back to item 0, UTF-8.
        Module1::importfileencoding = "Latin-1";
        QCOMPARE(ImportChoices::instance().EncodingMenu()->listIndex(), 0);
        delete ImportChoices::existing();
    }

    // ich starts at 1, so the 0 must be written by the cancelling itself. Item 2 is picked before
    // Cancel, yet "MacRoman" stays stored.
    void cancelAndEscapeGiveZeroAndKeepTheEncoding()
    {
        Module1::importfileencoding = "MacRoman";
        Module1::ich = 1;
        stageSourceSheet("FolderButton", false, 2, false);
        showSheet();
        QCOMPARE(Module1::ich, 0);
        QCOMPARE(Module1::importfileencoding, QString("MacRoman"));

        Module1::ich = 1;
        kit::dialogs::stageWindow("ImportChoices", [](kit::Window* w) { QTest::keyClick(w, Qt::Key_Escape); });
        showSheet();
        QCOMPARE(Module1::ich, 0);
    }

    void returnPressesOK()
    {
        // Starting from 0 shows that Return wrote the 1 of the preselected file choice.
        Module1::ich = 0;
        kit::dialogs::stageWindow("ImportChoices", [](kit::Window* w) { QTest::keyClick(w, Qt::Key_Return); });
        showSheet();
        QCOMPARE(Module1::ich, 1);
    }

private:
    // Shows the sheet as the import command does and waits until it is gone.
    static void showSheet()
    {
        kit::dialogs::showModal(&ImportChoices::instance(), &Window1::instance());
        // Polls with the event loop running, as the sheet may go later than the call. On a timeout
        // the macro leaves only this helper, and the calling case continues.
        QTRY_VERIFY_WITH_TIMEOUT(!ImportChoices::existing(), kTestWaitMs);
    }
    QTemporaryDir m_dir;
};

// The .moc include below is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestImportChoices)
#include "tst_importchoices.moc"
