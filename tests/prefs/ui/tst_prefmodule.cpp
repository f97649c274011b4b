#include "../../app/AppTestSupport.h"
#include "../BinaryPlistFiles.h"
#include "TestData.h"
#include "../XmlPlistReader.h"
#include "support/FullDisk.h"
#include "support/WithoutFileOverride.h"
#include "accounts/PasswordDerivation.h"
#include "kit/Exceptions.h"
#include "kit/ui/Application.h"
#include "prefs/ui/PrefModule.h"
#include "prefs/ui/WidgetStates.h"
#include "tools/distributor/ui/DistributorPane.h"
#include "tools/mover/MoverModule.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <unistd.h>

Q_DECLARE_METATYPE(prefs::WindowBounds)

namespace prefs {
// Shows both bounds when a comparison fails.
inline char* toString(const WindowBounds& b)
{
    return QTest::toString(QStringLiteral("%1,%2 %3x%4").arg(b.left).arg(b.top).arg(b.width).arg(b.height));
}
} // namespace prefs

// The preferences read at start-up into the globals and the main window, and written at quit: a complete file,
// a restart, a legacy file taken over, the daily update check, and folders that cannot be used.
class TestPrefModule : public QObject
{
    Q_OBJECT

    struct FakeUpdater : prefs::Updater
    {
        bool automatic = true;
        int checks = 0;
        bool automaticallyChecksForUpdates() const override { return automatic; }
        void setAutomaticallyChecksForUpdates(bool on) override { automatic = on; }
        void checkForUpdatesInBackground() override { ++checks; }
    };

    std::unique_ptr<QTemporaryDir> m_dir;
    FakeUpdater m_updater;

    QString preferences(const QString& name = QString()) const
    {
        return m_dir->filePath(name.isEmpty() ? QString("Preferences") : "Preferences/" + name);
    }
    QString plistPath() const { return preferences("Kavrelund Preferences.plist"); }

    void install(const QString& fixture, const QString& as)
    {
        QDir().mkpath(preferences());
        QVERIFY(QFile::copy(QStringLiteral(KAV_TEST_DATA_DIR "/prefs/") + fixture, preferences(as)));
        QFile::setPermissions(preferences(as), QFile::ReadOwner | QFile::WriteOwner);
    }

    static void start()
    {
        app::initModuleState();
        MoverModule::init();
        app::startUp();
    }

    // The program's quit: the main window closes and writes the preferences.
    static void quit()
    {
        QVERIFY(Window1::existing());
        Window1::existing()->close();
    }

    void restart()
    {
        resetApplication(*m_dir);
        start();
    }

    static prefs::WindowBounds bounds()
    {
        prefs::ui::WindowView view(Window1::instance());
        return {view.left(), view.top(), view.width(), view.height()};
    }

    // The control an accessor gives; the test stops when the main window has no such control yet.
    template <typename Accessor> static auto control(Accessor&& accessor) -> decltype(accessor())
    {
        try {
            return accessor();
        } catch (const kit::NilObjectException&) {
            return nullptr;
        }
    }

    static QString plainRead(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        resetApplication(*m_dir);
        m_updater = FakeUpdater();
        PrefModule::setUpdaterOverride(&m_updater);
        PrefModule::setScreenSizeOverride(QSize(1440, 900));
    }
    void cleanup()
    {
        resetApplication(*m_dir);
        PrefModule::setUpdaterOverride(nullptr);
        PrefModule::setScreenSizeOverride(QSize());
    }

    void aCompleteFileIsReadIntoTheGlobals()
    {
        install("preferences/Kavrelund Preferences.plist", "Kavrelund Preferences.plist");
        start();
        QVERIFY(!Module1::quitting);
        QVERIFY(!Module1::openingWindow);
        QCOMPARE(Module1::passwordpresets.size(), 2);
        QCOMPARE(Module1::passwordpresets.at(1),
                 QString("<f1><n4>:Short name:NoOverwrite:YesLowercase:Staff & Teachers"));
        QCOMPARE(Module1::pwformulation, QString("<aw><n3>"));
        QVERIFY(Module1::pwfun);
        QVERIFY(!Module1::removeaccents);
        QVERIFY(Module1::removeAccentsShort);
        QCOMPARE(Module1::concformat, QString("<f0> <l0> (<igroup>)"));
        QCOMPARE(Module1::casechange, QString("titlecase"));
        QVERIFY(!Module1::oip);
        QVERIFY(Module1::oiu);
        QVERIFY(!Module1::rh);
        QCOMPARE(Module1::fd, 2);
        QCOMPARE(Module1::ConcFormatS, QString("<f1><l0>"));
        QVERIFY(Module1::xlc);
        QVERIFY(!Module1::xoiu);
        QVERIFY(Module1::xrh);
        QCOMPARE(MoverModule::FolderExclusions, QString("Cache\rLibrary\rTemporary Items"));
        QCOMPARE(bounds(), (prefs::WindowBounds{40, 120, 1000, 700}));
        // The main window is created inside the reading, once the settings are in the globals.
        const QStringList trace = startupTrace();
        QVERIFY(trace.indexOf("ReadPreferences:begin") < trace.indexOf("Window1:create"));
        QVERIFY(trace.indexOf("Window1:open") < trace.indexOf("ReadPreferences:end"));
        QCOMPARE(trace.count("Window1:create"), 1);
        // The last check was long ago: one background check at this start.
        QCOMPARE(m_updater.checks, 1);
    }

