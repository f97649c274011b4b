// The groups file of the users export: which groups it holds, in which order, with which IDs and members, and the
// preview's Groups column built from the same collection.
#include "export/server/ExportGroups.h"

#include "ExportTestTable.h"
#include "TestData.h"
#include "accounts/Module1.h"
#include "accounts/UsersModule.h"
#include "ds/DsImport.h"
#include "export/common/ExportFormat.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace exporttest;

namespace {

// One table row as a test states it. The short name is the table's raw text, so it may hold
// several names split by commas, and the groups keep their order because the collection depends on
// it.
struct Row
{
    QString shortName;
    QStringList groups;
};

// Resets the whole table through freshTable, then stores list entry 0 in table row 1, since user
// rows count from 1. GIDStart and urpt are not set here, so the tests that depend on them assign
// them after this call.
void fill(const QList<Row>& rows, const QStringList& explicitGroups = {}, const QList<int>& ids = {})
{
    freshTable(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i)
        setAccount(i + 1, rows[i].shortName.toUpper(), rows[i].shortName, rows[i].groups);
    UsersModule::MOSXGroups = explicitGroups;
    UsersModule::MOSXGIDs = ids;
    // MOSXGIDs runs parallel to MOSXGroups, and 0 stands for "no ID given". Padding lets a test
    // leave the IDs out: two explicit groups with no ids give {0, 0}.
    while (UsersModule::MOSXGIDs.size() < explicitGroups.size())
        UsersModule::MOSXGIDs.append(0);
}

// Collects anew from the global table on each call, so the result reflects whatever fill and the
// settings assigned after it have left there.
QStringList writtenRecords()
{
    QStringList lines;
    for (const QString& r : exportusers::groups::groupRecords(exportusers::groups::collectImportedGroups()))
        lines.append(r);
    return lines;
}

// The collection rule in its plainest form: scan every row's groups against the explicit list and the list
// collected so far.
QStringList collectedByScanning()
{
    // Holds imported names only, each in the spelling met first, ordered by row and then by place
    // within the row. Explicit groups suppress a name but are never added here.
    QStringList names;
    for (int row = 1; row <= Module1::numofusers; ++row) {
        for (const QString& g : Module1::Users[row]->Groups) {
            if (g.isEmpty())
                continue;
            // Two names are one group when they are equal without regard to case or give one RecordName.
            const auto same = [](const QString& a, bool aImported, const QString& b) {
                // Both comparisons are needed because folding treats a comma differently by
                // origin: the explicit "A,B" keeps it, the imported "A,B" becomes "ab". Those two
                // are one group only through the comparison as written, while "Staff" and "Staff."
                // meet only through their folded names.
                return QString::compare(a, b, Qt::CaseInsensitive) == 0 ||
                       QString::compare(exportusers::groups::foldedName(a, aImported),
                                        exportusers::groups::foldedName(b, true), Qt::CaseInsensitive) == 0;
            };
            bool known = false;
            // The flag passed to same tells where the left name came from: false for the explicit
            // list, true for names collected from rows. The right name is always an imported one.
            for (const QString& e : UsersModule::MOSXGroups)
                known = known || same(e, false, g);
            for (const QString& n : names)
                known = known || same(n, true, g);
            if (!known)
                names.append(g);
        }
    }
    return names;
}

} // namespace

// Qt Test runs each slot once per row its _data partner adds. The table and settings are global
// and there is no init slot, so every test must set up the state it reads before calling the
// export.
class TestGroupsFile : public QObject
{
    Q_OBJECT

private slots:
    void workedExampleMatchesGoldenFile();
    void records_data();
    void records();
    void previewColumn_data();
    void previewColumn();
    void collectionMatchesPlainScan();
    void targetBesideTheUsersFile_data();
    void targetBesideTheUsersFile();
    void unwritableFolderIsReported();
    void namelessGroupsAreRefused_data();
    void namelessGroupsAreRefused();
};

