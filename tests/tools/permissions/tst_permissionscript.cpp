#include "PermissionsTestSupport.h"

#include "TestData.h"
#include "kit/Places.h"
#include "kit/Shell.h"
#include "tools/permissions/PermissionScript.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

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

    void theScriptRunsOnATreeOfUsersFolders()
    {
        QTemporaryDir dir;
        const QString users = dir.filePath(QStringLiteral("Users")) + QLatin1Char('/');
        for (const char* entry :
             {"jdoe/Public", "bob/Public", "Shared", "Temporary", "-rf", "a b", "back\\slash", "ev\"il"})
            QDir().mkpath(users + entry);
        QDir().mkpath(dir.filePath(QStringLiteral("outside")));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("outside")), users + "bob/Public/Drop Box"));
        QDir().mkpath(users + "jdoe/Public/Drop Box");
        QVERIFY(QFile::link(dir.path(), users + "linked"));
        // chown and chmod record their arguments, each in brackets, one call per line.
        const QString record = dir.filePath(QStringLiteral("record"));
        const QString recorder = dir.filePath(QStringLiteral("recorder"));
        QFile script(recorder);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nline=\"$(basename \"$0\")\"\nfor arg; do line=\"$line [$arg]\"; done\n"
                     "printf '%s in %s\\n' \"$line\" \"$(pwd -P)\" >> \"$KAV_RECORD\"\n");
        script.close();
        QFile::setPermissions(recorder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // chown is run by the helper in the folder it reached; chmod's modes the helper changes itself.
        QVERIFY(QFile::link(recorder, dir.filePath(QStringLiteral("chown"))));
        kit::places::setToolOverride(QStringLiteral("chown"), dir.filePath(QStringLiteral("chown")));
        kit::places::setToolOverride(QStringLiteral("kav-safeop"), QStringLiteral(KAV_BIN_DIR "/kav-safeop"));
        for (const char* folder : {"jdoe/Public/Drop Box", "bob/Public", "Shared", "a b"})
            ::chmod(QFile::encodeName(users + folder).constData(), 0755);
        QVERIFY(QFile(users + "jdoe/Public/Drop Box/inside").open(QIODevice::WriteOnly));
        ::chmod(QFile::encodeName(dir.filePath(QStringLiteral("outside"))).constData(), 0755);
        const auto set = permissionstest::set(
            "Run", {users + "<username>/Public/Drop Box|<Username>|staff|-R|-R 733", users + "Shared|root||-R|1777"});
        const QString text = permissionScript(*set);
        qputenv("KAV_RECORD", record.toUtf8());
        const kit::ShellResult run = kit::runProgram(QStringLiteral("/bin/sh"), {}, text.toUtf8());
        qunsetenv("KAV_RECORD");
        QCOMPARE(run.exitCode, 0);
        QFile calls(record);
        QVERIFY(calls.open(QIODevice::ReadOnly));
        // jdoe alone: Shared and Temporary are skipped, names that are no plain folder names get nothing, bob's Drop
        // Box is a link and the linked entry is one. Each step acts on the folder it entered.
        const QString expected = QStringLiteral("chown [-R] [jdoe:staff] [.] in %1jdoe/Public/Drop Box\n"
                                                "chown [-R] [root] [.] in %1Shared\n")
                                     .arg(QDir(users).canonicalPath() + "/");
        QCOMPARE(QString::fromUtf8(calls.readAll()), expected);
        const auto modeOf = [&](const QString& entry) {
            struct stat st;
            return lstat(QFile::encodeName(users + entry).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
        };
        QCOMPARE(modeOf("jdoe/Public/Drop Box"), 0733);
        QCOMPARE(modeOf("jdoe/Public/Drop Box/inside"), 0733);
        QCOMPARE(modeOf("Shared"), 01777);
        QCOMPARE(modeOf("a b"), 0755);
        QCOMPARE(modeOf("../outside"), 0755);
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
