/*
 * Runs the preset-folder code against a fresh temporary directory for each test, which init()
 * names as the application folder, with the resources folder pointed inside it. A test lays out
 * files with write(), calls Module1 or PrefModule, then compares folder listings and file contents
 * through names() and read(). The place overrides and the failure injector are shared state that
 * outlives a test, so cleanup() resets both. Changing either inside a test therefore needs no
 * undoing there, even when a failed check leaves the test early.
 */
#include "kit/FolderItem.h"
#include "kit/Places.h"
#include "prefs/PresetFolders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

// The preset folders inside "Preferences", the pruning of outdated import presets and the installation of the
// presets that ship in the bundle.
class TestPresetFolders : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    QString app(const QString& relative = QString()) const
    {
        return relative.isEmpty() ? m_dir->path() : m_dir->filePath(relative);
    }

    // Makes missing parent folders, so a test can name a deep path at once. A failed QVERIFY
    // returns only from this helper: the test is marked as failed, but its remaining lines still
    // run.
    static void write(const QString& path, const QByteArray& bytes, const QDateTime& changed = QDateTime())
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // The buffered bytes must reach the file before its time is set; written at close()
        // instead, they would move the modification time to now.
        file.flush();
        if (changed.isValid())
            QVERIFY(file.setFileTime(changed, QFileDevice::FileModificationTime));
        file.close();
    }

    static QByteArray read(const QString& path)
    {
        // A file that cannot be opened reads as empty, so only a comparison with non-empty bytes
        // proves that the file exists.
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static QStringList names(const QString& folder)
    {
        // Hidden entries are listed too, so a stray dot file fails a comparison. The sort is
        // case-sensitive, with capitals before small letters, and a missing folder gives an empty
        // list.
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        kit::places::clearOverrides();
        kit::places::setOverride(kit::places::Place::ApplicationFolder, app());
        kit::places::setOverride(kit::places::Place::ResourcesFolder, app("Kavrelund.app/Contents/Resources"));
    }
    void cleanup()
    {
        kit::FolderItem::setFailureInjector({});
        kit::places::clearOverrides();
    }

    void presetFoldersAreCreatedOnDemand()
    {
        const kit::FolderItem folder = Module1::CreatePresetFolder("DORUR Users Setup");
        QCOMPARE(folder.path(), app("Preferences/DORUR Users Setup Presets"));
        QVERIFY(folder.isFolder());
        write(folder.child("kept").path(), "x");
        // A second call must return the same folder with its contents untouched, not a new or
        // emptied one.
        QCOMPARE(Module1::CreatePresetFolder("DORUR Users Setup"), folder);
        QCOMPARE(names(folder.path()), QStringList{"kept"});
        QCOMPARE(names(app("Preferences")), QStringList{"DORUR Users Setup Presets"});
    }

    void aFolderThatCannotBeMadeReadsAsMissing()
    {
        // Nothing can be created below a regular file, whatever rights the account has, so this
        // also works as root.
        write(app("file"), "not a folder");
        kit::places::setOverride(kit::places::Place::ApplicationFolder, app("file"));
        const kit::FolderItem folder = Module1::CreatePresetFolder("Export");
        QVERIFY(folder.isValid());
        QVERIFY(!folder.exists());
    }

    void outdatedImportPresetsArePruned_data()
    {
        QTest::addColumn<bool>("writeable");
        QTest::newRow("a folder the program can write") << true;
        QTest::newRow("a folder that cannot be written: nothing deleted, the start goes on") << false;
    }
    void outdatedImportPresetsArePruned()
    {
        QFETCH(bool, writeable);
        const QDateTime limit = PrefModule::OutdatedImportPresetLimit();
        QCOMPARE(limit, QDateTime(QDate(2011, 11, 8), QTime(23, 17, 11)));
        const QString presets = app("Preferences/Import Presets/");
        // The limit itself is kept: 23:17:10 is pruned, while 23:17:11 and 23:17:12 stay.
        write(presets + "From 10.4 Server", "old", limit.addSecs(-1));
        write(presets + "from 10.5 pupils", "old", limit.addSecs(-3600));
        write(presets + "From 10.6 at the limit", "new", limit);
        write(presets + "From 10.6 later", "new", limit.addSecs(1));
        // Age alone is not enough. This file and the next are three years older than the limit but
        // stay, because their names do not begin with "From 10"; the match ignores case, as "from
        // 10.5 pupils" shows.
        write(presets + "Mine", "old", limit.addYears(-3));
        write(presets + "From 11.0 pupils", "old", limit.addYears(-3));
        if (!writeable) {
            // Refused as the system refuses it to a user without write access (root is never refused).
            QVERIFY(QFile::setPermissions(presets, QFile::ReadOwner | QFile::ExeOwner));
            kit::FolderItem::setFailureInjector([](const QString& op, const QString&) { return op == "remove"; });
        }
        // True in both rows: a refused deletion is no failure of the pruning, unlike a folder that
        // cannot be made.
        QVERIFY(PrefModule::RemoveOldPresets());
        // Write access comes back before the comparisons, which may leave the test early; without
        // it the temporary directory could not be emptied by an ordinary account.
        QFile::setPermissions(presets, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (writeable)
            QCOMPARE(names(presets),
                     QStringList({"From 10.6 at the limit", "From 10.6 later", "From 11.0 pupils", "Mine"}));
        else
            QCOMPARE(names(presets).size(), 6);
    }

    void aFirstStartMakesTheImportPresetsFolder()
    {
        QVERIFY(PrefModule::RemoveOldPresets());
        QVERIFY(QFileInfo(app("Preferences/Import Presets")).isDir());
    }

    void anUnusableApplicationFolderFailsThePruning()
    {
        write(app("file"), "not a folder");
        kit::places::setOverride(kit::places::Place::ApplicationFolder, app("file"));
        QVERIFY(!PrefModule::RemoveOldPresets());
    }

    void aPreferencesFolderThatCannotBeCreatedFailsThePruning()
    {
        kit::FolderItem::setFailureInjector([](const QString& op, const QString&) { return op == "create"; });
        QVERIFY(!PrefModule::RemoveOldPresets());
        QVERIFY(!PrefModule::MakePreferencesFolder());
        QVERIFY(!QFileInfo::exists(app("Preferences")));
    }

    // A link at the name "Preferences" is used when the administrator made it: the running account, root, or the
    // owner of the application folder that holds it. Anyone else's link, and a link to no folder, is not.
    void aPreferencesFolderThatIsALink_data()
    {
        QTest::addColumn<int>("linkOwner");
        QTest::addColumn<int>("folderOwner");
        QTest::addColumn<bool>("toAFolder");
        QTest::addColumn<bool>("used");
        // An owner of -1 leaves the ownership as it is, so these rows run without root. 64321
        // merely has to differ from the running account and root.
        QTest::newRow("made by the account that runs") << -1 << -1 << true << true;
        QTest::newRow("made by the owner of the application folder") << 64321 << 64321 << true << true;
        QTest::newRow("made by another account") << 64321 << -1 << true << false;
        QTest::newRow("naming no folder") << -1 << -1 << false << false;
    }
    void aPreferencesFolderThatIsALink()
    {
        QFETCH(int, linkOwner);
        QFETCH(int, folderOwner);
        QFETCH(bool, toAFolder);
        QFETCH(bool, used);
        if ((linkOwner >= 0 || folderOwner >= 0) && ::geteuid() != 0)
            QSKIP("needs root to give the link to another account");
        const QString moved = app("elsewhere/Preferences");
        QVERIFY(QDir().mkpath(moved));
        // Linking to a missing target still succeeds, which gives the dangling link of the last
        // row.
        QVERIFY(QFile::link(toAFolder ? moved : app("elsewhere/missing"), app("Preferences")));
        const QByteArray link = QFile::encodeName(app("Preferences"));
        // lchown changes the link itself, where chown would follow it and change the target
        // folder. The group of -1 stays unchanged.
        if (linkOwner >= 0)
            QVERIFY(::lchown(link.constData(), uid_t(linkOwner), gid_t(-1)) == 0);
        if (folderOwner >= 0)
            QVERIFY(::chown(QFile::encodeName(app()).constData(), uid_t(folderOwner), gid_t(-1)) == 0);
        QCOMPARE(PrefModule::MakePreferencesFolder(), used);
        QCOMPARE(PrefModule::RemoveOldPresets(), used);
        // New folders must land in the link's target, and the link must not be replaced by a real
        // folder.
        if (used) {
            QVERIFY(Module1::CreatePresetFolder("Export").isFolder());
            QVERIFY(QFileInfo(moved + "/Export Presets").isDir());
            QVERIFY(QFileInfo(app("Preferences")).isSymLink());
        }
    }

    void nothingShippedNothingInstalled()
    {
        // The resources folder does not exist here, so the installation has to cope with a missing
        // source and must not create an empty "Export Presets".
        QDir().mkpath(app("Preferences"));
        PrefModule::InstallPresets();
        QCOMPARE(names(app("Preferences")), QStringList());
    }

    void shippedPresetsAreInstalledWithoutReplacingEdits()
    {
        const QString shipped = app("Kavrelund.app/Contents/Resources/Presets/");
        // Names beginning with "update" in any case go to "Export Presets". "My Update" has the
        // word in the wrong place and "Upd" is too short, so neither is copied.
        write(shipped + "Update Pupils", "shipped pupils");
        write(shipped + "update staff", "shipped staff");
        write(shipped + "UPDATE Classes", "shipped classes");
        write(shipped + "My Update", "not installed");
        write(shipped + "Upd", "not installed");
        // This one goes directly into "Preferences" under its own name, asterisk included.
        write(shipped + "*Kavrelund Word List", "* template");
        write(shipped + "Update Folder/inside", "a folder of its own");
        // Already present before the first installation, so its bytes show whether a shipped
        // preset of the same name overwrites it.
        write(app("Preferences/Export Presets/Update Pupils"), "edited by the user");

        PrefModule::InstallPresets();
        const QString exports = app("Preferences/Export Presets/");
        // Capitals sort first: "UPDATE" comes before "Update", and "update" last.
        QCOMPARE(names(exports), QStringList({"UPDATE Classes", "Update Folder", "Update Pupils", "update staff"}));
        QCOMPARE(read(exports + "Update Pupils"), QByteArray("edited by the user"));
        QCOMPARE(read(exports + "update staff"), QByteArray("shipped staff"));
        QCOMPARE(read(exports + "Update Folder/inside"), QByteArray("a folder of its own"));
        QCOMPARE(read(app("Preferences/*Kavrelund Word List")), QByteArray("* template"));

        // A deleted preset comes back at the next start.
        QFile::remove(exports + "update staff");
        PrefModule::InstallPresets();
        QCOMPARE(read(exports + "update staff"), QByteArray("shipped staff"));
        QCOMPARE(read(exports + "Update Pupils"), QByteArray("edited by the user"));
    }
};

QTEST_GUILESS_MAIN(TestPresetFolders)
#include "tst_presetfolders.moc"