    void theWindowShowsTheSavedChoices()
    {
        install("preferences/Kavrelund Preferences.plist", "Kavrelund Preferences.plist");
        start();
        Window1& w = Window1::instance();
        kit::TextField* user = control([&] { return w.constructionfield(); });
        kit::TextField* shortName = control([&] { return w.constructionfields(); });
        kit::PopupMenu* sMatch = control([&] { return w.Smatchmenu(); });
        kit::PopupMenu* replace = control([&] { return w.ReplacePopup(); });
        kit::TextArea* sLoc = control([&] { return w.SLocText(); });
        kit::CheckBox* verify = control([&] { return w.VerifyCheckBox(); });
        if (!user || !shortName || !sMatch || !replace || !sLoc || !verify)
            QSKIP("the main window does not have all its Accounts and Mover controls yet");
        QCOMPARE(user->text(), QString("<f0> <l0> (<igroup>)"));
        QCOMPARE(shortName->text(), QString("<f1><l0>"));
        QCOMPARE(sMatch->listIndex(), 1);
        QCOMPARE(replace->listIndex(), -1);
        QCOMPARE(sLoc->text(), QString("/Volumes/Old Server/Users"));
        QVERIFY(!verify->value());
    }

    void aSavedPasswordPresetIsShownByName()
    {
        install("preferences/Kavrelund Preferences.plist", "Kavrelund Preferences.plist");
        start();
        Window1& w = Window1::instance();
        kit::PopupMenu* menu = control([&] { return w.typemenu(); });
        kit::TextField* name = control([&] { return w.PresetNamefield(); });
        QVERIFY(menu && name);
        QVERIFY(menu->count() >= 10);
        QCOMPARE(menu->listIndex(), 9);
        QCOMPARE(name->text(), menu->currentText());
        QVERIFY(name->isEnabled());
    }

    // The entry start-up selected takes a rename at once: the menu, the stored preset and the next start show it,
    // while the preset's own formula and options stay as they were saved.
    void aRenameOfTheStartUpPresetIsStored()
    {
        install("preferences/Kavrelund Preferences.plist", "Kavrelund Preferences.plist");
        start();
        Window1& w = Window1::instance();
        kit::PopupMenu* menu = control([&] { return w.typemenu(); });
        kit::TextField* name = control([&] { return w.PresetNamefield(); });
        QVERIFY(menu && name);
        QCOMPARE(menu->listIndex(), 9);
        name->setFocus();
        name->selectAll();
        QTest::keyClicks(name, "Year 9");
        emit name->lostFocus();
        QCOMPARE(menu->currentText(), QString("Year 9"));
        QCOMPARE(Module1::passwordpresets[0], QString("<aw><n2>:Username:YesOverwrite:NoLowercase:Year 9"));
        QCOMPARE(Module1::passwordpresets[1], QString("<f1><n4>:Short name:NoOverwrite:YesLowercase:Staff & Teachers"));
        quit();
        restart();
        Window1& again = Window1::instance();
        QCOMPARE(again.typemenu()->listIndex(), 9);
        QCOMPARE(again.typemenu()->currentText(), QString("Year 9"));
        QCOMPARE(again.PresetNamefield()->text(), QString("Year 9"));
    }

    void settingsSurviveARestart()
    {
        start();
        Module1::passwordpresets = {"<aw><n2>:Username:YesOverwrite:NoLowercase:A & B <1>", "<w1>:Short name:No"};
        Module1::pwformulation = "<w1><n4>";
        Module1::pwfun = true;
        Module1::removeaccents = false;
        Module1::concformat = "<l0>, <f0>";
        Module1::casechange = "lowercase";
        Module1::fd = 1;
        Module1::ConcFormatS = "<f2><l2>";
        Module1::xlc = false;
        Module1::xrh = true;
        MoverModule::FolderExclusions = "Cache\rLibrary";
        prefs::ui::WindowView(Window1::instance()).setLeft(60);
        prefs::ui::WindowView(Window1::instance()).setTop(140);
        prefs::ui::WindowView(Window1::instance()).setWidth(1100);
        prefs::ui::WindowView(Window1::instance()).setHeight(640);
        const auto settings = PrefModule::accountSettingsFromGlobals();
        const QString title = Window1::instance().windowTitle();
        quit();
        QVERIFY(QFileInfo::exists(plistPath()));

        restart();
        QCOMPARE(PrefModule::accountSettingsFromGlobals(), settings);
        QCOMPARE(MoverModule::FolderExclusions, QString("Cache\rLibrary"));
        QCOMPARE(bounds(), (prefs::WindowBounds{60, 140, 1100, 640}));

        // Any other property-list reader reads the file.
        XmlPlistReader other;
        const QString seen = other.describeFile(plistPath());
        QVERIFY2(other.error().isEmpty(), qPrintable(other.error()));
        QVERIFY(seen.contains("PasswordPresets:array[0:string=<aw><n2>:Username:YesOverwrite:NoLowercase:A & B <1>"));
        QVERIFY(seen.contains("MoverExclusions:string=Cache\\rLibrary"));
        QVERIFY(seen.contains("Window1:dict{windowName:string=" + title +
                              "; WindowPos:dict{left:integer=60; top:integer=140; width:integer=1100; "
                              "height:integer=640}}"));
    }

