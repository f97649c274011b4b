#include "MoverTestSupport.h"
#include "prefs/Plist.h"
#include "prefs/PreferencesFile.h"
#include "tools/mover/MoverActions.h"

#include <QTemporaryDir>
#include <QTest>

// The exclusion list survives a restart: written into the preferences file and read back exactly as typed, line
// breaks, blanks and empty lines included.
class TestMoverPrefs : public QObject
{
    Q_OBJECT

private slots:
    void init() { freshMover(); }

    void exclusionsSurviveARestart_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("empty") << "";
        QTest::newRow("the common items") << movertool::commonHomeFolderItems();
        QTest::newRow("blanks, empty lines and markup")
            << "Library \r\r  Cache\r<Temp> & Co\rDokumente \u00e9t\u00e9\r";
        QTest::newRow("typed with line feeds") << "Music\nMovies\n";
    }

    void exclusionsSurviveARestart()
    {
        QFETCH(QString, typed);
        QTemporaryDir dir;
        const QString path = dir.filePath("Kavrelund Preferences.plist");
        // The window's OK stores what the text area holds, its breaks made carriage returns.
        MoverModule::FolderExclusions = movertool::exclusionsFromTextArea(typed);
        {
            plist doc(path);
            prefs::PreferenceEntries e = prefs::readEntries(*doc.root);
            e.mover.FolderExclusions = MoverModule::FolderExclusions;
            prefs::writeEntries(*doc.root, e, QDateTime::currentDateTime());
            doc.Save();
            QVERIFY(!doc.saveFailed);
        }
        const QString stored = MoverModule::FolderExclusions;
        MoverModule::init();
        plist back(path);
        MoverModule::FolderExclusions = prefs::readEntries(*back.root).mover.FolderExclusions;
        QCOMPARE(shown(MoverModule::FolderExclusions), shown(stored));
        QVERIFY(!MoverModule::FolderExclusions.contains('\n'));
    }
};

QTEST_GUILESS_MAIN(TestMoverPrefs)
#include "tst_moverprefs.moc"
