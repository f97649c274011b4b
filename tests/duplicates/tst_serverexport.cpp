// Exporting a directory node's users for the check against the server: the real dsexport stand-in over nodes filled
// with dsimport, and fake tools for the ways a run can go wrong. None of those may pass for an export of no users.
#include "duplicates/ServerExport.h"

#include "ServerFakeTool.h"

#include "kit/Places.h"

#include "TestData.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using dupcheck::server::Node;
namespace places = kit::places;

namespace {

const QString BinDir = QStringLiteral(KAV_BIN_DIR);
const QString Fixtures = QStringLiteral(KAV_TEST_DATA_DIR "/duplicates/server/");

QStringList describe(const dupcheck::server::ServerRecords& records)
{
    QStringList out;
    for (const auto& r : records)
        out << r.names.join(u'|') + u'/' + r.realName + u'/' + QString::number(r.uid);
    return out;
}

} // namespace

class TestServerExport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void realNodes_data();
    void realNodes();
    void unknownNodeFailsOnTheRealTool();
    void argumentsAreExact();
    void pathWithBlanksIsOneArgument();
    void failures_data();
    void failures();
    void staleFileOfTheFixedNameIsNeverRead();
    void missingToolFails();

private:
    void useFakeTool(const QString& mode, const QString& fixture = QStringLiteral("trailing-lf.txt"));
    bool importNode(const QString& node);
    QStringList leftovers() const;

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestServerExport::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    qputenv("KAVRELUND_DIRECTORY_DATA", m_dir->filePath(QStringLiteral("directory")).toUtf8());
    // The user's data folder, with a blank in its name as on the server.
    const QString support = m_dir->filePath(QStringLiteral("Application Support"));
    QVERIFY(QDir().mkpath(support));
    places::setOverride(places::Place::ApplicationSupportFolder, support);
    places::setOverride(places::Place::ToolFolder, BinDir);
}

void TestServerExport::cleanup()
{
    places::clearOverrides();
    faketool::uninstall();
    m_dir.reset();
}

void TestServerExport::useFakeTool(const QString& mode, const QString& fixture)
{
    QVERIFY(faketool::install(m_dir->path(), mode, Fixtures + fixture));
}

bool TestServerExport::importNode(const QString& node)
{
    QProcess process;
    process.start(BinDir + QStringLiteral("/dsimport"),
                  {Fixtures + QStringLiteral("node-users.txt"), node, QStringLiteral("O"), QStringLiteral("--username"),
                   QStringLiteral("admin")});
    if (!process.waitForStarted())
        return false;
    process.write("admin\n");
    process.closeWriteChannel();
    return process.waitForFinished() && process.exitCode() == 0;
}

