/*
 * Runs a whole import from the source sheet to the table build and checks what each stage leaves
 * behind. A test first queues the answers for the sheet and the open dialog, then calls
 * Module1::ImportUsers(), which uses them up and ends in the import window, in another reader or
 * in a message. From the window, OK passes the rows, delimiter and fields on, and
 * importer::lastHandOver() shows what arrived. Each test starts on the traces of an earlier
 * import, so it can tell whether a path replaced that state or left it alone. Dialog answers,
 * reader hooks and Module1 are shared, so they must be set before ImportUsers() runs.
 */
#include "ImportTestSupport.h"
#include "import/ui/ImportSources.h"
#include "import/ui/ImportUsers.h"
#include "prefs/PresetFolders.h"
#include "TestData.h"

#include <QFile>
#include <QTextDocument>
#include <QTemporaryDir>

namespace {

// The state an earlier import left in the main window.
void earlierImport()
{
    Window1& w = Window1::instance();
    // The label says 12 while the state below holds a single row, so a label worked out anew from
    // that state would not pass for an untouched one.
    w.NOULabel()->setText("Rows: 12");
    w.CreateButton()->setEnabled(true);
    w.previewbutton()->setEnabled(true);
    w.ExportToServerButton()->setEnabled(true);
    // Neither panel stands on page 0 and the toolbar item is off, so checkAccountsDataShown can
    // succeed only if the import has switched them.
    w.PagePanel1()->setValue(2);
    w.TabPanel1()->setValue(3);
    w.Toolbar11()->item(2)->setChecked(false);
    Module1::tline = {"", "old"};
    Module1::numofusers = 1;
    Module1::ImportedFileName = "earlier.csv";
    Module1::delim = ",";
    Module1::ignoreFirstLine = false;
}

// True as soon as one of the three buttons is on. Its negation therefore proves that all three are
// off, while a plain check proves no more than that at least one was left on.
bool exportButtonsEnabled()
{
    Window1& w = Window1::instance();
    return w.CreateButton()->isEnabled() || w.previewbutton()->isEnabled() || w.ExportToServerButton()->isEnabled();
}

// A failed check returns from this helper and marks the test as failed; the calling test goes on.
void checkAccountsDataShown()
{
    Window1& w = Window1::instance();
    QCOMPARE(w.PagePanel1()->value(), 0);
    QCOMPARE(w.TabPanel1()->value(), 0);
    QVERIFY(w.Toolbar11()->item(2)->isChecked());
}

} // namespace

