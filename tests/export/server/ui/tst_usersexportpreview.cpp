// "Preview…" of the users export: the preview list shows, account by account, what an export would write.
#include "export/common/ExportPreparation.h"
#include "export/server/ui/UsersExport.h"

#include "../../../app/AppTestSupport.h"
#include "../ExportTestTable.h"
#include "accounts/Module1.h"
#include "accounts/PasswordDerivation.h"
#include "accounts/UsersModule.h"
#include "app/Window1.h"
#include "export/server/ExportPreview.h"
#include "export/common/ExportProgress.h"
#include "export/server/ExportThread.h"
#include "kit/ui/Dialogs.h"

#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace exporttest;

namespace {

using Setup = std::function<void()>;

// Reads one column of the preview list from top to bottom out of the shared Window1 instance. The
// result is a copy, so a test can keep it across a later preview and compare the two.
QStringList column(int c)
{
    kit::GridBox* list = Window1::instance().PreVWindowListBox();
    QStringList cells;
    for (int r = 0; r < list->rowCount(); ++r)
        cells.append(list->cell(r, c));
    return cells;
}

// Starts with one empty field, so an empty line gives a single empty field and each unescaped
// colon opens another. For example, the line a\:b:c gives the two fields a:b and c.
QStringList fieldsOf(const QByteArray& line)
{
    // Splits at unescaped colons and undoes the escapes: the value a reader of the file sees.
    QStringList fields{QString()};
    const QString text = QString::fromUtf8(line);
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The bound check keeps a backslash that ends the line as a plain character instead of
        // reading past the end.
        if (text[i] == u'\\' && i + 1 < text.size())
            fields.last() += text[++i];
        else if (text[i] == u':')
            fields.append(QString());
        else
            fields.last() += text[i];
    }
    return fields;
}

} // namespace

// QTest::addColumn and QFETCH can only carry types known to Qt's meta-type system. Declaring the
// function type lets a data row hold the code that changes the module state for that row.
Q_DECLARE_METATYPE(Setup)

class TestUsersExportPreview : public QObject
{
    Q_OBJECT

private:
    // Handed to resetApplication before the first test and after the last one, so it has to live
    // as long as the test object. Its folder is removed with the object.
    QTemporaryDir m_dir;

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void listLayout();
    void columns_data();
    void columns();
    void stopKeepsTheEarlierRows();
    void previewAgreesWithTheFile_data();
    void previewAgreesWithTheFile();
};

void TestUsersExportPreview::initTestCase()
{
    resetApplication(m_dir);
    app::initModuleState();
    app::startUp();
}

void TestUsersExportPreview::cleanupTestCase()
{
    resetApplication(m_dir);
}

// QTest runs this before each test function and again before each data row. A setup may therefore
// change module state freely without undoing it.
void TestUsersExportPreview::init()
{
    // Takes the place of showing the progress sheet and only clears the cancel flag and the
    // progress record. Flags found set after a preview were thus set by the run itself.
    exportcommon::setProgressSheetShower([] {
        Module1::cncld = false;
        Module1::progress = {};
    });
    freshTable(3);
    // The group names differ in order and in letter case between the accounts on purpose; the
    // group rows of columns_data depend on it.
    setAccount(1, "Ann Smith", "ann", {"B", "A"});
    setAccount(2, "Bob Jones", "bob", {"a", "C"});
    setAccount(3, "Cy Young", "cy", {"C", "B"});
    // Only the first account has an imported ID, so a preview without counting must show both a
    // number and the word for a missing one.
    UsersModule::uid[1] = 501;
    Module1::UIDStart = 1025;
    // The checks before an export are replaced by answers that let the run go on: true from the
    // concatenation steps, false from the duplicate checks. stopKeepsTheEarlierRows turns single
    // answers round to halt it.
    auto& s = exportcommon::preparationSteps();
    s.concatenation = [] { return true; };
    s.concatenationShort = [] { return true; };
    s.dupCheck = [] { return false; };
    s.dupCheckShort = [] { return false; };
    s.dupNetInfo = [] { return false; };
}

// The replaced steps and the sheet shower are held outside this object, so they are put back here
// or they would stay in force after the test.
void TestUsersExportPreview::cleanup()
{
    exportcommon::resetPreparationSteps();
    exportcommon::setProgressSheetShower({});
}

