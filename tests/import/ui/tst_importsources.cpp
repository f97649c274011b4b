/*
 * Drives the import of users from a chosen source through to the shared state in Module1,
 * UsersModule and Window1, then checks that state. A typical test stages its answers to the source
 * sheet and the file or folder dialog, calls Module1::ImportUsers(), and reads the results. The
 * answers have to be staged first because the import asks for them while it runs. XML files go
 * straight to the table build, directory-service files pass through the import window, and folders
 * become users by their names. The shared state outlives a test, so init() puts the leftovers of
 * an earlier import in place before each one, and tests can tell a replaced value from one left
 * alone.
 */
#include "ImportTestSupport.h"
#include "accounts/UsersModule.h"
#include "import/FolderTree.h"
#include "import/Headings.h"
#include "import/ui/ImportSources.h"
#include "import/ui/ImportUsers.h"
#include "table/ui/TableBuilder.h"
#include "TestData.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

// KAV_BIN_DIR has to be defined by the build as a string literal, since QStringLiteral works on a
// literal at compile time.
const QString BinDir = QStringLiteral(KAV_BIN_DIR);

// The state an earlier import left behind.
void earlierImport()
{
    Window1& w = Window1::instance();
    // The label says 12 although there is one user. A label left alone therefore still reads
    // "Rows: 12", while one rewritten from numofusers would read "Rows: 1".
    w.NOULabel()->setText("Rows: 12");
    w.StaticText1()->setText("/earlier/source.csv");
    Module1::tline = {"", "old"};
    Module1::numofusers = 1;
    Module1::hasusers = true;
    Module1::RedimReset();
    // The arrays need a slot 1 before the next line writes iusername[1], so the sizing comes
    // first.
    Module1::RedimImport(1);
    UsersModule::iusername[1] = "earlier";
    Module1::ImportedFields = {"", "Username"};
    Module1::icols = 1;
    Module1::ImportMatrix.redim(1, 1);
    Module1::ImportMatrix.set(1, 1, "earlier");
    Module1::ImportedFileName = "earlier.csv";
    Module1::delim = ",";
    Module1::ignoreFirstLine = false;
}

// Returns the file's non-empty lines counted from 0; callers that compare with tline put a blank
// in front. A file that cannot be opened gives an empty list, so a missing fixture shows up as a
// failed comparison and not as an open error.
QStringList lines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

// Drops the unused slot 0, so {"", "anna", "ben"} becomes {"anna", "ben"}. An array holding just
// slot 0 gives an empty list.
QStringList column(const QStringList& array)
{
    return array.mid(1);
}

// Gives one string per user record, skipping record 0. A record without groups gives "", and one
// with several groups has them joined by '|', so a name wrongly split into two groups cannot pass
// for one group.
QStringList groupsOfRecords()
{
    QStringList groups;
    for (int r = 1; r < Module1::Users.size(); ++r)
        groups << Module1::Users.at(r)->Groups.join('|');
    return groups;
}

} // namespace

class TestImportSources : public QObject
{
    Q_OBJECT
private slots:
    // m_dir belongs to the application for the whole run; the folder a single test writes to is
    // m_work, made in init().
    void initTestCase() { startApplication(m_dir); }
    void cleanupTestCase()
    {
        resetImport();
        resetApplication(m_dir);
    }
    // Runs before every test and before every data row of a test, so rows do not see each other's
    // results. earlierImport() comes after resetImport() because the tests rely on the values it
    // leaves.
    void init()
    {
        resetImport();
        importer::ui::install();
        earlierImport();
        // Replacing the pointer destroys the previous QTemporaryDir, which removes the folder of
        // the test before.
        m_work = std::make_unique<QTemporaryDir>();
        // Set again each time because directoryNodeProblems() points the tool folder at a script
        // of its own.
        kit::places::setOverride(kit::places::Place::ToolFolder, BinDir);
        // Processes started from here inherit the variable, so a directory node filled by one test
        // is not found by the next. The "data" folder itself is not created here.
        qputenv("KAVRELUND_DIRECTORY_DATA", m_work->filePath("data").toLocal8Bit());
    }
    // QtTest calls this after a failed test too, so the variable does not leak into what follows.
    void cleanup() { qunsetenv("KAVRELUND_DIRECTORY_DATA"); }

