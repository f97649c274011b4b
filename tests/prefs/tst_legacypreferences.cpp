/*
 * Runs the reader of the older preferences file over small fixture files and checks two results:
 * the AccountSettings it fills in place and the LegacyOutcome it returns. Each slot starts with
 * its own settings object, so no state passes between tests and their order does not matter. Some
 * slots set fields beforehand to tell a value the reader wrote from one it left alone. The last
 * two slots use a temporary folder to cover a path that does not exist and one that cannot be read
 * as a file.
 */
#include "TestData.h"
#include "prefs/LegacyPreferences.h"

#include <QTemporaryDir>
#include <QTest>

using prefs::AccountSettings;
using prefs::LegacyOutcome;
using prefs::WindowBounds;

// Taking over the older line-based preferences file.
class TestLegacyPreferences : public QObject
{
    Q_OBJECT

    static LegacyOutcome read(const QString& name, AccountSettings& s)
    {
        return prefs::readLegacyPreferences(QStringLiteral(KAV_TEST_DATA_DIR "/prefs/legacy/") + name, s);
    }

private slots:
    void aMacRomanFileWithCarriageReturns()
    {
        AccountSettings s;
        const LegacyOutcome o = read("mac-roman-cr.txt", s);
        QVERIFY(o.fileExists);
        QVERIFY(o.completed);
        QCOMPARE(s.pwformulation, QString("<aw><n2>"));
        QVERIFY(s.pwfun);              // field 2 "s"
        QVERIFY(!s.removeaccents);     // field 3 empty
        QVERIFY(s.removeAccentsShort); // field 4 "r"
        QCOMPARE(s.concformat, QString::fromUtf8("Élève <f0> <l0>"));
        QCOMPARE(s.casechange, QString("lowercase")); // "TRUE"
        QVERIFY(s.oip);
        QVERIFY(!s.oiu); // "no"
        QVERIFY(s.rh);   // "True"
        QCOMPARE(s.fd, 2);
        QCOMPARE(s.ConcFormatS, QString("<f1><l0>"));
        QVERIFY(!s.xlc);
        QVERIFY(s.xoiu);
        QVERIFY(s.xrh);
        QCOMPARE(s.passwordpresets, QStringList({"<aw><n2>:Username:YesOverwrite:NoLowercase:Pupils",
                                                 "<w1>:Short name:NoOverwrite:YesLowercase:Staff"}));
        QVERIFY(o.automaticChecks);
        QVERIFY(o.checkNow);
        // Comparing against an optional checks that bounds were found as well as their four
        // numbers.
        QCOMPARE(o.bounds, std::optional<WindowBounds>(WindowBounds{40, 120, 1000, 700}));
    }

    void noUpdateCheckAndAShortWindowLine()
    {
        AccountSettings s;
        s.oip = true; // a flag line only ever turns its setting on
        const LegacyOutcome o = read("no-update-check.txt", s);
        QCOMPARE(s.pwformulation, QString("<w1><n4>"));
        QVERIFY(!s.pwfun);
        QCOMPARE(s.concformat, QString());
        QCOMPARE(s.casechange, QString("none"));
        QVERIFY(s.oip);
        QCOMPARE(s.fd, 0); // "abc" is no number
        QCOMPARE(s.passwordpresets, QStringList({"P1"}));
        QVERIFY(!o.automaticChecks);
        QVERIFY(!o.checkNow);
        // The text after "=" runs up to the next "=".
        QCOMPARE(o.bounds, std::optional<WindowBounds>(WindowBounds{0, 50, 600, 300}));
        // The outcome keeps the bounds as read; fitting them to a screen is a separate call. On
        // 1440 by 900 it turns 0, 50, 600, 300 into 20, 102, 855, 558.
        QCOMPARE(prefs::legacyBoundsOnScreen(*o.bounds, QSize(1440, 900)), (WindowBounds{20, 102, 855, 558}));
    }

    void withoutAnUpdateLineTheRestIsConsumed()
    {
        AccountSettings s;
        const LegacyOutcome o = read("no-update-line.txt", s);
        QCOMPARE(s.casechange, QString("uppercase"));
        QVERIFY(s.oip && s.oiu && s.rh && s.xlc && s.xoiu && s.xrh);
        QVERIFY(s.passwordpresets.isEmpty());
        QVERIFY(!o.bounds);
        QVERIFY(o.automaticChecks);
        QVERIFY(o.checkNow);
        QVERIFY(o.completed);
    }

    void missingLinesReadEmpty()
    {
        AccountSettings s;
        // With these values set first, an empty result proves that a missing line overwrites the
        // setting instead of leaving it.
        s.concformat = "before";
        s.casechange = "before";
        const LegacyOutcome o = read("short.txt", s);
        QCOMPARE(s.pwformulation, QString("<aw>"));
        QCOMPARE(s.concformat, QString());
        QCOMPARE(s.casechange, QString());
        QVERIFY(o.checkNow);
        QVERIFY(!o.bounds);
    }

    void otherWordsAreNotTheirLines()
    {
        AccountSettings s;
        const LegacyOutcome o = read("other-word.txt", s);
        // "xNoUpdateCheck" contains UpdateCheck but is not NoUpdateCheck.
        QVERIFY(o.automaticChecks);
        // An empty line between two presets stays as an entry of its own, so later presets keep
        // their positions.
        QCOMPARE(s.passwordpresets, QStringList({"A", "", "B"}));
        QVERIFY(!o.bounds);
    }

    void noFile()
    {
        QTemporaryDir dir;
        AccountSettings s;
        s.pwformulation = "kept";
        const LegacyOutcome o = prefs::readLegacyPreferences(dir.filePath("Kavrelund Preferences"), s);
        QVERIFY(!o.fileExists);
        QVERIFY(!o.completed);
        QVERIFY(o.automaticChecks);
        QVERIFY(o.checkNow);
        // Unlike a file that is too short, an absent file leaves earlier settings untouched.
        QCOMPARE(s.pwformulation, QString("kept"));
    }

    void aFileThatCannotBeReadStopsAtOnce()
    {
        QTemporaryDir dir;
        AccountSettings s;
        const LegacyOutcome o = prefs::readLegacyPreferences(dir.path(), s); // a folder
        QVERIFY(o.fileExists);
        QVERIFY(!o.completed);
        QVERIFY(o.automaticChecks);
        // This tells the two failures apart: an absent file still asks for a check now, an
        // unreadable one does not.
        QVERIFY(!o.checkNow);
        QCOMPARE(s, AccountSettings());
    }
};

// No window system is needed, since the screen size is passed in as a plain QSize.
QTEST_GUILESS_MAIN(TestLegacyPreferences)
#include "tst_legacypreferences.moc"
