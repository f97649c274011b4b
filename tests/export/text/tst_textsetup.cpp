// The set-up window's logic: opening from the settings, the radios and the first user ID, OK and Cancel, the
// column list and the field editor, the directory-import header, and the presets that follow every change.
#include "export/text/TextSetupModel.h"

#include "TextTestSupport.h"
#include "accounts/Module1.h"
#include "export/text/FieldLists.h"
#include "kit/Places.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace textexport;
using namespace texttest;

// QTest::addColumn and QFETCH carry the enums through QVariant, which needs them declared as
// metatypes. The macro has to stand at global scope, hence the qualified names.
Q_DECLARE_METATYPE(textexport::FieldDelimiter)
Q_DECLARE_METATYPE(textexport::LineEnding)

namespace {

// The preset-name sheet's OK for an accepted name, as the set-up window passes it on: the name joins the menu and
// is chosen, and the set-up is written under it.
void addPreset(TextSetupModel& setup, const QString& name)
{
    // The menu does not sort or check for duplicates here, so the new name is the last entry: with
    // only "None" present, "P" lands at index 1, which is the index chosen next.
    setup.presetMenu.append(name);
    // Choosing comes before saving because SaveCurrentSet writes under the chosen name. No file
    // exists for a new name yet, so the choice loads nothing and the window's current columns
    // survive to be written.
    setup.PresetMenu_Change(int(setup.presetMenu.size()) - 1);
    setup.SaveCurrentSet();
}

} // namespace

// Qt Test runs each private slot as a test, with init() before and cleanup() after it. A slot
// ending in _data is not a test itself but supplies the rows for the slot it is named after, and
// init() and cleanup() then run around each row. The settings under test are globals in Module1,
// so a test sets them before Event_Open and reads them back after acting on the model.
class TestTextSetup : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void openingAfterAnImport();
    void openingWithStoredColumns_data();
    void openingWithStoredColumns();
    void headerSurvivesReopening_data();
    void headerSurvivesReopening();
    void firstUserIdField();
    void okStoresTheSettings();
    void okRefusesUnusableUserIds_data();
    void okRefusesUnusableUserIds();
    void cancelKeepsWhatTheControlsStored();
    void addingColumns();
    void removingColumns();
    void selectionFollowsTheButtons();
    void fieldEditor_data();
    void fieldEditor();
    void fieldEditorWithoutSelection();
    void attributeList();
    void autoConstruct();
    void match();
    void presetsFollowEveryChange();
    void presetLoads_data();
    void presetLoads();
    void presetLoadKeepsIdWhenNotPositive();
    void noneIsNeverWritten();
    void newPresetWithoutColumns();
    void showFolderThenActivate();
    void presetWriteFailure();
    void sampleUsesTheCurrentRows();

private:
    // The path lies inside the temporary folder of the current test, so it is only valid once
    // init() has run.
    QString presetPath(const QString& name) const;
    QByteArray preset(const QString& name) const { return readFile(presetPath(name)); }
    // Replaced in init(), which deletes the folder of the previous test together with its presets.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Counts calls of the resetCreatePreviewButtons callback. OK is expected to make exactly one
    // and Cancel none.
    int m_resets = 0;
    // Last path handed to the revealInFinder callback, empty until "Show Folder" is used.
    QString m_revealed;
    std::unique_ptr<TextSetupModel> m_setup;
};

// Gives every test its own application folder, its own table and a new model. The folder override
// comes before PresetMenu_Open, since the menu is filled from the preset folder and would
// otherwise list whatever the real application folder holds.
void TestTextSetup::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    kit::places::setOverride(kit::places::Place::ApplicationFolder, m_dir->path());
    // Three records: sampleUsesTheCurrentRows expects exactly three sample rows.
    freshTable(3);
    m_resets = 0;
    m_revealed.clear();
    SetupLink link;
    // The callbacks capture this and stand in for the rest of the application, so no window or
    // file manager is needed to see that they were called.
    link.resetCreatePreviewButtons = [this] { ++m_resets; };
    link.revealInFinder = [this](const QString& path) { m_revealed = path; };
    m_setup = std::make_unique<TextSetupModel>(link);
    // The folder is still empty here, so the menu holds just "None". Tests that need files listed
    // at this point write them first and create a model of their own.
    m_setup->PresetMenu_Open();
}

void TestTextSetup::cleanup()
{
    // The override is global state and would outlast the test. The folder itself stays until the
    // next init() or the end of the run.
    kit::places::clearOverrides();
}

QString TestTextSetup::presetPath(const QString& name) const
{
    return m_dir->filePath("Preferences/Export Presets/" + name);
}