void TestGroupsFile::workedExampleMatchesGoldenFile()
{
    // "class 5a" merges into "Class 5A", which leaves four groups: Staff with its ID 20, Teachers
    // with 500 from the counter, then Class 5A with 501 and Chess-Club with 502.
    fill({{"user1", {"Class 5A"}}, {"user2", {"class 5a", "Chess-Club"}}}, {"Staff", "Teachers"}, {20, 0});
    Module1::GIDStart = 500;
    QTemporaryDir dir;
    const kit::FolderItem target(dir.filePath("Class 5-groups.txt"));
    QString error;
    QVERIFY2(exportusers::groups::writeGroupsFile(target, &error), qPrintable(error));
    const QByteArray written = readFile(target.path());
    // readFile returns an empty array when a file can't be opened, so a missing golden file shows
    // up as a difference from the written records.
    QCOMPARE(written, readFile(KAV_TEST_DATA_DIR "/export/server/export/groups-worked-example.txt"));
    // The file holds account names, and the test demands that neither the group nor others have
    // read permission on it.
    QCOMPARE(QFile::permissions(target.path()) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());

    ds::ParsedFile parsed;
    ds::FileError fileError;
    QVERIFY2(ds::parseDirectoryFile(written, &parsed, &fileError), qPrintable(fileError.text()));
    QCOMPARE(parsed.records.size(), 4);
    // Record 3 is the last one, Chess-Club, which only the second row holds. Explicit groups would
    // list both users.
    QCOMPARE(parsed.values(3, "dsAttrTypeStandard:GroupMembership"), QStringList{"user2"});
}