class TestImportRoad : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { startApplication(m_dir); }
    void cleanupTestCase()
    {
        resetImport();
        resetApplication(m_dir);
    }
    void init()
    {
        resetImport();
        // The traces go in after the reset, so they are what ImportUsers() finds.
        earlierImport();
    }

    // A delimited file in each encoding and line ending, chosen through the sheet and the open dialog, opens the
    // import window on its rows; its columns are assigned there and handed to the table build.
    void delimitedFileEndToEnd_data()
    {
        QTest::addColumn<QString>("file");
        // The row of the sheet's encoding menu: 0 is used for UTF-8, 1 for Mac Roman and 2 for
        // Windows ANSI. The two UTF-16 files are read with 0 and 2, so UTF-16 has to be recognised
        // from the bytes whatever the menu says.
        QTest::addColumn<int>("encodingItem");
        QTest::newRow("UTF-8 LF") << "roster-utf8-lf.csv" << 0;
        QTest::newRow("UTF-8 CR") << "roster-utf8-cr.csv" << 0;
        QTest::newRow("UTF-8 with mark, CRLF") << "roster-utf8bom-crlf.csv" << 0;
        QTest::newRow("Mac Roman CR") << "roster-macroman-cr.csv" << 1;
        QTest::newRow("Windows ANSI CRLF") << "roster-cp1252-crlf.csv" << 2;
        QTest::newRow("UTF-16 LE with mark") << "roster-utf16le-bom-crlf.csv" << 0;
        QTest::newRow("UTF-16 without mark") << "roster-utf16le-nobom-cr.csv" << 2;
    }
    void delimitedFileEndToEnd()
    {
        QFETCH(QString, file);
        QFETCH(int, encodingItem);
        // The answers are queued first because ImportUsers() goes through the sheet and the dialog
        // without coming back to the test in between.
        stageSourceSheet("TextButton", false, encodingItem);
        kit::dialogs::stageOpenFile(importFixture(file));
        Module1::ImportUsers();

        // Nothing left in the queue means that both answers were used. The list of requests has
        // the sheet at 0 and the open dialog at 1.
        QCOMPARE(kit::dialogs::stagedCount(), 0);
        const QList<kit::dialogs::Request> asked = kit::dialogs::requests();
        QCOMPARE(asked.size(), 2);
        QCOMPARE(asked.at(1).title, QString("Select a delimited or XML file to import"));
        QCOMPARE(asked.at(1).fileTypes, QString("special/any"));
        QCOMPARE(asked.at(1).acceptCaption, QString("Import"));
        checkAccountsDataShown();
        QVERIFY(!exportButtonsEnabled());
        // The heading line counts as a row as long as the header option is off, and it still
        // counts in numofusers when the option is on.
        QCOMPARE(Window1::instance().NOULabel()->text(), QString("Rows: 5"));
        QCOMPARE(Module1::ImportedFileName, file);

        ImportDialog* w = ImportDialog::existing();
        QVERIFY(w);
        QVERIFY(w->isVisible());
        QCOMPARE(w->windowTitle(), QString("Importing: ") + file);
        QVERIFY(w->CommaRadio()->isChecked());
        QCOMPARE(w->RowCountLabel()->text(), QString("Row: 1 of 5"));
        QCOMPARE(listTexts(w->FieldDataListBox()),
                 QStringList({"First Name", "Last Name", "Short Name", "Password", "Home"}));
        // Leaving out the first line moves the viewer from the headings to row 2. A colon inside a
        // value is shown as "\:" here, but kept as "<colon>" in the stored row.
        w->IgnoreCheckbox()->click();
        QCOMPARE(listTexts(w->FieldDataListBox()),
                 QStringList({"Jos\u00E9", "M\u00FCller", "jmuller", "p\u00E4ssw\u00F6rd", "afp\\://server/Users"}));
        // The scroll value is the row's number in the file, with the heading as row 1, also when
        // the heading is ignored. In this row the comma in "Berg, Anna" belongs to the value, and
        // the empty last field is kept, so there are still five.
        w->DataRowsScroll()->setValue(4);
        QCOMPARE(listTexts(w->FieldDataListBox()), QStringList({"Anna", "Berg, Anna", "aberg", "x\u20ACy", ""}));

        // Fields go to columns by position: the fifth, headed Home in the file, becomes Server
        // URL.
        for (const char* h : {"First Name", "Last Name", "Short Name", "Password", "Server URL"})
            w->AddItem(h);
        // The record outlives a single test, so its counter is read before the click and must have
        // grown by exactly one.
        const int builds = importer::lastHandOver().builds;
        w->OKButton()->click();
        // The window goes away some time after the click, so the record is read once the window is
        // gone.
        QTRY_VERIFY_WITH_TIMEOUT(!ImportDialog::existing(), kTestWaitMs);
        const importer::HandOverRecord& r = importer::lastHandOver();
        QCOMPARE(r.builds, builds + 1);
        QCOMPARE(r.importingFields, QStringList({"First Name", "Last Name", "Short Name", "Password", "Server URL"}));
        QCOMPARE(Module1::sor, r.importingFields);
        QCOMPARE(r.numofusers, 5);
        QCOMPARE(r.delim, QString(","));
        QVERIFY(r.ignoreFirstLine);
        QVERIFY(!r.IsXML);
        // Five rows and the empty placeholder at index 0. Row 5 is therefore at index 5, and its
        // closing comma stands for the empty last field.
        QCOMPARE(r.tline.size(), 6);
        QCOMPARE(r.tline.at(5), QString("Zo\u00EB,\u00D1\u00FA\u00F1ez,znunez,\u00E7a<colon>va,"));
        QCOMPARE(r.ImportedShellPath, importFixture(file));
    }

    void directoryServiceFileOpensWithColonAndHeader()
    {
        stageSourceSheet("TextButton", false, 0);
        kit::dialogs::stageOpenFile(importFixture("directory-users.txt"));
        Module1::ImportUsers();
        ImportDialog* w = ImportDialog::existing();
        QVERIFY(w);
        // The delimiter before this import was a comma with the header option off. Both have been
        // changed by the header line of the file itself, and the viewer starts on row 2, the first
        // row of data.
        QVERIFY(w->ColonRadio()->isChecked());
        QVERIFY(w->IgnoreCheckbox()->isChecked());
        QCOMPARE(w->RowCountLabel()->text(), QString("Row: 2 of 4"));
        QCOMPARE(listTexts(w->FieldDataListBox()),
                 QStringList({"anna", "Anna Berg", "Class 5\\: room 2",
                              "<home_dir><url>afp\\://server/Users</url></home_dir>"}));
        QCOMPARE(Window1::instance().NOULabel()->text(), QString("Rows: 4"));
        w->close();

        // The next comma file keeps the colon and the header option until they are changed.
        stageSourceSheet("TextButton", false, 0);
        kit::dialogs::stageOpenFile(importFixture("ragged.csv"));
        Module1::ImportUsers();
        // The first window may still be closing, so the title is checked too; existing() alone
        // could return the old one.
        QTRY_VERIFY_WITH_TIMEOUT(
            ImportDialog::existing() && ImportDialog::existing()->windowTitle() == "Importing: ragged.csv", kTestWaitMs);
        QVERIFY(ImportDialog::existing()->ColonRadio()->isChecked());
        QVERIFY(Module1::ignoreFirstLine);
    }

    // Lines with fewer or more fields than the header: the viewer shows each line's own fields and every row
    // reaches the table build.
    void raggedLinesAreShownAndHandedOverWhole()
    {
        stageSourceSheet("TextButton", false, 0);
        kit::dialogs::stageOpenFile(importFixture("ragged.csv"));
        Module1::ImportUsers();
        ImportDialog* w = ImportDialog::existing();
        QVERIFY(w);
        // Three fields are assigned although the rows have between one and five. The assignment
        // neither cuts nor fills the rows.
        for (const char* h : {"First Name", "Last Name", "Password"})
            w->AddItem(h);
        const QList<QStringList> lines{{"First Name", "Last Name", "Password"},
                                       {"Anna", "Berg"},
                                       {"Ben", "Olsen", "secret", "extra", "more"},
                                       {"", "", ""},
                                       {"Carl"}};
        for (int k = 1; k <= 5; ++k) {
            // Rows count from 1 and the list from 0, hence k - 1.
            w->DataRowsScroll()->setValue(k);
            QCOMPARE(w->RowCountLabel()->text(), QString("Row: %1 of 5").arg(k));
            QCOMPARE(listTexts(w->FieldDataListBox()), lines.at(k - 1));
        }
        w->OKButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!ImportDialog::existing(), kTestWaitMs);
        QCOMPARE(importer::lastHandOver().numofusers, 5);
        // The two fields beyond the assigned three are still in the row that the table build
        // receives.
        QCOMPARE(importer::lastHandOver().tline.at(3), QString("Ben,Olsen,secret,extra,more"));
    }

    void cancelledSheetChangesNothing()
    {
        // The last argument false answers the sheet with Cancel.
        stageSourceSheet("TextButton", false, 2, false);
        Module1::ImportUsers();
        // The main window turns to the accounts data even when the sheet is cancelled. Rows,
        // buttons and file name are not touched until a source has been chosen.
        checkAccountsDataShown();
        QCOMPARE(Window1::instance().NOULabel()->text(), QString("Rows: 12"));
        QVERIFY(exportButtonsEnabled());
        QCOMPARE(Module1::ImportedFileName, QString("earlier.csv"));
        // The sheet alone was asked; the open dialog must not follow a cancelled sheet.
        QCOMPARE(kit::dialogs::requests().size(), 1);
        QVERIFY(!ImportDialog::existing());
    }

    void cancelledOpenDialogChangesNothing()
    {
        stageSourceSheet("TextButton", false, 0);
        // An empty path is how a cancelled open dialog is queued.
        kit::dialogs::stageOpenFile(QString());
        Module1::ImportUsers();
        QCOMPARE(Window1::instance().NOULabel()->text(), QString("Rows: 12"));
        QVERIFY(exportButtonsEnabled());
        QCOMPARE(Module1::tline, QStringList({"", "old"}));
        QVERIFY(!ImportDialog::existing());
    }

    void fileThatIsNotTextIsRefusedWithAMessage()
    {
        stageSourceSheet("TextButton", false, 0);
        kit::dialogs::stageOpenFile(importFixture("not-text.bin"));
        Module1::ImportUsers();
        QCOMPARE(Module1::alert.message, QString("The file “not-text.bin” does not hold text."));
        QVERIFY(!ImportDialog::existing());
        // The refusal comes before the earlier import is cleared, so its rows and buttons stay
        // usable.
        QCOMPARE(Window1::instance().NOULabel()->text(), QString("Rows: 12"));
        QVERIFY(exportButtonsEnabled());
    }

    void emptyFileOpensAnEmptyWindow()
    {
        stageSourceSheet("TextButton", false, 0);
        kit::dialogs::stageOpenFile(importFixture("empty.csv"));
        Module1::ImportUsers();
        ImportDialog* w = ImportDialog::existing();
        QVERIFY(w);
        // Without a row the viewer stands on 0, not on 1, and the field list is empty. The earlier
        // import has been replaced all the same, as the row label shows.
        QCOMPARE(w->RowCountLabel()->text(), QString("Row: 0 of 0"));
        QCOMPARE(w->FieldDataListBox()->rowCount(), 0);
        QCOMPARE(Window1::instance().NOULabel()->text(), QString("Rows: 0"));
        QCOMPARE(Module1::numofusers, 0);
    }

    void xmlFileGoesToTheXmlReader()
    {
        QString read;
        // The hook notes the path and reads nothing, so what is checked below was done before the
        // reader was called. It has to be in place before ImportUsers() runs.
        importer::sourceReaders().readXml = [&](const QString& path) { read = path; };
        stageSourceSheet("TextButton", false, 0);
        kit::dialogs::stageOpenFile(importFixture("xml-marker-lowercase.xml"));
        Module1::ImportUsers();
        // The path comes from the open dialog unchanged, and no import window opens, since XML
        // does not go through the field assignment.
        QCOMPARE(read, importFixture("xml-marker-lowercase.xml"));
        QVERIFY(!ImportDialog::existing());
        // The common start has run.
        QCOMPARE(Window1::instance().NOULabel()->text(), QString("Rows: 0"));
        QVERIFY(!exportButtonsEnabled());
        QVERIFY(!Module1::hasusers);
    }

    void folderSourcesGoToTheFolderTreeImport_data()
    {
        QTest::addColumn<bool>("groups");
        QTest::addColumn<int>("ich");
        // The sheet's choice between user and group folders reaches the tree import as a number, 3
        // or 4.
        QTest::newRow("user folders") << false << 3;
        QTest::newRow("group folders") << true << 4;
    }
    void folderSourcesGoToTheFolderTreeImport()
    {
        QFETCH(bool, groups);
        // Starts at 0, which neither data row expects, so a hook that is never called fails the
        // test.
        int asked = 0;
        importer::sourceReaders().importFolderTree = [&](int ich) { asked = ich; };
        stageSourceSheet("FolderButton", groups, 0);
        Module1::ImportUsers();
        QTEST(asked, "ich");
        QCOMPARE(kit::dialogs::requests().size(), 1); // no open dialog
        QCOMPARE(Module1::ImportedFileName, QString("earlier.csv"));
    }

    void directoryNodeExportIsReadAndDeleted()
    {
        QTemporaryDir support;
        const QString exported = support.filePath("Kavrelund Import");
        // Acts as the directory export: it puts a file in place and returns its path. From there
        // on the import treats it like a chosen file, down to the window title.
        importer::sourceReaders().exportDirectoryNode = [&] {
            QFile::copy(importFixture("directory-users.txt"), exported);
            return exported;
        };
        stageSourceSheet("NetworkButton", false, 0);
        Module1::ImportUsers();
        ImportDialog* w = ImportDialog::existing();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QString("Importing: Kavrelund Import"));
        QCOMPARE(Module1::ImportedFileName, QString("Kavrelund Import"));
        QCOMPARE(Module1::numofusers, 4);
        // The export is a working copy that has to be deleted once its rows are in memory.
        QVERIFY(!QFile::exists(exported));
    }

    void directoryNodeWithoutExportEndsQuietly()
    {
        // No exporter is set here. The test before this one set a lambda that refers to its own
        // locals, so this test depends on resetImport in init having dropped it.
        stageSourceSheet("NetworkButton", false, 0);
        Module1::ImportUsers();
        QVERIFY(!ImportDialog::existing());
        QCOMPARE(Window1::instance().NOULabel()->text(), QString("Rows: 12"));
        QVERIFY(!Module1::alert.pending);
    }

    void invalidBytesOpenTheWindowWithAWarning()
    {
        stageSourceSheet("TextButton", false, 0);
        kit::dialogs::stageOpenFile(importFixture("latin1-as-utf8.csv"));
        Module1::ImportUsers();
        // Unlike a file that is not text, one with some invalid bytes is still opened; the message
        // is a caution and the three rows are there.
        QVERIFY(ImportDialog::existing());
        QCOMPARE(Module1::alert.message, QString("Some characters of “latin1-as-utf8.csv” are not valid UTF-8 text."));
        QCOMPARE(Window1::instance().NOULabel()->text(), QString("Rows: 3"));
    }

    // A comma file whose first block holds "x;y" is guessed as ";"; choosing Comma reads it again under ",": the
    // quoted two-line value is one row, its quotes read, and the main window counts the rows anew.
    void choosingADelimiterReadsTheFileAgain()
    {
        stageSourceSheet("TextButton", false, 0);
        kit::dialogs::stageOpenFile(importFixture("comma-guessed-semicolon.csv"));
        Module1::ImportUsers();
        ImportDialog* w = ImportDialog::existing();
        QVERIFY(w);
        QVERIFY(w->SemiColonRadio()->isChecked());
        // Under ";" the quotes do not hold the value together, so its line break ends a row and
        // the six-word difference becomes one row more: 5 here against 4 under the comma.
        QCOMPARE(Window1::instance().NOULabel()->text(), QString("Rows: 5"));
        QCOMPARE(w->RowCountLabel()->text(), QString("Row: 1 of 5"));
        QVERIFY(!Module1::alert.pending);

        w->CommaRadio()->click();
        QCOMPARE(Module1::delim, QString(","));
        QCOMPARE(Window1::instance().NOULabel()->text(), QString("Rows: 4"));
        QCOMPARE(w->RowCountLabel()->text(), QString("Row: 1 of 4"));
        // The caution gives the number of the row, not of the line: row 3 covers two lines, so row
        // 4 starts one line later in the file.
        QCOMPARE(Module1::alert.message, QString("Row 3 of “comma-guessed-semicolon.csv” takes 2 lines of the file."));
        w->DataRowsScroll()->setValue(3);
        QCOMPARE(listTexts(w->FieldDataListBox()), QStringList({"Bob", "Lee", "two\nlines"}));
        w->DataRowsScroll()->setValue(4);
        QCOMPARE(listTexts(w->FieldDataListBox()), QStringList({"Cy", "Dahl, Jr.", "plain"}));

        // Back to the guess, and on to the build: the rows the delimiter chosen last gives.
        Module1::alert = Module1::AlertSlot();
        w->SemiColonRadio()->click();
        QCOMPARE(Window1::instance().NOULabel()->text(), QString("Rows: 5"));
        QVERIFY(!Module1::alert.pending);
        w->CommaRadio()->click();
        for (const char* h : {"First Name", "Last Name", "Comment"})
            w->AddItem(h);
        w->OKButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!ImportDialog::existing(), kTestWaitMs);
        const importer::HandOverRecord& r = importer::lastHandOver();
        QCOMPARE(r.delim, QString(","));
        QCOMPARE(r.numofusers, 4);
        // The stored row keeps its quotes and its line break; the viewer above showed the same
        // value with the quotes taken off.
        QCOMPARE(r.tline.at(3), QString("Bob,Lee,\"two\nlines\""));
    }

    // A roster Python's csv module wrote with ":" between its fields, whose values end in backslashes, some of them
    // unquoted: opened under the comma in use, then read again under Colon, the reader keeps its rules outside
    // quotes (a backslash at the end of a line joins the next line, "\:" is an escaped colon, which the row viewer
    // shows as it stands) and reads the quoted values as Python does; the table build gets the rows after the header.
    void backslashesAtValuesEndUnderColon()
    {
        stageSourceSheet("TextButton", false, 0);
        kit::dialogs::stageOpenFile(importFixture("python-backslashes-colon.txt"));
        Module1::ImportUsers();
        ImportDialog* w = ImportDialog::existing();
        QVERIFY(w);
        QVERIFY(w->CommaRadio()->isChecked());
        w->ColonRadio()->click();
        // Six records, u1 to u6, and the heading come out as 5 rows. The lines of u3 and u5 end in
        // an unquoted backslash and so take in u4 and u6: heading, u1, u2, u3 with u4, u5 with u6.
        QCOMPARE(Window1::instance().NOULabel()->text(), QString("Rows: 5"));
        w->IgnoreCheckbox()->click();
        // Inside quotes the colon does not divide and the closing backslash does not escape the
        // quote, so the path stays one value.
        QCOMPARE(listTexts(w->FieldDataListBox()), QStringList({"u1", "Ann", "Lind", "C:\\temp\\"}));
        w->DataRowsScroll()->setValue(4);
        // Row 4 has six fields where the heading has four. The end of u3 and the start of u4 share
        // the fourth field, with the line break between them, and the quoted value at the end has
        // a line break of its own.
        QCOMPARE(listTexts(w->FieldDataListBox()),
                 QStringList({"u3", "Cy", "Dahl", "x\\\\\nu4", "Di\\:Ek", "two\\\nlines"}));
        w->DataRowsScroll()->setValue(5);
        QCOMPARE(listTexts(w->FieldDataListBox()),
                 QStringList({"u5", "\\Eva", "Fors\\:\\\nu6", "Gus", "Holm", "end"}));
        for (const char* h : {"Short Name", "First Name", "Last Name", "Comment"})
            w->AddItem(h);
        w->OKButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!ImportDialog::existing(), kTestWaitMs);
        const importer::HandOverRecord& r = importer::lastHandOver();
        QCOMPARE(r.delim, QString(":"));
        QVERIFY(r.ignoreFirstLine);
        QCOMPARE(r.numofusers, 5);
        // mid(1) leaves out the placeholder. An escaped colon is stored as "<colon>", while the
        // colon in the quoted path stays as it is, because the quotes already protect it.
        QCOMPARE(r.tline.mid(1), (QStringList{"Short Name:First Name:Last Name:Comment", "u1:Ann:Lind:\"C:\\temp\\\"",
                                              "u2:Bo:Berg:ok", "u3:Cy:Dahl:x\\\\\nu4:Di<colon>Ek:\"two\\\nlines\"",
                                              "u5:\\Eva:Fors<colon>\\\nu6:Gus:Holm:end"}));
    }

    // A NUL in a row is left out and the caution names the row; the window opens on every row.
    void strayNulIsNamedAndLeftOut()
    {
        stageSourceSheet("TextButton", false, 0);
        kit::dialogs::stageOpenFile(importFixture("stray-nul-row3.csv"));
        Module1::ImportUsers();
        ImportDialog* w = ImportDialog::existing();
        QVERIFY(w);
        QCOMPARE(Module1::alert.message, QString("Row 3 of “stray-nul-row3.csv” held a NUL character."));
        // Icon 1 goes with a caution: the import carries on.
        QCOMPARE(Module1::alert.icon, 1);
        QCOMPARE(Window1::instance().NOULabel()->text(), QString("Rows: 4"));
        w->DataRowsScroll()->setValue(3);
        // The other characters of the row are kept, and so is the row itself, which leaves the
        // count at 4.
        QCOMPARE(listTexts(w->FieldDataListBox()), QStringList({"Bob", "Lee"}));
    }

    // "Match importing fields to header" on a first line that names no attribute the import knows (a spreadsheet's
    // heading row, a directory header of unknown attributes only): the fields a preset arranged stay, and the preset
    // with them; an alert says what the button reads and what to do; the import then takes the fields as they stand.
    void aHeaderThatMatchesNothingKeepsTheFieldsAndSaysWhy_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("encodingItem");
        // The text that the alert's explanation has to quote from the first line.
        QTest::addColumn<QString>("firstLine");
        QTest::newRow("spreadsheet heading row")
            << "intake-semicolon-cp1252.csv" << 2 << "First Name;Last Name;Class;Student ID";
        QTest::newRow("directory header without a known attribute")
            << "ds-unknown-attributes.txt" << 0 << "dsAttrTypeStandard:AltSecurityIdentities";
        // The alert shows the line as it stands: its tags are text, not markup.
        QTest::newRow("heading row with tags") << "tagged-heading.csv" << 0 << "First Name;<b>Last</b> Name;<i0>;Class";
    }
    void aHeaderThatMatchesNothingKeepsTheFieldsAndSaysWhy()
    {
        QFETCH(QString, file);
        QFETCH(int, encodingItem);
        QFETCH(QString, firstLine);
        importer::ui::install(); // the window's presets and header matching as the program has them
        const QString presets = Module1::CreatePresetFolder(QStringLiteral("Import")).path();
        const QString preset = presets + QStringLiteral("/intake");
        // init does not clear the preset folder in this class, and QFile::copy will not overwrite,
        // so a preset left by an earlier data row has to go first.
        QFile::remove(preset);
        QVERIFY(QFile::copy(importFixture("presets/intake"), preset));
        QFile presetFile(preset);
        QVERIFY(presetFile.open(QIODevice::ReadOnly));
        // Read before the import starts, as the reference for showing that the match wrote
        // nothing.
        const QByteArray presetBytes = presetFile.readAll();
        presetFile.close();

        stageSourceSheet("TextButton", false, encodingItem);
        kit::dialogs::stageOpenFile(importFixture(file));
        Module1::ImportUsers();
        ImportDialog* w = ImportDialog::existing();
        QVERIFY(w);
        w->PresetMenu()->setListIndex(w->PresetMenu()->findText("intake"));
        const QStringList arranged{"First Name", "Last Name", "<ignore>", "Short Name"};
        QCOMPARE(listTexts(w->DDelimiterBox()), arranged);
        QVERIFY(w->OKButton()->isEnabled());
        // Opening the file or loading the preset may have left an alert; from here on, one can
        // come only from the match button.
        Module1::alert = Module1::AlertSlot();

        w->MatchButton()->click();
        QCOMPARE(listTexts(w->DDelimiterBox()), arranged);
        QCOMPARE(Module1::sor, arranged);
        QVERIFY(w->OKButton()->isEnabled());
        QVERIFY(Module1::alert.pending);
        QCOMPARE(Module1::alert.message, QString("The first line is not a header that can be matched."));
        QCOMPARE(Module1::alert.icon, 1);
        const QString why = Module1::alert.explanation;
        QVERIFY2(why.contains(firstLine), qPrintable(why));
        // Qt uses this same test to decide whether a text with automatic format is shown as rich
        // text. If it held, the tags quoted from the heading would be rendered and not shown.
        QVERIFY2(!Qt::mightBeRichText(why), qPrintable(why));
        QVERIFY2(why.contains("reads only the header line of a directory-service import file"), qPrintable(why));
        QVERIFY2(why.contains("The importing fields were left as they were."), qPrintable(why));
        QVERIFY2(why.contains("Drag the fields from \"Available Fields:\" to \"Importing Fields:\""), qPrintable(why));
        QVERIFY2(why.contains("or import a directory-service import file."), qPrintable(why));
        QVERIFY(presetFile.open(QIODevice::ReadOnly));
        // Equal bytes mean that the preset was not saved again, not even with the same fields.
        QCOMPARE(presetFile.readAll(), presetBytes);
        presetFile.close();

        // The kept fields must also work: the import goes through with the four as the preset
        // arranged them.
        w->OKButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!ImportDialog::existing(), kTestWaitMs);
        QCOMPARE(importer::lastHandOver().importingFields, arranged);
        QFile::remove(preset);
    }

private:
    // Handed to startApplication in initTestCase and to resetApplication at the end, so it has to
    // live as long as the test object.
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestImportRoad)
#include "tst_importroad.moc"
