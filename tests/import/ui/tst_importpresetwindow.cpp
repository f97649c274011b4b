/*
 * Drives the import window's presets, name sheet, header matching and field inspector through
 * their own buttons, then checks the window, the Module1 state and the preset files on disk
 * against each other. Before each test, init empties the preset folders and loads a small comma
 * source, and the test then puts preset files in place and opens the window, because the menu is
 * checked right after opening. Choosing a preset flows from file to window, and a later change
 * flows from window back to file. The window, the name sheet and Module1 are shared by the whole
 * process, so what one test leaves behind would reach the next without init.
 */
#include "ImportTestSupport.h"
#include "app/services/SystemUtil.h"
#include "import/ui/HeaderWindow.h"
#include "import/ui/ImportSetWindow.h"
#include "import/ui/ImportSources.h"
#include "prefs/PresetFolders.h"
#include "TestData.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// A comma source of three lines with a header, in Module1::tline.
void source()
{
    // Entry 0 is an empty placeholder and rows count from 1, so four entries give the three rows
    // in numofusers.
    Module1::tline = {"", "first,last,secret", "Anna,Berg,apple7", "Ben,Olsen,x8Yz"};
    Module1::numofusers = 3;
    Module1::delim = ",";
    Module1::ignoreFirstLine = false;
}

