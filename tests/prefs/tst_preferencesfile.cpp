/*
 * Checks how prefs::readEntries turns a preferences document into settings and how
 * prefs::writeEntries puts them back. Reading also stores entries the document lacks, so the tests
 * look at the document's keys and types as well as at the returned values. Missing, wrongly typed
 * and empty entries each have their own outcome, covered by separate cases. The remaining tests
 * call the plain rules directly, with tables of values: formula defaults, fitting a window to a
 * screen, and whether an update check is due.
 */
#include "PlistDescribe.h"
#include "TestData.h"
#include "prefs/Plist.h"
#include "prefs/PreferencesFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using prefs::WindowBounds;

// Lets the bounds travel through the test data columns. It has to stand at global scope, before
// addColumn and QFETCH use the type.
Q_DECLARE_METATYPE(prefs::WindowBounds)

namespace prefs {
// Shows both bounds when a comparison fails.
inline char* toString(const WindowBounds& b)
{
    // QCOMPARE finds this overload through the argument's namespace and frees the returned text
    // itself. Bounds of 40, 120, 1000 and 700 show as "40,120 1000x700".
    return QTest::toString(QStringLiteral("%1,%2 %3x%4").arg(b.left).arg(b.top).arg(b.width).arg(b.height));
}
} // namespace prefs

// The entries of the preferences file, read from a complete file and written back, and the rules
// for the window's bounds and the daily update check.
class TestPreferencesFile : public QObject
{
    Q_OBJECT

    static QString fixture(const QString& name)
    {
        // The directory macro is a string literal joined to the path at compile time; only the
        // file name is added at run time.
        return QStringLiteral(KAV_TEST_DATA_DIR "/prefs/preferences/") + name;
    }

private slots:
    void readsACompleteFile()
    {
        plist doc(fixture("Kavrelund Preferences.plist"));
        QVERIFY2(!doc.error, qPrintable(doc.errorMessage));
        const prefs::PreferenceEntries e = prefs::readEntries(*doc.root);
        const prefs::AccountSettings& a = e.accounts;
        QCOMPARE(a.passwordpresets, QStringList({"<aw><n2>:Username:YesOverwrite:NoLowercase:Pupils",
                                                 "<f1><n4>:Short name:NoOverwrite:YesLowercase:Staff & Teachers"}));
        QCOMPARE(a.pwformulation, QString("<aw><n3>"));
        // The file mixes true and false, so a flag that merely fell back to the true of a missing
        // entry would show up in the false ones.
        QVERIFY(a.pwfun);
        QVERIFY(!a.removeaccents);
        QVERIFY(a.removeAccentsShort);
        QCOMPARE(a.concformat, QString("<f0> <l0> (<igroup>)"));
        QCOMPARE(a.casechange, QString("titlecase"));
        QVERIFY(!a.oip);
        QVERIFY(a.oiu);
        QVERIFY(!a.rh);
        QCOMPARE(a.fd, 2);
        QCOMPARE(a.ConcFormatS, QString("<f1><l0>"));
        QVERIFY(a.xlc);
        QVERIFY(!a.xoiu);
        QVERIFY(a.xrh);
        QCOMPARE(e.bounds, (WindowBounds{40, 120, 1000, 700}));
        QCOMPARE(e.passwordPresetMenu, 9);
        const prefs::MoverChoices& m = e.mover;
        // The exclusions are one string, with carriage returns between the names.
        QCOMPARE(m.FolderExclusions, QString("Cache\rLibrary\rTemporary Items"));
        QCOMPARE(m.SMatch, 1);
        QCOMPARE(m.SLoc, QString("/Volumes/Old Server/Users"));
        QCOMPARE(m.CM, 1);
        QCOMPARE(m.SFolder, QString("Documents"));
        QCOMPARE(m.DFolder, QString("Documents/From old server"));
        QCOMPARE(m.DMatch, 0);
        QCOMPARE(m.DLoc, QString("/Users"));
        // The stored -1 differs from the 1 that a missing entry gives, so this value must come
        // from the file.
        QCOMPARE(m.Replace, -1);
        QVERIFY(!m.Verify);
        // A QDateTime built without a zone is local time, so the date read is expected in local
        // time too.
        QCOMPARE(e.lastUpdateCheck, QDateTime(QDate(2014, 6, 30), QTime(17, 45, 9)));
        // Reading a complete file adds nothing.
        QCOMPARE(doc.root->count(), 29); // the 28 entries and one the program does not name
    }