// Covers opening with no stored columns. Preview and Edit are off, yet OK stays on, unlike after
// the last column is removed, where OK goes off as well.
void TestTextSetup::openingAfterAnImport()
{
    Module1::UIDStart = 5000;
    m_setup->Event_Open();
    QVERIFY(m_setup->columns.isEmpty());
    QVERIFY(!m_setup->previewEnabled);
    QVERIFY(m_setup->okEnabled);
    QVERIFY(!m_setup->editEnabled);
    // The field shows the first user ID in force (the users export's, here), not the one it was made with.
    QCOMPARE(m_setup->firstUserIdText, "5000");
    QCOMPARE(m_setup->delimiter, FieldDelimiter::Comma);
    // The first opening ticks "Carriage Returns", which stores its ending.
    QCOMPARE(m_setup->lineEnding, LineEnding::CarriageReturns);
    QCOMPARE(Module1::DelimitedTextLineEnding, "\r");
    QCOMPARE(m_setup->presetMenu, QStringList{"None"});
    QVERIFY(!m_setup->changingSet);
}

void TestTextSetup::openingWithStoredColumns_data()
{
    QTest::addColumn<QString>("delimiter");
    QTest::addColumn<FieldDelimiter>("radio");
    QTest::addColumn<QString>("ending");
    QTest::addColumn<LineEnding>("endingRadio");
    QTest::newRow("semicolon, both") << ";" << FieldDelimiter::Semicolon << "\r\n" << LineEnding::Both;
    QTest::newRow("tab, line feeds") << "\t" << FieldDelimiter::Tab << "\n" << LineEnding::LineFeeds;
    QTest::newRow("colon, carriage returns") << ":" << FieldDelimiter::Colon << "\r" << LineEnding::CarriageReturns;
}

void TestTextSetup::openingWithStoredColumns()
{
    QFETCH(QString, delimiter);
    QFETCH(FieldDelimiter, radio);
    QFETCH(QString, ending);
    QFETCH(LineEnding, endingRadio);
    // Stored columns differ from displayed ones: an empty string is shown as "<empty>", and tabs
    // and line breaks are dropped, so "a\tb\rc<Last Name>" appears as "abc<Last Name>".
    Module1::sor = QStringList{"<First Name>", "", "a\tb\rc<Last Name>"};
    Module1::TextDelim = delimiter;
    Module1::DelimitedTextLineEnding = ending;
    Module1::UIDStart = 1200;
    m_setup->Event_Open();
    QCOMPARE(m_setup->columns, (QStringList{"<First Name>", "<empty>", "abc<Last Name>"}));
    QVERIFY(m_setup->previewEnabled);
    QVERIFY(m_setup->okEnabled);
    QCOMPARE(m_setup->firstUserIdText, "1200");
    QCOMPARE(m_setup->delimiter, radio);
    QCOMPARE(m_setup->lineEnding, endingRadio);
    // Ticking a radio stores its value, so setting the radios during opening could overwrite the
    // settings. These two checks prove that the stored delimiter and ending come through
    // unchanged.
    QCOMPARE(Module1::TextDelim, delimiter);
    QCOMPARE(Module1::DelimitedTextLineEnding, ending);
}

void TestTextSetup::headerSurvivesReopening_data()
{
    QTest::addColumn<QString>("header");
    QTest::addColumn<QStringList>("attributes");
    // A header that does not follow the directory-import form gives no attribute rows, but its
    // text must still be kept.
    QTest::newRow("typed by hand") << "First,Last,Password" << QStringList();
    // Only the standard attributes become rows. The native one is missing from the list although
    // the header counts 2, so a header rebuilt from the list would lose it.
    QTest::newRow("with a native attribute") << "0x0A 0x5C 0x2C 0x2C dsRecTypeStandard:Users 2 "
                                                "dsAttrTypeStandard:RecordName dsAttrTypeNative:_writers_passwd"
                                             << QStringList{"RecordName"};
    // A bare "dsAttrTypeStandard:" with no name after it is read as an empty row, so the list
    // keeps two rows, matching the count of 2.
    QTest::newRow("built") << "0x0A 0x5C 0x2C 0x2C dsRecTypeStandard:Users 2 dsAttrTypeStandard:RecordName "
                              "dsAttrTypeStandard:"
                           << QStringList{"RecordName", ""};
}

void TestTextSetup::headerSurvivesReopening()
{
    QFETCH(QString, header);
    QFETCH(QStringList, attributes);
    Module1::sor = QStringList{"<Kavrelund Short Name>", "<Full Name>"};
    Module1::DelimitedTextHeader = header;
    Module1::DelimitedTextLineEnding = "\n";
    m_setup->Event_Open();
    QCOMPARE(m_setup->header, header);
    QCOMPARE(m_setup->attributes, attributes);
    // OK without any edit has to write back the header it was given. Rebuilding it from the
    // attribute rows at opening or at OK would destroy the hand-typed text and the native
    // attribute.
    QVERIFY(m_setup->OKButton_Action());
    QCOMPARE(Module1::DelimitedTextHeader, header);
}