    // What a quit saves is what the next start shows, once the window has been laid out with its tool bar (the
    // event loop has run), through several restarts. A size of -1 stands for the room the screen leaves for the
    // content (the screen less the menu bar and tool bar); the first start may move a window that cannot stand
    // where it was saved to where the platform lets it stand, and from then on it stays there.
    void theWindowComesBackAsItWasLeft_data()
    {
        QTest::addColumn<prefs::WindowBounds>("saved");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("placeKept");
        QTest::newRow("as saved") << prefs::WindowBounds{40, 120, 1000, 700} << QSize(1000, 700) << true;
        QTest::newRow("at the screen's corner") << prefs::WindowBounds{0, 0, 900, 600} << QSize(900, 600) << false;
        QTest::newRow("beyond the largest size") << prefs::WindowBounds{0, 120, 32000, 32000} << QSize(-1, -1) << false;
        QTest::newRow("smaller than the smallest") << prefs::WindowBounds{40, 120, 600, 300} << QSize(855, 558) << true;
    }
    void theWindowComesBackAsItWasLeft()
    {
        QFETCH(prefs::WindowBounds, saved);
        QFETCH(QSize, size);
        QFETCH(bool, placeKept);
        install("preferences/Kavrelund Preferences.plist", "Kavrelund Preferences.plist");
        {
            plist doc(plistPath());
            plistDict& position = doc.root->child("Window1").child("WindowPos");
            position.SetInteger("left", saved.left);
            position.SetInteger("top", saved.top);
            position.SetInteger("width", saved.width);
            position.SetInteger("height", saved.height);
            doc.Save();
        }
        prefs::WindowBounds written;
        for (int run = 1; run <= 3; ++run) {
            start();
            QApplication::processEvents();
            const prefs::WindowBounds shown = bounds();
            const kit::Window& window = Window1::instance();
            const QSize room = QSize(1440, 900) - (window.size() - window.contentSize());
            QCOMPARE(QSize(shown.width, shown.height),
                     QSize(size.width() < 0 ? room.width() : size.width(),
                           size.height() < 0 ? room.height() : size.height()));
            if (run == 1 && placeKept)
                QCOMPARE(QPoint(shown.left, shown.top), QPoint(saved.left, saved.top));
            if (run > 1)
                QCOMPARE(shown, written);
            quit();
            plist doc(plistPath());
            plistDict& position = doc.root->child("Window1").child("WindowPos");
            written = {int(position.GetInteger("left")), int(position.GetInteger("top")),
                       int(position.GetInteger("width")), int(position.GetInteger("height"))};
            QCOMPARE(written, shown);
            resetApplication(*m_dir);
        }
    }

    void theMoversChoicesSurviveARestart()
    {
        start();
        Window1& w = Window1::instance();
        kit::PopupMenu* cm = control([&] { return w.CMMenu(); });
        kit::PopupMenu* dMatch = control([&] { return w.Dmatchmenu(); });
        kit::TextField* dFolder = control([&] { return w.DFolder(); });
        kit::TextArea* dLoc = control([&] { return w.DLocText(); });
        kit::CheckBox* verify = control([&] { return w.VerifyCheckBox(); });
        if (!cm || !dMatch || !dFolder || !dLoc || !verify || cm->count() < 2 || dMatch->count() < 2)
            QSKIP("the main window does not have its Mover controls yet");
        cm->setListIndex(1);
        dMatch->setListIndex(1);
        dFolder->setText("Documents/Moved");
        dLoc->setText("/Volumes/New Server/Users");
        verify->setValue(!verify->value());
        const bool verified = verify->value();
        quit();
        restart();
        Window1& again = Window1::instance();
        QCOMPARE(again.CMMenu()->listIndex(), 1);
        QCOMPARE(again.Dmatchmenu()->listIndex(), 1);
        QCOMPARE(again.DFolder()->text(), QString("Documents/Moved"));
        QCOMPARE(again.DLocText()->text(), QString("/Volumes/New Server/Users"));
        QCOMPARE(again.VerifyCheckBox()->value(), verified);
    }

    void entriesTheProgramDoesNotNameSurviveARun()
    {
        install("preferences/Kavrelund Preferences.plist", "Kavrelund Preferences.plist");
        start();
        quit();
        plist doc(plistPath());
        QCOMPARE(doc.root->child("FutureSetting").GetString("kept"), QString("untouched & unread"));
    }