// What the runs left in the temporary folder: nothing, whatever the road.
QStringList TestServerExport::leftovers() const
{
    return QDir(places::temporaryFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

void TestServerExport::realNodes_data()
{
    QTest::addColumn<int>("node");
    QTest::newRow("local node") << int(Node::Local);
    QTest::newRow("LDAP node") << int(Node::Ldap);
}

// Both nodes, filled from one import file, read back as the same records: the field order of each node is honoured
// and the escapes are undone.
void TestServerExport::realNodes()
{
    QFETCH(int, node);
    QVERIFY(importNode(dupcheck::server::nodePath(Node(node))));
    const dupcheck::server::ExportResult result = dupcheck::server::exportNodeUsers(Node(node));
    QVERIFY2(result.ok, qPrintable(result.error));
    QStringList got = describe(result.records);
    got.sort();
    QCOMPARE(got, (QStringList{"Smith1/Smith1/1028", "adoe/Doe, Ann/1026", "jdoe/JDoe/1030",
                               "jsmith|john.smith/John Smith/1025", "lab5/Lab: Room 5/1027", "smith/Smith/1029"}));
    QCOMPARE(leftovers(), QStringList{});
}

void TestServerExport::unknownNodeFailsOnTheRealTool()
{
    // A node never written exports no users but still succeeds; a store the tool cannot read fails.
    const QString store = m_dir->filePath(QStringLiteral("directory/Local/Default.dsnode"));
    QVERIFY(QDir().mkpath(store)); // a folder where the node's file belongs
    const dupcheck::server::ExportResult result = dupcheck::server::exportNodeUsers(Node::Local);
    QVERIFY(!result.ok);
    QVERIFY2(result.error.contains(QStringLiteral("status")), qPrintable(result.error));
    QCOMPARE(leftovers(), QStringList{});
}

void TestServerExport::argumentsAreExact()
{
    useFakeTool(QStringLiteral("ok"));
    QVERIFY(dupcheck::server::exportNodeUsers(Node::Ldap).ok);
    QFile argv(m_dir->filePath(QStringLiteral("argv.txt")));
    QVERIFY(argv.open(QIODevice::ReadOnly));
    QStringList args = QString::fromUtf8(argv.readAll()).split(u'\n');
    QCOMPARE(args.takeLast(), QString());
    QCOMPARE(args.size(), 29);
    const QString file = args[26];
    args[26] = QStringLiteral("<file>");
    const QString expected = QStringLiteral(
        "-e dsAttrTypeStandard:AuthenticationAuthority -e dsAttrTypeStandard:AltSecurityIdentities "
        "-e dsAttrTypeStandard:Expire -e dsAttrTypeStandard:Password -e dsAttrTypeStandard:Change "
        "-e dsAttrTypeStandard:GeneratedUID -e dsAttrTypeStandard:FirstName -e dsAttrTypeStandard:UserShell "
        "-e dsAttrTypeStandard:PrimaryGroupID -e dsAttrTypeStandard:LastName -e dsAttrTypeStandard:NFSHomeDirectory "
        "-e dsAttrTypeStandard:HomeDirectory -e dsAttrTypeStandard:EMailAddress <file> /LDAPv3/127.0.0.1 "
        "dsRecTypeStandard:Users");
    QCOMPARE(args.join(u' '), expected);
    // The file lies in a folder of this run's own inside the temporary folder, named DupCheck.
    QCOMPARE(QFileInfo(file).fileName(), QStringLiteral("DupCheck"));
    QCOMPARE(QFileInfo(QFileInfo(file).path()).path(), places::temporaryFolder());
    QVERIFY(QFileInfo(file).path() != places::temporaryFolder());
    QCOMPARE(leftovers(), QStringList{});
}

void TestServerExport::pathWithBlanksIsOneArgument()
{
    useFakeTool(QStringLiteral("ok"));
    const dupcheck::server::ExportResult result = dupcheck::server::exportNodeUsers(Node::Local);
    QVERIFY2(result.ok, qPrintable(result.error));
    QVERIFY(places::temporaryFolder().contains(u' '));
    QCOMPARE(describe(result.records), (QStringList{"jsmith/John Smith/1025", "adoe/Ann Doe/1026"}));
}

void TestServerExport::failures_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("reason");
    QTest::newRow("status not 0, file written")
        << "fail"
        << "dsexport ended with status 5.\ndsexport: the node /Local/Default is busy";
    QTest::newRow("status 0, no file") << "nofile"
                                       << "The export left no file.";
    QTest::newRow("status 0, empty file") << "empty"
                                          << "The export's file is empty.";
    QTest::newRow("a link instead of a file") << "link"
                                              << "The export left something other than a file of this user.";
    QTest::newRow("a folder instead of a file") << "folder"
                                                << "The export left something other than a file of this user.";
    QTest::newRow("a file dated before the run") << "old"
                                                 << "The export's file was not written by this run.";
    // A full disk cuts the file, and the tool may still end with 0: the names after the cut would go unchecked.
    QTest::newRow("status 0, last record cut") << "cut"
                                               << "The export's file ends inside a record: it was not written whole.";
    QTest::newRow("status 0, cut after an escaped line break")
        << "cutescaped"
        << "The export's file ends inside a record: it was not written whole.";
}

void TestServerExport::failures()
{
    QFETCH(QString, mode);
    QFETCH(QString, reason);
    useFakeTool(mode);
    const dupcheck::server::ExportResult result = dupcheck::server::exportNodeUsers(Node::Local);
    QVERIFY(!result.ok);
    QVERIFY(result.records.empty());
    QCOMPARE(result.error, reason);
    // The node's data never stays behind, not even after a failed run.
    QCOMPARE(leftovers(), QStringList{});
}

// A file "DupCheck" of an earlier run in the temporary folder (where older releases had the tool write) is neither
// read nor taken for this run's export when the tool writes nothing.
void TestServerExport::staleFileOfTheFixedNameIsNeverRead()
{
    QVERIFY(places::ensureTemporaryFolder());
    QVERIFY(QFile::copy(Fixtures + QStringLiteral("trailing-lf.txt"), places::temporaryFolder() + "/DupCheck"));
    useFakeTool(QStringLiteral("nofile"));
    const dupcheck::server::ExportResult result = dupcheck::server::exportNodeUsers(Node::Local);
    QVERIFY(!result.ok);
    QCOMPARE(result.error, QStringLiteral("The export left no file."));
    QCOMPARE(leftovers(), QStringList{"DupCheck"});
}

void TestServerExport::missingToolFails()
{
    places::setOverride(places::Place::ToolFolder, m_dir->filePath(QStringLiteral("nowhere")));
    const dupcheck::server::ExportResult result = dupcheck::server::exportNodeUsers(Node::Ldap);
    QVERIFY(!result.ok);
    QVERIFY2(result.error.startsWith(QStringLiteral("dsexport could not be started")), qPrintable(result.error));
}

QTEST_GUILESS_MAIN(TestServerExport)
#include "tst_serverexport.moc"