QString presetFolder(const QString& kind = QStringLiteral("Import"))
{
    // init deletes this folder and the tests write into it straight away, so they depend on this
    // call making it again. A test that needs the path to stay free must keep the string and not
    // call this a second time.
    return Module1::CreatePresetFolder(kind).path();
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    // A file that can't be opened gives the same empty array as an empty file, so a comparison
    // proves that the file exists only when the expected bytes are not empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A failed QVERIFY leaves this helper, not the test that called it: the test is marked as
    // failed but runs on.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QString presetFixture(const QString& name)
{
    return importFixture(QStringLiteral("presets/") + name);
}

QStringList menuTexts(const kit::PopupMenu* menu)
{
    QStringList texts;
    for (int i = 0; i < menu->count(); ++i)
        texts << menu->itemText(i);
    return texts;
}

ImportDialog& openWindow()
{
    ImportDialog& w = ImportDialog::instance();
    // Gives events queued while the window was made one pass through the event loop before the
    // test touches it.
    QTest::qWait(0);
    return w;
}

void choosePreset(ImportDialog& w, const QString& name)
{
    // Goes through the menu's own index, so the window reacts as it does to a choice and loads the
    // preset. The name must match a menu row.
    w.PresetMenu()->setListIndex(w.PresetMenu()->findText(name));
}

ImportSetWindow& openNameSheet(ImportDialog& w, const QString& name)
{
    // For tests where the sheet has to open; those that check the opening itself click the button
    // on their own. The name is typed key by key, as a user would enter it, and the sheet's OK is
    // left to the caller.
    w.NsetButton()->click();
    ImportSetWindow* sheet = ImportSetWindow::existing();
    if (!sheet)
        qFatal("the preset-name sheet did not open");
    QTest::keyClicks(sheet->EditField1(), name);
    return *sheet;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, with init before each test and
// again before each data row. A slot ending in _data only fills the table for the test of the same
// name.
class TestImportPresetWindow : public QObject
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
        importer::ui::install();
        // A test that ends on a refused name leaves its sheet open, and the next test would then
        // find that sheet through existing().
        if (ImportSetWindow* sheet = ImportSetWindow::existing())
            delete sheet;
        // The link test leaves a link here. It has to go before the recursive removal, which would
        // otherwise walk through it and empty the shared folder it points to.
        if (QFileInfo(presetFolder()).isSymLink())
            QFile::remove(presetFolder());
        QDir(presetFolder()).removeRecursively();
        // The name sheet keeps a second folder for the export set-ups, filled by routedByLabel.
        QDir(presetFolder("DORUR Users Setup")).removeRecursively();
        source();
    }

    // The menu lists the visible presets in folder order after "None".
    void menuListsTheFolder()
    {
        writeFile(presetFolder() + "/Staff", ",\nincludeFirstLine\n\nUsername\n");
        writeFile(presetFolder() + "/Class 5", ",\nincludeFirstLine\n\nUsername\n");
        writeFile(presetFolder() + "/.hidden", ",\nincludeFirstLine\n\nUsername\n");
        ImportDialog& w = openWindow();
        // Staff was written before Class 5, so this order comes from the names and not from the
        // time of writing. The dot file is left out.
        QCOMPARE(menuTexts(w.PresetMenu()), (QStringList{"None", "Class 5", "Staff"}));
        QCOMPARE(w.PresetMenu()->currentText(), QString("None"));
        // "Show Folder" reveals the folder the way the export set-ups do.
        QStringList revealed;
        // The lambda refers to a local list, so the revealer is cleared again right after the
        // click, before the list goes out of scope.
        Module1::setRevealer([&](const QString& path) { revealed << path; });
        w.PushButton1()->click();
        Module1::setRevealer({});
        QCOMPARE(revealed, QStringList{Module1::CreatePresetFolder("Import").path()});
    }

    // Choosing a preset sets the delimiter, the header option and the importing fields without writing the file;
    // the next change through the window rewrites it.
    void loadThenSave()
    {
        QVERIFY(QFile::copy(presetFixture("damaged-cr"), presetFolder() + "/damaged"));
        QVERIFY(QFile::copy(presetFixture("roster-tab"), presetFolder() + "/roster"));
        ImportDialog& w = openWindow();

        choosePreset(w, "roster");
        QVERIFY(w.TabRadio()->isChecked());
        QCOMPARE(Module1::delim, QString("\t"));
        QVERIFY(w.IgnoreCheckbox()->isChecked());
        QVERIFY(Module1::ignoreFirstLine);
        // The "<ignore>" entry holds the place of a column that is not imported. Fields are
        // matched to columns by position, so dropping it would move Password to the third column.
        QCOMPARE(listTexts(w.DDelimiterBox()), (QStringList{"First Name", "Last Name", "<ignore>", "Password"}));
        QVERIFY(w.OKButton()->isEnabled());
        // Module1::sor has to follow the list in the window, since the import takes its field
        // order from there.
        QCOMPARE(Module1::sor, listTexts(w.DDelimiterBox()));
        // The flag must be down again once the load is over.
        QVERIFY(!w.changingSet);

        choosePreset(w, "damaged");
        QVERIFY(w.CommaRadio()->isChecked());
        // A repeated field and an unknown heading are loaded as they stand and not dropped, which
        // would shift the fields after them.
        QCOMPARE(listTexts(w.DDelimiterBox()), (QStringList{"First Name", "User ID", "User ID", "No Such Heading"}));
        QCOMPARE(bytesOf(presetFolder() + "/damaged"), bytesOf(presetFixture("damaged-cr")));

        w.ColonRadio()->click();
        QCOMPARE(bytesOf(presetFolder() + "/damaged"),
                 QByteArray(":\nignoreFirstLine\n\nFirst Name\nUser ID\nUser ID\nNo Such Heading\n"));
        w.IgnoreCheckbox()->click();
        QCOMPARE(bytesOf(presetFolder() + "/damaged"),
                 QByteArray(":\nincludeFirstLine\n\nFirst Name\nUser ID\nUser ID\nNo Such Heading\n"));
        // Saving goes to the preset chosen at the time; the one chosen earlier keeps its bytes.
        QCOMPARE(bytesOf(presetFolder() + "/roster"), bytesOf(presetFixture("roster-tab")));
    }

    // A preset whose file cannot be replaced says so, with the system's reason.
    void aPresetThatCannotBeWrittenNamesTheReason()
    {
        QVERIFY(QFile::copy(presetFixture("roster-tab"), presetFolder() + "/roster"));
        ImportDialog& w = openWindow();
        choosePreset(w, "roster");
        // A folder has come to stand where the preset's file was (permissions would not stop root).
        QVERIFY(QFile::remove(presetFolder() + "/roster"));
        // The folder inside keeps the new folder from being empty, so it can't be swapped for a
        // file by a plain removal of an empty folder.
        QVERIFY(QDir().mkpath(presetFolder() + "/roster/inside"));
        // Clears the slot so that a pending alert can only come from the click below.
        Module1::alert = Module1::AlertSlot();
        w.ColonRadio()->click();
        QVERIFY(Module1::alert.pending);
        QCOMPARE(Module1::alert.message, QString("The preset file could not be written"));
        QCOMPARE(Module1::alert.explanation,
                 "Try giving read/write permissions to the Kavrelund folder and all enclosed files and folders (The "
                 "file “" + presetFolder() + "/roster” could not be created: it is a folder.)");
        // The failed save must not have cleared away what stood in its place.
        QVERIFY(QFileInfo::exists(presetFolder() + "/roster/inside"));
    }

    // "None" keeps the assignment and saves nothing; a preset of three lines empties the list and disables Import.
    void noneAndShortPresets()
    {
        QVERIFY(QFile::copy(presetFixture("three-lines"), presetFolder() + "/short"));
        QVERIFY(QFile::copy(presetFixture("roster-tab"), presetFolder() + "/roster"));
        ImportDialog& w = openWindow();
        choosePreset(w, "roster");
        // Going back to "None" leaves the four fields of roster in the list but ends the tie to
        // its file, so the click on the semicolon below changes the window and neither writes
        // roster nor makes a file called None.
        choosePreset(w, "None");
        QCOMPARE(listTexts(w.DDelimiterBox()).size(), 4);
        w.SemiColonRadio()->click();
        QVERIFY(!QFile::exists(presetFolder() + "/None"));
        QCOMPARE(bytesOf(presetFolder() + "/roster"), bytesOf(presetFixture("roster-tab")));

        choosePreset(w, "short");
        QVERIFY(w.SemiColonRadio()->isChecked()); // "|" is no delimiter: the radio buttons stay
        QVERIFY(!w.IgnoreCheckbox()->isChecked());
        QCOMPARE(w.DDelimiterBox()->rowCount(), 0);
        QVERIFY(!w.OKButton()->isEnabled());
    }

    // A new preset is named on the sheet, appended to the menu, selected and written with the assignment shown.
    void newPresetThroughTheSheet()
    {
        ImportDialog& w = openWindow();
        // The sheet saves what the window shows at that moment, so the fields are assigned before
        // it opens.
        w.AddItem("First Name");
        w.AddItem("Last Name");
        w.NsetButton()->click();
        ImportSetWindow* sheet = ImportSetWindow::existing();
        QVERIFY(sheet);
        QCOMPARE(sheet->windowTitle(), QString("Import Preset"));
        QCOMPARE(sheet->StaticText1()->text(), QString("Import Preset Name:"));
        // An empty name can't be confirmed: OK is off until something has been typed.
        QVERIFY(!sheet->OKButton()->isEnabled());
        QCOMPARE(sheet->EditField1()->limitText(), 80);
        QTest::keyClicks(sheet->EditField1(), "Class 7");
        QVERIFY(sheet->OKButton()->isEnabled());
        sheet->OKButton()->click();

        QVERIFY(!ImportSetWindow::existing());
        QCOMPARE(menuTexts(w.PresetMenu()), (QStringList{"None", "Class 7"}));
        QCOMPARE(w.PresetMenu()->currentText(), QString("Class 7"));
        QCOMPARE(listTexts(w.DDelimiterBox()), (QStringList{"First Name", "Last Name"}));
        // The comma and includeFirstLine come from the state that source() set, the two names from
        // the AddItem calls above.
        QCOMPARE(bytesOf(presetFolder() + "/Class 7"), QByteArray(",\nincludeFirstLine\n\nFirst Name\nLast Name\n"));
        QVERIFY(!Module1::alert.pending);

        // The next sheet starts afresh.
        w.NsetButton()->click();
        QVERIFY(ImportSetWindow::existing());
        QCOMPARE(ImportSetWindow::existing()->EditField1()->text(), QString());
        // Cancel closes the sheet without adding a row to the menu.
        ImportSetWindow::existing()->CancelButton()->click();
        QVERIFY(!ImportSetWindow::existing());
        QCOMPARE(menuTexts(w.PresetMenu()), (QStringList{"None", "Class 7"}));
    }

    // A name already in the folder, in any letter case and hidden items included, or one that would leave the
    // folder or hide the preset, is refused with a message; the sheet stays open and nothing is written.
    void refusedNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("in use, other case") << "staff"
                                            << "That preset name is in use.";
        QTest::newRow("climbs out") << "../escape"
                                    << "That preset name cannot be used.";
        QTest::newRow("slash") << "a/b"
                               << "That preset name cannot be used.";
        QTest::newRow("dot dot") << ".."
                                 << "That preset name cannot be used.";
        QTest::newRow("hidden") << ".secret"
                                << "That preset name cannot be used.";
        // 0x7f is the one ASCII control character above the space, so a check for codes below 0x20
        // alone would let it through.
        QTest::newRow("control character") << QString("a") + QChar(0x7f) + "b"
                                           << "That preset name cannot be used.";
    }
    void refusedNames()
    {
        QFETCH(QString, name);
        writeFile(presetFolder() + "/Staff", ",\nincludeFirstLine\n\nUsername\n");
        ImportDialog& w = openWindow();
        w.NsetButton()->click();
        ImportSetWindow* sheet = ImportSetWindow::existing();
        QVERIFY(sheet);
        // The text is set in one go, so the name reaches the sheet whole, the control character
        // included.
        sheet->EditField1()->setText(name);
        sheet->OKButton()->click();
        QTEST(Module1::alert.message, "message");
        QCOMPARE(Module1::alert.icon, 0);
        QVERIFY(ImportSetWindow::existing());
        QCOMPARE(sheet->EditField1()->text(), name);
        // Refusal is checked from three sides: the menu has no new row, the folder listing, which
        // includes hidden files, still holds Staff alone, and nothing has appeared one level up,
        // where "../escape" would have landed.
        QCOMPARE(menuTexts(w.PresetMenu()), (QStringList{"None", "Staff"}));
        QCOMPARE(QDir(presetFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{"Staff"});
        QVERIFY(!QFile::exists(presetFolder() + "/../escape"));
        // The explanation repeats the name as it was typed, "staff", not as the existing file
        // spells it.
        if (name == "staff")
            QCOMPARE(Module1::alert.explanation,
                     QString("Please choose another name or edit the existing preset \"staff\" instead."));
    }

    // An administrator's "Import Presets" that is a link to a shared place: its presets are listed and load,
    // and New… refuses a name in use there, leaving that preset as it was.
    void aPresetFolderThatIsALink()
    {
        const QString link = presetFolder();
        // The path is read once and its folder removed, because QFile::link can't make a link
        // where something already stands.
        QVERIFY(QDir(link).removeRecursively());
        const QString shared = m_dir.filePath("shared/Import");
        QDir().mkpath(shared);
        QVERIFY(QFile::link(shared, link));
        QVERIFY(QFile::copy(presetFixture("roster-tab"), shared + "/Year 9"));
        ImportDialog& w = openWindow();
        QCOMPARE(menuTexts(w.PresetMenu()), (QStringList{"None", "Year 9"}));
        choosePreset(w, "Year 9");
        QCOMPARE(listTexts(w.DDelimiterBox()), (QStringList{"First Name", "Last Name", "<ignore>", "Password"}));

        // With "None" chosen, no preset is tied to the window while the sheet is open, so the
        // unchanged file below speaks for the refusal.
        choosePreset(w, "None");
        ImportSetWindow& sheet = openNameSheet(w, "Year 9");
        sheet.OKButton()->click();
        QCOMPARE(Module1::alert.message, QString("That preset name is in use."));
        QVERIFY(ImportSetWindow::existing());
        QCOMPARE(menuTexts(w.PresetMenu()), (QStringList{"None", "Year 9"}));
        // The comparison reads the target folder directly, not through the link.
        QCOMPARE(bytesOf(shared + "/Year 9"), bytesOf(presetFixture("roster-tab")));
    }

    // "None" passes the sheet and joins the menu, but no file is written under it.
    void presetNamedNone()
    {
        ImportDialog& w = openWindow();
        w.AddItem("Username");
        // The menu's own first row reads "None". The name typed here differs in letter case and is
        // still kept from being saved, so the rule does not depend on case.
        ImportSetWindow& sheet = openNameSheet(w, "none");
        sheet.OKButton()->click();
        QCOMPARE(w.PresetMenu()->currentText(), QString("none"));
        QVERIFY(QDir(presetFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }

    // The sheet serves the export set-ups by its label: their own preset folder and their own menu and save.
    void routedByLabel()
    {
        kit::PopupMenu menu;
        menu.addRow("None");
        int saves = 0;
        // The key is the label's text before " Preset Name:", and it is also the name of the
        // preset folder. The first callback gives the menu that receives the new row, the second
        // saves.
        ImportSetWindow::registerCaller("DORUR Users Setup", PresetSheetCaller{[&] { return &menu; },
                                                                               [&] {
                                                                                   ++saves;
                                                                                   // The new name must already be selected when the
                                                                                   // save runs, because the save takes the preset's
                                                                                   // name from the menu. A failure here leaves the
                                                                                   // lambda only, but the test still counts as failed.
                                                                                   QCOMPARE(menu.currentText(),
                                                                                            QString("Servers"));
                                                                               }});
        // The content doesn't matter, since the check for a name in use looks at file names.
        // "TAKEN" below has to collide with "Taken".
        writeFile(presetFolder("DORUR Users Setup") + "/Taken", "x");
        ImportSetWindow& sheet = ImportSetWindow::instance();
        sheet.showWithin(&Window1::instance());
        sheet.StaticText1()->setText("DORUR Users Setup Preset Name:");
        sheet.EditField1()->setText("TAKEN");
        sheet.OKButton()->click();
        QCOMPARE(Module1::alert.message, QString("That preset name is in use."));
        // The save callback must not run for a refused name.
        QCOMPARE(saves, 0);
        Module1::alert = Module1::AlertSlot();
        sheet.EditField1()->setText("Servers");
        sheet.OKButton()->click();
        QCOMPARE(saves, 1);
        QCOMPARE(menuTexts(&menu), (QStringList{"None", "Servers"}));
        QVERIFY(!ImportSetWindow::existing());
        // Both callbacks refer to locals of this test, so the registration is replaced by an empty
        // one before they go out of scope.
        ImportSetWindow::registerCaller("DORUR Users Setup", PresetSheetCaller{});
    }

    // Matching the header of a directory-service file rebuilds the importing list and, with a preset chosen,
    // rewrites its file; a header without a known attribute changes neither the list, the button nor the file.
    void headerMatching()
    {
        QVERIFY(QFile::copy(presetFixture("roster-tab"), presetFolder() + "/roster"));
        // The header names three attributes after the record type and the count 3. RecordName
        // gives Short Name, the native attribute x is not known and gives "<ignore>", and RealName
        // gives Real Name, so the places still agree with the columns of the row below it.
        Module1::tline = {"",
                          "0x0A 0x5C 0x3A 0x2C dsRecTypeStandard:Users 3 dsAttrTypeStandard:RecordName "
                          "dsAttrTypeNative:x dsAttrTypeStandard:RealName",
                          "aberg:1:Anna Berg"};
        ImportDialog& w = openWindow();
        choosePreset(w, "roster");
        w.MatchButton()->click();
        QCOMPARE(listTexts(w.DDelimiterBox()), (QStringList{"Short Name", "<ignore>", "Real Name"}));
        QCOMPARE(Module1::sor, listTexts(w.DDelimiterBox()));
        // The tab and ignoreFirstLine are what the preset set when it was chosen; matching
        // replaces the fields and leaves those two lines alone.
        QCOMPARE(bytesOf(presetFolder() + "/roster"),
                 QByteArray("\t\nignoreFirstLine\n\nShort Name\n<ignore>\nReal Name\n"));
        // A second click builds the list anew and does not append to it, so there are still three
        // fields.
        w.MatchButton()->click();
        QCOMPARE(listTexts(w.DDelimiterBox()), (QStringList{"Short Name", "<ignore>", "Real Name"}));

        // The one attribute listed here is not known. Taking it over would leave a list with
        // nothing but "<ignore>", so the old fields stay and an alert is raised.
        Module1::tline[1] = "0x0A 0x5C 0x3A 0x2C dsRecTypeStandard:Users 1 dsAttrTypeStandard:AltSecurityIdentities";
        Module1::alert = Module1::AlertSlot();
        w.MatchButton()->click();
        QCOMPARE(listTexts(w.DDelimiterBox()), (QStringList{"Short Name", "<ignore>", "Real Name"}));
        QVERIFY(w.OKButton()->isEnabled());
        QCOMPARE(Module1::sor, (QStringList{"Short Name", "<ignore>", "Real Name"}));
        QCOMPARE(bytesOf(presetFolder() + "/roster"),
                 QByteArray("\t\nignoreFirstLine\n\nShort Name\n<ignore>\nReal Name\n"));
        QVERIFY(Module1::alert.pending);

        // No source line at all: nothing to read, nothing said.
        Module1::alert = Module1::AlertSlot();
        // Just the placeholder at index 0 is left, so there is no row 1 to read as a header.
        Module1::tline = {""};
        w.MatchButton()->click();
        QCOMPARE(listTexts(w.DDelimiterBox()), (QStringList{"Short Name", "<ignore>", "Real Name"}));
        QVERIFY(!Module1::alert.pending);
    }

    void inspectorDocks_data()
    {
        QTest::addColumn<QRect>("window");
        QTest::addColumn<QRect>("inspector");
        // The inspector stands 5 pixels to the right of the window, level with its top and 35
        // lower in height: 100 + 822 + 5 = 927 and 503 - 35 = 468.
        QTest::newRow("initial size") << QRect(100, 50, 822, 503) << QRect(927, 50, 235, 468);
        QTest::newRow("minimum height") << QRect(100, 50, 822, 489) << QRect(927, 50, 235, 454);
        QTest::newRow("wider and taller") << QRect(10, 20, 862, 543) << QRect(877, 20, 235, 508);
    }
    void inspectorDocks()
    {
        QFETCH(QRect, window);
        QFETCH(QRect, inspector);
        QCOMPARE(HeaderWindow::dockedGeometry(window, 235), inspector);
        ImportDialog& w = openWindow();
        w.setGeometry(window);
        w.InspectorButton()->click();
        HeaderWindow* h = HeaderWindow::existing();
        QVERIFY(h);
        // Compared with the geometry the window really has, as the window system may not grant
        // exactly the one asked for.
        QCOMPARE(h->geometry(), HeaderWindow::dockedGeometry(w.geometry(), 235));
        QCOMPARE(h->windowTitle(), QString("Field Inspector"));
        w.close();
    }

    // The inspector opens from the button or a selected field, follows the window, keeps a width the user gave
    // it, and every way of closing it puts the button back.
    void inspectorLifecycle()
    {
        ImportDialog& w = openWindow();
        w.setGeometry(QRect(100, 50, 822, 503));
        // The fields of row 1: first, last and secret.
        QCOMPARE(w.FieldDataListBox()->rowCount(), 3);

        w.InspectorButton()->click();
        HeaderWindow* h = HeaderWindow::existing();
        QVERIFY(h);
        QVERIFY(w.InspectorOpen);
        QCOMPARE(w.InspectorButton()->text(), QString("<"));
        // No field is selected yet, so the inspector opens empty.
        QCOMPARE(h->EditField1()->toPlainText(), QString());
        w.InspectorButton()->click();
        QVERIFY(!HeaderWindow::existing());
        QVERIFY(!w.InspectorOpen);
        QCOMPARE(w.InspectorButton()->text(), QString(">"));

        // Rows count from 0, so this is the third field. Selecting it opens the inspector without
        // the button, and the button has to change along with it.
        w.FieldDataListBox()->selectRow(2);
        h = HeaderWindow::existing();
        QVERIFY(h);
        QCOMPARE(h->EditField1()->toPlainText(), QString("secret"));
        QVERIFY(w.InspectorButton()->isChecked());
        QCOMPARE(w.InspectorButton()->text(), QString("<"));
        QCOMPARE(h->EditField1()->focusPolicy(), Qt::NoFocus);
        QVERIFY(h->EditField1()->isReadOnly());

        h->resize(300, h->height());
        w.move(140, 60);
        // QRect::right() is x + width - 1, so adding 6 leaves the same gap of 5 pixels as in
        // dockedGeometry. The width of 300 is kept and the height is again 503 - 35. The move may
        // arrive later as an event, hence the wait.
        QTRY_COMPARE_WITH_TIMEOUT(h->geometry(), QRect(w.geometry().right() + 6, w.geometry().top(), 300, 468), kTestWaitMs);

        // Closing the inspector by itself, not by the button, must still reset the flag, the check
        // mark and the caption.
        h->close();
        QVERIFY(!w.InspectorOpen);
        QVERIFY(!w.InspectorButton()->isChecked());
        QCOMPARE(w.InspectorButton()->text(), QString(">"));
        w.InspectorButton()->click();
        // Looked up again because the earlier pointer belongs to the closed inspector. The new one
        // is back at 235, so a width set by the user lasts as long as that one inspector.
        h = HeaderWindow::existing();
        QVERIFY(h);
        QCOMPARE(h->width(), 235);

        // Without a selected field there is nothing to show, so the inspector closes.
        w.FieldDataListBox()->clearSelection();
        QVERIFY(!HeaderWindow::existing());

        w.FieldDataListBox()->selectRow(0);
        QVERIFY(HeaderWindow::existing());
        w.CancelButton()->click();
        QVERIFY(!HeaderWindow::existing());
    }

private:
    // Handed to startApplication as the program's working place. QTemporaryDir deletes it together
    // with the test object.
    QTemporaryDir m_dir;
};

// Supplies main(). The .moc file is included after it because the Q_OBJECT class is declared in a
// .cpp file.
QTEST_MAIN(TestImportPresetWindow)
#include "tst_importpresetwindow.moc"