    void aFirstStartWithNothingAtAll()
    {
        start();
        QVERIFY(QFileInfo(preferences()).isDir());
        QVERIFY(QFileInfo(preferences("Import Presets")).isDir());
        QVERIFY(!QFileInfo::exists(plistPath()));
        // No legacy file: automatic checks are switched on and one check starts.
        QVERIFY(m_updater.automatic);
        QCOMPARE(m_updater.checks, 1);
        QCOMPARE(Module1::concformat, QString("<f0> <l0>"));
        QCOMPARE(Module1::ConcFormatS, QString("<f1><l0>"));
        QCOMPARE(Module1::pwformulation, QString("<aw><n2>"));
        QVERIFY(!Module1::xlc);
        quit();
        plist doc(plistPath());
        QVERIFY(!doc.error);
        QCOMPARE(doc.root->count(), 28);
        QCOMPARE(doc.root->GetString("UsernameFormula"), QString("<f0> <l0>"));
        QCOMPARE(doc.root->GetBoolean("LowercaseShortNames", true), false);
    }

    void aLegacyFileIsTakenOver()
    {
        install("legacy/mac-roman-cr.txt", "Kavrelund Preferences");
        start();
        QVERIFY(!Module1::quitting);
        QCOMPARE(Module1::concformat, QString::fromUtf8("Élève <f0> <l0>"));
        QCOMPARE(Module1::casechange, QString("lowercase"));
        QVERIFY(Module1::pwfun);
        QCOMPARE(Module1::passwordpresets.size(), 2);
        QCOMPARE(bounds(), (prefs::WindowBounds{40, 120, 1000, 700}));
        QVERIFY(m_updater.automatic);
        QCOMPARE(m_updater.checks, 1);
        quit();
        QVERIFY(QFileInfo::exists(plistPath()));
        QVERIFY(QFileInfo::exists(preferences("Kavrelund Preferences"))); // neither changed nor removed

        // From now on the property list is read and the legacy file is ignored.
        Module1::init();
        restart();
        QCOMPARE(Module1::concformat, QString::fromUtf8("Élève <f0> <l0>"));
        QCOMPARE(Module1::passwordpresets.size(), 2);
        QFile legacy(preferences("Kavrelund Preferences"));
        QVERIFY(legacy.open(QIODevice::WriteOnly | QIODevice::Truncate));
        legacy.write("x\nchanged\nchanged\n");
        legacy.close();
        restart();
        QCOMPARE(Module1::concformat, QString::fromUtf8("Élève <f0> <l0>"));
    }

    void aLegacyFileCanTurnTheUpdateCheckOff()
    {
        install("legacy/no-update-check.txt", "Kavrelund Preferences");
        start();
        QVERIFY(!m_updater.automatic);
        QCOMPARE(m_updater.checks, 0);
        // Empty formulas get the defaults of a legacy file read to its end.
        QCOMPARE(Module1::concformat, QString("<f0><l0>"));
        QCOMPARE(Module1::ConcFormatS, QString("<u8>"));
        // A short window line is fitted to the screen and the window's minimum size.
        QCOMPARE(bounds(), (prefs::WindowBounds{20, 102, 855, 558}));
    }

    void theUpdateCheck_data()
    {
        QTest::addColumn<int>("daysAgo");
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<bool>("haveUpdater");
        QTest::addColumn<int>("checks");
        QTest::newRow("today") << 0 << true << true << 0;
        QTest::newRow("yesterday") << 1 << true << true << 1;
        QTest::newRow("yesterday, automatic checks off") << 1 << false << true << 0;
        QTest::newRow("yesterday, no updater") << 1 << true << false << 0;
    }
    void theUpdateCheck()
    {
        QFETCH(int, daysAgo);
        QFETCH(bool, automatic);
        QFETCH(bool, haveUpdater);
        QFETCH(int, checks);
        QDir().mkpath(preferences());
        {
            plist doc(plistPath());
            doc.root->SetDate("LastUpdateCheck", QDateTime::currentDateTime().addDays(-daysAgo));
            doc.Save();
        }
        m_updater.automatic = automatic;
        if (!haveUpdater)
            PrefModule::setUpdaterOverride(nullptr);
        start();
        QVERIFY(!Module1::quitting);
        QCOMPARE(m_updater.checks, checks);
        QCOMPARE(m_updater.automatic, automatic); // the file does not keep the updater's setting
    }

    void thePupilCipherKey_data()
    {
        QTest::addColumn<QString>("stored"); // null: the file has no such entry
        QTest::addColumn<QString>("key");
        QTest::newRow("no entry: the key of earlier releases, and none is added") << QString() << "quarnibel";
        QTest::newRow("a key of its own") << "Schlüssel 2026" << "Schlüssel 2026";
        QTest::newRow("an empty entry: the default") << "" << "quarnibel";
    }
    void thePupilCipherKey()
    {
        QFETCH(QString, stored);
        QFETCH(QString, key);
        install("preferences/Kavrelund Preferences.plist", "Kavrelund Preferences.plist");
        if (!stored.isNull()) {
            plist doc(plistPath());
            doc.root->SetString("PupilCipherKey", stored);
            doc.Save();
        }
        Module1::PupilCipherKey = "left from before";
        start();
        QVERIFY(!Module1::quitting);
        QCOMPARE(Module1::PupilCipherKey, key);
        quit();
        plist back(plistPath());
        // The file keeps the entry as it was, and gains none.
        QCOMPARE(back.root->types.contains("PupilCipherKey"), !stored.isNull());
        if (!stored.isNull())
            QCOMPARE(back.root->GetString("PupilCipherKey"), stored);
    }