    void aFreshDocumentGetsEveryEntryWithItsDefault()
    {
        QTemporaryDir dir;
        // The directory is new and empty, so the document starts without a file behind it.
        plist doc(dir.filePath("fresh.plist"));
        // The second of slack allows for a date kept in whole seconds: read at 5.9 seconds and cut
        // to 5.0, it would otherwise seem older than this reading.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        const prefs::PreferenceEntries e = prefs::readEntries(*doc.root);
        const prefs::AccountSettings& a = e.accounts;
        QVERIFY(a.passwordpresets.isEmpty());
        QCOMPARE(a.pwformulation, QString("<aw><n2>"));
        QCOMPARE(a.concformat, QString("<f0><l0>"));
        QCOMPARE(a.ConcFormatS, QString("<u8>"));
        // Missing booleans read as true: a missing "LowercaseShortNames" turns lower-casing on.
        QVERIFY(a.pwfun && a.removeaccents && a.removeAccentsShort && a.oip && a.oiu && a.rh && a.xlc && a.xoiu &&
                a.xrh && e.mover.Verify);
        // Unlike the formulas, the case change has no default and stays empty.
        QCOMPARE(a.casechange, QString());
        // Missing bounds stay all zero here; boundsOnScreen is what turns such zeros into a usable
        // window.
        QCOMPARE(e.bounds, WindowBounds());
        // A missing date reads as the present moment, so a new document does not ask for an update
        // check at once.
        QVERIFY(e.lastUpdateCheck >= before);
        // The Mover's subfolders and add-or-replace take the pane's initial choices: empty subfolder texts would
        // migrate whole home folders.
        QCOMPARE(e.mover.SFolder, QString("Documents"));
        QCOMPARE(e.mover.DFolder, QString("Documents"));
        QCOMPARE(e.mover.Replace, 1);
        // This default is written into the document as well, unlike those of the formulas.
        QCOMPARE(doc.root->GetString("MoverSFolder"), QString("Documents"));
        // The keys stand in the order readEntries asks for them, which is not the order
        // writeEntries uses: here PasswordPresetMenu follows Window1, and LastUpdateCheck comes
        // last.
        QCOMPARE(doc.root->types.keys(), QStringList({"PasswordPresets",
                                                      "PasswordFormula",
                                                      "PasswordBasedOnShortName",
                                                      "RealNameRemoveAccents",
                                                      "ShortNameRemoveAccents",
                                                      "UsernameFormula",
                                                      "UsernameCaseChange",
                                                      "OverwriteImportedPassword",
                                                      "OverwriteImportedUsernames",
                                                      "RemoveHyphensFromUsernames",
                                                      "RepeatingUsernameLeadingZeros",
                                                      "ShortNameFormula",
                                                      "LowercaseShortNames",
                                                      "OverwriteImportedShortNames",
                                                      "RemoveHyphensFromShortNames",
                                                      "Window1",
                                                      "PasswordPresetMenu",
                                                      "MoverExclusions",
                                                      "MoverSMatch",
                                                      "MoverSLoc",
                                                      "MoverCM",
                                                      "MoverSFolder",
                                                      "MoverDFolder",
                                                      "MoverDMatch",
                                                      "MoverDLoc",
                                                      "MoverReplace",
                                                      "MoverVerify",
                                                      "LastUpdateCheck"}));
        // The formulas are stored as read, empty; their defaults live in the settings.
        QCOMPARE(doc.root->GetString("UsernameFormula"), QString());
    }

