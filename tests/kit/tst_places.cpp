#include "kit/Places.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace kit;
using Places::Place;

class TestPlaces : public QObject
{
    Q_OBJECT

private:
    // An installed layout in a temporary folder: <root>/Kavrelund/Kavrelund.app/Contents/MacOS/Kavrelund.
    QString makeLayout()
    {
        m_temp.reset(new QTemporaryDir);
        const QString macos = m_temp->path() + "/Kavrelund/Kavrelund.app/Contents/MacOS";
        QDir().mkpath(macos);
        QFile exe(macos + "/Kavrelund");
        exe.open(QIODevice::WriteOnly);
        exe.setPermissions(exe.permissions() | QFileDevice::ExeOwner);
        Places::setOverride(Place::ExecutableFile, exe.fileName());
        return m_temp->path();
    }

    static void makeTool(const QString& path, bool executable)
    {
        QFile tool(path);
        QVERIFY(tool.open(QIODevice::WriteOnly));
        tool.write("#!/bin/sh\n");
        QFileDevice::Permissions perms = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        if (executable)
            perms |= QFileDevice::ExeOwner;
        QVERIFY(tool.setPermissions(perms));
    }

    std::unique_ptr<QTemporaryDir> m_temp;

private slots:
    void cleanup()
    {
        Places::clearOverrides();
        m_temp.reset();
    }

    // The running test stands where the program would: everything hangs off its executable.
    void derivedFromTheRunningExecutable()
    {
        const QString exe = Places::executableFile();
        QCOMPARE(exe, QCoreApplication::applicationFilePath());
        const QString contents = QFileInfo(QFileInfo(exe).absolutePath()).absolutePath();
        QCOMPARE(Places::contentsFolder(), contents);
        QCOMPARE(Places::resourcesFolder(), contents + "/Resources");
        QCOMPARE(Places::bundleFolder(), QFileInfo(contents).absolutePath());
        QCOMPARE(Places::applicationFolder(), QFileInfo(Places::bundleFolder()).absolutePath());
        QCOMPARE(Places::preferencesFolder(), Places::applicationFolder() + "/Preferences");
    }

    void installedLayout_data()
    {
        QTest::addColumn<int>("place");
        QTest::addColumn<QString>("relative");
        QTest::newRow("contents") << int(Place::ContentsFolder) << "Kavrelund/Kavrelund.app/Contents";
        QTest::newRow("resources") << int(Place::ResourcesFolder) << "Kavrelund/Kavrelund.app/Contents/Resources";
        QTest::newRow("bundle") << int(Place::BundleFolder) << "Kavrelund/Kavrelund.app";
        QTest::newRow("application") << int(Place::ApplicationFolder) << "Kavrelund";
        QTest::newRow("preferences") << int(Place::PreferencesFolder) << "Kavrelund/Preferences";
    }

    void installedLayout()
    {
        QFETCH(int, place);
        QFETCH(QString, relative);
        const QString root = makeLayout();
        const QHash<int, QString> answers = {
            {int(Place::ContentsFolder), Places::contentsFolder()},
            {int(Place::ResourcesFolder), Places::resourcesFolder()},
            {int(Place::BundleFolder), Places::bundleFolder()},
            {int(Place::ApplicationFolder), Places::applicationFolder()},
            {int(Place::PreferencesFolder), Places::preferencesFolder()},
        };
        QCOMPARE(answers.value(place), root + "/" + relative);
    }

    void overrideOfOneFolderLeavesTheOthers()
    {
        const QString root = makeLayout();
        Places::setOverride(Place::ContentsFolder, "/elsewhere/Contents/");
        QCOMPARE(Places::contentsFolder(), QStringLiteral("/elsewhere/Contents"));
        QCOMPARE(Places::resourcesFolder(), QStringLiteral("/elsewhere/Contents/Resources"));
        Places::setOverride(Place::PreferencesFolder, "/prefs");
        QCOMPARE(Places::preferencesFolder(), QStringLiteral("/prefs"));
        QCOMPARE(Places::bundleFolder(), QStringLiteral("/elsewhere"));
        QCOMPARE(Places::executableFile(), root + "/Kavrelund/Kavrelund.app/Contents/MacOS/Kavrelund");
        Places::clearOverrides();
        QCOMPARE(Places::executableFile(), QCoreApplication::applicationFilePath());
        QVERIFY(!Places::contentsFolder().startsWith(root));
    }

    // The test declaration points HOME and XDG_DATA_HOME at a folder of the test's own.
    void userFolders()
    {
        const QString dataHome = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
        QVERIFY(!dataHome.isEmpty());
        QCOMPARE(Places::applicationSupportFolder(), dataHome);
        QCOMPARE(Places::temporaryFolder(), dataHome + "/Kavrelund");
        QCOMPARE(Places::directoryDataFolder(), dataHome + "/Kavrelund Directory");
        QCOMPARE(Places::importExportLogFolder(), QDir::homePath() + "/Library/Logs/ImportExport");

        QTemporaryDir temp;
        Places::setOverride(Place::ApplicationSupportFolder, temp.path());
        QCOMPARE(Places::temporaryFolder(), temp.path() + "/Kavrelund");
        QCOMPARE(Places::directoryDataFolder(), temp.path() + "/Kavrelund Directory");
        QVERIFY(!QFileInfo::exists(Places::temporaryFolder()));
        QVERIFY(Places::ensureTemporaryFolder());
        QVERIFY(QFileInfo(Places::temporaryFolder()).isDir());
        QVERIFY(Places::ensureTemporaryFolder());

        QFile blocker(temp.path() + "/blocked");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        Places::setOverride(Place::TemporaryFolder, blocker.fileName() + "/Kavrelund");
        QString error;
        QVERIFY(!Places::ensureTemporaryFolder(&error));
        QVERIFY(error.contains(blocker.fileName()));

        Places::setOverride(Place::ImportExportLogFolder, temp.path() + "/logs");
        QCOMPARE(Places::importExportLogFolder(), temp.path() + "/logs");
    }

