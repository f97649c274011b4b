/*
 * Checks how kit finds the program's folders and the tools it runs. The folders of the bundle are
 * worked out by going up from the executable, so overriding that one path moves them together,
 * while an override of a single folder affects it and what is derived from it. Tool lookups return
 * a path, or an empty string for a name they do not accept. Overrides stay set between calls and
 * are shared by all the cases, so they are cleared after each one.
 */
#include "kit/Places.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace kit;
using places::Place;

class TestPlaces : public QObject
{
    Q_OBJECT

private:
    // An installed layout in a temporary folder: <root>/Kavrelund/Kavrelund.app/Contents/MacOS/Kavrelund.
    QString makeLayout()
    {
        // Replacing the pointer deletes any earlier QTemporaryDir, which removes its folder from
        // disk.
        m_temp.reset(new QTemporaryDir);
        // Just the executable's folder is made. Resources and Preferences do not exist, so the
        // lookups tested on this layout cannot depend on finding them.
        const QString macos = m_temp->path() + "/Kavrelund/Kavrelund.app/Contents/MacOS";
        QDir().mkpath(macos);
        QFile exe(macos + "/Kavrelund");
        exe.open(QIODevice::WriteOnly);
        exe.setPermissions(exe.permissions() | QFileDevice::ExeOwner);
        // This override alone puts the whole layout in place; the other folders follow from it.
        places::setOverride(Place::ExecutableFile, exe.fileName());
        return m_temp->path();
    }

    // Writes a small script at path, with or without the owner's execute bit, so that shippedTools
    // can show that a file without it is passed over.
    static void makeTool(const QString& path, bool executable)
    {
        QFile tool(path);
        QVERIFY(tool.open(QIODevice::WriteOnly));
        tool.write("#!/bin/sh\n");
        // The permissions are built from nothing instead of added to the present ones, so the
        // execute bit is there just when asked for.
        QFileDevice::Permissions perms = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        if (executable)
            perms |= QFileDevice::ExeOwner;
        QVERIFY(tool.setPermissions(perms));
    }

    // Owns the layout's folder on disk. makeLayout returns a mere path, which is good for as long
    // as this object lives.
    std::unique_ptr<QTemporaryDir> m_temp;

private slots:
    void cleanup()
    {
        // The overrides go first, so that none still points into the folder when it is deleted.
        places::clearOverrides();
        m_temp.reset();
    }

    // The running test stands where the program would: everything hangs off its executable.
    void derivedFromTheRunningExecutable()
    {
        const QString exe = places::executableFile();
        QCOMPARE(exe, QCoreApplication::applicationFilePath());
        // absolutePath gives the folder that holds an entry, so two calls go up two levels:
        // /w/x/y/z/test gives /w/x/y/z, then /w/x/y. The bundle is then /w/x, the application
        // folder /w and the preferences /w/Preferences.
        const QString contents = QFileInfo(QFileInfo(exe).absolutePath()).absolutePath();
        QCOMPARE(places::contentsFolder(), contents);
        QCOMPARE(places::resourcesFolder(), contents + "/Resources");
        QCOMPARE(places::bundleFolder(), QFileInfo(contents).absolutePath());
        QCOMPARE(places::applicationFolder(), QFileInfo(places::bundleFolder()).absolutePath());
        QCOMPARE(places::preferencesFolder(), places::applicationFolder() + "/Preferences");
    }

    void installedLayout_data()
    {
        // The enum travels as an int, a type that Qt Test columns take without any declaration.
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
        // The layout has to be made before the answers are collected, since its override is what
        // moves them.
        const QString root = makeLayout();
        const QHash<int, QString> answers = {
            {int(Place::ContentsFolder), places::contentsFolder()},
            {int(Place::ResourcesFolder), places::resourcesFolder()},
            {int(Place::BundleFolder), places::bundleFolder()},
            {int(Place::ApplicationFolder), places::applicationFolder()},
            {int(Place::PreferencesFolder), places::preferencesFolder()},
        };
        // A place missing from the table would give an empty string and fail here.
        QCOMPARE(answers.value(place), root + "/" + relative);
    }

    void overrideOfOneFolderLeavesTheOthers()
    {
        const QString root = makeLayout();
        // The slash at the end must be dropped, or the resources path below would hold two in a
        // row.
        places::setOverride(Place::ContentsFolder, "/elsewhere/Contents/");
        QCOMPARE(places::contentsFolder(), QStringLiteral("/elsewhere/Contents"));
        QCOMPARE(places::resourcesFolder(), QStringLiteral("/elsewhere/Contents/Resources"));
        places::setOverride(Place::PreferencesFolder, "/prefs");
        QCOMPARE(places::preferencesFolder(), QStringLiteral("/prefs"));
        // The bundle is the parent of the overridden contents folder, while the executable, from
        // which contents is normally derived, stays where makeLayout put it. Overrides work
        // downwards, not upwards.
        QCOMPARE(places::bundleFolder(), QStringLiteral("/elsewhere"));
        QCOMPARE(places::executableFile(), root + "/Kavrelund/Kavrelund.app/Contents/MacOS/Kavrelund");
        // This also removes the executable override set by makeLayout, so the paths are those of
        // the running test again.
        places::clearOverrides();
        QCOMPARE(places::executableFile(), QCoreApplication::applicationFilePath());
        QVERIFY(!places::contentsFolder().startsWith(root));
    }

