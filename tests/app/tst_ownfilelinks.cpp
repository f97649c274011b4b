#include "../import/ui/ImportTestSupport.h"
#include "TestData.h"
#include "accounts/MasterPassword.h"
#include "export/server/ui/MacOSXSSetup.h"
#include "export/text/ExportPresetFile.h"
#include "export/text/TextSetupModel.h"
#include "import/ImportPreset.h"
#include "import/ui/ImportSetWindow.h"
#include "import/ui/ImportSources.h"
#include "kit/ui/Application.h"
#include "prefs/PresetFolders.h"
#include "support/AsAccount.h"
#include "support/SavedItemFiles.h"
#include "tools/mover/MoverModule.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using saveditems::Alice;
using saveditems::Staff;

// The files the program reads as its own (the preferences file, the legacy one, every kind of preset, the word
// list) in a Preferences folder the group may write in, where a colleague of the group (a throw-away account) has put
// one of them as a link to a file only root may read. Root's run reads nothing through the link and names it in an
// alert; nothing is saved over the link, which stays as it is, nor over the file it leads to; and nothing the root
// file holds reaches a file the colleague may read.
class TestOwnFileLinks : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    struct Planted
    {
        QString link;
        QString secret;
        QByteArray bytes;
    };

    QString preferences(const QString& name = QString()) const
    {
        return m_dir->filePath(name.isEmpty() ? QStringLiteral("Preferences") : "Preferences/" + name);
    }

    static QByteArray bytesOf(const QString& path) { return saveditems::bytesOf(QFile::encodeName(path)); }

    // Puts bytes in a file only root may read and, as the colleague, a link to it at name inside Preferences, whose
    // folders the group may write in.
    Planted plant(const QString& name, const QByteArray& bytes)
    {
        Planted planted{preferences(name), m_dir->filePath("root only/") + QFileInfo(name).fileName(), bytes};
        QString folder = preferences();
        QDir().mkpath(QFileInfo(planted.link).absolutePath());
        for (const QString& part : QFileInfo(name).path().split(u'/', Qt::SkipEmptyParts)) {
            if (part != QLatin1String("."))
                folder += u'/' + part;
        }
        for (QString at = folder; at.startsWith(preferences()); at = QFileInfo(at).absolutePath()) {
            if (::chown(QFile::encodeName(at).constData(), 0, Staff) != 0 ||
                ::chmod(QFile::encodeName(at).constData(), 02775) != 0)
                qFatal("the shared folder could not be made");
        }
        QDir().mkpath(m_dir->filePath("root only"));
        ::chmod(QFile::encodeName(m_dir->filePath("root only")).constData(), 0700);
        if (!saveditems::writeBytes(QFile::encodeName(planted.secret), bytes, 0600))
            qFatal("the root-only file could not be written");
        const QString made = asAccount(Alice, Staff, {Staff}, [&] {
            return QFile::link(planted.secret, planted.link) ? QStringLiteral("made") : QStringLiteral("refused");
        });
        if (made != QLatin1String("made"))
            qFatal("the colleague could not make the link");
        return planted;
    }

    // The link is the colleague's still, and leads to the root file, unchanged.
    static void staysAsItIs(const Planted& planted)
    {
        struct stat link;
        QVERIFY(::lstat(QFile::encodeName(planted.link).constData(), &link) == 0);
        QVERIFY(S_ISLNK(link.st_mode));
        QCOMPARE(link.st_uid, Alice);
        QCOMPARE(QFileInfo(planted.link).symLinkTarget(), planted.secret);
        QCOMPARE(bytesOf(planted.secret), planted.bytes);
    }

    // The alert that names the link.
    static void namedInTheAlert(const QString& message, const Planted& planted)
    {
        QCOMPARE(Module1::alert.message, message);
        QVERIFY2(Module1::alert.explanation.startsWith("“" + planted.link +
                                                       "” is a link that another account (user ID 64321) made."),
                 qPrintable(Module1::alert.explanation));
    }

    static QByteArray fixture(const QString& name)
    {
        QFile file(QStringLiteral(KAV_TEST_DATA_DIR "/") + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void init()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to act as another account");
        resetImport();
        m_dir = std::make_unique<QTemporaryDir>();
        resetApplication(*m_dir);
        QVERIFY(::chmod(QFile::encodeName(m_dir->path()).constData(), 0755) == 0);
        QVERIFY(QDir().mkpath(preferences()));
    }
    void cleanup()
    {
        resetImport();
        if (ImportSetWindow* sheet = ImportSetWindow::existing())
            delete sheet;
        if (MacOSXSSetup* w = MacOSXSSetup::existing())
            delete w;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (m_dir)
            resetApplication(*m_dir);
        m_dir.reset();
    }

    // The preferences file, or the legacy file the program takes over when there is none: the start takes no
    // setting from it and says so; the quit saves nothing over the link, and no file in Preferences holds what
    // the root file holds.
    void thePreferencesFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QByteArray>("marker");
        QTest::addColumn<bool>("behindRootsLink"); // root's own link at the name leads to the colleague's
        QTest::newRow("the property list")
            << "Kavrelund Preferences.plist"
            << "prefs/preferences/Kavrelund Preferences.plist" << QByteArray("untouched &amp; unread") << false;
        QTest::newRow("the property list, root's link to the colleague's")
            << "Kavrelund Preferences.plist"
            << "prefs/preferences/Kavrelund Preferences.plist" << QByteArray("untouched &amp; unread") << true;
        QTest::newRow("the legacy file") << "Kavrelund Preferences"
                                         << "prefs/legacy/mac-roman-cr.txt"
                                         << QByteArray("NoOverwrite:YesLowercase:Staff") << false;
    }
    void thePreferencesFile()
    {
        QFETCH(QString, name);
        QFETCH(QString, fixture);
        QFETCH(QByteArray, marker);
        QFETCH(bool, behindRootsLink);
        Planted planted = plant(name, this->fixture(fixture));
        QVERIFY(planted.bytes.contains(marker));
        if (behindRootsLink) {
            // The colleague's link moves aside (still the colleague's), and root links the name to it.
            const QString colleagues = preferences(QStringLiteral("colleague.plist"));
            QVERIFY(QFile::rename(planted.link, colleagues));
            QVERIFY(QFile::link(colleagues, planted.link));
            planted.link = colleagues;
        }

        app::initModuleState();
        MoverModule::init();
        app::startUp();
        QVERIFY(!Module1::quitting);
        QCOMPARE(Module1::passwordpresets.size(), 0);
        namedInTheAlert(QStringLiteral("The \"Kavrelund Preferences\" file was not read"), planted);
        Module1::alert.pending = false;
        QVERIFY(Window1::existing());
        Window1::existing()->close();

        if (name.endsWith(QLatin1String(".plist"))) {
            const auto shown = kit::dialogs::requests();
            QVERIFY(!shown.isEmpty());
            QCOMPARE(shown.last().prompt, QString("The \"Kavrelund Preferences\" file could not be written"));
        }
        staysAsItIs(planted);
        QDirIterator files(preferences(), QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString file = files.next();
            QVERIFY2(!bytesOf(file).contains(marker), qPrintable(file));
        }
    }

    // An import preset: choosing it changes no choice of the window, and "None" is chosen again, so that the next
    // change saves nothing over the link.
    void anImportPreset()
    {
        const Planted planted = plant("Import Presets/Staff", fixture("import/presets/roster-tab"));
        app::initModuleState();
        app::startUp();
        importer::ui::install();
        Module1::tline = {"", "first,last,secret", "Anna,Berg,apple7"};
        Module1::numofusers = 2;
        Module1::delim = ",";
        Module1::ignoreFirstLine = false;
        Module1::alert = Module1::AlertSlot();
        ImportDialog& w = ImportDialog::instance();
        QTest::qWait(0);
        w.PresetMenu()->setListIndex(w.PresetMenu()->findText("Staff"));
        namedInTheAlert(QStringLiteral("The preset was not read"), planted);
        QCOMPARE(w.PresetMenu()->currentText(), QString("None"));
        QVERIFY(!w.TabRadio()->isChecked());
        QCOMPARE(listTexts(w.DDelimiterBox()), QStringList());
        w.ColonRadio()->click();
        w.IgnoreCheckbox()->click();
        staysAsItIs(planted);
    }

    // A custom text export preset: choosing it takes nothing from it, "None" is chosen again, and the next change
    // saves nothing over the link.
    void anExportPreset()
    {
        const Planted planted = plant("Export Presets/Staff", "\tB\n2000\n\n\nroot's header\n<City>\n");
        Module1::UIDStart = 1500;
        textexport::TextSetupModel setup;
        setup.PresetMenu_Open();
        setup.Event_Open();
        setup.PresetMenu_Change(int(setup.presetMenu.indexOf("Staff")));
        namedInTheAlert(QStringLiteral("The preset was not read"), planted);
        QCOMPARE(setup.presetIndex, 0);
        QVERIFY(setup.header.isEmpty());
        QCOMPARE(Module1::UIDStart, 1500.0);
        setup.SDelimiterBox_DoubleClick("<State>");
        staysAsItIs(planted);
    }

    // A users setup preset: choosing it fills no control, "None" is chosen again, and neither a change waiting for
    // the autosave nor Cancel (which saves the chosen preset) saves anything over the link.
    void aUsersSetupPreset()
    {
        const Planted planted =
            plant("DORUR Users Setup Presets/Staff", fixture("export/server/setup/every-control.preset"));
        Window1::instance();
        double ticks = 1000;
        usersSetupServices().ticks = [&ticks] { return ticks; };
        MacOSXSSetup& w = MacOSXSSetup::instance();
        w.show();
        w.ShellField()->setText("/bin/edited first");
        const QString shell = w.ShellField()->text();
        w.PresetMenu()->setCurrentText("Staff");
        namedInTheAlert(QStringLiteral("The preset was not read"), planted);
        QCOMPARE(w.PresetMenu()->currentText(), QString("None"));
        QCOMPARE(w.ShellField()->text(), shell);
        w.ShellField()->setText("/bin/changed");
        ticks += 100;
        w.Timer1_Action();
        w.CancelButton()->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        usersSetupServices().ticks = {};
        staysAsItIs(planted);
    }

    // A preset saved into a preset folder that is the colleague's link to a folder only root may use: nothing is
    // written there (it would land where the colleague chose, and never be read back), and the refusal names the
    // link.
    void aPresetIsNotSavedThroughALinkedFolder_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("import") << "Import";
        QTest::newRow("custom text export") << "Export";
    }
    void aPresetIsNotSavedThroughALinkedFolder()
    {
        QFETCH(QString, kind);
        const Planted planted = plant(kind + " Presets", QByteArray());
        QVERIFY(QFile::remove(planted.secret));
        QVERIFY(QDir().mkpath(planted.secret));
        QVERIFY(::chmod(QFile::encodeName(planted.secret).constData(), 0700) == 0);
        const QString file = planted.link + QStringLiteral("/Staff");
        QString error;
        const bool written =
            kind == QLatin1String("Import")
                ? importer::writeImportPreset(file, importer::ImportPreset(), &error)
                : textexport::writeExportPreset(kit::FolderItem(file), QStringLiteral("\tB\n"), &error);
        QVERIFY(!written);
        QVERIFY2(error.startsWith("“" + planted.link + "” is a link that another account (user ID 64321) made."),
                 qPrintable(error));
        QCOMPARE(QDir(planted.secret).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        QCOMPARE(QFileInfo(planted.link).symLinkTarget(), planted.secret);
    }

    // The word list: its words make no password; passwords come from the built-in list.
    void theWordList()
    {
        const Planted planted = plant("Kavrelund Word List", "rootword\nsecret\n");
        Module1::ReadSourceTextCustom();
        QCOMPARE(Module1::numofwordsCustom, 0);
        QCOMPARE(Module1::WordsCustom, QStringList{QString()});
        namedInTheAlert(QStringLiteral("The Kavrelund Word List was not read"), planted);
        staysAsItIs(planted);
    }
};

int main(int argc, char** argv)
{
    kit::Application app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    TestOwnFileLinks test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ownfilelinks.moc"