    void wronglyTypedEntriesReadAsTheirFallbacks()
    {
        plist doc(fixture("wrong-types.plist"));
        const prefs::PreferenceEntries e = prefs::readEntries(*doc.root);
        QCOMPARE(e.accounts.concformat, QString("<f0><l0>")); // stored empty: no blank
        QCOMPARE(e.accounts.ConcFormatS, QString("<u8>"));
        // Here the flag comes out false, whereas in a document without the entry it reads as true.
        QVERIFY(!e.accounts.xlc);
        QCOMPARE(e.accounts.fd, -1);
        // An entry that is present but no date gives an invalid one, not the present moment a
        // missing entry gives. updateCheckDue answers false for it.
        QVERIFY(!e.lastUpdateCheck.isValid());
        // Window1 is a plain string in this file, so there is no position to read and the bounds
        // stay zero.
        QCOMPARE(e.bounds, WindowBounds());
        // The setters leave them as they are.
        prefs::writeEntries(*doc.root, e, QDateTime::currentDateTime());
        QCOMPARE(doc.root->GetType("LowercaseShortNames"), QString("string"));
        // Even the valid date passed to writeEntries does not replace the dict.
        QCOMPARE(doc.root->GetType("LastUpdateCheck"), QString("dict"));
        QCOMPARE(doc.root->GetString("Window1"), QString("not a window"));
    }