void TestUsersExportPreview::listLayout()
{
    Module1::PreviewDORUR();
    kit::GridBox* list = Window1::instance().PreVWindowListBox();
    QCOMPARE(list->columnCount(), 8);
    QCOMPARE(list->headings(), (QStringList{"User ID", "Short Name", "Real Name", "Password Format", "Password",
                                            "Comment", "Keywords", "Groups"}));
    QCOMPARE(list->columnWidths(), "100,150,150,150,150,150,150,150,150");
    QCOMPARE(list->rowCount(), 3);
    QVERIFY(Module1::progress.doAReport);
    QVERIFY(Module1::progress.clse);
}

// Each row holds a change to the state made by init, the index of the list column to look at and
// the cells expected there. Many rows lower numofusers to keep the expected list short.
void TestUsersExportPreview::columns_data()
{
    using namespace Module1;
    using namespace UsersModule;
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("cells");

    QTest::newRow("counted ids") << Setup([] {}) << 0 << QStringList{"1025", "1026", "1027"};
    // Two accounts with two repeats give four rows, and the count runs on through the repeats
    // instead of starting again for each account.
    QTest::newRow("counted ids in repeat mode") << Setup([] {
        urpt = 2;
        numofusers = 2;
    }) << 0 << QStringList{"1025", "1026", "1027", "1028"};
    QTest::newRow("imported ids or implied")
        << Setup([] { UIDStart = 0; }) << 0 << QStringList{"501", "implied", "implied"};
    QTest::newRow("imported encrypted password shown") << Setup([] {
        oip = false;
        ipassword[1] = "x9!";
        passwordtype[1] = "encrypted";
    }) << 3 << QStringList{"encrypted", "ClearText", "ClearText"};
    QTest::newRow("imported password text") << Setup([] {
        oip = false;
        ipassword[1] = "x9!";
        passwordtype[1] = "encrypted";
        numofusers = 1;
    }) << 4 << QStringList{"x9!"};
    // With oip on, the imported password must not appear. The expected cell is a marker that
    // columns() replaces by the generated password for the name after the colon.
    QTest::newRow("overwritten passwords are generated") << Setup([] {
        oip = true;
        ipassword[1] = "x9!";
        numofusers = 1;
    }) << 4 << QStringList{"=password of:Ann Smith"};
    QTest::newRow("password from the short name") << Setup([] {
        pwfun = true;
        numofusers = 1;
    }) << 4 << QStringList{"=password of:ann"};
    // The tag is replaced by the repeat number, padded to two digits here, and counting starts at
    // 1.
    QTest::newRow("repeat names") << Setup([] {
        urpt = 3;
        fd = 1;
        numofusers = 1;
        username[1] = "ann<r>";
    }) << 2 << QStringList{"ann01", "ann02", "ann03"};
    // Without the tag the name is repeated unchanged, so the two rows show the same short name.
    QTest::newRow("short name without repeat tag") << Setup([] {
        urpt = 2;
        numofusers = 1;
    }) << 1 << QStringList{"ann", "ann"};
    // The tag takes the first group of each account, B for the first and a for the second, and the
    // colon tag becomes a plain colon.
    QTest::newRow("batch comment tags") << Setup([] {
        CommentBatch = "Class <igroup><colon>";
        numofusers = 2;
    }) << 5 << QStringList{"Class B:", "Class a:"};
    // Unlike the batch comment above, a comment stored with the account keeps its tags as text.
    QTest::newRow("row comment as stored") << Setup([] {
        ASIPComment[1] = "Class <igroup>";
        numofusers = 1;
    }) << 5 << QStringList{"Class <igroup>"};
    // The common keywords win over the second account's own one. Its empty department leaves
    // nothing after the comma.
    QTest::newRow("keywords") << Setup([] {
        DORURKeywords = "pupil,<dept>";
        LDAPdepartment[1] = "Art";
        iKeyword[2] = "own";
        numofusers = 2;
    }) << 6 << QStringList{"pupil,Art", "pupil,"};
    QTest::newRow("user name comma plain") << Setup([] {
        username[1] = "Smith, Ann";
        numofusers = 1;
    }) << 2 << QStringList{"Smith, Ann"};
    // B is met in the first account and C only in the second. The third account, set up with C
    // before B, is therefore shown as B,C.
    QTest::newRow("groups in collection order") << Setup([] {}) << 7 << QStringList{"B,A", "a,C", "B,C"};
    QTest::newRow("explicit groups first") << Setup([] {
        MOSXGroups = QStringList{"Staff"};
        MOSXGIDs = QList<int>{20};
        numofusers = 1;
    }) << 7 << QStringList{"Staff,B,A"};
    QTest::newRow("groups in repeat mode") << Setup([] {
        urpt = 2;
        numofusers = 2;
    }) << 7 << QStringList{"B,A", "B,A", "a,C", "a,C"};
}