    // The test declaration points HOME and XDG_DATA_HOME at a folder of the test's own.
    void userFolders()
    {
        const QString dataHome = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
        QVERIFY(!dataHome.isEmpty());
        QCOMPARE(places::applicationSupportFolder(), dataHome);
        QCOMPARE(places::temporaryFolder(), dataHome + "/Kavrelund");
        QCOMPARE(places::importExportLogFolder(), QDir::homePath() + "/Library/Logs/ImportExport");

        QTemporaryDir temp;
        places::setOverride(Place::ApplicationSupportFolder, temp.path());
        QCOMPARE(places::temporaryFolder(), temp.path() + "/Kavrelund");
        // Asking for the path creates nothing; making the folder is left to ensureTemporaryFolder.
        QVERIFY(!QFileInfo::exists(places::temporaryFolder()));
        QVERIFY(places::ensureTemporaryFolder());
        QVERIFY(QFileInfo(places::temporaryFolder()).isDir());
        // A folder that exists already counts as success, so the call may be repeated.
        QVERIFY(places::ensureTemporaryFolder());

        // An ordinary file stands where a parent folder is needed. That makes creation fail even
        // for root, whom missing permissions would not stop.
        QFile blocker(temp.path() + "/blocked");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        places::setOverride(Place::TemporaryFolder, blocker.fileName() + "/Kavrelund");
        QString error;
        QVERIFY(!places::ensureTemporaryFolder(&error));
        QVERIFY(error.contains(blocker.fileName()));

        places::setOverride(Place::ImportExportLogFolder, temp.path() + "/logs");
        QCOMPARE(places::importExportLogFolder(), temp.path() + "/logs");
    }

    void shippedTools()
    {
        const QString root = makeLayout();
        const QString macos = root + "/Kavrelund/Kavrelund.app/Contents/MacOS";
        makeTool(macos + "/dsimport", true);
        // Present but not executable, so the lookup must fall back to /usr/bin/dsexport.
        makeTool(macos + "/dsexport", false);
        QCOMPARE(places::toolPath("dsimport"), macos + "/dsimport");
        QCOMPARE(places::toolPath("dsexport"), QStringLiteral("/usr/bin/dsexport"));
        // A name that climbs out of the folder is refused with an empty path, although dsimport
        // itself exists.
        QCOMPARE(places::toolPath("../dsimport"), QString());

        // An overridden tool folder is used as given: fakes is never created, yet both names
        // resolve into it, without the fallback to /usr/bin.
        places::setOverride(Place::ToolFolder, root + "/fakes");
        QCOMPARE(places::toolPath("dsimport"), root + "/fakes/dsimport");
        QCOMPARE(places::toolPath("dsexport"), root + "/fakes/dsexport");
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
        // plutil and dscl both give an empty path here but are not alike: systemToolFolderOverride
        // shows that plutil is a known name without a path, while dscl is not known at all.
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
        // Qt treats a null and an empty QString as equal, so either one satisfies the rows without
        // a path.
        QCOMPARE(places::systemTool(name), path);
    }

    void systemToolFolderOverride()
    {
        places::setOverride(Place::SystemToolFolder, "/fake/bin");
        QCOMPARE(places::systemTool("sudo"), QStringLiteral("/fake/bin/sudo"));
        // With a folder override a known name needs no path of its own, so plutil resolves; dscl
        // stays refused.
        QCOMPARE(places::systemTool("plutil"), QStringLiteral("/fake/bin/plutil"));
        QCOMPARE(places::systemTool("dscl"), QString());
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
        // The whole Mac path has to match, not just the last part: chown is listed under
        // /usr/sbin, so /opt/bin/chown finds nothing.
        QTest::newRow("a listed name in another folder") << "/opt/bin/chown"
                                                         << "";
    }

    void toolsNamedByTheirMacPaths()
    {
        QFETCH(QString, macName);
        QFETCH(QString, path);
        QCOMPARE(places::systemToolNamed(macName), path);
    }

    // One tool can be pointed at a stand-in while the others stay; its own override wins over a tool folder.
    void oneToolOverridden()
    {
        places::setToolOverride("sudo", "/tmp/stand-ins/sudo");
        QCOMPARE(places::systemTool("sudo"), QStringLiteral("/tmp/stand-ins/sudo"));
        QCOMPARE(places::systemToolNamed("/usr/bin/sudo"), QStringLiteral("/tmp/stand-ins/sudo"));
        QCOMPARE(places::systemTool("bash"), QStringLiteral("/bin/bash"));
        // Set after sudo's own override to show that the later call does not win: sudo keeps its
        // path and chown moves to the new folder.
        places::setOverride(Place::SystemToolFolder, "/fake/bin");
        QCOMPARE(places::systemTool("sudo"), QStringLiteral("/tmp/stand-ins/sudo"));
        QCOMPARE(places::systemTool("chown"), QStringLiteral("/fake/bin/chown"));
        // An override does not add a name to the known tools.
        places::setToolOverride("dscl", "/tmp/dscl");
        QCOMPARE(places::systemTool("dscl"), QString());
        // Clears the overrides of single tools along with those of the places.
        places::clearOverrides();
        QCOMPARE(places::systemTool("sudo"), QStringLiteral("/usr/bin/sudo"));
    }
};

// Creates a QCoreApplication without a GUI, which the comparisons with applicationFilePath need.
QTEST_GUILESS_MAIN(TestPlaces)
#include "tst_places.moc"