void TestTextSetup::firstUserIdField()
{
    m_setup->Event_Open();
    // The keys 1, 2, a and 4: the letter is refused, and the first user ID follows every keystroke.
    QString text;
    QList<double> stored;
    for (const QChar key : QStringLiteral("12a4")) {
        // KeyDown returns true to refuse a key. The loop plays the part of the text field: a
        // refused key never reaches the text, so TextChange sees "1", "12" and "124".
        if (TextSetupModel::UIDStartField_KeyDown(key))
            continue;
        text += key;
        m_setup->UIDStartField_TextChange(text);
        stored << Module1::UIDStart;
    }
    QCOMPARE(text, "124");
    QCOMPARE(stored, (QList<double>{1, 12, 124}));
    // Control characters must pass, or Backspace and Return would stop working in the field.
    for (const char16_t control : {u'\b', u'\r', char16_t(7), char16_t(27)})
        QVERIFY(!TextSetupModel::UIDStartField_KeyDown(QChar(control)));
    // Even characters that can occur in a number are refused: the minus sign, the point, the comma
    // and the exponent letter.
    for (const QChar refused : QStringLiteral(" -.,e"))
        QVERIFY(TextSetupModel::UIDStartField_KeyDown(refused));
    // Pasted text is read by its leading number.
    m_setup->UIDStartField_TextChange("12ab");
    QCOMPARE(Module1::UIDStart, 12.0);
}

void TestTextSetup::okStoresTheSettings()
{
    m_setup->Event_Open();
    // The "<empty>" tag is stored as an empty string in Module1::sor but keeps its visible form in
    // Module1::ctheading, where every heading, the last included, is followed by a tab.
    for (const char* tag : {"<First Name>", "<empty>", "<Last Name>"})
        m_setup->SDelimiterBox_DoubleClick(tag);
    // The line break at the end is dropped when the header is stored, while the empty part between
    // the two commas stays.
    m_setup->HeaderField_TextChange("First,,Last\n");
    // A cleared field counts as 0. OK accepts that here because none of the three columns uses the
    // user ID.
    m_setup->UIDStartField_TextChange("");
    QVERIFY(m_setup->OKButton_Action());
    QVERIFY(m_setup->closed);
    QCOMPARE(Module1::sor, (QStringList{"<First Name>", "", "<Last Name>"}));
    QCOMPARE(Module1::ctheading, "<First Name>\t<empty>\t<Last Name>\t");
    QCOMPARE(Module1::DelimitedTextHeader, "First,,Last");
    QCOMPARE(Module1::UIDStart, 0.0);
    QCOMPARE(m_resets, 1);

    // An empty list stores an empty column list, which leaves the export unavailable.
    TextSetupModel again;
    // This model has no callbacks linked. It opens with the three columns stored just above, which
    // are then cleared directly to reach OK with an empty list.
    again.Event_Open();
    again.columns.clear();
    QVERIFY(again.OKButton_Action());
    QVERIFY(Module1::sor.isEmpty());
    QVERIFY(Module1::ctheading.isEmpty());
}

// The range is checked only when a column uses the user ID. 50 is refused and 100 accepted; at the
// top, 2147483648 is one more than the largest signed 32-bit number, 2147483647.
void TestTextSetup::okRefusesUnusableUserIds_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("stored");
    QTest::newRow("user ID column, first ID 50") << "<Kavrelund User ID>"
                                                 << "50" << false;
    // The tag is found inside longer text and in any letter case, so "id=<kavrelund user id>" also
    // counts as a user ID column. The cleared field then reads as 0 and is refused.
    QTest::newRow("user ID column, field cleared") << "id=<kavrelund user id>"
                                                   << "" << false;
    QTest::newRow("user ID column, past 32 bits") << "<Kavrelund User ID>"
                                                  << "2147483648" << false;
    QTest::newRow("user ID column, 100") << "<Kavrelund User ID>"
                                         << "100" << true;
    QTest::newRow("no user ID column, field cleared") << "<First Name>"
                                                      << "" << true;
}