void TestUsersExportPreview::columns()
{
    QFETCH(Setup, setup);
    QFETCH(int, column);
    QFETCH(QStringList, cells);
    setup();
    // Generated passwords are worked out once the row is set up.
    for (QString& c : cells) {
        // The marker is 13 characters long, so mid(13) leaves the name. The comparison needs
        // makepassword to give the same result here and in the preview that follows.
        if (c.startsWith("=password of:"))
            c = Module1::makepassword(c.mid(13), 1);
    }
    Module1::PreviewDORUR();
    // The fetched variable hides the helper of the same name, hence the leading colons.
    QCOMPARE(::column(column), cells);
}

void TestUsersExportPreview::stopKeepsTheEarlierRows()
{
    Module1::PreviewDORUR();
    const QStringList before = column(1);
    // Changes a visible name, so a list that was refilled in spite of the stop would differ from
    // the rows kept before.
    setAccount(1, "Other", "other");
    exportcommon::preparationSteps().dupCheck = [] { return true; };
    Module1::progress.clse = false;
    Module1::PreviewDORUR();
    QCOMPARE(column(1), before);
    QVERIFY(Module1::progress.clse);
    // The duplicate check passes again, so that the failing concatenation alone must stop the
    // third preview.
    exportcommon::preparationSteps().dupCheck = [] { return false; };
    exportcommon::preparationSteps().concatenation = [] { return false; };
    Module1::PreviewDORUR();
    QCOMPARE(column(1), before);
}

void TestUsersExportPreview::previewAgreesWithTheFile_data()
{
    QTest::addColumn<int>("repeats");
    QTest::addColumn<double>("uidStart");
    QTest::newRow("single, counted") << 0 << 1025.0;
    QTest::newRow("single, imported") << 0 << 0.0;
    QTest::newRow("repeat, counted") << 3 << 2000.0;
}

void TestUsersExportPreview::previewAgreesWithTheFile()
{
    QFETCH(int, repeats);
    QFETCH(double, uidStart);
    Module1::urpt = repeats;
    Module1::UIDStart = uidStart;
    setAccount(2, "Bob <r>, Jr", "bob<r>", {"a", "C"});
    // Every account of the file has a record name of its own: in repeat mode the repeat number is in each.
    if (repeats != 0) {
        UsersModule::ASIPShort[1] += "<r>";
        UsersModule::ASIPShort[3] += "<r>";
    }
    // A colon inside a password must be escaped in the file; fieldsOf undoes this before the
    // comparison.
    UsersModule::ipassword[3] = "cy:pw";
    Module1::oip = false;
    Module1::PreviewDORUR();

    QTemporaryDir dir;
    Module1::fim = kit::FolderItem(dir.filePath("users.txt"));
    Module1::DORURExportGroups = false;
    QCOMPARE(Module1::RunUsersExport(), Module1::UsersExportEnd::Finished);
    QList<QByteArray> lines = readFile(dir.filePath("users.txt")).split('\n');
    // The first line is the header. The last entry is the empty rest after the final line feed, so
    // what remains is one line per preview row.
    lines.removeFirst();
    lines.removeLast();
    QCOMPARE(lines.size(), column(0).size());
    for (int i = 0; i < lines.size(); ++i) {
        const QStringList f = fieldsOf(lines[i]);
        QCOMPARE(f.size(), 47);
        const QString id = column(0).at(i);
        // The preview says "implied" where the file leaves the ID field empty.
        QCOMPARE(f.at(5), id == "implied" ? QString() : id);
        QCOMPARE(f.at(0), column(1).at(i));
        QCOMPARE(f.at(10), column(2).at(i));
        QCOMPARE(f.at(3), column(4).at(i));
    }
}

QTEST_MAIN(TestUsersExportPreview)
#include "tst_usersexportpreview.moc"