    // Both layouts go from the chosen file straight into the table build, no import window in between; a header
    // option left on by an earlier source does not cost the first user.
    void xmlExportEndToEnd_data()
    {
        // "file" is a base name: the test adds ".xml" for the source and ".expected" for the lines
        // it should turn into. "server" is the value expected in Module1::isXxML.
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("server");
        QTest::newRow("server layout") << "xml-server" << true;
        QTest::newRow("plain layout") << "xml-plain" << false;
    }
    void xmlExportEndToEnd()
    {
        QFETCH(QString, file);
        QFETCH(bool, server);
        // Plays the header option left on by an earlier source. Were it still honoured, the first
        // of the four users would be taken for a header.
        Module1::ignoreFirstLine = true;
        // The test compares the build count with this starting value, so builds made by earlier
        // tests do not matter.
        const int builds = importer::lastHandOver().builds;
        stageSourceSheet("TextButton", false, 0);
        kit::dialogs::stageOpenFile(importFixture(file + ".xml"));
        Module1::ImportUsers();

        QVERIFY(!ImportDialog::existing());
        const importer::HandOverRecord& handed = importer::lastHandOver();
        QCOMPARE(handed.builds, builds + 1);
        QVERIFY(handed.IsXML);
        QVERIFY(!handed.ignoreFirstLine);
        QCOMPARE(Module1::isXxML, server);
        // The blank in front stands for slot 0 of tline, which the expected file does not contain.
        QCOMPARE(handed.tline, QStringList{QString()} + lines(importFixture(file + ".expected")));
        QCOMPARE(handed.numofusers, 4);
        QCOMPARE(handed.ImportedFileName, file + ".xml");
        QVERIFY(Module1::hasusers);
        QCOMPARE(Window1::instance().NOULabel()->text(), QString("Rows: 4"));
        QVERIFY(!Module1::alert.pending);
    }

    // With the real table build behind it, every user of the export lands in the user table, the user without a
    // password element with an empty one and nobody else's.
    void xmlExportIntoTheUserTable()
    {
        // Has to come before ImportUsers(), which runs the table build; the test above looks at
        // the hand-over record instead of the table.
        usertable::ui::install();
        Module1::ignoreFirstLine = true;
        stageSourceSheet("TextButton", false, 0);
        kit::dialogs::stageOpenFile(importFixture("xml-server.xml"));
        Module1::ImportUsers();
        QCOMPARE(Module1::numofusers, 4);
        // uid holds numbers, so column(), which takes a QStringList, cannot be used to drop slot
        // 0.
        QCOMPARE(UsersModule::uid.mid(1), (QList<int>{1025, 1026, 1027, 1028}));
        QCOMPARE(column(UsersModule::ishortname), (QStringList{"aberg", "bolsen", "cmoe", ""}));
        QCOMPARE(column(UsersModule::iusername), (QStringList{"Anna Berg", "Ben: Olsen", "Carl O'Moe", "Dana Lund"}));
        // The comparison goes by position: a password carried over from the row before would put
        // "x8Yz" in row 3, where an empty one is expected.
        QCOMPARE(column(UsersModule::ipassword), (QStringList{"apple7", "x8Yz", "", ""}));
    }