void TestTextSetup::okRefusesUnusableUserIds()
{
    QFETCH(QString, column);
    QFETCH(QString, field);
    QFETCH(bool, stored);
    m_setup->Event_Open();
    m_setup->DDelimiterBox_DropObject(column);
    // Set directly, so UIDStartField_TextChange does not run and OK has to judge the text in the
    // field itself.
    m_setup->firstUserIdText = field;
    QCOMPARE(m_setup->OKButton_Action(), stored);
    // A refusal leaves the window open, stores no column and raises the alert; success closes it
    // without one.
    QCOMPARE(m_setup->closed, stored);
    QCOMPARE(Module1::sor.size(), stored ? 1 : 0);
    QCOMPARE(Module1::alert.message, stored ? QString() : QStringLiteral("User ID is out of range."));
}

// The window has two kinds of controls. The radios and the first user ID write to Module1 at once,
// so Cancel does not undo them; the column list and the header are written only by OK, so Cancel
// drops their changes.
void TestTextSetup::cancelKeepsWhatTheControlsStored()
{
    Module1::sor = QStringList{"<City>"};
    Module1::DelimitedTextHeader = "City";
    m_setup->Event_Open();
    m_setup->tickDelimiter(FieldDelimiter::Colon);
    m_setup->tickLineEnding(LineEnding::LineFeeds);
    m_setup->UIDStartField_TextChange("3000");
    m_setup->SDelimiterBox_DoubleClick("<State>");
    m_setup->HeaderField_TextChange("City;State");
    m_setup->CancelButton_Action();
    QVERIFY(m_setup->closed);
    QCOMPARE(Module1::TextDelim, ":");
    QCOMPARE(Module1::DelimitedTextLineEnding, "\n");
    QCOMPARE(Module1::UIDStart, 3000.0);
    QCOMPARE(Module1::sor, QStringList{"<City>"});
    QCOMPARE(Module1::DelimitedTextHeader, "City");
    QCOMPARE(m_resets, 0);
}

void TestTextSetup::addingColumns()
{
    m_setup->Event_Open();
    addPreset(*m_setup, "P");
    // The preset layout, line by line: the delimiter followed by a letter for the line ending (C,
    // L or B), the first user ID, two blank lines, the header, then one line per column. Without
    // header or columns that makes five line breaks.
    QCOMPARE(preset("P"), ",C\n1025\n\n\n\n");

    // A double-click with no tag selected adds nothing and saves nothing.
    QFile::remove(presetPath("P"));
    m_setup->SDelimiterBox_DoubleClick("");
    QVERIFY(m_setup->columns.isEmpty());
    QVERIFY(!QFile::exists(presetPath("P")));

    m_setup->SDelimiterBox_DoubleClick("<empty>");
    m_setup->SDelimiterBox_DoubleClick("<City>");
    m_setup->SDelimiterBox_DoubleClick("<City>");
    // Dropped text becomes a column without line breaks and tabs; empty text an empty column.
    m_setup->DDelimiterBox_DropObject("<First Name>\n<Last\tName>");
    // An empty drop adds an "<empty>" column, whereas the empty double-click above was ignored.
    m_setup->DDelimiterBox_DropObject("");
    QCOMPARE(m_setup->columns, (QStringList{"<empty>", "<City>", "<City>", "<First Name><LastName>", "<empty>"}));
    QVERIFY(m_setup->previewEnabled);
    QVERIFY(m_setup->okEnabled);
    QVERIFY(preset("P").endsWith("\n<empty>\n<City>\n<City>\n<First Name><LastName>\n<empty>\n"));

    // The arguments are the old and the new row: row 3 moves to the top and the rows before it
    // shift down by one. The move saves the preset too.
    m_setup->DDelimiterBox_Reorder(3, 0);
    QCOMPARE(m_setup->columns.first(), "<First Name><LastName>");
    QVERIFY(preset("P").endsWith("\n<First Name><LastName>\n<empty>\n<City>\n<City>\n<empty>\n"));
}

