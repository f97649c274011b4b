// The set-up window's presets as the administrator uses them: "New..." through the preset-name sheet, the file
// that follows every change of the set-up, loading a preset (also a hand-edited one, and after a restart), names
// the sheet refuses, and "Show Folder" followed by the menu rebuilt when the window is active again.
#include "TextWindowSupport.h"

#include "export/text/FieldLists.h"
#include "kit/FolderItem.h"
#include "prefs/PresetFolders.h"
#include "TestData.h"

#include <QFileInfo>
#include <QTemporaryDir>

using namespace textwindow;

// Runs each test against a fresh main window: init() clears the preset folder and calls start(),
// cleanup() closes the windows and resets the application. A test then opens the set-up window
// through openSetup(), drives it with the helpers below and compares three things: the controls,
// the preset files on disk and the values kept in Module1. The temporary directory belongs to the
// object and so outlives a single test, which is what lets a preset be read back after a simulated
// restart.
class TestTextPresetWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QStringList m_revealed;

    // The folder lies inside m_dir, which all tests of the class share. Whatever one test leaves
    // here stays until init() removes it.
    QString folder() const { return m_dir.filePath(QStringLiteral("Preferences/Export Presets")); }
    QString presetPath(const QString& name) const { return folder() + QLatin1Char('/') + name; }
    // Puts a preset on disk behind the window's back. The bytes go out without text translation,
    // so a fixture with carriage returns arrives unchanged, and an existing file of that name is
    // replaced.
    void putPreset(const QString& name, const QByteArray& bytes)
    {
        QDir().mkpath(folder());
        QFile f(presetPath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // Kept apart from init() so that presetsOutliveARestart() can start the application again
    // without the preset folder being cleared first.
    void start()
    {
        startApplication(m_dir);
        smallTable(3);
        // The function captures this object, so cleanup() has to take it out again before the
        // object goes.
        Module1::setRevealer([this](const QString& path) { m_revealed << path; });
        Window1::instance().show();
        QVERIFY(QTest::qWaitForWindowExposed(&Window1::instance()));
    }
    // Index 2 of the export popup selects the custom text export, which decides the window
    // "Setup..." opens. The reference is good only while that window exists, so it must not be
    // used after OK or Cancel.
    static TextSetup& openSetup()
    {
        Window1& main = Window1::instance();
        main.ExportSelPopup()->setListIndex(2);
        main.SetupButton()->click();
        return *TextSetup::existing();
    }
    // Reads the menu as shown, with the fixed "None" entry included. An empty preset folder
    // therefore gives one row, not zero.
    static QStringList menuRows(TextSetup& w)
    {
        QStringList rows;
        for (int i = 0; i < w.PresetMenu()->count(); ++i)
            rows << w.PresetMenu()->itemText(i);
        return rows;
    }
    static void choose(TextSetup& w, const QString& name)
    {
        w.PresetMenu()->setListIndex(w.PresetMenu()->findText(name));
    }
    static void addTag(TextSetup& w, const QString& tag)
    {
        // The available list shows ExportFieldRows() in the same order, so the tag's index there
        // is also its row in the list. The tag must be spelled exactly as in that list.
        doubleClickRow(w.SDelimiterBox(), int(textexport::ExportFieldRows().indexOf(tag)));
    }
    // "New...", the name typed into the sheet, its OK; the sheet when it stayed open.
    static ImportSetWindow* newPreset(TextSetup& w, const QString& name)
    {
        // The result tells whether the name was taken: a sheet still open after its OK has refused
        // it and is returned, so the caller can read the alert and cancel. Null means that no
        // sheet is open.
        w.NsetButton()->click();
        ImportSetWindow* sheet = ImportSetWindow::existing();
        if (!sheet)
            return nullptr;
        QTest::keyClicks(sheet->EditField1(), name);
        sheet->OKButton()->click();
        return ImportSetWindow::existing();
    }
    // The set-up of the fixture preset-golden.txt, made in the window.
    static void goldenSetUp(TextSetup& w)
    {
        addTag(w, "<First Name>");
        addTag(w, "<empty>");
        // A mixed template such as "<Last Name> x" is not a row of the available list, so it can
        // only come in as dropped text. Drops are appended, which makes it the third column.
        dropText(w.DDelimiterBox(), "<Last Name> x", {5, 5});
        // The radios come before the header on purpose: with Auto-construct ticked a radio click
        // can rebuild the header, which would replace the text set at the end.
        w.SemicolonRadio()->click();
        w.BothRadio()->click();
        w.UIDStartField()->setText("2000");
        w.HeaderField()->setText("First;Last");
    }

private slots:
    void init()
    {
        // A link left by aPresetFolderThatIsALink() has to go as a link. The recursive removal
        // below would otherwise work through it on the contents of the shared folder.
        if (QFileInfo(folder()).isSymLink())
            QFile::remove(folder());
        QDir(folder()).removeRecursively();
        m_revealed.clear();
        start();
    }
    void cleanup()
    {
        closeTextWindows();
        // Drops the function that points at this object, after the windows that could still call
        // it are closed.
        Module1::setRevealer({});
        resetImport();
        resetApplication(m_dir);
    }

    void newPresetHoldsTheSetUpShown()
    {
        TextSetup& w = openSetup();
        goldenSetUp(w);
        // The sheet is driven step by step here instead of through newPreset(), because its OK
        // button is checked before and after the name is typed.
        w.NsetButton()->click();
        ImportSetWindow* sheet = ImportSetWindow::existing();
        QVERIFY(sheet);
        QVERIFY(sheet->isVisible());
        QCOMPARE(sheet->StaticText1()->text(), QString("Export Preset Name:"));
        QVERIFY(!sheet->OKButton()->isEnabled());
        QTest::keyClicks(sheet->EditField1(), "Year 7");
        QVERIFY(sheet->OKButton()->isEnabled());
        sheet->OKButton()->click();
        QVERIFY(!ImportSetWindow::existing());
        QCOMPARE(w.PresetMenu()->currentText(), QString("Year 7"));
        // Compared byte for byte, so any change to the written format needs a new golden file.
        QCOMPARE(readFile(presetPath("Year 7")), readFile(fixture("preset-golden.txt")));
        // The set-up shown stays as it was.
        QCOMPARE(w.DDelimiterBox()->rows(), QStringList({"<First Name>", "<empty>", "<Last Name> x"}));
        QVERIFY(w.OKButton()->isEnabled());
    }

    void theFileFollowsEveryChange()
    {
        TextSetup& w = openSetup();
        goldenSetUp(w);
        QVERIFY(!newPreset(w, "Year 7"));
        addTag(w, "<City>");
        // Each column has a line of its own at the end of the file, in list order, so a column
        // added later becomes the last line.
        QVERIFY(readFile(presetPath("Year 7")).endsWith("<Last Name> x\n<City>\n"));
        w.tabRadio()->click();
        // The first line holds the delimiter character followed by a letter for the line ending.
        // Here a tab was just chosen and "Both" still stands from goldenSetUp(), which gives a tab
        // and "B".
        QVERIFY(readFile(presetPath("Year 7")).startsWith("\tB\n"));
        w.UIDStartField()->setText("3000");
        QCOMPARE(readFile(presetPath("Year 7")).split('\n').value(1), QByteArray("3000"));
        w.HeaderField()->setText("typed");
        QCOMPARE(readFile(presetPath("Year 7")).split('\n').value(4), QByteArray("typed"));
        clickRow(w.DDelimiterBox(), 0);
        QTest::keyClick(w.DDelimiterBox(), Qt::Key_Backspace);
        QVERIFY(!readFile(presetPath("Year 7")).contains("<First Name>"));
        const QByteArray kept = readFile(presetPath("Year 7"));

        // With "None" chosen nothing is written, and choosing it changes nothing in the window.
        const QStringList rows = w.DDelimiterBox()->rows();
        choose(w, "None");
        QCOMPARE(w.DDelimiterBox()->rows(), rows);
        // A column and a delimiter are changed while "None" is chosen. Comparing with the bytes
        // kept above shows that the preset chosen before no longer follows the window.
        addTag(w, "<State>");
        w.ColonRadio()->click();
        QCOMPARE(readFile(presetPath("Year 7")), kept);
        QCOMPARE(QDir(folder()).entryList(QDir::Files), QStringList{"Year 7"});
    }

    void aNewPresetWithoutColumns()
    {
        TextSetup& w = openSetup();
        QVERIFY(!newPreset(w, "Blank"));
        // With no columns the file still has its five fixed lines, delimiter and ending up to the
        // header, each ended by a line feed. A first column would add a sixth.
        QCOMPARE(readFile(presetPath("Blank")).count('\n'), 5);
        QVERIFY(!w.OKButton()->isEnabled());
        QVERIFY(!w.SampleExportButton()->isEnabled());
    }

    void namesTheSheetRefuses_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("in use, other letter case") << "YEAR 7"
                                                   << "That preset name is in use.";
        QTest::newRow("a path out of the folder") << "../../escape"
                                                  << "That preset name cannot be used.";
        QTest::newRow("hidden") << ".hidden"
                                << "That preset name cannot be used.";
    }
    void namesTheSheetRefuses()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        // The preset must be on disk before the sheet's OK, as the "in use" row clashes with it.
        // The two rows about unusable names need it only to show that it stays untouched.
        putPreset("Year 7", "\tC\n1025\n\n\n\n<City>\n");
        TextSetup& w = openSetup();
        addTag(w, "<First Name>");
        // Emptied so that the pending alert checked below can only come from this attempt.
        Module1::alert = {};
        ImportSetWindow* sheet = newPreset(w, name);
        QVERIFY(sheet);
        QVERIFY(Module1::alert.pending);
        QCOMPARE(Module1::alert.message, message);
        QCOMPARE(Module1::alert.icon, 0);
        QVERIFY(Module1::alert.beep);
        // The explanation quotes the name as typed, "YEAR 7", although the existing file is called
        // "Year 7".
        if (message == "That preset name is in use.")
            QCOMPARE(Module1::alert.explanation,
                     QString("Please choose another name or edit the existing preset \"YEAR 7\" instead."));
        // Nothing was made, changed or chosen.
        QCOMPARE(QDir(folder()).entryList(QDir::Files | QDir::Hidden), QStringList{"Year 7"});
        // Two steps up from "Preferences/Export Presets" is m_dir itself, so "../../escape" would
        // have landed here.
        QVERIFY(!QFile::exists(m_dir.filePath("escape")));
        QCOMPARE(readFile(presetPath("Year 7")), QByteArray("\tC\n1025\n\n\n\n<City>\n"));
        QCOMPARE(w.PresetMenu()->currentText(), QString("None"));
        sheet->CancelButton()->click();
        QVERIFY(!ImportSetWindow::existing());
        QCOMPARE(menuRows(w), QStringList({"None", "Year 7"}));
    }

    void loadingAPreset_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<QString>("ending");
        QTest::addColumn<QString>("uid");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QStringList>("attributes");
        QTest::addColumn<QStringList>("columns");
        QTest::newRow("as the window writes it")
            << "preset-golden.txt"
            << "SemicolonRadio"
            << "BothRadio"
            << "2000"
            << "First;Last" << QStringList() << QStringList({"<First Name>", "<empty>", "<Last Name> x"});
        // The header declares 2 attributes and the second is a bare prefix with no name. It must
        // still come back as an empty row, or the attributes would no longer line up with the two
        // columns.
        QTest::newRow("edited on a system with carriage returns")
            << "preset-cr-endings.txt"
            << "tabRadio"
            << "CRRadio"
            << "1025"
            << "0x0D 0x5C 0x09 0x2C dsRecTypeStandard:Users 2 dsAttrTypeStandard:FirstName dsAttrTypeStandard:"
            << QStringList({"FirstName", ""}) << QStringList({"<First Name>", "<empty>"});
        QTest::newRow("short, without columns") << "preset-short.txt"
                                                << "CommaRadio"
                                                << "LFRadio"
                                                << "777"
                                                << "" << QStringList() << QStringList();
    }
    void loadingAPreset()
    {
        QFETCH(QString, file);
        QFETCH(QString, delimiter);
        QFETCH(QString, ending);
        QFETCH(QString, uid);
        QFETCH(QString, header);
        QFETCH(QStringList, attributes);
        QFETCH(QStringList, columns);
        putPreset("Shipped", readFile(fixture(file)));
        putPreset(".DS_Store", "not a preset");
        // A value no other row expects. The short preset is expected to leave it in force, so 777
        // in the field shows that no user ID was taken from that file.
        Module1::UIDStart = 777;
        TextSetup& w = openSetup();
        QVERIFY(!menuRows(w).contains(".DS_Store"));
        QVERIFY(menuRows(w).contains("Shipped"));
        // A column that none of the presets holds. It must be gone after loading, which shows that
        // a preset replaces the column list and does not add to it.
        addTag(w, "<City>");
        choose(w, "Shipped");
        QVERIFY(qobject_cast<kit::RadioButton*>(w.findControl(delimiter))->isChecked());
        QVERIFY(qobject_cast<kit::RadioButton*>(w.findControl(ending))->isChecked());
        QCOMPARE(w.UIDStartField()->text(), uid);
        // A first user ID taken from the preset shows with its whole text selected.
        if (uid != "777")
            QCOMPARE(w.UIDStartField()->selectedText(), uid);
        QCOMPARE(w.HeaderField()->text(), header);
        QCOMPARE(w.XDelimiterBox()->rows(), attributes);
        QCOMPARE(w.DDelimiterBox()->rows(), columns);
        QCOMPARE(w.OKButton()->isEnabled(), !columns.isEmpty());
        QCOMPARE(w.SampleExportButton()->isEnabled(), !columns.isEmpty());
        // Loading writes nothing.
        QCOMPARE(readFile(presetPath("Shipped")), readFile(fixture(file)));
    }

    void presetsOutliveARestart()
    {
        {
            TextSetup& w = openSetup();
            goldenSetUp(w);
            QVERIFY(!newPreset(w, "Year 7"));
            w.CancelButton()->click();
        }
        // The restart is cleanup() and start() called by hand. Calling init() instead would delete
        // the preset this test has to find again. The test framework runs cleanup() once more at
        // the end.
        cleanup();
        start();
        // Set to a comma so that the semicolon found after loading must come from the preset and
        // not from the earlier session.
        Module1::TextDelim = ",";
        TextSetup& w = openSetup();
        QCOMPARE(w.DDelimiterBox()->rows(), QStringList());
        choose(w, "Year 7");
        QCOMPARE(w.DDelimiterBox()->rows(), QStringList({"<First Name>", "<empty>", "<Last Name> x"}));
        QVERIFY(w.SemicolonRadio()->isChecked());
        QCOMPARE(Module1::TextDelim, QString(";"));
        QCOMPARE(Module1::UIDStart, 2000.0);
        w.OKButton()->click();
        // OK stores the "<empty>" row as an empty string, so the three columns become "<First
        // Name>", "" and "<Last Name> x".
        QCOMPARE(Module1::sor, QStringList({"<First Name>", "", "<Last Name> x"}));
        QCOMPARE(Module1::DelimitedTextHeader, QString("First;Last"));
    }

    // An administrator's "Export Presets" that is a link to a shared place: its presets are listed and load,
    // and New… refuses a name in use there, leaving that preset as it was.
    void aPresetFolderThatIsALink()
    {
        const QString shared = m_dir.filePath("shared/Export");
        QDir().mkpath(shared);
        // The link's parent has to exist, and its own name must still be free, which init() has
        // seen to.
        QDir().mkpath(m_dir.filePath("Preferences"));
        QVERIFY(QFile::link(shared, folder()));
        putPreset("Year 9", readFile(fixture("preset-golden.txt")));
        TextSetup& w = openSetup();
        QCOMPARE(menuRows(w), QStringList({"None", "Year 9"}));
        choose(w, "Year 9");
        QCOMPARE(w.DDelimiterBox()->rows(), QStringList({"<First Name>", "<empty>", "<Last Name> x"}));
        // "None" is chosen first so that the preset loaded above is no longer the one that follows
        // the window while the sheet is tried.
        choose(w, "None");
        Module1::alert = {};
        ImportSetWindow* sheet = newPreset(w, "Year 9");
        QVERIFY(sheet);
        QCOMPARE(Module1::alert.message, QString("That preset name is in use."));
        QCOMPARE(readFile(shared + "/Year 9"), readFile(fixture("preset-golden.txt")));
        sheet->CancelButton()->click();
        QCOMPARE(menuRows(w), QStringList({"None", "Year 9"}));
    }

    void showFolderThenComeBack()
    {
        putPreset("Old", "\tC\n1025\n\n\n\n<City>\n");
        TextSetup& w = openSetup();
        QVERIFY(!newPreset(w, "Year 7"));
        w.PushButton1()->click();
        QCOMPARE(m_revealed, QStringList{kit::FolderItem(folder()).posixPath()});
        // In the file manager a preset is removed and another renamed.
        QVERIFY(QFile::remove(presetPath("Old")));
        // "Year 7" became the chosen preset when it was made. Renaming it takes away the entry the
        // menu stands on, so the rebuilt menu has to fall back to "None".
        QVERIFY(QFile::rename(presetPath("Year 7"), presetPath("Year 8")));
        // The administrator comes back to the window.
        Window1::instance().activateWindow();
        // The set-up window is activated only if another window was active before, hence the
        // detour over the main window.
        QVERIFY(QTest::qWaitForWindowActive(&Window1::instance()));
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // Polled, because the rebuild is set off by the activation and need not be done when the
        // wait for the active window ends.
        QTRY_COMPARE_WITH_TIMEOUT(menuRows(w), QStringList({"None", "Year 8"}), kTestWaitMs);
        QCOMPARE(w.PresetMenu()->currentText(), QString("None"));
        // Only the first activation after "Show Folder" rebuilds the menu.
        putPreset("Later", "\tC\n1025\n\n\n\n<City>\n");
        Window1::instance().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&Window1::instance()));
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(menuRows(w), QStringList({"None", "Year 8"}));
    }

    void aPresetThatCannotBeWritten()
    {
        TextSetup& w = openSetup();
        QVERIFY(!newPreset(w, "Locked"));
        // A folder has come to stand where the preset's file was (permissions would not stop this test's user).
        QVERIFY(QFile::remove(presetPath("Locked")));
        // Making the path with a folder inside leaves a directory under the preset's name, so the
        // next write fails for every user, an administrator included.
        QVERIFY(QDir().mkpath(presetPath("Locked") + "/inside"));
        Module1::alert = {};
        // Any change of the set-up writes the chosen preset, so adding a column is enough to meet
        // the failure.
        addTag(w, "<City>");
        QVERIFY(Module1::alert.pending);
        QCOMPARE(Module1::alert.message, QString("The preset file could not be written"));
        QVERIFY2(Module1::alert.explanation.endsWith("could not be created: it is a folder.)"),
                 qPrintable(Module1::alert.explanation));
        // Icon 1 sets a failed write apart from a refused name, which shows icon 0.
        QCOMPARE(Module1::alert.icon, 1);
        QVERIFY(Module1::alert.beep);
        // The window keeps its set-up.
        QCOMPARE(w.DDelimiterBox()->rows(), QStringList{"<City>"});
    }
};

// The test class is defined in this source file, so the moc output has to be included below for
// its slots and meta-object to be linked.
QTEST_MAIN(TestTextPresetWindow)
#include "tst_textpresetwindow.moc"