    // An export as XML writers write one: its entities and character references reach the table as the characters
    // they stand for ("Ann &amp; Lee" is the user "Ann & Lee").
    void xmlEntitiesIntoTheUserTable()
    {
        usertable::ui::install();
        stageSourceSheet("TextButton", false, 0);
        kit::dialogs::stageOpenFile(importFixture("xml-server-entities.xml"));
        Module1::ImportUsers();
        QCOMPARE(Module1::numofusers, 4);
        // The fourth name collects references that have to stay as text: one without its
        // semicolon, an unknown name, the wrong case, a surrogate, the null character, a number
        // one past the last code point (1114112 is 0x110000, the last being 0x10FFFF) and one
        // without digits.
        QCOMPARE(column(UsersModule::iusername),
                 (QStringList{"Ann & Lee", QString::fromUtf8("Se\u00e1n O'Brien \"Jr\""),
                              QString::fromUtf8("Jos\u00e9 M\u00fcller \U0001F600"),
                              "AT&T &amp &unknown; &AMP; &#xD800; &#0; &#1114112; &#x;"}));
        // The last password pins decoding to a single pass: decoding "&amp;" again would shorten
        // it to "&".
        QCOMPARE(column(UsersModule::ipassword), (QStringList{"a<b>c", "x&y", "tab break end", "&amp;"}));
        QCOMPARE(UsersModule::passwordtype.mid(1), (QStringList{"clearText", "encrypted", "clearText", "clearText"}));
    }