void TestTextSetup::removingColumns()
{
    m_setup->Event_Open();
    addPreset(*m_setup, "P");
    m_setup->SDelimiterBox_DoubleClick("<City>");
    m_setup->SDelimiterBox_DoubleClick("<State>");

    // Backspace with no row selected removes nothing but saves.
    QFile::remove(presetPath("P"));
    // Character 8 is Backspace. The handler returns false for every key tried in this test,
    // whether or not it acts on it.
    QVERIFY(!m_setup->DDelimiterBox_KeyDown(QChar(8)));
    QCOMPARE(m_setup->columns.size(), 2);
    QVERIFY(QFile::exists(presetPath("P")));

    // Every other key does nothing, forward delete included.
    m_setup->DDelimiterBox_Change(0);
    QFile::remove(presetPath("P"));
    QVERIFY(!m_setup->DDelimiterBox_KeyDown(QChar(127)));
    QVERIFY(!m_setup->DDelimiterBox_KeyDown(QChar(u'x')));
    QCOMPARE(m_setup->columns.size(), 2);
    QVERIFY(!QFile::exists(presetPath("P")));

    QVERIFY(!m_setup->DDelimiterBox_KeyDown(QChar(8)));
    QCOMPARE(m_setup->columns, QStringList{"<State>"});
    // The selection is cleared rather than passed to the row that moved up, so a second Backspace
    // does not remove "<State>" by accident.
    QCOMPARE(m_setup->columnSelection, -1);
    QVERIFY(!m_setup->editEnabled);
    QVERIFY(m_setup->okEnabled);
    QVERIFY(preset("P").endsWith("\n<State>\n"));

    // Removing the only row leaves the buttons disabled.
    m_setup->DDelimiterBox_Change(0);
    m_setup->DDelimiterBox_KeyDown(QChar(8));
    QVERIFY(m_setup->columns.isEmpty());
    QVERIFY(!m_setup->previewEnabled);
    QVERIFY(!m_setup->okEnabled);
    QVERIFY(!m_setup->editEnabled);
    // Five line breaks are the fixed part of the preset, so no column line is left in the file.
    QCOMPARE(preset("P").count('\n'), 5);
    // And Backspace on the empty list keeps them so.
    m_setup->DDelimiterBox_KeyDown(QChar(8));
    QVERIFY(!m_setup->okEnabled);
}

void TestTextSetup::selectionFollowsTheButtons()
{
    m_setup->Event_Open();
    m_setup->SDelimiterBox_DoubleClick("<City>");
    // Both buttons are forced off although the list holds a column. Any selection change, even to
    // -1, has to work them out again from the list and switch them on.
    m_setup->previewEnabled = m_setup->okEnabled = false;
    m_setup->DDelimiterBox_Change(0);
    QVERIFY(m_setup->editEnabled);
    QVERIFY(m_setup->previewEnabled && m_setup->okEnabled);
    m_setup->DDelimiterBox_Change(-1);
    QVERIFY(!m_setup->editEnabled);
    QVERIFY(m_setup->previewEnabled && m_setup->okEnabled);
}

// Per row: the column before editing, the text the editor opens with, the text confirmed with OK,
// and the column that results.
void TestTextSetup::fieldEditor_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("opens");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    // The placeholder is not shown for editing: an "<empty>" column opens as blank text, and blank
    // text turns back into "<empty>".
    QTest::newRow("empty column, left empty") << "<empty>"
                                              << ""
                                              << ""
                                              << "<empty>";
    QTest::newRow("capital empty") << "<City>"
                                   << "<City>"
                                   << "<EMPTY>"
                                   << "<empty>";
    QTest::newRow("two lines joined (CR)") << "<City>"
                                           << "<City>"
                                           << "<First Name>\r<Last Name>"
                                           << "<First Name><Last Name>";
    QTest::newRow("two lines joined (LF)") << "<City>"
                                           << "<City>"
                                           << "<First Name>\n<Last Name>"
                                           << "<First Name><Last Name>";
    QTest::newRow("tab removed") << "<City>"
                                 << "<City>"
                                 << "a\tb"
                                 << "ab";
    // Line breaks are removed before the test for emptiness, so a lone line break ends up as
    // "<empty>" and not as a column without text.
    QTest::newRow("only a line break") << "<City>"
                                       << "<City>"
                                       << "\r"
                                       << "<empty>";
    QTest::newRow("template kept") << "x"
                                   << "x"
                                   << "Class <Group(s)>: <Full Name>"
                                   << "Class <Group(s)>: <Full Name>";
}

void TestTextSetup::fieldEditor()
{
    QFETCH(QString, row);
    QFETCH(QString, opens);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    m_setup->Event_Open();
    addPreset(*m_setup, "P");
    // The extra first row makes the edited column row 1, which shows that the editor changes the
    // selected row and leaves its neighbour alone.
    m_setup->DDelimiterBox_DropObject("<Title>");
    m_setup->DDelimiterBox_DropObject(row);
    m_setup->DDelimiterBox_Change(1);
    QCOMPARE(m_setup->EditContainer_OpenText(), opens);
    m_setup->EditContainer_OK(typed);
    QCOMPARE(m_setup->columns, (QStringList{"<Title>", stored}));
    QVERIFY(preset("P").endsWith("\n<Title>\n" + stored.toUtf8() + "\n"));
}

void TestTextSetup::fieldEditorWithoutSelection()
{
    m_setup->Event_Open();
    m_setup->DDelimiterBox_DropObject("<Title>");
    QCOMPARE(m_setup->EditContainer_OpenText(), "");
    // With no row selected there is nothing to replace, so the confirmed text is discarded instead
    // of being added as a new column.
    m_setup->EditContainer_OK("<City>");
    QCOMPARE(m_setup->columns, QStringList{"<Title>"});
}