    void writesInItsOrderAndKeepsWhatItDoesNotName()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("Kavrelund Preferences.plist");
        // The test saves, so it works on a copy and leaves the fixture unchanged.
        QFile::copy(fixture("Kavrelund Preferences.plist"), path);
        // QFile::copy carries the permissions over, so a read-only fixture would give a copy that
        // could not be written.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        // Declared outside the block, so that the values written are still there to compare once
        // the first document is gone.
        prefs::PreferenceEntries e;
        {
            plist doc(path);
            e = prefs::readEntries(*doc.root);
            e.accounts.passwordpresets = QStringList{"<w1>:Username:NoOverwrite:NoLowercase:Only"};
            e.accounts.casechange = "uppercase";
            e.windowTitle = "Kavrelund";
            e.bounds = {25, 130, 900, 600};
            // These are characters XML has to escape, and a carriage return, which an XML parser
            // turns into a line feed when it stands unescaped. All of them must survive the
            // comparison of the mover below.
            e.mover.FolderExclusions = "a & b\r<c>";
            e.mover.SMatch = -1;
            // The date to store is the separate argument; the one in the entries is left over from
            // reading and is not what the file gets.
            prefs::writeEntries(*doc.root, e, QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)));
            doc.Save();
            QVERIFY(!doc.saveFailed);
        }
        plist back(path);
        const prefs::PreferenceEntries again = prefs::readEntries(*back.root);
        QCOMPARE(again.accounts, e.accounts);
        QCOMPARE(again.bounds, e.bounds);
        QCOMPARE(again.mover, e.mover);
        QCOMPARE(again.lastUpdateCheck, QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)));
        // An entry the program does not name must survive reading and saving with its nested
        // content, the ampersand included.
        QCOMPARE(describeTree(back.root->child("FutureSetting")), QString("{kept:string=untouched & unread}"));
        // The list is rebuilt whole and so comes last; every other entry keeps its place.
        QCOMPARE(back.root->types.keys().last(), QString("PasswordPresets"));
        QCOMPARE(back.root->types.keys().first(), QString("PasswordFormula"));
        // Still the 28 named entries and FutureSetting: the rebuilt list replaces the old one and
        // is not added beside it.
        QCOMPARE(back.root->count(), 29);
    }

    void writesEveryEntryIntoAnEmptyDocument()
    {
        plistDict root;
        // Default entries are written too, so that an empty document ends up with the full set of
        // keys.
        prefs::writeEntries(root, prefs::PreferenceEntries(), QDateTime::currentDateTime());
        // In this order PasswordPresetMenu comes third and LastUpdateCheck stands before Window1,
        // so the list cannot be shared with the test of a fresh document.
        QCOMPARE(root.types.keys(), QStringList({"PasswordPresets",
                                                 "PasswordFormula",
                                                 "PasswordPresetMenu",
                                                 "PasswordBasedOnShortName",
                                                 "RealNameRemoveAccents",
                                                 "ShortNameRemoveAccents",
                                                 "UsernameFormula",
                                                 "UsernameCaseChange",
                                                 "OverwriteImportedPassword",
                                                 "OverwriteImportedUsernames",
                                                 "RemoveHyphensFromUsernames",
                                                 "RepeatingUsernameLeadingZeros",
                                                 "ShortNameFormula",
                                                 "LowercaseShortNames",
                                                 "OverwriteImportedShortNames",
                                                 "RemoveHyphensFromShortNames",
                                                 "LastUpdateCheck",
                                                 "Window1",
                                                 "MoverExclusions",
                                                 "MoverSMatch",
                                                 "MoverSLoc",
                                                 "MoverCM",
                                                 "MoverSFolder",
                                                 "MoverDFolder",
                                                 "MoverDMatch",
                                                 "MoverDLoc",
                                                 "MoverReplace",
                                                 "MoverVerify"}));
        // The position is a dict nested in the window's own dict, and zeros are written out
        // instead of being left away.
        QCOMPARE(describeTree(root.child("Window1")),
                 QString("{windowName:string=; WindowPos:dict{left:integer=0; top:integer=0; width:integer=0; "
                         "height:integer=0}}"));
        // An empty preset list is still stored as an array, which keeps the entry's type for the
        // next reading.
        QCOMPARE(root.GetType("PasswordPresets"), QString("array"));
    }

    void formulaDefaults()
    {
        prefs::AccountSettings a;
        // The initial defaults have a space between the name parts and <f1><l0> as the short name;
        // the other function fills an empty short name formula with <u8>.
        prefs::applyInitialFormulaDefaults(a);
        QCOMPARE(QStringList({a.pwformulation, a.concformat, a.ConcFormatS}),
                 QStringList({"<aw><n2>", "<f0> <l0>", "<f1><l0>"}));
        prefs::AccountSettings b;
        // A formula already set must be kept, while the two empty ones beside it are filled.
        b.concformat = "<l0>";
        prefs::applyFormulaDefaults(b);
        QCOMPARE(QStringList({b.pwformulation, b.concformat, b.ConcFormatS}),
                 QStringList({"<aw><n2>", "<l0>", "<u8>"}));
    }

    void bounds_data()
    {
        QTest::addColumn<WindowBounds>("saved");
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<WindowBounds>("bounds");
        const QSize screen(1440, 900);
        // All four values at zero count as nothing saved and give the default window. With a real
        // size, as in the corner row below, a left and top of 0 are kept.
        QTest::newRow("all missing") << WindowBounds{0, 0, 0, 0} << screen << WindowBounds{20, 102, 855, 558};
        QTest::newRow("as saved") << WindowBounds{40, 120, 1000, 700} << screen << WindowBounds{40, 120, 1000, 700};
        QTest::newRow("at the screen's corner") << WindowBounds{0, 0, 900, 600} << screen << WindowBounds{0, 0, 900, 600};
        QTest::newRow("the whole screen")
            << WindowBounds{0, 0, 1440, 900} << screen << WindowBounds{0, 0, 1440, 900};
        // The width is cut to 1440 first. From 500 that still runs off the right edge, so left
        // moves back to 1440 - 1440 = 0.
        QTest::newRow("wider than the screen")
            << WindowBounds{500, 200, 2000, 600} << screen << WindowBounds{0, 200, 1440, 600};
        // 500 + 1410 passes 1440, so left becomes 1440 - 1410 = 30 and the width stays.
        QTest::newRow("runs off the right edge")
            << WindowBounds{500, 200, 1410, 600} << screen << WindowBounds{30, 200, 1410, 600};
        // Only left is pulled back to make room: the height is cut to 900, but top stays at 120,
        // so the window may reach below the screen.
        QTest::newRow("taller than the screen")
            << WindowBounds{40, 120, 900, 5000} << screen << WindowBounds{40, 120, 900, 900};
        QTest::newRow("the largest content size")
            << WindowBounds{40, 120, 32000, 32000} << screen << WindowBounds{0, 120, 1440, 900};
        // On a screen this large the cap of 32000 decides, not the screen.
        QTest::newRow("beyond the largest size on a huge screen")
            << WindowBounds{0, 0, 40000, 40000} << QSize(50000, 50000) << WindowBounds{0, 0, 32000, 32000};
        // A top outside 0 to the screen's height less one is replaced by 102, not moved to the
        // nearest edge. On a height of 900, 899 is the last value kept.
        QTest::newRow("top above the screen")
            << WindowBounds{40, -10, 900, 600} << screen << WindowBounds{40, 102, 900, 600};
        QTest::newRow("top below the screen")
            << WindowBounds{40, 901, 900, 600} << screen << WindowBounds{40, 102, 900, 600};
        QTest::newRow("top at the screen's height")
            << WindowBounds{40, 900, 900, 600} << screen << WindowBounds{40, 102, 900, 600};
        QTest::newRow("top just on the screen")
            << WindowBounds{40, 899, 900, 600} << screen << WindowBounds{40, 899, 900, 600};
        // The smallest size is 855 by 558, and each side below it is raised.
        QTest::newRow("small") << WindowBounds{40, 120, 600, 300} << screen << WindowBounds{40, 120, 855, 558};
        // The smallest size wins over the screen: 900 is cut to 800, then raised to 855. Left
        // stays at 0 although 800 - 855 is negative.
        QTest::newRow("a screen smaller than the smallest window")
            << WindowBounds{0, 0, 900, 600} << QSize(800, 500) << WindowBounds{0, 0, 855, 558};
        // A left past the right edge becomes 20. It is not pulled back to 1440 - 900 = 540, as a
        // window starting on the screen would be.
        QTest::newRow("left on a screen no longer there")
            << WindowBounds{2000, 120, 900, 600} << screen << WindowBounds{20, 120, 900, 600};
        // The right edge lies at -1200 + 900 = -300, so nothing would be visible and left becomes
        // 20. In the next row it lies at 800, and left is kept.
        QTest::newRow("left far to the left")
            << WindowBounds{-1200, 120, 900, 600} << screen << WindowBounds{20, 120, 900, 600};
        QTest::newRow("partly to the left")
            << WindowBounds{-100, 120, 900, 600} << screen << WindowBounds{-100, 120, 900, 600};
        // A plain int sum of left and width would overflow here. The replaced left stays at 20
        // even though 20 + 1440 runs past the edge.
        QTest::newRow("32-bit limits")
            << WindowBounds{INT_MAX, INT_MIN, INT_MAX, INT_MIN} << screen << WindowBounds{20, 102, 1440, 558};
    }
    void bounds()
    {
        QFETCH(WindowBounds, saved);
        QFETCH(QSize, screen);
        QFETCH(WindowBounds, bounds);
        QCOMPARE(prefs::boundsOnScreen(saved, screen), bounds);
    }

    void updateCheck_data()
    {
        QTest::addColumn<QDateTime>("last");
        QTest::addColumn<bool>("due");
        // Five seconds past midnight, so that a few seconds back is already the day before.
        // updateCheck passes the same moment as the present, and the two must stay equal.
        const QDateTime start(QDate(2014, 7, 1), QTime(0, 0, 5));
        QTest::newRow("earlier today") << start.addSecs(-4) << false;
        // The calendar day counts, not 24 hours: 23:59:55 on the day before is due after ten
        // seconds, while 00:00:01 on the same day is not.
        QTest::newRow("yesterday, ten seconds ago") << start.addSecs(-10) << true;
        // A date ahead of the clock is due as well, so a clock once set wrong does not hold back
        // the checks until that day.
        QTest::newRow("a day in the future") << start.addDays(1) << true;
        // A null date is what a wrongly typed entry reads as, and it never makes a check due.
        QTest::newRow("no date") << QDateTime() << false;
    }
    void updateCheck()
    {
        QFETCH(QDateTime, last);
        QFETCH(bool, due);
        QCOMPARE(prefs::updateCheckDue(last, QDateTime(QDate(2014, 7, 1), QTime(0, 0, 5))), due);
    }
};

// Needs no display: the screen is passed in as a QSize, which belongs to Qt Core.
QTEST_GUILESS_MAIN(TestPreferencesFile)
#include "tst_preferencesfile.moc"