    void shippedTools()
    {
        const QString root = makeLayout();
        const QString macos = root + "/Kavrelund/Kavrelund.app/Contents/MacOS";
        makeTool(macos + "/dsimport", true);
        makeTool(macos + "/dsexport", false);
        QCOMPARE(Places::toolPath("dsimport"), macos + "/dsimport");
        QCOMPARE(Places::toolPath("dsexport"), QStringLiteral("/usr/bin/dsexport"));
        QCOMPARE(Places::toolPath("../dsimport"), QString());

        Places::setOverride(Place::ToolFolder, root + "/fakes");
        QCOMPARE(Places::toolPath("dsimport"), root + "/fakes/dsimport");
        QCOMPARE(Places::toolPath("dsexport"), root + "/fakes/dsexport");
    }

    void systemTools_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        QTest::newRow("bash") << "bash"
                              << "/bin/bash";
        QTest::newRow("sh") << "sh"
                            << "/bin/sh";
        QTest::newRow("sudo") << "sudo"
                              << "/usr/bin/sudo";
        QTest::newRow("chown") << "chown"
                               << "/usr/bin/chown";
        QTest::newRow("chmod") << "chmod"
                               << "/bin/chmod";
        QTest::newRow("cp") << "cp"
                            << "/bin/cp";
        QTest::newRow("rm") << "rm"
                            << "/bin/rm";
        QTest::newRow("find") << "find"
                              << "/usr/bin/find";
        QTest::newRow("ls") << "ls"
                            << "/bin/ls";
        QTest::newRow("ssh") << "ssh"
                             << "/usr/bin/ssh";
        QTest::newRow("whoami") << "whoami"
                                << "/usr/bin/whoami";
        QTest::newRow("plutil") << "plutil"
                                << "";
        QTest::newRow("unknown") << "dscl"
                                 << "";
        QTest::newRow("empty") << ""
                               << "";
    }

    void systemTools()
    {
        QFETCH(QString, name);
        QFETCH(QString, path);
        QCOMPARE(Places::systemTool(name), path);
    }

    void systemToolFolderOverride()
    {
        Places::setOverride(Place::SystemToolFolder, "/fake/bin");
        QCOMPARE(Places::systemTool("sudo"), QStringLiteral("/fake/bin/sudo"));
        QCOMPARE(Places::systemTool("plutil"), QStringLiteral("/fake/bin/plutil"));
        QCOMPARE(Places::systemTool("dscl"), QString());
    }

    // The program names its tools by Mac paths; each maps to the path this system has.
    void toolsNamedByTheirMacPaths_data()
    {
        QTest::addColumn<QString>("macName");
        QTest::addColumn<QString>("path");
        QTest::newRow("chown lives elsewhere") << "/usr/sbin/chown"
                                               << "/usr/bin/chown";
        QTest::newRow("sudo") << "/usr/bin/sudo"
                              << "/usr/bin/sudo";
        QTest::newRow("rm") << "/bin/rm"
                            << "/bin/rm";
        QTest::newRow("cp") << "/bin/cp"
                            << "/bin/cp";
        QTest::newRow("chmod") << "/bin/chmod"
                               << "/bin/chmod";
        QTest::newRow("bare name") << "chown"
                                   << "/usr/bin/chown";
        QTest::newRow("plutil is missing") << "/usr/bin/plutil"
                                           << "";
        QTest::newRow("a path the table does not list") << "/usr/sbin/dsimport"
                                                        << "";
        QTest::newRow("a listed name in another folder") << "/opt/bin/chown"
                                                         << "";
    }

    void toolsNamedByTheirMacPaths()
    {
        QFETCH(QString, macName);
        QFETCH(QString, path);
        QCOMPARE(Places::systemToolNamed(macName), path);
    }

    // One tool can be pointed at a stand-in while the others stay; its own override wins over a tool folder.
    void oneToolOverridden()
    {
        Places::setToolOverride("sudo", "/tmp/stand-ins/sudo");
        QCOMPARE(Places::systemTool("sudo"), QStringLiteral("/tmp/stand-ins/sudo"));
        QCOMPARE(Places::systemToolNamed("/usr/bin/sudo"), QStringLiteral("/tmp/stand-ins/sudo"));
        QCOMPARE(Places::systemTool("bash"), QStringLiteral("/bin/bash"));
        Places::setOverride(Place::SystemToolFolder, "/fake/bin");
        QCOMPARE(Places::systemTool("sudo"), QStringLiteral("/tmp/stand-ins/sudo"));
        QCOMPARE(Places::systemTool("chown"), QStringLiteral("/fake/bin/chown"));
        Places::setToolOverride("dscl", "/tmp/dscl");
        QCOMPARE(Places::systemTool("dscl"), QString());
        Places::clearOverrides();
        QCOMPARE(Places::systemTool("sudo"), QStringLiteral("/usr/bin/sudo"));
    }
};

QTEST_GUILESS_MAIN(TestPlaces)
#include "tst_places.moc"