// Expected records have seven fields: folded name, name as written, ID, members and three empty
// ones. Explicit groups come first with the members of every row, then the collected groups with
// the rows that hold them.
void TestGroupsFile::records_data()
{
    QTest::addColumn<QList<Row>>("rows");
    QTest::addColumn<QStringList>("explicitGroups");
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<int>("gidStart");
    QTest::addColumn<int>("repeats");
    QTest::addColumn<QStringList>("expected");

    const QList<Row> two{{"user1", {}}, {"user2", {}}};
    QTest::newRow("nothing") << two << QStringList{} << QList<int>{} << 500 << 0 << QStringList{};
    QTest::newRow("empty table, one explicit")
        << QList<Row>{} << QStringList{"Staff"} << QList<int>{20} << 0 << 0 << QStringList{"staff:Staff:20::::"};
    // With no ID of its own and a counter start of 0, the group gets an empty ID field rather than
    // a 0.
    QTest::newRow("explicit without id, no counter")
        << two << QStringList{"Staff"} << QList<int>{0} << 0 << 0 << QStringList{"staff:Staff::user1,user2:::"};
    // Only groups without an ID draw from the counter: B takes 500, C keeps 21 without using a
    // number up, and Art takes 501.
    QTest::newRow("explicit ids keep the counter")
        << QList<Row>{{"u1", {"Art"}}} << QStringList{"A", "B", "C"} << QList<int>{20, 0, 21} << 500 << 0
        << QStringList{"a:A:20:u1:::", "b:B:500:u1:::", "c:C:21:u1:::", "art:Art:501:u1:::"};
    QTest::newRow("case merges under the first spelling")
        << QList<Row>{{"u1", {"Class1"}}, {"u2", {"class1"}}} << QStringList{} << QList<int>{} << 0 << 0
        << QStringList{"class1:Class1::u1,u2:::"};
    // Folding lowers the case and drops the full stop, apostrophe, hyphen and blanks for the first
    // field, while the second keeps the name untouched.
    QTest::newRow("folding") << QList<Row>{{"u1", {QString::fromUtf8("St. Mary’s - Year 7")}}} << QStringList{}
                             << QList<int>{} << 0 << 0
                             << QStringList{QString::fromUtf8("stmarysyear7:St. Mary’s - Year 7::u1:::")};
    QTest::newRow("explicit comma stays one name")
        << two << QStringList{"A,B"} << QList<int>{0} << 0 << 0 << QStringList{"a\\,b:A\\,B::user1,user2:::"};
    // Unescaped, the colons in this name would split it into four fields and pass 80 off as an ID.
    // Folding keeps them, so both name fields must escape them.
    QTest::newRow("colon in an imported name")
        << QList<Row>{{"u1", {"admin:admin:80:eve"}}} << QStringList{} << QList<int>{} << 0 << 0
        << QStringList{"admin\\:admin\\:80\\:eve:admin\\:admin\\:80\\:eve::u1:::"};
    QTest::newRow("several short names are members")
        << QList<Row>{{"a,b", {"G"}}} << QStringList{} << QList<int>{} << 0 << 0 << QStringList{"g:G::a,b:::"};
    // The rows give the members "a,b", "", "c", then "", "", then "d". Joining these six puts
    // three commas between c and d, and the comma inside the first member stays escaped.
    QTest::newRow("escaped comma inside a short name, empty names kept")
        << QList<Row>{{"a\\,b,,c", {"G"}}, {",", {"G"}}, {"d", {"G"}}} << QStringList{"Staff"} << QList<int>{0} << 0
        << 0 << QStringList{"staff:Staff::a\\,b,,c,,,d:::", "g:G::a\\,b,,c,,,d:::"};
    // With urpt at 2 the one row stands for two accounts. The members come from "a<r>" with 1 and
    // 2 filled in, and the second short name adds none.
    QTest::newRow("repeat members from the first short name")
        << QList<Row>{{"a<r>,b<r>", {"G"}}} << QStringList{"Staff"} << QList<int>{0} << 0 << 2
        << QStringList{"staff:Staff::a1,a2:::", "g:G::a1,a2:::"};
    // Every group of every row is collected, except one named like an explicit group.
    QTest::newRow("first group equal to the only explicit group")
        << QList<Row>{{"u1", {"Class 5A", "Chess"}}} << QStringList{"Class 5A"} << QList<int>{0} << 0 << 0
        << QStringList{"class5a:Class 5A::u1:::", "chess:Chess::u1:::"};
    QTest::newRow("explicit name not written twice")
        << QList<Row>{{"u1", {"Class 5A"}}, {"u2", {"Art"}}} << QStringList{"Staff", "Class 5A"} << QList<int>{0, 0}
        << 0 << 0 << QStringList{"staff:Staff::u1,u2:::", "class5a:Class 5A::u1,u2:::", "art:Art::u2:::"};
    QTest::newRow("empty first group") << QList<Row>{{"u1", {"", "Chess"}}} << QStringList{} << QList<int>{} << 0 << 0
                                       << QStringList{"chess:Chess::u1:::"};
    // Names that give one RecordName are one group: the directory would keep one record and lose the other's members.
    QTest::newRow("names folding to one record are merged")
        << QList<Row>{{"u1", {"Class 5A"}}, {"u2", {"Class 5-A"}}, {"u3", {" Chess "}}, {"u4", {"Chess", "class5a"}}}
        << QStringList{} << QList<int>{} << 500 << 0
        << QStringList{"class5a:Class 5A:500:u1,u2,u4:::", "chess: Chess :501:u3,u4:::"};
    // The imported "A,B" loses its comma in folding and lands on the explicit "AB". Neither
    // imported name gets a record or uses a counter value.
    QTest::newRow("imported name folding onto an explicit group")
        << QList<Row>{{"u1", {"Staff."}}, {"u2", {"A,B"}}} << QStringList{"Staff", "AB"} << QList<int>{20, 0} << 500
        << 0 << QStringList{"staff:Staff:20:u1,u2:::", "ab:AB:500:u1,u2:::"};
    // "Staff." and "s-taff" both fold to staff and are dropped. The ID 30 goes with its name, and
    // Staff keeps 20.
    QTest::newRow("explicit groups folding to one keep the first")
        << two << QStringList{"Staff", "Staff.", "Art", "s-taff"} << QList<int>{20, 30, 0, 0} << 500 << 0
        << QStringList{"staff:Staff:20:user1,user2:::", "art:Art:500:user1,user2:::"};
    QTest::newRow("group held twice by a row lists it once")
        << QList<Row>{{"u1", {"Math", "math"}}} << QStringList{} << QList<int>{} << 0 << 0
        << QStringList{"math:Math::u1:::"};
}

