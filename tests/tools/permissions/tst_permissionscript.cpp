#include "PermissionsTestSupport.h"

#include "TestData.h"
#include "kit/Places.h"
#include "kit/Shell.h"
#include "tools/permissions/PermissionScript.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>

using namespace permissionstool;

namespace {

QByteArray golden(const QString& name)
{
    QFile file(QStringLiteral(KAV_TEST_DATA_DIR "/permissions/scripts/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing golden>");
}

// A set whose values try every way out of a shell word, and the script forms the built-in set does not use.
std::shared_ptr<BPermissionSet> awkwardSet()
{
    return permissionstest::set(
        "Awkward", {"/Users/<USERNAME>/Public/Drop Box|<username>||-R|+a \"<username> allow add_file\"",
                    "/Volumes/Home $x/pre-<username>|o'brien|it's|-R|-R 750",
                    "/Users/<username>/Sites/<username>|<lcusername>|staff||755", "/Library/`date`|root|wheel||644"});
}

} // namespace

// "Save as Shell Script…": the script of a set, byte for byte against golden files, checked by sh, and run as root
// would run it on a tree of users' folders with recording stand-ins for chown and chmod.
class TestPermissionScript : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        kit::places::clearOverrides();
        // The helper lies beside the program's executable; the golden scripts name it where an installed copy has it.
        kit::places::setToolOverride(QStringLiteral("kav-safeop"),
                                     QStringLiteral("/opt/Kavrelund/Kavrelund.app/Contents/MacOS/kav-safeop"));
    }
    void cleanup() { kit::places::clearOverrides(); }

    void goldenScripts_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<std::shared_ptr<BPermissionSet>>("set");
        QTest::newRow("the built-in set")
            << "Userfolderdefaults.sh"
            << permissionstool::userFolderDefaults(permissionstest::Whoami, permissionstest::MyIP);
        QTest::newRow("awkward values") << "Awkward.sh" << awkwardSet();
        QTest::newRow("no lines") << "Empty.sh" << permissionstest::set("Empty");
    }
    void goldenScripts()
    {
        QFETCH(QString, file);
        QFETCH(std::shared_ptr<BPermissionSet>, set);
        const QByteArray script = permissionScript(*set).toUtf8();
        QCOMPARE(script, golden(file));
        QVERIFY(script.endsWith('\n') && !script.contains('\r'));
        const kit::ShellResult syntax = kit::runProgram(QStringLiteral("/bin/sh"), {QStringLiteral("-n")}, script);
        QVERIFY2(syntax.exitCode == 0, qPrintable(syntax.output));
    }

    void scriptFileNames()
    {
        QCOMPARE(scriptFileName(QStringLiteral("Permissions Set 2")), QStringLiteral("PermissionsSet2.sh"));
        QCOMPARE(scriptFileName(BuiltInSetName), QStringLiteral("Userfolderdefaults.sh"));
    }

    // The same script on the same tree, through the helper where it is installed and in the shell form where it is
    // not (the script taken to another server): both change what the lines name and nothing behind a user's link.
    void theScriptRunsOnATreeOfUsersFolders_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::newRow("the helper installed") << true;
        QTest::newRow("no helper there") << false;
    }
    void theScriptRunsOnATreeOfUsersFolders()
    {
        QFETCH(bool, installed);
        if (::geteuid() != 0)
            QSKIP("giving owners needs root");
        QTemporaryDir dir;
        const QString users = dir.filePath(QStringLiteral("Users")) + QLatin1Char('/');
        // Users' folders named like users of this system, and what the script must pass over.
        for (const char* entry :
             {"daemon/Public", "bin/Public", "Shared", "Temporary", "-rf", "a b", "back\\slash", "ev\"il"})
            QDir().mkpath(users + entry);
        QDir().mkpath(dir.filePath(QStringLiteral("outside")));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("outside")), users + "bin/Public/Drop Box"));
        QDir().mkpath(users + "daemon/Public/Drop Box");
        QVERIFY(QFile::link(dir.path(), users + "linked"));
        kit::places::setToolOverride(QStringLiteral("kav-safeop"), installed ? QStringLiteral(KAV_BIN_DIR "/kav-safeop")
                                                                             : dir.filePath(QStringLiteral("moved/kav-safeop")));
        for (const char* folder : {"daemon/Public/Drop Box", "bin/Public", "Shared", "a b"})
            ::chmod(QFile::encodeName(users + folder).constData(), 0755);
        QVERIFY(QFile(users + "daemon/Public/Drop Box/inside").open(QIODevice::WriteOnly));
        ::chmod(QFile::encodeName(dir.filePath(QStringLiteral("outside"))).constData(), 0755);
        const auto set = permissionstest::set(
            "Run", {users + "<username>/Public/Drop Box|<Username>|staff|-R|-R 733", users + "Shared|daemon||-R|1777"});
        const QString text = permissionScript(*set);
        const kit::ShellResult run = kit::runProgram(QStringLiteral("/bin/sh"), {}, text.toUtf8());
        // bin's Drop Box is a link: those steps fail, and so does the script.
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.output.count(QStringLiteral("kav-safeop is not installed at ")), installed ? 0 : 1);
        QCOMPARE(run.output.count(QRegularExpression(
                     QStringLiteral("bin/Public/Drop Box'?: not changed, a symbolic link is on its way"))),
                 2);
        // daemon alone: Shared and Temporary are skipped, names that are no plain folder names get nothing, bin's
        // Drop Box is a link and the linked entry is one. Each step acts on the folder it reached.
        const auto nodeOf = [&](const QString& entry) {
            struct stat st;
            if (lstat(QFile::encodeName(users + entry).constData(), &st) != 0)
                return QString();
            return QStringLiteral("%1:%2 %3").arg(st.st_uid).arg(st.st_gid).arg(st.st_mode & 07777, 0, 8);
        };
        struct stat root;
        QVERIFY(lstat(QFile::encodeName(users).constData(), &root) == 0);
        const passwd* daemon = getpwnam("daemon");
        const group* staff = getgrnam("staff");
        QVERIFY(daemon && staff);
        const QString daemonStaff = QStringLiteral("%1:%2 ").arg(daemon->pw_uid).arg(staff->gr_gid);
        const QString untouched = QStringLiteral("%1:%2 755").arg(root.st_uid).arg(root.st_gid);
        QCOMPARE(nodeOf("daemon/Public/Drop Box"), daemonStaff + "733");
        QCOMPARE(nodeOf("daemon/Public/Drop Box/inside"), daemonStaff + "733");
        QCOMPARE(nodeOf("daemon/Public"), untouched);
        QCOMPARE(nodeOf("Shared"), QStringLiteral("%1:%2 1777").arg(daemon->pw_uid).arg(root.st_gid));
        QCOMPARE(nodeOf("a b"), untouched);
        QCOMPARE(nodeOf("bin/Public"), untouched);
        QCOMPARE(nodeOf("../outside"), untouched);
    }

    // A script run where the helper it names is missing (another computer, a moved installation) says so in one line
    // and takes its steps in the shell form: the folder's owner and mode are changed, and the script succeeds.
    void aScriptWithoutItsHelperTakesTheShellForm()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Shared"));
        QVERIFY(QDir().mkpath(folder));
        ::chmod(QFile::encodeName(folder).constData(), 0700);
        const QString missing = dir.filePath(QStringLiteral("moved/kav-safeop"));
        kit::places::setToolOverride(QStringLiteral("kav-safeop"), missing);
        const QString owner = QString::number(::geteuid());
        const auto set = permissionstest::set("Run", {folder + "|" + owner + "|||755"});
        const kit::ShellResult run = kit::runProgram(QStringLiteral("/bin/sh"), {}, permissionScript(*set).toUtf8());
        QCOMPARE(run.output,
                 QStringLiteral("kav-safeop is not installed at ") + missing +
                     QStringLiteral(": the steps take the shell form, with this system's chown, chmod and find: a "
                                    "folder is changed only where no link led to it, and a file of several names "
                                    "that is root's or another account's is left as it is and named, as kav-safeop "
                                    "leaves it; but unlike kav-safeop, chown and chmod look each entry up again by "
                                    "its name, so a link a user swaps in while a step runs can lead chmod to another "
                                    "file\n"));
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(QFileInfo(folder).permissions() & QFileDevice::ExeOther, QFileDevice::ExeOther);
    }

    // A path with a byte that is no text (a Latin-1 name kept from a saved set) is written as that byte.
    void aNameThatIsNoTextIsSavedAsItsBytes()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("x.sh"));
        QString error;
        QVERIFY(saveScript(path, QStringLiteral("chmod 700 '/Users/caf") + QChar(0xDCE9) + QStringLiteral("'\n"), &error));
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArray("chmod 700 '/Users/caf\xE9'\n"));
    }

    void aFileThatCannotBeWrittenIsReported()
    {
        QTemporaryDir dir;
        QString error;
        QVERIFY(!saveScript(dir.filePath(QStringLiteral("missing/x.sh")), QStringLiteral("#!/bin/sh\n"), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("missing"))));
    }
};

QTEST_GUILESS_MAIN(TestPermissionScript)
#include "tst_permissionscript.moc"