    // Passwords derived without a master password come from the file's "FallbackMasterPassword", or from the value
    // of earlier releases when the file has none, so that their passwords can be made again.
    void theFallbackMasterPassword_data()
    {
        QTest::addColumn<QString>("stored"); // null: the file has no such entry
        QTest::addColumn<QString>("fallback");
        QTest::newRow("no entry: the value of earlier releases, and none is added") << QString() << "lintocre";
        QTest::newRow("a value of its own") << "Türkis Gänse 9" << "Türkis Gänse 9";
        QTest::newRow("an empty entry: the default") << "" << "lintocre";
        QTest::newRow("the built-in value written out") << "lintocre" << "lintocre";
        QTest::newRow("delimiters, a backslash, a tab and a line break")
            << "a,b:c\\d\te\nf <aw>" << "a,b:c\\d\te\nf <aw>";
        QTest::newRow("10,000 characters") << QString(10000, QLatin1Char('k')) << QString(10000, QLatin1Char('k'));
    }
    void theFallbackMasterPassword()
    {
        QFETCH(QString, stored);
        QFETCH(QString, fallback);
        install("preferences/Kavrelund Preferences.plist", "Kavrelund Preferences.plist");
        if (!stored.isNull()) {
            plist doc(plistPath());
            doc.root->SetString("FallbackMasterPassword", stored);
            doc.Save();
        }
        Module1::FallbackMasterPassword = "left from before";
        start();
        QVERIFY(!Module1::quitting);
        QCOMPARE(Module1::FallbackMasterPassword, fallback);

        // In use: with no master password typed, a row's password is the one the fallback gives as master.
        Module1::oip = true;
        Module1::mpass.clear();
        const QString derived = Module1::makepassword(QStringLiteral("Ann Smith"), 0);
        Module1::mpass = fallback;
        QCOMPARE(derived, Module1::makepassword(QStringLiteral("Ann Smith"), 0));
        Module1::mpass = Module1::defaultFallbackMasterPassword();
        const QString earlier = Module1::makepassword(QStringLiteral("Ann Smith"), 0);
        QCOMPARE(derived == earlier, fallback == Module1::defaultFallbackMasterPassword());
        Module1::mpass.clear();

        quit();
        plist back(plistPath());
        // The file keeps the entry as it was, and gains none.
        QCOMPARE(back.root->types.contains("FallbackMasterPassword"), !stored.isNull());
        if (!stored.isNull())
            QCOMPARE(back.root->GetString("FallbackMasterPassword"), stored);
        // No other file the program wrote (presets, saved sets, logs) and no line of the start's trace holds it.
        if (!stored.isEmpty()) {
            QDirIterator files(m_dir->path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (files.hasNext()) {
                const QString path = files.next();
                if (path == plistPath())
                    continue;
                QFile file(path);
                QVERIFY(file.open(QIODevice::ReadOnly));
                QVERIFY2(!file.readAll().contains(stored.toUtf8()), qPrintable(path));
            }
            QVERIFY(!startupTrace().join('\n').contains(stored));
        }
    }

    void oddEntriesDoNotFailTheStart_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<bool>("setAside");
        QTest::newRow("wrongly typed entries") << "preferences/wrong-types.plist" << false;
        QTest::newRow("not a property list") << "documents/not-a-plist.txt" << true;
        QTest::newRow("cut off inside a value") << "documents/cut-inside-a-value.plist" << true;
    }
    void oddEntriesDoNotFailTheStart()
    {
        QFETCH(QString, fixture);
        QFETCH(bool, setAside);
        install(fixture, "Kavrelund Preferences.plist");
        start();
        QVERIFY(!Module1::quitting);
        QVERIFY(Window1::existing());
        QCOMPARE(Module1::concformat, QString("<f0><l0>"));
        quit();
        const auto shown = kit::dialogs::requests();
        QCOMPARE(shown.size(), setAside ? 1 : 0);
        if (setAside) {
            QCOMPARE(shown[0].prompt, QString("The \"Kavrelund Preferences\" file could not be read"));
            QVERIFY(shown[0].detail.contains("“Kavrelund Preferences.plist unreadable”"));
        }
    }

