#include "PermissionsTestSupport.h"

#include "TestData.h"
#include "accounts/Module1.h"
#include "kit/Places.h"
#include "kit/FileName.h"
#include "support/SavedItemFiles.h"
#include "tools/permissions/SetEditing.h"
#include "tools/permissions/SetFiles.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace permissionstool;
using namespace permissionstest;
using namespace saveditems;

namespace {

QString fixture(const QString& relative)
{
    return QStringLiteral(KAV_TEST_DATA_DIR "/permissions/") + relative;
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

QByteArray bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void put(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// The sets whose files are the golden folder.
SetList goldenSets()
{
    return {
        set("Lab rooms",
            {"/Users/<username>|<Username>|staff|-R|-R 700",
             "/Users/<username>/Public|<Username>||-R|=a# 1 \"<username> allow read\""},
            "teacher", "10.1.1.9"),
        set("Staff=Shared", {"/Users/Shared|root|wheel|-R|-R 777"}, "root", ""),
        set("Lab rooms", {}, "admin", "10.0.0.5"),
        set(QString::fromUtf8("Années 5/6"),
            {QString::fromUtf8("/Volumes/Élèves/<username>|<lcusername>|élèves||755")}, "", ""),
    };
}

SetList readBack(const QString& folder)
{
    SetList sets = withBuiltIn();
    readSetFolder(folder, sets);
    return sets;
}

} // namespace

// The saved permission set files: the exact text the writer leaves, what the reader makes of files edited by
// hand, the saved order, and saves that fail or find the folder in another state.
class TestSetFiles : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    QString folder() const { return m_dir->filePath(QStringLiteral("Permissions")); }

private slots:
    void init()
    {
        Module1::init();
        m_dir = std::make_unique<QTemporaryDir>();
        kit::places::clearOverrides();
        kit::places::setOverride(kit::places::Place::ApplicationFolder, m_dir->path());
    }

    void cleanup()
    {
        kit::places::clearOverrides();
        Module1::quitting = false;
    }

    void writesTheGoldenFiles()
    {
        QVERIFY(writeSetFolder(folder(), withBuiltIn(goldenSets())).isEmpty());
        const QString golden = fixture(QStringLiteral("golden"));
        QCOMPARE(entries(folder()), entries(golden));
        for (const QString& name : entries(golden))
            QCOMPARE(bytes(folder() + '/' + name), bytes(golden + '/' + name));
    }

    void readsTheGoldenFiles()
    {
        const SetList sets = readBack(fixture(QStringLiteral("golden")));
        QCOMPARE(describe(sets, 1), describe(goldenSets()));
        verifyBuiltInUnchanged(sets);
    }

    void readsFilesEditedByHand()
    {
        // A folder among the files is passed over, and so is what it holds.
        QTemporaryDir copy;
        const QString edited = copy.filePath(QStringLiteral("Permissions"));
        QDir().mkpath(edited);
        const QString source = fixture(QStringLiteral("handedited"));
        for (const QString& name : entries(source))
            QVERIFY(QFile::copy(source + '/' + name, edited + '/' + name));
        put(edited + QStringLiteral("/011-A folder/001-Inside"), "name=Inside a folder\n");

        SetList sets = readBack(edited);
        QCOMPARE(describe(sets, 1),
                 (QStringList{"Stray lines / teacher / 10.1.1.9",
                              "  /Users/<username>|<Username>|staff|-R|-R 700",
                              "Keys in any case / root / ",
                              "  /Users/Shared|root|wheel|-R|-R 777",
                              "  /only/a/path||||",
                              "  ||||",
                              "  /a|b|c|d|e",
                              "First of two / a / ",
                              "Second of two /  / 1.2.3.4",
                              "  /x|o|g||=a \"<username> deny write\"",
                              " / x / ",
                              "a=b=c / u=1 / =",
                              "  /p=q|o|g|-R|=a# 2 \"<username> allow read\"",
                              "With a mark / me / ",
                              kit::decodeFileName("Caf\xE9 \xFF") + " /  / ",
                              "  " + kit::decodeFileName("/p\xC3") + "|" + kit::decodeFileName("\x80o") + "|||",
                              "Nine /  / ",
                              "Ten /  / ",
                              "Hundred /  / ",
                              "Hundred and one /  / ",
                              "Thousand /  / ",
                              "Huge position /  / ",
                              "No position /  / "}));
        verifyBuiltInUnchanged(sets);
    }
    // A set file written in Latin-1 (its name and a path hold the byte 0xE9), read, one line edited in the program
    // and saved: every byte but the edited ones comes back as it was, under the same file name, and reads back as
    // the same set.
    void aLatin1SetEditedKeepsItsBytes()
    {
        // The fixture's own name is plain ASCII; in the folder it has the Latin-1 name the set gives it.
        const QByteArray latin1Name = QFile::encodeName(folder()) + "/001-Caf\xE9";
        QVERIFY(QDir().mkpath(folder()));
        QVERIFY(writeBytes(latin1Name, bytes(fixture(QStringLiteral("latin1/001-Caf")))));
        SetList sets = readBack(folder());
        QCOMPARE(sets.size(), 2);
        QCOMPARE(sets.at(1)->bpLine.size(), 2);
        BPermissionLine shown = sets.at(1)->bpLine.at(1);
        shown.chmodArgs = QStringLiteral("-R 750");
        QVERIFY(storeLine(sets, 1, 1, shown));
        QVERIFY(writeSetFolder(folder(), sets).isEmpty());
        QCOMPARE(entriesOf(QFile::encodeName(folder())), QStringList{"001-Caf\\xe9"});
        QCOMPARE(bytesOf(latin1Name), bytes(fixture(QStringLiteral("latin1-edited/001-Caf"))));
        QCOMPARE(describe(readBack(folder()), 1), describe(sets, 1));
        QVERIFY(::unlink(latin1Name.constData()) == 0); // a name the temporary folder cannot remove
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("no lines") << "Empty" << QStringList{} << "root" << "10.0.0.1" << "001-Empty";
        QTest::newRow("empty values") << "" << QStringList{"||||"} << "" << "" << "001-";
        QTest::newRow("entries that replace") << "ACL" << QStringList{"/Users/<username>|<Username>|staff||=a# 3 \"<username> allow read,write\""}
                                              << "root" << "" << "001-ACL";
        QTest::newRow("equals everywhere") << "x=y" << QStringList{"/a=b|o=p|g=h|-R=|==755"} << "u=v" << "=" << "001-x=y";
        QTest::newRow("blanks kept") << "  spaced  " << QStringList{" / | root | | -R | 755 "} << " u " << " 1 "
                                     << "001-  spaced  ";
        QTest::newRow("a path as a name") << "../../etc/passwd" << QStringList{} << "root" << ""
                                          << "001-..%2F..%2Fetc%2Fpasswd";
        QTest::newRow("a dot") << "." << QStringList{} << "" << "" << "001-.";
        QTest::newRow("percent") << "100% %2F" << QStringList{} << "" << "" << "001-100% %2F";
        QTest::newRow("letters beyond ASCII") << QString::fromUtf8("Ünïcødé 😀") << QStringList{QString::fromUtf8("/Users/Ørjan|ørjan|staff||700")}
                                              << QString::fromUtf8("ørjan") << "" << QString::fromUtf8("001-Ünïcødé 😀");
    }

    void roundTrip()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, lines);
        QFETCH(QString, user);
        QFETCH(QString, ip);
        QFETCH(QString, fileName);
        const SetList saved{set(name, lines, user, ip)};
        QVERIFY(writeSetFolder(folder(), withBuiltIn(saved)).isEmpty());
        QCOMPARE(entries(folder()), QStringList{fileName});
        QCOMPARE(entries(m_dir->path()), QStringList{"Permissions"});
        QCOMPARE(describe(readBack(folder()), 1), describe(saved));
    }

    // Line breaks and TABs inside values would cut a line or shift its fields; they are written as blanks.
    void valuesThatBreakTheFormat_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("line break in the chmod arguments")
            << "Lab" << "/a|root|wheel|-R|-R 700\nname=Phantom"
            << QStringList{"Lab / admin / 10.0.0.5", "  /a|root|wheel|-R|-R 700 name=Phantom"};
        QTest::newRow("CR LF in the owner") << "Lab" << "/a|ro\r\not|wheel||700"
                                            << QStringList{"Lab / admin / 10.0.0.5", "  /a|ro  ot|wheel||700"};
        QTest::newRow("TAB in the path") << "Lab" << "/Drop\tBox|root|wheel||700"
                                         << QStringList{"Lab / admin / 10.0.0.5", "  /Drop Box|root|wheel||700"};
        QTest::newRow("line break in the name") << "Two\nlines" << "/a|o|g||7"
                                                << QStringList{"Two lines / admin / 10.0.0.5", "  /a|o|g||7"};
        QTest::newRow("TAB in the name stays") << "Tab\there" << "/a|o|g||7"
                                               << QStringList{"Tab\there / admin / 10.0.0.5", "  /a|o|g||7"};
    }

    void valuesThatBreakTheFormat()
    {
        QFETCH(QString, name);
        QFETCH(QString, line);
        QFETCH(QStringList, expected);
        QVERIFY(writeSetFolder(folder(), withBuiltIn({set(name, {line})})).isEmpty());
        QCOMPARE(entries(folder()).size(), 1);
        QCOMPARE(describe(readBack(folder()), 1), expected);
    }

    void manySetsComeBackInTheirOrder()
    {
        SetList saved;
        for (int i = 1; i <= 1205; ++i)
            saved.append(set(QStringLiteral("Set %1").arg(i), {QStringLiteral("/p%1|o|g||755").arg(i)}));
        QVERIFY(writeSetFolder(folder(), withBuiltIn(saved)).isEmpty());
        QVERIFY(entries(folder()).contains("1000-Set 1000"));
        QCOMPARE(describe(readBack(folder()), 1), describe(saved));
    }

    // The files that held the sets read go; what held no set, and a folder with what is in it, stays.
    void aSaveLeavesExactlyTheSetsFiles()
    {
        put(folder() + "/001-Removed set", "name=Removed set\n");
        put(folder() + "/002-Lab", "name=Lab under its old position\n");
        put(folder() + "/notes.txt", "name=Not a set file\n");
        put(folder() + "/.hidden", "x");
        put(folder() + "/junk/inner", "name=Inner\n");
        QCOMPARE(readBack(folder()).size(), 4);
        QVERIFY(writeSetFolder(folder(), withBuiltIn({set("Lab"), set("Staff")})).isEmpty());
        QCOMPARE(entries(folder()), (QStringList{".hidden", "001-Lab", "002-Staff", "junk"}));
        QCOMPARE(bytes(folder() + "/001-Lab"), QByteArray("name=Lab\nuser=admin\nip=10.0.0.5\n"));
        QCOMPARE(bytes(folder() + "/junk/inner"), QByteArray("name=Inner\n"));
    }

    void aMovedSetIsSavedUnderItsNewPosition()
    {
        QVERIFY(writeSetFolder(folder(), withBuiltIn({set("A"), set("B")})).isEmpty());
        QVERIFY(writeSetFolder(folder(), withBuiltIn({set("B"), set("A")})).isEmpty());
        QCOMPARE(entries(folder()), (QStringList{"001-B", "002-A"}));
        QCOMPARE(describe(readBack(folder()), 1), describe(SetList{set("B"), set("A")}));
    }

    void theBuiltInSetIsNeverWritten()
    {
        QVERIFY(writeSetFolder(folder(), withBuiltIn()).isEmpty());
        QVERIFY(QFileInfo(folder()).isDir());
        QCOMPARE(entries(folder()), QStringList{});
        QCOMPARE(readBack(folder()).size(), 1);
    }

    // A name too long for a file name (300 bytes) gives its file as much of it as the file system takes; the file
    // holds the whole name, and the sets saved beside it are saved too.
    void aNameTooLongForAFileNameIsSaved()
    {
        QVERIFY(writeSetFolder(folder(), withBuiltIn({set("A"), set("B"), set("C")})).isEmpty());
        const QString tooLong = QString(150, QLatin1Char('x')) + QString::fromUtf8("é").repeated(75);
        const SetList saved{set("A", {"/new|o|g||700"}), set(tooLong), set("Lab rooms")};
        QCOMPARE(writeSetFolder(folder(), withBuiltIn(saved)), QList<int>{});
        const QStringList files = entries(folder());
        QCOMPARE(files.size(), 3);
        for (const QString& file : files)
            QVERIFY2(QFile::encodeName(file).size() <= 255, qPrintable(file));
        QCOMPARE(files.last(), QStringLiteral("003-Lab rooms"));
        QCOMPARE(describe(readBack(folder()), 1), describe(saved));
        // Saved again, the sets stay as they are and no file is left over.
        QVERIFY(writeSetFolder(folder(), readBack(folder())).isEmpty());
        QCOMPARE(describe(readBack(folder()), 1), describe(saved));
        QCOMPARE(entries(folder()), files);
    }

    // A file named by bytes that are no UTF-8 (a Latin-1 "café") holds a set like any other: it is read, and, once
    // changed, saved again; its old file goes only once the set is saved.
    void aFileNameThatIsNoTextIsRead()
    {
        QDir().mkpath(folder());
        const QString latin1 = folder() + u'/' + kit::decodeFileName("001-caf\xE9");
        const int fd = ::open(kit::encodeFileName(latin1).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        QVERIFY(fd >= 0);
        QVERIFY(::write(fd, "name=Caf\xC3\xA9\nuser=u\n", 18) == 18);
        ::close(fd);
        put(folder() + "/002-Lab", "name=Lab\n");
        SetList sets = readBack(folder());
        QCOMPARE(describe(sets, 1), (QStringList{QString::fromUtf8("Café / u / "), "Lab /  / "}));
        QCOMPARE(sets.at(1)->savedFile, kit::decodeFileName("001-caf\xE9"));
        sets.at(1)->user = QStringLiteral("v");
        QVERIFY(writeSetFolder(folder(), sets).isEmpty());
        QCOMPARE(describe(readBack(folder()), 1), (QStringList{QString::fromUtf8("Café / v / "), "Lab /  / "}));
        QCOMPARE(entries(folder()), (QStringList{QString::fromUtf8("001-Café"), "002-Lab"}));
    }

    // Each set that cannot be written is named in turn (the alert shows the first); the others are saved.
    void bpWriteAlertsNamingTheFailingSet()
    {
        put(permissionsFolder() + "/002-B/inside", "kept");
        put(permissionsFolder() + "/003-C/inside", "kept");
        bpWrite(withBuiltIn({set("A"), set("B"), set("C")}));
        QVERIFY(Module1::alert.pending);
        QCOMPARE(Module1::alert.message, QStringLiteral("Unable to create the file."));
        QCOMPARE(Module1::alert.explanation,
                 QStringLiteral("Perhaps the permissions don't allow this file to be written in ") +
                     m_dir->filePath("Preferences/Permissions") + " (002-B: Is a directory)");
        QCOMPARE(Module1::alert.icon, 0);
        QVERIFY(!Module1::alert.beep);
        QCOMPARE(entries(permissionsFolder()), (QStringList{"001-A", "002-B", "003-C"}));
    }

    void aLinkAtAFileNameIsReplacedNotWrittenThrough()
    {
        const QString outside = m_dir->filePath("outside.txt");
        put(outside, "keep me");
        QDir().mkpath(folder());
        QVERIFY(QFile::link(outside, folder() + "/001-A"));
        readBack(folder()); // as the start reads it
        QVERIFY(writeSetFolder(folder(), withBuiltIn({set("A"), set("B")})).isEmpty());
        QCOMPARE(bytes(outside), QByteArray("keep me"));
        QVERIFY(!QFileInfo(folder() + "/001-A").isSymLink());
        QVERIFY(QFileInfo(folder() + "/002-B").isFile());
        QCOMPARE(describe(readBack(folder()), 1), describe(SetList{set("A"), set("B")}));
    }

    void startAndQuit()
    {
        const QString preferences = m_dir->filePath("Preferences");
        QCOMPARE(permissionsFolder(), preferences + "/Permissions");

        Module1::quitting = true;
        SetList sets = withBuiltIn();
        QCOMPARE(bpRead(sets), 0);
        bpWrite(withBuiltIn({set("A")}));
        QVERIFY(!QFileInfo::exists(preferences));

        Module1::quitting = false;
        QCOMPARE(bpRead(sets), 0); // the missing folders are made
        QVERIFY(QFileInfo(preferences + "/Permissions").isDir());
        QCOMPARE(sets.size(), 1);

        bpWrite(withBuiltIn({set("A"), set("B")}));
        QVERIFY(!Module1::alert.pending);
        QCOMPARE(bpRead(sets), 2);
        QCOMPARE(describe(sets, 1), describe(SetList{set("A"), set("B")}));
        verifyBuiltInUnchanged(sets);
    }

    // An administrator's "Permissions" that is a link to a shared place: the saved sets come back at the next
    // start, and a later save leaves exactly its own files there, the link kept.
    void aPermissionsFolderThatIsALink()
    {
        const QString shared = m_dir->filePath("shared/Permissions");
        QDir().mkpath(shared);
        QDir().mkpath(m_dir->filePath("Preferences"));
        QVERIFY(QFile::link(shared, permissionsFolder()));

        bpWrite(withBuiltIn({set("Year 9"), set("Staff"), set("Lab")}));
        QVERIFY(!Module1::alert.pending);
        QCOMPARE(entries(shared), (QStringList{"001-Year 9", "002-Staff", "003-Lab"}));
        SetList sets = withBuiltIn();
        QCOMPARE(bpRead(sets), 3);
        QCOMPARE(describe(sets, 1), describe(SetList{set("Year 9"), set("Staff"), set("Lab")}));

        bpWrite(withBuiltIn({set("Lab")}));
        QVERIFY(QFileInfo(permissionsFolder()).isSymLink());
        QCOMPARE(entries(shared), QStringList{"001-Lab"});
        SetList again = withBuiltIn();
        QCOMPARE(bpRead(again), 1);
        QCOMPARE(describe(again, 1), describe(SetList{set("Lab")}));
    }

    // "Preferences" is a file: no folder can be made, the reader finds nothing and says nothing, and the writer
    // reports the first set it could not write.
    void aFolderThatCannotBeMade()
    {
        put(m_dir->filePath("Preferences"), "not a folder");
        SetList sets = withBuiltIn();
        QCOMPARE(bpRead(sets), 0);
        QVERIFY(!Module1::alert.pending);
        QCOMPARE(writeSetFolder(permissionsFolder(), withBuiltIn({set("A"), set("B")})), (QList<int>{1, 2}));
        bpWrite(withBuiltIn({set("A")}));
        QVERIFY(Module1::alert.pending);
        QCOMPARE(bytes(m_dir->filePath("Preferences")), QByteArray("not a folder"));
    }


    // What the Permissions folder holds besides the set files is not the writer's: a folder with a file in it stays
    // whole after a read and a save, and a folder at a set's own file name fails that set, naming it, and stays.
    void aFolderInThePermissionsFolderStays()
    {
        put(folder() + "/001-A", "name=A\n");
        put(folder() + "/old sets/001-Old", "name=Old\n");
        SetList sets = readBack(folder());
        QCOMPARE(sets.size(), 2);
        QVERIFY(writeSetFolder(folder(), withBuiltIn({set("A"), set("B")})).isEmpty());
        QCOMPARE(entries(folder()), (QStringList{"001-A", "002-B", "old sets"}));
        QCOMPARE(bytes(folder() + "/old sets/001-Old"), QByteArray("name=Old\n"));

        put(folder() + "/003-C/inside", "kept");
        QString reason;
        QCOMPARE(writeSetFolder(folder(), withBuiltIn({set("A", {"/new|o|g||700"}), set("B"), set("C")}), &reason),
                 QList<int>{3});
        QCOMPARE(reason, QStringLiteral("003-C: Is a directory"));
        QCOMPARE(bytes(folder() + "/003-C/inside"), QByteArray("kept"));
        QCOMPARE(describe(readBack(folder()), 1), describe(SetList{set("A", {"/new|o|g||700"}), set("B")}));
    }

    void readingOneFile()
    {
        QByteArray text("name=One\nuser=u\n");
        QBuffer buffer(&text);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        SetList sets;
        QCOMPARE(readSetFile(&buffer, sets), 1);
        QCOMPARE(describe(sets), QStringList{"One / u / "});
        QCOMPARE(readSetFolder(m_dir->filePath("missing"), sets), 0);
    }

    void fileNames_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("first") << 1 << "Permissions Set 2" << "001-Permissions Set 2";
        QTest::newRow("999") << 999 << "x" << "999-x";
        QTest::newRow("1000") << 1000 << "x" << "1000-x";
        QTest::newRow("slash") << 12 << "a/b" << "012-a%2Fb";
        QTest::newRow("line break as in the file") << 4 << "a\nb" << "004-a b";
        QTest::newRow("NUL") << 3 << QString("a") + QChar(0) + "b" << "003-a%00b";
    }

    void fileNames()
    {
        QFETCH(int, position);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(setFileName(position, name), expected);
    }
};

QTEST_GUILESS_MAIN(TestSetFiles)
#include "tst_setfiles.moc"