void TestGroupsFile::records()
{
    QFETCH(QList<Row>, rows);
    QFETCH(QStringList, explicitGroups);
    QFETCH(QList<int>, ids);
    QFETCH(int, gidStart);
    QFETCH(int, repeats);
    QFETCH(QStringList, expected);
    fill(rows, explicitGroups, ids);
    Module1::GIDStart = gidStart;
    Module1::urpt = repeats;
    const QStringList written = writtenRecords();
    QCOMPARE(written, expected);
    // An unescaped colon in a name or member would raise this count and shift the fields after it.
    for (const QString& r : written)
        QCOMPARE(exportcommon::fieldCount(r), exportcommon::GroupsFieldCount);
}

void TestGroupsFile::previewColumn_data()
{
    QTest::addColumn<QList<Row>>("rows");
    QTest::addColumn<QStringList>("explicitGroups");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("no groups") << QList<Row>{{"u1", {}}, {"u2", {}}} << QStringList{} << QStringList{"", ""};
    QTest::newRow("explicit only") << QList<Row>{{"u1", {}}, {"u2", {}}} << QStringList{"Staff", "Art"}
                                   << QStringList{"Staff,Art", "Staff,Art"};
    // The collection order is B, A, C, and each row follows it instead of its own order: the third
    // row holds C, B but shows "B,C". The spelling stays the row's own, hence "a,C".
    QTest::newRow("collection order") << QList<Row>{{"u1", {"B", "A"}}, {"u2", {"a", "C"}}, {"u3", {"C", "B"}}}
                                      << QStringList{} << QStringList{"B,A", "a,C", "B,C"};
    // The preview repeats a group the row holds twice, whereas the groups file lists the member
    // once.
    QTest::newRow("each occurrence as written")
        << QList<Row>{{"u1", {"Math", "math"}}} << QStringList{} << QStringList{"Math,math"};
    QTest::newRow("explicit name shown once") << QList<Row>{{"u1", {"staff", "Art"}}, {"u2", {"Art"}}}
                                              << QStringList{"Staff"} << QStringList{"Staff,Art", "Staff,Art"};
}

void TestGroupsFile::previewColumn()
{
    QFETCH(QList<Row>, rows);
    QFETCH(QStringList, explicitGroups);
    QFETCH(QStringList, texts);
    fill(rows, explicitGroups);
    // Collected once for all rows, since every row's text is ordered by the same collection.
    const exportusers::groups::CollectedGroups groups = exportusers::groups::collectImportedGroups();
    QStringList shown;
    for (int row = 1; row <= rows.size(); ++row)
        shown.append(exportusers::groups::previewGroupsText(row, groups, explicitGroups.join(u',')));
    QCOMPARE(shown, texts);
}

void TestGroupsFile::collectionMatchesPlainScan()
{
    // Random small tables with names that differ only by case, empty names and explicit groups among them.
    const QStringList pool{"A",      "a",  "B",     "b",         "Chess",  "CHESS",   "",
                           "Staff",  "staff", "Staff.", " Chess ", "A-",     "a,",     QString::fromUtf8("Zoë"),
                           QString::fromUtf8("ZOË"), QString::fromUtf8("Zo’ë")};
    // The fixed seed yields the same tables on every run, so a failing round can be repeated.
    QRandomGenerator rng(42);
    for (int round = 0; round < 500; ++round) {
        QList<Row> rows;
        const int n = rng.bounded(6);
        for (int i = 0; i < n; ++i) {
            QStringList groups;
            const int g = rng.bounded(4);
            for (int j = 0; j < g; ++j)
                groups.append(pool.at(rng.bounded(int(pool.size()))));
            rows.append({QStringLiteral("u%1").arg(i), groups});
        }
        QStringList explicitGroups;
        if (rng.bounded(2))
            explicitGroups.append(rng.bounded(2) ? "Staff" : "A");
        // The second explicit name may fold onto the first, as "Staff." does onto "Staff", so the
        // check for unique record names also covers clashes within the explicit list.
        if (rng.bounded(3) == 0)
            explicitGroups.append(rng.bounded(2) ? "Staff." : "a");
        fill(rows, explicitGroups);
        QCOMPARE(exportusers::groups::collectImportedGroups().names, collectedByScanning());
        // The directory keeps one record per RecordName: no two records of the file may share one.
        QSet<QString> recordNames;
        for (const QString& r : writtenRecords()) {
            // Cutting at the first colon is enough because no name in the pool contains one.
            const QString name = r.section(u':', 0, 0).toCaseFolded();
            QVERIFY2(!recordNames.contains(name), qPrintable(r));
            recordNames.insert(name);
        }
    }
}