void TestTextSetup::attributeList()
{
    Module1::DelimitedTextLineEnding = "\n";
    m_setup->Event_Open();
    m_setup->tickDelimiter(FieldDelimiter::Tab);
    addPreset(*m_setup, "P");
    // The header starts with character codes in hexadecimal: 0x0A is the line feed set above, 0x5C
    // a backslash, 0x09 the tab chosen as delimiter and 0x2C a comma. The record type follows,
    // then the number of attributes and the attributes themselves.
    const QString base = "0x0A 0x5C 0x09 0x2C dsRecTypeStandard:Users ";

    m_setup->XSDelimiterBox_DoubleClick("RealName");
    // The same attribute may be listed twice; both rows count, which gives the 2 in the header.
    m_setup->XSDelimiterBox_DoubleClick("RealName");
    QCOMPARE(m_setup->header, base + "2 dsAttrTypeStandard:RealName dsAttrTypeStandard:RealName");
    QVERIFY(preset("P").contains(m_setup->header.toUtf8()));

    // An empty drop adds nothing but still rebuilds and saves.
    QFile::remove(presetPath("P"));
    m_setup->XDelimiterBox_DropObject("");
    QCOMPARE(m_setup->attributes.size(), 2);
    QVERIFY(QFile::exists(presetPath("P")));

    m_setup->XDelimiterBox_DropObject("City\n");
    QCOMPARE(m_setup->attributes.last(), "City");
    // Reordering leaves the header as it is until the next rebuild.
    m_setup->XDelimiterBox_Reorder(2, 0);
    QCOMPARE(m_setup->header,
             base + "3 dsAttrTypeStandard:RealName dsAttrTypeStandard:RealName dsAttrTypeStandard:City");
    // Backspace without a selection changes nothing; with one it removes the row and rebuilds.
    m_setup->attributeSelection = -1;
    m_setup->XDelimiterBox_KeyDown(QChar(8));
    QCOMPARE(m_setup->attributes.size(), 3);
    // Row 1 is the first RealName. Removing it leaves City and RealName, and the rebuilt header
    // also picks up the earlier reordering.
    m_setup->attributeSelection = 1;
    QVERIFY(!m_setup->XDelimiterBox_KeyDown(QChar(8)));
    QCOMPARE(m_setup->header, base + "2 dsAttrTypeStandard:City dsAttrTypeStandard:RealName");
}

void TestTextSetup::autoConstruct()
{
    m_setup->Event_Open();
    addPreset(*m_setup, "P");
    // While the box is unticked the header belongs to the user; with it ticked, the next change to
    // the attribute list would replace the typed text.
    m_setup->AutoConstructBox_Action(false);
    m_setup->HeaderField_TextChange("First,Last");
    // Unticked: list changes leave the typed header alone, and the preset is still saved.
    QFile::remove(presetPath("P"));
    m_setup->XSDelimiterBox_DoubleClick("FirstName");
    QCOMPARE(m_setup->header, "First,Last");
    QVERIFY(preset("P").contains("\nFirst,Last\n"));
    // Ticked again: the header is built at once.
    m_setup->AutoConstructBox_Action(true);
    QCOMPARE(m_setup->header, "0x0D 0x5C 0x2C 0x2C dsRecTypeStandard:Users 1 dsAttrTypeStandard:FirstName");
}

void TestTextSetup::match()
{
    m_setup->Event_Open();
    m_setup->MatchButton_Action();
    QVERIFY(m_setup->attributes.isEmpty());
    // One column for each outcome: a tag in another letter case still matches, a column made of
    // two tags matches nothing, and "<Fax Number>" maps to a differently spelled attribute. The
    // unmatched column gets an empty row, so attribute 3 still belongs to column 3.
    for (const char* column : {"<first name>", "<First Name><Last Name>", "<Fax Number>"})
        m_setup->DDelimiterBox_DropObject(column);
    m_setup->MatchButton_Action();
    QCOMPARE(m_setup->attributes, (QStringList{"FirstName", "", "FAXNumber"}));
    QCOMPARE(m_setup->header, "0x0D 0x5C 0x2C 0x2C dsRecTypeStandard:Users 3 dsAttrTypeStandard:FirstName "
                              "dsAttrTypeStandard: dsAttrTypeStandard:FAXNumber");

    // Saved into a preset and loaded again, the rows come back, the empty one included.
    addPreset(*m_setup, "P");
    m_setup->PresetMenu_Change(0);
    // Cleared directly, so the rows seen after the reload can only come from the preset. The file
    // has no list of attributes; they are read back out of its header line.
    m_setup->attributes.clear();
    m_setup->PresetMenu_Change(1);
    QCOMPARE(m_setup->attributes, (QStringList{"FirstName", "", "FAXNumber"}));
}

