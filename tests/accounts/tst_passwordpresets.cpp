/*
 * Checks how a saved password preset is parsed from its stored string, labelled, and written back.
 * Each function ending in _data fills a table, and the test of the same name fetches its columns
 * by name, so a column must be renamed in both places. Reading tolerates missing fields and odd
 * words, while writing produces one spelling; the round trip holds for formulas and names without
 * a colon. Further tests pin the built-in entries with their list indexes, and the removal of
 * colons from a string.
 */
#include "accounts/PasswordPresets.h"

#include <QTest>

using namespace accountsrules;

// A custom type used as a test column must be known to the metatype system, and the macro has to
// stand outside any namespace.
Q_DECLARE_METATYPE(accountsrules::PasswordPreset)

// The stored form of a saved password preset: five ":"-separated fields, read leniently, written canonically.
class TestPasswordPresets : public QObject
{
    Q_OBJECT
private slots:
    void reading_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<PasswordPreset>("preset");
        QTest::addColumn<QString>("label");
        QTest::newRow("unnamed") << "<aw0><n2>:Username:NoOverwrite:NoLowercase:"
                                 << PasswordPreset{"<aw0><n2>", false, false, false, ""} << "<aw0><n2>";
        QTest::newRow("named, short name, both boxes")
            << "<fw0><n4>:Short name:YesOverwrite:YesLowercase:Year 7"
            << PasswordPreset{"<fw0><n4>", true, true, true, "Year 7"} << "Year 7";
        QTest::newRow("words in any letter case")
            << "x:username:yesoverwrite:YESLOWERCASE:Kids" << PasswordPreset{"x", false, true, true, "Kids"} << "Kids";
        QTest::newRow("missing fields") << "x:Username" << PasswordPreset{"x", false, false, false, ""} << "x";
        // Only the complete words count: "User name" with a blank is not "Username", and "Yes" or
        // "True" ticks neither box.
        QTest::newRow("other words mean short name, unticked")
            << "x:User name:Yes:True:n" << PasswordPreset{"x", true, false, false, "n"} << "n";
        // The absent second field is not "Username" either, so an empty string reads as based on
        // the short name.
        QTest::newRow("empty string") << "" << PasswordPreset{"", true, false, false, ""} << "";
        // Fields are taken by position: b is not "Username", "Username" is not "YesOverwrite",
        // "YesOverwrite" is not "YesLowercase", and the fifth field, "NoLowercase", becomes the
        // name. The sixth is ignored.
        QTest::newRow("a colon in the formula shifts the fields")
            << "a:b:Username:YesOverwrite:NoLowercase:Name" << PasswordPreset{"a", true, false, false, "NoLowercase"}
            << "NoLowercase";
        QTest::newRow("a colon in the name cuts it") << "f:Username:NoOverwrite:NoLowercase:Class:B"
                                                     << PasswordPreset{"f", false, false, false, "Class"} << "Class";
    }
    void reading()
    {
        QFETCH(QString, stored);
        QFETCH(PasswordPreset, preset);
        QFETCH(QString, label);
        const PasswordPreset read = readPreset(stored);
        QCOMPARE(read.formula, preset.formula);
        QCOMPARE(read.basedOnShortName, preset.basedOnShortName);
        QCOMPARE(read.overwriteImported, preset.overwriteImported);
        QCOMPARE(read.lowercase, preset.lowercase);
        QCOMPARE(read.name, preset.name);
        // The label is the name, or the formula when the name is empty.
        QCOMPARE(presetLabel(stored), label);
    }

    void writingIsCanonical_data()
    {
        QTest::addColumn<PasswordPreset>("preset");
        QTest::addColumn<QString>("stored");
        QTest::newRow("unnamed ends with a colon")
            << PasswordPreset{"<aw0><n2>", false, false, false, ""} << "<aw0><n2>:Username:NoOverwrite:NoLowercase:";
        QTest::newRow("all on") << PasswordPreset{"<u0>", true, true, true, "Staff"}
                                << "<u0>:Short name:YesOverwrite:YesLowercase:Staff";
    }
    void writingIsCanonical()
    {
        QFETCH(PasswordPreset, preset);
        QFETCH(QString, stored);
        QCOMPARE(writePreset(preset), stored);
        QVERIFY(readPreset(stored) == preset);
    }

    void everyPresetWithoutColonsRoundTrips()
    {
        // Each bit drives one flag, so 0 to 7 covers all eight combinations; 5, for example, is
        // short name and lower case without overwrite.
        for (int bits = 0; bits < 8; ++bits) {
            for (const QString& name : {QString(), QString("Class 3B"), QString::fromUtf8("Ünïcode name")}) {
                const PasswordPreset p{"<fw3><n2>-x", bool(bits & 1), bool(bits & 2), bool(bits & 4), name};
                QVERIFY(readPreset(writePreset(p)) == p);
            }
        }
    }

    void builtinEntries()
    {
        const auto& b = builtinPresets();
        QCOMPARE(int(b.size()), 8);
        QCOMPARE(QString(b[0].label), QString("word# ASIP 1"));
        QCOMPARE(QString(b[0].formula), QString("<aw0><n2>"));
        QCOMPARE(QString(b[3].formula), QString("<fw0>-<sw0>"));
        QCOMPARE(QString(b[5].label), QString("username 3 character"));
        QCOMPARE(QString(b[5].formula), QString("<u3>"));
        QCOMPARE(QString(b[7].label), QString("word# Rostaline (7)"));
        QCOMPARE(QString(b[7].formula), QString("<aw0><n1>"));
        // The built-in entries occupy indexes 0 to 7, so both constants must move when an entry is
        // added or removed.
        QCOMPARE(PresetSeparatorIndex, 8);
        QCOMPARE(FirstSavedPresetIndex, 9);
    }

    void fieldSeparatorIsTakenOut()
    {
        QCOMPARE(withoutFieldSeparator("a:b::c"), QString("abc"));
        QCOMPARE(withoutFieldSeparator("<fw0><n2>"), QString("<fw0><n2>"));
    }
};

QTEST_GUILESS_MAIN(TestPasswordPresets)
#include "tst_passwordpresets.moc"