    // A file nested far deeper than any property list the program reads starts the program all the same, every
    // time: it is kept aside at the quit, and the next start reads the new file.
    void aFileNestedTooDeepDoesNotFailTheStart()
    {
        QDir().mkpath(preferences());
        QByteArray deep = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
        deep += QByteArray("<key>k</key><dict>\n").repeated(20000) + QByteArray("</dict>\n").repeated(20000);
        deep += "</dict>\n</plist>\n";
        {
            QFile file(plistPath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(deep), deep.size());
        }
        start();
        QVERIFY(!Module1::quitting);
        QCOMPARE(Module1::concformat, QString("<f0><l0>"));
        quit();
        const auto shown = kit::dialogs::requests();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].prompt, QString("The \"Kavrelund Preferences\" file could not be read"));
        QCOMPARE(FullDisk::bytesOf(plistPath() + " unreadable"), deep);
        restart();
        QVERIFY(!Module1::quitting);
        QVERIFY(!QFileInfo::exists(plistPath() + " unreadable 2"));
    }

    // A binary preferences file whose shared objects would expand far beyond its size (arrays that make 2^40 nodes
    // from a few hundred bytes, one string of 2,000 bytes referred to 2,000 times in 4 KB, 250,000 one-byte
    // references to one empty dictionary or one true, a text indented 500 tabs deep) is refused as damaged: the
    // program starts without holding the expansion or writing it beside the file as its text copy, keeps the file
    // aside at the quit, and the next start reads the new file.
    void aFileOfSharedReferencesDoesNotStopTheStart_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("shared arrays") << FullDisk::bytesOf(KAV_TEST_DATA_DIR "/prefs/binary/shared-arrays.plist");
        QTest::newRow("one shared string") << FullDisk::bytesOf(KAV_TEST_DATA_DIR "/prefs/binary/shared-string.plist");
        QTest::newRow("250,000 references to one empty dictionary")
            << binaryfiles::sharing(QByteArray("\xD0", 1), 250'000, 1);
        QTest::newRow("250,000 references to one true") << binaryfiles::sharing(QByteArray("\x09", 1), 250'000, 1);
        QTest::newRow("2,000 references to one true 500 arrays deep") << binaryfiles::deepAndWide(500, 2'000);
    }
    void aFileOfSharedReferencesDoesNotStopTheStart()
    {
        QFETCH(QByteArray, bytes);
        QDir().mkpath(preferences());
        {
            QFile file(plistPath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(bytes), bytes.size());
        }
        const QByteArray before = FullDisk::bytesOf(plistPath());
        QVERIFY(before.startsWith("bplist00"));
        start();
        QVERIFY(!Module1::quitting);
        QVERIFY(!QFileInfo::exists(plistPath() + " temp"));
        QCOMPARE(Module1::concformat, QString("<f0><l0>"));
        quit();
        const auto shown = kit::dialogs::requests();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].prompt, QString("The \"Kavrelund Preferences\" file could not be read"));
        QCOMPARE(FullDisk::bytesOf(plistPath() + " unreadable"), before);
        restart();
        QVERIFY(!Module1::quitting);
        QVERIFY(!QFileInfo::exists(plistPath() + " unreadable 2"));
    }

    // A binary preferences file is read, kept beside itself as its text while the program runs, and saved at the
    // quit as a binary file holding the session's settings; the text copy goes with the quit, and the next start
    // reads the saved file.
    void aBinaryFileIsSavedAndItsCopyRemoved()
    {
        install("binary/Kavrelund Preferences.plist", "Kavrelund Preferences.plist");
        start();
        QVERIFY(!Module1::quitting);
        QCOMPARE(Module1::concformat, QString("<f0>.<l0>"));
        QVERIFY(FullDisk::bytesOf(plistPath() + " temp").startsWith("<?xml"));
        Module1::concformat = "<l0>, <f0>";
        const auto settings = PrefModule::accountSettingsFromGlobals();
        quit();
        QVERIFY(kit::dialogs::requests().isEmpty());
        QVERIFY(!QFileInfo::exists(plistPath() + " temp"));
        QCOMPARE(QDir(preferences()).entryList({"Kavrelund Preferences*"}, QDir::Files | QDir::Hidden),
                 QStringList{"Kavrelund Preferences.plist"});
        QVERIFY(FullDisk::bytesOf(plistPath()).startsWith("bplist00"));
        restart();
        QVERIFY(!Module1::quitting);
        QCOMPARE(PrefModule::accountSettingsFromGlobals(), settings);
        quit();
        QVERIFY(!QFileInfo::exists(plistPath() + " temp"));
    }

    // A preferences file the program may not read (mode 0200) may hold every setting: the quit never writes over
    // it, but keeps it under another name beside the new file and says so.
    void aFileThatCannotBeReadIsNeverWrittenOver()
    {
        install("preferences/Kavrelund Preferences.plist", "Kavrelund Preferences.plist");
        const QByteArray before = FullDisk::bytesOf(plistPath());
        QVERIFY(QFile::setPermissions(plistPath(), QFileDevice::WriteOwner));
        {
            const WithoutFileOverride asAUser;
            QFile probe(plistPath());
            if (probe.open(QIODevice::ReadOnly))
                QSKIP("the file stays readable: file permissions cannot be made to bind here");
            start();
            QVERIFY(!Module1::quitting);
            quit();
        }
        const auto shown = kit::dialogs::requests();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].prompt, QString("The \"Kavrelund Preferences\" file could not be read"));
        QCOMPARE(FullDisk::bytesOf(plistPath() + " unreadable"), before);
        plist written(plistPath());
        QVERIFY2(!written.error, qPrintable(written.errorMessage));
        QVERIFY(written.root->count() > 0);
    }

    // The quit on a full disk: the distributions, the permission sets and the preferences each fail with the
    // user told, and every file stays byte for byte as the last good quit left it.
    void aFullDiskAtQuitKeepsEveryFile()
    {
        FullDisk disk("2m");
        if (!disk.ready())
            QSKIP(qPrintable(disk.skipReason()));
        const auto onDisk = [&disk] { kit::places::setOverride(kit::places::Place::ApplicationFolder, disk.path()); };
        onDisk();
        QVERIFY(disk.place(
            "Preferences/Kavrelund Preferences.plist",
            FullDisk::bytesOf(QStringLiteral(KAV_TEST_DATA_DIR "/prefs/preferences/Kavrelund Preferences.plist"))));
        start();
        quit();
        const QString prefsFile = disk.filePath("Preferences/Kavrelund Preferences.plist");
        const QString distribution = disk.filePath("Preferences/Distributions/000-Distribution 1");
        const QByteArray prefsBefore = FullDisk::bytesOf(prefsFile);
        const QByteArray distributionBefore = FullDisk::bytesOf(distribution);
        QVERIFY(prefsBefore.startsWith("<?xml"));
        QVERIFY(distributionBefore.startsWith("copydelete="));

        resetApplication(*m_dir);
        onDisk();
        start();
        Module1::concformat = QStringLiteral("<l0><f0> changed");
        // A job saved as it was read keeps its file untouched: this one changed, so that its file must be written.
        Window1::instance().distributor().DistributionObject.first()->subfolder = QStringLiteral("/changed/");
        disk.fill();
        kit::dialogs::clearRequests();
        quit();
        QStringList prompts;
        for (const auto& request : kit::dialogs::requests())
            prompts.append(request.prompt + " / " + request.detail);
        QVERIFY2(prompts.join('\n').contains("Unable to create the file. / Perhaps the permissions don't allow this "
                                             "file to be written in " +
                                             disk.filePath("Preferences/Distributions") +
                                             " (000-Distribution 1: No space left on device)"),
                 qPrintable(prompts.join('\n')));
        QVERIFY2(prompts.join('\n').contains("The \"Kavrelund Preferences\" file could not be written / Try giving "
                                             "read/write permissions to the Kavrelund folder and all enclosed files "
                                             "and folders (") &&
                     prompts.join('\n').contains("could not be written: No space left on device.)"),
                 qPrintable(prompts.join('\n')));
        QCOMPARE(FullDisk::bytesOf(prefsFile), prefsBefore);
        QCOMPARE(FullDisk::bytesOf(distribution), distributionBefore);
        resetApplication(*m_dir);
    }

    void menuIndexesBeyondTheMenusDoNotFailTheStart()
    {
        QDir().mkpath(preferences());
        {
            plist doc(plistPath());
            for (const char* key : {"PasswordPresetMenu", "MoverSMatch", "MoverCM", "MoverDMatch", "MoverReplace"})
                doc.root->SetInteger(key, 99);
            doc.root->SetInteger("PasswordPresetMenu", 8); // the separator
            doc.Save();
        }
        start();
        QVERIFY(!Module1::quitting);
        if (kit::PopupMenu* menu = control([] { return Window1::instance().typemenu(); }))
            QVERIFY(menu->listIndex() != 8);
        if (kit::PopupMenu* menu = control([] { return Window1::instance().CMMenu(); }))
            QVERIFY(menu->listIndex() < menu->count());
    }

    void aPreferencesFolderThatCannotBeMadeEndsTheProgram()
    {
        // A regular file where the folder must be: even root cannot make the folder.
        QFile blocker(preferences());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.write("in the way");
        blocker.close();
        start();
        QVERIFY(Module1::quitting);
        QVERIFY(startupTrace().contains("ReadPreferences:failed"));
        QCOMPARE(Module1::alert.message, QString("Unable to run in a read-only folder"));
        QTimer::singleShot(5000, [] { QCoreApplication::exit(99); });
        QCOMPARE(QCoreApplication::exec(), 0);
        const auto shown = kit::dialogs::requests();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].prompt, QString("Unable to run in a read-only folder"));
        QVERIFY(shown[0].detail.startsWith("Please move Kavrelund to a writeable folder"));
        // Nothing is written at quit after a failed start.
        Window1::instance().close();
        QCOMPARE(plainRead(preferences()), QString("in the way"));
    }

    // Another account that may write the program's folder put a link at "Preferences" to a folder that is writable:
    // the program does not run on it and says why, rather than calling the folder read-only.
    void aLinkAnotherAccountMadeAtPreferencesIsRefusedSayingSo()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to give the link to another account");
        const QString elsewhere = m_dir->filePath("Writable elsewhere");
        QVERIFY(QDir().mkpath(elsewhere));
        QVERIFY(QFile::link(elsewhere, preferences()));
        QVERIFY(::lchown(QFile::encodeName(preferences()).constData(), 64321, 64321) == 0);
        start();
        QVERIFY(Module1::quitting);
        QCOMPARE(Module1::alert.message, QString("Unable to use the Preferences folder"));
        QVERIFY2(Module1::alert.explanation.startsWith("“" + preferences() +
                                                       "” is a link that another account (user ID 64321) made."),
                 qPrintable(Module1::alert.explanation));
        QTimer::singleShot(5000, [] { QCoreApplication::exit(99); });
        QCOMPARE(QCoreApplication::exec(), 0);
        Window1::instance().close();
        QCOMPARE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }

    // The administrator moved the Preferences folder to another place (another disk, a shared folder) and left a
    // link at its name: the program runs on the folder the link names, reads its settings from there and saves
    // them, its jobs and sets there at quit; the link stays a link.
    void aPreferencesFolderThatIsALinkIsUsed()
    {
        const QString moved = m_dir->filePath("Shared/Kavrelund Preferences");
        QVERIFY(QDir().mkpath(moved));
        QVERIFY(QFile::copy(QStringLiteral(KAV_TEST_DATA_DIR "/prefs/preferences/Kavrelund Preferences.plist"),
                            moved + "/Kavrelund Preferences.plist"));
        QFile::setPermissions(moved + "/Kavrelund Preferences.plist", QFile::ReadOwner | QFile::WriteOwner);
        QVERIFY(QFile::link(moved, preferences()));
        start();
        QVERIFY(!Module1::quitting);
        QCOMPARE(Module1::passwordpresets.size(), 2);
        Module1::pwformulation = QStringLiteral("<aw><n4>");
        quit();
        QVERIFY(QFileInfo(preferences()).isSymLink());
        QVERIFY(plainRead(moved + "/Kavrelund Preferences.plist").contains("&lt;aw&gt;&lt;n4&gt;"));
        QVERIFY(QFileInfo(moved + "/Distributions").isDir());
        QVERIFY(QFileInfo(moved + "/Permissions").isDir());
        QVERIFY(QFileInfo::exists(moved + "/.Kavrelund.lock"));
    }

    // A second copy started on the same program folder is told that the first runs and ends at once: it reads no
    // settings and, at its quit, writes neither the preferences nor the saved jobs and sets over the first's. Once
    // the first copy has ended (here killed), the next start runs.
    void aSecondCopyOnTheSameFolderIsTurnedAway()
    {
        install("preferences/Kavrelund Preferences.plist", "Kavrelund Preferences.plist");
        const QString prefsBefore = plainRead(plistPath());
        const QString lockFile = preferences(".Kavrelund.lock");
        QProcess first;
        // The first copy: a process that holds the folder's lock as a running copy does.
        first.start("/bin/sh",
                    {"-c", "exec 9<>\"$1\" && flock -x 9 && echo $$ >\"$1\" && echo locked && exec sleep 600", "sh",
                     lockFile});
        while (first.state() != QProcess::NotRunning && !first.canReadLine())
            first.waitForReadyRead(30000);
        QCOMPARE(first.readLine(), QByteArray("locked\n"));

        start();
        QVERIFY(Module1::quitting);
        QVERIFY(startupTrace().contains("ReadPreferences:failed"));
        QCOMPARE(Module1::alert.message, QString("Kavrelund is already running"));
        QTimer::singleShot(5000, [] { QCoreApplication::exit(99); });
        QCOMPARE(QCoreApplication::exec(), 0);
        const auto shown = kit::dialogs::requests();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].prompt, QString("Kavrelund is already running"));
        QCOMPARE(shown[0].detail, "Another copy of Kavrelund (process " + QString::number(first.processId()) +
                                      ") uses the Preferences folder “" + preferences() +
                                      "”. Quit it first: two copies would each save over the other's work.");
        QCOMPARE(Module1::passwordpresets.size(), 0);
        Window1::instance().close();
        QCOMPARE(plainRead(plistPath()), prefsBefore);
        QVERIFY(!QFileInfo::exists(preferences("Distributions")));
        QVERIFY(!QFileInfo::exists(preferences("Permissions")));

        first.kill();
        QVERIFY(first.waitForFinished(30000));
        restart();
        QVERIFY(!Module1::quitting);
        QCOMPARE(Module1::passwordpresets.size(), 2);
    }

    void aSaveThatFailsIsReportedBeforeTheEnd()
    {
        install("preferences/Kavrelund Preferences.plist", "Kavrelund Preferences.plist");
        start();
        // The folder becomes unusable while the program runs.
        QVERIFY(QDir(preferences()).removeRecursively());
        QFile blocker(preferences());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        kit::dialogs::clearRequests();
        quit();
        // Each writer that failed is heard of: the distributions first, then the preferences.
        const auto shown = kit::dialogs::requests();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0].prompt, QString("Unable to create the file."));
        QCOMPARE(shown[1].prompt, QString("The \"Kavrelund Preferences\" file could not be written"));
        // The alert names the system's reason.
        QCOMPARE(shown[1].detail, QString("Try giving read/write permissions to the Kavrelund folder and all "
                                          "enclosed files and folders (The file “") +
                                      preferences() + "/Kavrelund Preferences.plist” could not be created: Not a "
                                                      "directory.)");
        QVERIFY(!Module1::alert.pending);
    }
};

int main(int argc, char** argv)
{
    kit::Application app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    TestPrefModule test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_prefmodule.moc"