void TestTextSetup::presetsFollowEveryChange()
{
    m_setup->Event_Open();
    addPreset(*m_setup, "Class 5B");
    m_setup->SDelimiterBox_DoubleClick("<First Name>");
    m_setup->tickDelimiter(FieldDelimiter::Semicolon);
    m_setup->tickLineEnding(LineEnding::Both);
    m_setup->UIDStartField_TextChange("2000");
    m_setup->AutoConstructBox_Action(false);
    m_setup->HeaderField_TextChange("First");
    // The file holds the sum of all the steps: ";" and B from the radios, 2000 from the ID field,
    // the typed header, then the column.
    QCOMPARE(preset("Class 5B"), ";B\n2000\n\n\nFirst\n<First Name>\n");
}

void TestTextSetup::presetLoads_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<FieldDelimiter>("delimiter");
    QTest::addColumn<LineEnding>("ending");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QStringList>("columns");
    // The blank line between the two columns is skipped, not read as an empty column; an intended
    // empty column is written as "<empty>".
    QTest::newRow("semicolon, both") << QByteArray(";B\n2000\n\n\nFirst;Last\n<First Name>\n\n<Last Name>\n")
                                     << FieldDelimiter::Semicolon << LineEnding::Both << "First;Last"
                                     << QStringList{"<First Name>", "<Last Name>"};
    QTest::newRow("tab, line feeds") << QByteArray("\tL\n2000\n\n\n\n<City>\n") << FieldDelimiter::Tab
                                     << LineEnding::LineFeeds << "" << QStringList{"<City>"};
    // Neither "|" nor "x" is known, so comma and carriage returns stay in force. The file also
    // ends after its second line, and the missing header and columns are read as empty.
    QTest::newRow("unknown delimiter keeps the comma, no columns")
        << QByteArray("|x\n2000\n") << FieldDelimiter::Comma << LineEnding::CarriageReturns << "" << QStringList();
}

void TestTextSetup::presetLoads()
{
    QFETCH(QByteArray, file);
    QFETCH(FieldDelimiter, delimiter);
    QFETCH(LineEnding, ending);
    QFETCH(QString, header);
    QFETCH(QStringList, columns);
    QVERIFY(QDir().mkpath(m_dir->filePath("Preferences/Export Presets")));
    QVERIFY(writeFile(presetPath("Loaded"), file));
    // Hidden files in the folder must not turn up as presets in the menu.
    QVERIFY(writeFile(presetPath(".DS_Store"), "x"));
    // The model from init() read the folder before these files existed, so a new one is needed to
    // list them.
    TextSetupModel setup;
    setup.PresetMenu_Open();
    QCOMPARE(setup.presetMenu, (QStringList{"None", "Loaded"}));
    setup.Event_Open();
    // This column must be gone after loading: a preset replaces the list and does not add to it,
    // even when it has no columns.
    setup.SDelimiterBox_DoubleClick("<Title>");
    setup.PresetMenu_Change(1);
    QCOMPARE(setup.delimiter, delimiter);
    QCOMPARE(Module1::TextDelim, delimiterText(delimiter));
    QCOMPARE(setup.lineEnding, ending);
    QCOMPARE(Module1::DelimitedTextLineEnding, lineEndingText(ending));
    QCOMPARE(setup.firstUserIdText, "2000");
    QCOMPARE(Module1::UIDStart, 2000.0);
    QCOMPARE(setup.header, header);
    QCOMPARE(setup.columns, columns);
    QCOMPARE(setup.okEnabled, !columns.isEmpty());
    QCOMPARE(setup.previewEnabled, !columns.isEmpty());
    // The flag stops saving while controls are set from code. If it stayed true after a load,
    // later changes by the user would no longer reach the preset.
    QVERIFY(!setup.changingSet);
    // Loading writes nothing.
    QCOMPARE(readFile(presetPath("Loaded")), file);
}

void TestTextSetup::presetLoadKeepsIdWhenNotPositive()
{
    QVERIFY(QDir().mkpath(m_dir->filePath("Preferences/Export Presets")));
    // The 0 in the ID line is ignored on loading, so the 1500 in force stays both in the setting
    // and in the field.
    QVERIFY(writeFile(presetPath("Zero"), ",C\n0\n\n\n\n<City>\n"));
    Module1::UIDStart = 1500;
    TextSetupModel setup;
    setup.PresetMenu_Open();
    setup.Event_Open();
    setup.PresetMenu_Change(1);
    QCOMPARE(Module1::UIDStart, 1500.0);
    QCOMPARE(setup.firstUserIdText, "1500");
    // A preset whose file has gone loads nothing; the buttons follow the list.
    QFile::remove(presetPath("Zero"));
    // Clearing the list directly leaves OK enabled from before, so the check below shows that
    // choosing a preset updates the buttons even if its file cannot be read.
    setup.columns.clear();
    setup.PresetMenu_Change(1);
    QVERIFY(!setup.okEnabled);
}