    // The import road honours the encoding an export marks or declares, and warns where bytes were replaced, as
    // for a delimited file; the users are imported either way.
    void xmlEncodingsThroughTheImport_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("firstUser");
        QTest::addColumn<QString>("alert");
        QTest::newRow("UTF-16 with a byte-order mark") << "xml-server-utf16le-bom.xml"
                                                       << "Anna Berg"
                                                       << "";
        QTest::newRow("Latin 1, declared") << "xml-plain-latin1-declared.xml" << QString::fromUtf8("José Müller") << "";
        // In Latin 1, é and ü are the single bytes E9 and FC, which are not valid UTF-8 where they
        // stand in this name. Each becomes one U+FFFD, and the replacement is what calls for the
        // warning.
        QTest::newRow("Latin 1 under the plain marker")
            << "xml-plain-latin1-undeclared.xml" << QString("Jos\uFFFD M\uFFFDller")
            << QString::fromUtf8("Some characters of “xml-plain-latin1-undeclared.xml” are not valid UTF-8 text.");
    }
    void xmlEncodingsThroughTheImport()
    {
        // "firstUser" is not fetched, because QTEST reads that column from the data row itself.
        QFETCH(QString, file);
        QFETCH(QString, alert);
        usertable::ui::install();
        stageSourceSheet("TextButton", false, 0);
        kit::dialogs::stageOpenFile(importFixture(file));
        Module1::ImportUsers();
        QVERIFY(Module1::IsXML);
        QVERIFY(Module1::numofusers >= 2);
        // value(1) gives an empty string when the slot is missing, so a short table fails the
        // comparison instead of stopping the run on an index assertion.
        QTEST(UsersModule::iusername.value(1), "firstUser");
        // Rows with an empty "alert" require that no message was set; icon and beep are checked
        // just for the row that warns.
        QCOMPARE(Module1::alert.message, alert);
        if (!alert.isEmpty()) {
            QCOMPARE(Module1::alert.icon, 1);
            QVERIFY(!Module1::alert.beep);
        }
    }

    void xmlExportWithoutUsers()
    {
        // Taken before the import to show that no table build happens when the file holds no
        // users.
        const int builds = importer::lastHandOver().builds;
        stageSourceSheet("TextButton", false, 0);
        kit::dialogs::stageOpenFile(importFixture("xml-no-users.xml"));
        Module1::ImportUsers();
        QCOMPARE(importer::lastHandOver().builds, builds);
        QCOMPARE(Module1::alert.message, QString("Unable to find any user data in this XML file."));
        QCOMPARE(Module1::alert.icon, 2);
        QVERIFY(Module1::IsXML);
        // The earlier import is cleared here: tline shrinks to its blank slot 0 and the label goes
        // to 0. A failed or empty directory node, by contrast, leaves these as they were.
        QVERIFY(!Module1::hasusers);
        QCOMPARE(Module1::tline, QStringList{QString()});
        QCOMPARE(Window1::instance().NOULabel()->text(), QString("Rows: 0"));
    }

    // The node's users are exported, read like a directory-service file into the import window and matched to
    // the header; the temporary file is gone afterwards.
    void directoryNodeEndToEnd()
    {
        // The node has to hold its users before ImportUsers() exports them.
        fillNode();
        stageSourceSheet("NetworkButton", false, 0);
        Module1::ImportUsers();
        ImportDialog* w = ImportDialog::existing();
        QVERIFY2(w, qPrintable(Module1::alert.message + " " + Module1::alert.explanation));
        QCOMPARE(w->windowTitle(), QString("Importing: Kavrelund Import"));
        QCOMPARE(Module1::ImportedFileName, QString("Kavrelund Import"));
        QCOMPARE(Module1::delim, QString(":"));
        QVERIFY(Module1::ignoreFirstLine);
        QCOMPARE(Module1::tline.size(), 4);
        QVERIFY(Module1::tline.at(2).startsWith("aberg:"));
        // The delimiter is ":", so a bare colon in the comment would start a new field; the
        // "<colon>" text keeps the comment in one piece.
        QVERIFY(Module1::tline.at(2).contains("Class 5<colon> room 2"));
        // Hidden entries are listed as well, so a leftover whose name starts with a dot would also
        // fail the check.
        QCOMPARE(QDir(kit::places::temporaryFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());

        // Matching takes the field names from the header line and enables OK. Module1::sor must
        // then hold the same names in the same order as the list box.
        w->MatchButton()->click();
        QCOMPARE(listTexts(w->DDelimiterBox()), (QStringList{"Short Name", "User ID", "Real Name", "Comment"}));
        QVERIFY(w->OKButton()->isEnabled());
        QCOMPARE(Module1::sor, listTexts(w->DDelimiterBox()));
    }

    // A users file as the directory writes it, chosen or exported from the node, opened in the import window,
    // matched to its header and imported: the table and the grid hold each value as the directory holds it, not
    // the file's escapes.
    void directoryValuesThroughTheImportWindow_data()
    {
        QTest::addColumn<bool>("node");
        QTest::newRow("a chosen file") << false;
        QTest::newRow("the node's users") << true;
    }
    void directoryValuesThroughTheImportWindow()
    {
        QFETCH(bool, node);
        usertable::ui::install();
        // The same fixture takes two roads. For the node it goes in through dsimport and comes
        // back through an export, so both directions of the escaping are covered; otherwise the
        // file is read directly.
        if (node) {
            fillNode("ds-escapes-users.txt");
            stageSourceSheet("NetworkButton", false, 0);
        } else {
            stageSourceSheet("TextButton", false, 0);
            kit::dialogs::stageOpenFile(importFixture("ds-escapes-users.txt"));
        }
        Module1::ImportUsers();
        ImportDialog* w = ImportDialog::existing();
        QVERIFY2(w, qPrintable(Module1::alert.message + " " + Module1::alert.explanation));
        w->MatchButton()->click();
        QVERIFY(w->OKButton()->isEnabled());
        w->OKButton()->click();
        // Lets the event loop run until the window is gone or kTestWaitMs has passed, since
        // closing may need events to be processed. The table is read after that.
        QTRY_VERIFY_WITH_TIMEOUT(!ImportDialog::existing(), kTestWaitMs);
        QCOMPARE(Module1::numofusers, 2);
        QCOMPARE(column(UsersModule::ishortname), (QStringList{"asmith", "dlee"}));
        // The second literal is O'Lee\Dee with a single backslash; the doubling belongs to C++.
        QCOMPARE(column(UsersModule::iusername), (QStringList{"Smith, Ann", "O'Lee\\Dee"}));
        QCOMPARE(column(UsersModule::ASIPComment), (QStringList{"Room<colon> 3, left", "back\\"}));
        // The keywords keep telling a comma inside a value ("a,b") from one between values ("x\" and "y").
        QCOMPARE(column(UsersModule::iKeyword), (QStringList{"a\\,b,c", "x\\\\,y"}));
        // dsexport leaves the passwords out of the node's users.
        if (!node)
            QCOMPARE(column(UsersModule::ipassword), (QStringList{"pa\\ss", "d,pw"}));
        const int realName = int(Module1::ImportedFields.indexOf("Real Name"));
        // Rejects both -1 for a heading not found and 0 for the blank slot. The index can then
        // serve as the matrix column, because headings and matrix columns are numbered alike.
        QVERIFY(realName > 0);
        QCOMPARE(Module1::ImportMatrix.at(1, realName), QString("Smith, Ann"));
    }

    // A failed export and an empty node are both reported; neither opens the import window or touches the
    // earlier import.
    void directoryNodeProblems_data()
    {
        QTest::addColumn<QString>("script"); // "" for the real tool on a node without users
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("icon");
        // The two problems differ in icon too: 1 when the export fails, 2 when it works but finds
        // nobody.
        QTest::newRow("tool fails") << "echo 'node busy' >&2; exit 5"
                                    << "The users of the directory node /LDAPv3/127.0.0.1 could not be read." << 1;
        QTest::newRow("empty node") << ""
                                    << "The directory node /LDAPv3/127.0.0.1 holds no users." << 2;
    }
    void directoryNodeProblems()
    {
        QFETCH(QString, script);
        if (!script.isEmpty()) {
            const QString tools = m_work->filePath("tools");
            QVERIFY(QDir().mkpath(tools));
            QFile tool(tools + "/dsexport");
            QVERIFY(tool.open(QIODevice::WriteOnly));
            tool.write(("#!/bin/sh\n" + script + "\n").toUtf8());
            // Closing writes out the buffered text, so the script is complete before it is run.
            tool.close();
            // Without the execute permission the script could not be started, and the test would
            // see a different failure from the exit code it wants.
            QVERIFY(tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
            kit::places::setOverride(kit::places::Place::ToolFolder, tools);
        } else {
            // The directory's data folder, with its settings and no node yet.
            QVERIFY(QDir().mkpath(m_work->filePath("data")));
            QFile settings(m_work->filePath("data/Directory.ini"));
            QVERIFY(settings.open(QIODevice::WriteOnly));
            settings.write("[Administrator]\nname=admin\npassword=admin\n");
        }
        stageSourceSheet("NetworkButton", false, 0);
        Module1::ImportUsers();
        QVERIFY(!ImportDialog::existing());
        QTEST(Module1::alert.message, "message");
        QTEST(Module1::alert.icon, "icon");
        // The script writes this text to its error output, so the alert has to pass on what the
        // tool said.
        if (!script.isEmpty())
            QVERIFY(Module1::alert.explanation.contains("node busy"));
        // These are the values set by earlierImport(), so the import must have stopped before
        // replacing them.
        QCOMPARE(Window1::instance().NOULabel()->text(), QString("Rows: 12"));
        QCOMPARE(Module1::tline, (QStringList{"", "old"}));
        QCOMPARE(Module1::ImportedFileName, QString("earlier.csv"));
    }

    void folderTree_data()
    {
        // Without "groups", the children of the chosen folder are the users. With it, they are the
        // groups and their own children are the users.
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("groups");
        QTest::addColumn<QStringList>("users");
        QTest::addColumn<QStringList>("groupNames");
        QTest::newRow("user folders: files skipped")
            << "folder-tree/7a" << false << QStringList{"anna", "ben"} << QStringList{"", ""};
        QTest::newRow("user folders: hidden ones skipped, deeper levels never read")
            << "folder-tree" << false << QStringList{"7a", "7b", "7c", "7e"} << QStringList{"", "", "", ""};
        // "anna" is expected twice, under 7a and 7c, so equal names in different groups stay
        // separate users. 7e counts as a user folder in the row above but yields nobody as a
        // group.
        QTest::newRow("group folders") << "folder-tree" << true << QStringList{"anna", "ben", "carl", "anna"}
                                       << QStringList{"7a", "7a", "7b", "7c"};
    }
    void folderTree()
    {
        QFETCH(QString, folder);
        QFETCH(bool, groups);
        QFETCH(QStringList, users);
        QFETCH(QStringList, groupNames);
        const QString path = importFixture(folder);
        stageSourceSheet("FolderButton", groups, 0);
        kit::dialogs::stageFolder(path);
        Module1::ImportUsers();

        const int n = int(users.size());
        QCOMPARE(Module1::numofusers, n);
        QVERIFY(Module1::hasusers);
        QString why;
        // On failure, tableInStep() leaves its reason in "why", which becomes the test's message.
        QVERIFY2(UsersModule::tableInStep(&why), qPrintable(why));
        QCOMPARE(column(UsersModule::iusername), users);
        QCOMPARE(column(UsersModule::ASIPGroupI), groupNames);
        QCOMPARE(groupsOfRecords(), groups ? groupNames : QStringList(n, QString()));
        QCOMPARE(Module1::icols, groups ? 2 : 1);
        const QStringList headings = groups ? QStringList{"", "Username", "Group"} : QStringList{"", "Username"};
        QCOMPARE(Module1::ImportedFields, headings);
        // The matrix counts rows from 1 and the expected lists count from 0, hence r - 1.
        for (int r = 1; r <= n; ++r) {
            QCOMPARE(Module1::ImportMatrix.at(r, 1), users.at(r - 1));
            if (groups)
                QCOMPARE(Module1::ImportMatrix.at(r, 2), groupNames.at(r - 1));
        }
        QCOMPARE(Module1::ImportMatrix.ubound(1), n);
        QCOMPARE(Window1::instance().NOULabel()->text(), QString("Rows: %1").arg(n));
        QCOMPARE(Window1::instance().StaticText1()->text(), path);
        // A folder has no lines to read, so the file name and tline of the earlier import stay in
        // place while the table, grid model and labels are replaced.
        QCOMPARE(Module1::ImportedFileName, QString("earlier.csv"));
        QCOMPARE(Module1::tline, (QStringList{"", "old"}));
        QCOMPARE(kit::dialogs::requests().last().title, QString("Select a folder to import child folder names"));
    }

    // A link counts under the name of the folder it leads to; a link to a file or to a hidden folder does not.
    void folderTreeLinks()
    {
        QDir work(m_work->path());
        QVERIFY(work.mkpath("chosen/anna"));
        QVERIFY(work.mkpath("elsewhere/bob"));
        QVERIFY(work.mkpath("elsewhere/.ghost"));
        QFile note(work.filePath("elsewhere/note.txt"));
        QVERIFY(note.open(QIODevice::WriteOnly));
        note.close();
        QVERIFY(QFile::link(work.filePath("elsewhere/bob"), work.filePath("chosen/link-to-bob")));
        QVERIFY(QFile::link(work.filePath("elsewhere/note.txt"), work.filePath("chosen/link-to-note")));
        QVERIFY(QFile::link(work.filePath("elsewhere/.ghost"), work.filePath("chosen/link-to-ghost")));
        // The target does not exist. A symbolic link can still be made to it, and the walk has to
        // pass over it.
        QVERIFY(QFile::link(work.filePath("nowhere"), work.filePath("chosen/dangling")));
        // Calls the walk directly, without sheet, dialog or table. Of the five entries in
        // "chosen", the real folder and the link to bob count, the latter as "bob" and not
        // "link-to-bob".
        const importer::FolderTreeUsers found = importer::walkFolderTree(work.filePath("chosen"), false);
        QCOMPARE(found.users, (QStringList{"anna", "bob"}));
    }

    // A chosen folder that is a link imports its users; a folder whose name is no text is named in an alert.
    void folderTreeThroughALinkNamesWhatItLeavesOut()
    {
        QDir work(m_work->path());
        QVERIFY(work.mkpath("real/anna"));
        // The byte E9 alone is not valid UTF-8, so the name is built as raw bytes and passed to
        // mkdir() instead of going through a QString. This needs a file system that accepts such
        // names.
        QVERIFY(::mkdir((QFile::encodeName(work.filePath("real")) + "/caf\xe9").constData(), 0755) == 0);
        QVERIFY(QFile::link(work.filePath("real"), work.filePath("chosen")));
        // Cleared so that the message checked below can come from this import alone.
        Module1::alert = {};
        stageSourceSheet("FolderButton", false, 0);
        kit::dialogs::stageFolder(work.filePath("chosen"));
        Module1::ImportUsers();
        QCOMPARE(column(UsersModule::iusername), QStringList{"anna"});
        QCOMPARE(Module1::alert.message, QString("Some folders could not be imported."));
        // The path runs through "real", the link's target, and not through "chosen". The byte that
        // is no text is spelled out as \xE9.
        QVERIFY2(Module1::alert.explanation.contains("/real/caf\\xE9"), qPrintable(Module1::alert.explanation));
    }

    void folderTreeCancelKeepsEarlierImport()
    {
        stageSourceSheet("FolderButton", false, 0);
        kit::dialogs::stageFolder(QString());
        Module1::ImportUsers();
        // These are the values from earlierImport(), with the label still at 12 beside a single
        // user.
        QCOMPARE(Module1::numofusers, 1);
        QCOMPARE(UsersModule::iusername.value(1), QString("earlier"));
        QCOMPARE(Window1::instance().NOULabel()->text(), QString("Rows: 12"));
        QCOMPARE(Module1::icols, 1);
    }

    // A folder without user folders empties the table and the grid model, headings and columns alike.
    void folderTreeWithoutUsersEmptiesTheTable()
    {
        // The only child is hidden, so the walk finds neither a group nor a user.
        QVERIFY(QDir(m_work->path()).mkpath("empty/.hidden"));
        stageSourceSheet("FolderButton", true, 0);
        kit::dialogs::stageFolder(m_work->filePath("empty"));
        Module1::ImportUsers();
        QCOMPARE(Module1::numofusers, 0);
        QVERIFY(!Module1::hasusers);
        // Size 1 means that just the unused slot 0 is left.
        QCOMPARE(UsersModule::iusername.size(), 1);
        QCOMPARE(Module1::ImportedFields, QStringList{QString()});
        QCOMPARE(Module1::icols, 0);
        QCOMPARE(Module1::ImportMatrix.ubound(1), 0);
        QCOMPARE(Window1::instance().NOULabel()->text(), QString("Rows: 0"));
        QCOMPARE(Window1::instance().Grid1()->rowCount(), 0);
        // The path label keeps the earlier source here, whereas an import that finds users sets it
        // to the chosen folder.
        QCOMPARE(Window1::instance().StaticText1()->text(), QString("/earlier/source.csv"));
    }

    // The group column carries a heading that the table rebuild reads as the groups, so an edit of the grid after
    // a group-folder import keeps every row's group.
    void groupsSurviveAGridEdit()
    {
        QCOMPARE(importer::folderTreeGroupHeading(), QString("Group"));
        stageSourceSheet("FolderButton", true, 0);
        kit::dialogs::stageFolder(importFixture("folder-tree"));
        Module1::ImportUsers();
        kit::GridBox* grid = Window1::instance().Grid1();
        if (grid->rowCount() == 0)
            QSKIP("the grid is not drawn from the grid model yet");
        // Grid rows count from 0 and the data columns from 1, so cell (0, 1) is the name of user
        // 1.
        grid->setCell(0, 1, "anne");
        // Rebuilds the user table from the grid, which is the step where a group column without a
        // known heading would be lost.
        Module1::ReformatData();
        QCOMPARE(UsersModule::iusername.value(1), QString("anne"));
        QCOMPARE(column(UsersModule::ASIPGroupI), (QStringList{"7a", "7a", "7b", "7c"}));
        QCOMPARE(groupsOfRecords(), (QStringList{"7a", "7a", "7b", "7c"}));
    }

    // A group folder whose name holds a "," is one group, in the import and after an edit of the grid.
    void aGroupFolderWithACommaStaysOneGroup()
    {
        QDir work(m_work->path());
        QVERIFY(work.mkpath("classes/Class, 7a/anna"));
        QVERIFY(work.mkpath("classes/Class, 7a/ben"));
        QVERIFY(work.mkpath("classes/7b/carl"));
        stageSourceSheet("FolderButton", true, 0);
        kit::dialogs::stageFolder(work.filePath("classes"));
        Module1::ImportUsers();
        // Groups come in name order, "7b" before "Class, 7a", which is why carl is user 1 although
        // his folder was made last.
        const QStringList expected{"7b", "Class, 7a", "Class, 7a"};
        QCOMPARE(column(UsersModule::iusername), (QStringList{"carl", "anna", "ben"}));
        QCOMPARE(groupsOfRecords(), expected);
        kit::GridBox* grid = Window1::instance().Grid1();
        QCOMPARE(grid->rowCount(), 3);
        QCOMPARE(grid->heading(2), QString("Group"));
        // Grid row 1 is user 2, so "anna" becomes "annie" and the other rows keep their names.
        grid->setCell(1, 1, "annie");
        Module1::ReformatData();
        QCOMPARE(UsersModule::iusername.value(2), QString("annie"));
        QCOMPARE(column(UsersModule::ASIPGroupI), expected);
        QCOMPARE(groupsOfRecords(), expected);
        // An edit of the group cell itself keeps the new text whole too.
        grid->setCell(0, 2, "Year 7, Room 2");
        Module1::ReformatData();
        // Compared through the records and not the raw column: a split at the comma would show as
        // a '|' in the joined text.
        QCOMPARE(groupsOfRecords(), (QStringList{"Year 7, Room 2", "Class, 7a", "Class, 7a"}));
    }

private:
    // Loads a fixture into the directory node with the real dsimport. init() must have run, since
    // the tool inherits the data folder variable set there.
    void fillNode(const QString& fixture = QStringLiteral("ds-node-users.txt"))
    {
        QProcess dsimport;
        dsimport.start(BinDir + "/dsimport", {importFixture(fixture), "/LDAPv3/127.0.0.1", "O", "--username", "admin"});
        QVERIFY(dsimport.waitForStarted());
        dsimport.write("admin\n");
        // Closing the channel signals the end of input once the line above has been written, so
        // the tool does not wait for more.
        dsimport.closeWriteChannel();
        QVERIFY(dsimport.waitForFinished(kTestWaitMs));
        // A non-zero exit code fails with the tool's own error text as the message.
        QVERIFY2(dsimport.exitCode() == 0, dsimport.readAllStandardError().constData());
    }

    QTemporaryDir m_dir;
    // Held by pointer so that init() can swap in a new folder for each test.
    std::unique_ptr<QTemporaryDir> m_work;
};

// The class with Q_OBJECT is defined in this .cpp file, so its generated .moc has to be included
// after it; without that the meta-object code would be missing at link time.
QTEST_MAIN(TestImportSources)
#include "tst_importsources.moc"