void TestGroupsFile::targetBesideTheUsersFile_data()
{
    QTest::addColumn<QString>("usersFile");
    QTest::addColumn<QString>("preset");
    QTest::addColumn<QString>("groupsFile");
    QTest::newRow("derived") << "/tmp/x/Class 5.txt"
                             << ""
                             << "/tmp/x/Class 5-groups.txt";
    QTest::newRow("no extension") << "/tmp/x/pupils"
                                  << ""
                                  << "/tmp/x/pupils-groups.txt";
    QTest::newRow("preset kept") << "/tmp/x/a.txt"
                                 << "/tmp/y/g.txt"
                                 << "/tmp/y/g.txt";
}

// Needs only the two file settings, not the table. An empty fimg makes the target derive from the
// users file: "Class 5.txt" gives "Class 5-groups.txt", and a name without an extension gains
// ".txt".
void TestGroupsFile::targetBesideTheUsersFile()
{
    QFETCH(QString, usersFile);
    QFETCH(QString, preset);
    QFETCH(QString, groupsFile);
    Module1::fim = kit::FolderItem(usersFile);
    Module1::fimg = preset.isEmpty() ? kit::FolderItem() : kit::FolderItem(preset);
    QCOMPARE(exportusers::groups::groupsFileTarget().path(), groupsFile);
    // The call also stores its choice in fimg, so a derived target is from then on treated like a
    // preset one.
    QCOMPARE(Module1::fimg.path(), groupsFile);
}

void TestGroupsFile::unwritableFolderIsReported()
{
    fill({{"u1", {"G"}}});
    QString error;
    QVERIFY(!exportusers::groups::writeGroupsFile(kit::FolderItem("/nonexistent-folder/g.txt"), &error));
    QVERIFY(!error.isEmpty());
}

// A group whose name gives no RecordName ("...", "- -") would be refused by the directory; the export refuses it
// first, naming it.
void TestGroupsFile::namelessGroupsAreRefused_data()
{
    QTest::addColumn<QList<Row>>("rows");
    QTest::addColumn<QStringList>("explicitGroups");
    QTest::addColumn<QStringList>("named"); // empty: every group has a RecordName
    // A single letter left after folding is enough for a RecordName, so "A.", "-b-" and "S'" all
    // pass.
    QTest::newRow("all named") << QList<Row>{{"u1", {"A.", "-b-"}}} << QStringList{"S'"} << QStringList{};
    QTest::newRow("imported dots") << QList<Row>{{"u1", {"Chess", "..."}}, {"u2", {"..."}}} << QStringList{}
                                   << QStringList{"\"...\""};
    QTest::newRow("imported dashes and blanks") << QList<Row>{{"u1", {"- -"}}} << QStringList{"Staff"}
                                                << QStringList{"\"- -\""};
    // Refused because folding an imported name drops the comma as well, which leaves nothing. In
    // an explicit name a comma survives folding.
    QTest::newRow("imported comma") << QList<Row>{{"u1", {", ."}}} << QStringList{} << QStringList{"\", .\""};
    QTest::newRow("explicit") << QList<Row>{{"u1", {}}} << QStringList{QString::fromUtf8("’")}
                              << QStringList{QString::fromUtf8("\"’\"")};
    // Both names fold to nothing, yet the message must name each of them, the explicit one as well
    // as the imported one.
    QTest::newRow("several") << QList<Row>{{"u1", {"--"}}} << QStringList{"."} << QStringList{"\".\"", "\"--\""};
}

void TestGroupsFile::namelessGroupsAreRefused()
{
    QFETCH(QList<Row>, rows);
    QFETCH(QStringList, explicitGroups);
    QFETCH(QStringList, named);
    fill(rows, explicitGroups);
    QString why;
    QCOMPARE(exportusers::groups::groupsHaveRecordNames(&why), named.isEmpty());
    for (const QString& n : named)
        QVERIFY2(why.contains(n), qPrintable(why));
}

// Runs the tests on a QCoreApplication, so no display is needed. The moc include must follow
// because a class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestGroupsFile)
#include "tst_groupsfile.moc"