void TestTextSetup::noneIsNeverWritten()
{
    m_setup->Event_Open();
    m_setup->SDelimiterBox_DoubleClick("<City>");
    QVERIFY(!QFile::exists(m_dir->filePath("Preferences/Export Presets/None")));
    // A preset named "none" in any letter case counts as "None".
    addPreset(*m_setup, "nONe");
    m_setup->SDelimiterBox_DoubleClick("<State>");
    QDir presets(m_dir->filePath("Preferences/Export Presets"));
    // The filter includes hidden files, so nothing at all may have been written. A folder that was
    // never created gives the same empty list.
    QCOMPARE(presets.entryList(QDir::Files | QDir::Hidden), QStringList());
    // Nothing is saved while the set-up is being changed from code.
    addPreset(*m_setup, "P");
    QFile::remove(presetPath("P"));
    m_setup->changingSet = true;
    m_setup->SDelimiterBox_DoubleClick("<Title>");
    QVERIFY(!QFile::exists(presetPath("P")));
}

void TestTextSetup::newPresetWithoutColumns()
{
    m_setup->Event_Open();
    addPreset(*m_setup, "Empty");
    QCOMPARE(readFile(presetPath("Empty")).count('\n'), 5);
    // Opening with an empty list leaves OK enabled, but choosing a preset sets the buttons by the
    // list, so OK is off here.
    QVERIFY(!m_setup->okEnabled);
    QVERIFY(!m_setup->previewEnabled);
    QCOMPARE(m_setup->presetText(), "Empty");
}

void TestTextSetup::showFolderThenActivate()
{
    m_setup->Event_Open();
    addPreset(*m_setup, "Old");
    m_setup->PushButton1_Action();
    QVERIFY(m_setup->folderwasopened);
    QCOMPARE(m_revealed, m_dir->filePath("Preferences/Export Presets"));
    // In the file manager the preset is renamed and a hidden file appears.
    QVERIFY(QFile::rename(presetPath("Old"), presetPath("New")));
    QVERIFY(writeFile(presetPath(".hidden"), "x"));
    // The flag set by "Show Folder" makes this activation read the folder again and is then
    // cleared. "Old" no longer exists, so the choice falls back to "None" at index 0.
    m_setup->Event_Activate();
    QVERIFY(!m_setup->folderwasopened);
    QCOMPARE(m_setup->presetMenu, (QStringList{"None", "New"}));
    QCOMPARE(m_setup->presetIndex, 0);
    // Without "Show Folder" an activation changes nothing.
    m_setup->presetMenu.append("stale");
    m_setup->Event_Activate();
    // "None", "New" and the added "stale": a second reading of the folder would have removed the
    // last one.
    QCOMPARE(m_setup->presetMenu.size(), 3);
}

void TestTextSetup::presetWriteFailure()
{
    m_setup->Event_Open();
    // A folder with the preset's own name makes the write fail whatever the permissions are, so
    // the test does not depend on the user running it.
    QVERIFY(QDir().mkpath(presetPath("Blocked") + "/inside"));
    addPreset(*m_setup, "Blocked");
    QCOMPARE(Module1::alert.message, "The preset file could not be written");
    QCOMPARE(Module1::alert.explanation,
             "Try giving read/write permissions to the Kavrelund folder and all enclosed files and folders (The file “" +
                 presetPath("Blocked") + "” could not be created: it is a folder.)");
    QCOMPARE(Module1::alert.icon, 1);
    QVERIFY(Module1::alert.beep);
}

void TestTextSetup::sampleUsesTheCurrentRows()
{
    // The users table counts from 1 while the sample rows count from 0, so this name is expected
    // in sample.rows[0], second column.
    UsersModule::firstname[1] = "Ann";
    Module1::sor = QStringList{"<Last Name>"};
    m_setup->Event_Open();
    // This column exists only in the window, not in Module1::sor. The sample must show it without
    // OK having been pressed.
    m_setup->SDelimiterBox_DoubleClick("<First Name>");
    const SampleTable sample = m_setup->SampleExportButton_Action();
    QCOMPARE(sample.headings, (QStringList{"<Last Name>", "<First Name>"}));
    QCOMPARE(sample.rows.size(), 3);
    QCOMPARE(sample.rows[0][1], "Ann");
}

// The model needs no widgets, so the test runs without a GUI application. The moc include after it
// is required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestTextSetup)
#include "tst_textsetup.moc"
