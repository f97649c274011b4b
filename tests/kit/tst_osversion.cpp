/*
 * Checks how kit reads a system version string and how it reports the release it emulates. The
 * parser runs over accepted and refused texts; an emulated release is set from a configured text,
 * reported as a string and sent back through the same parser to compare its numbers. The emulated
 * release outlasts the call that sets it, so the cases share that state and it has to be put back
 * after each one.
 */
#include "kit/OSVersion.h"

#include <QTest>

using namespace kit;

class TestOSVersion : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after each test function and each data row. The null string brings back
    // the default release, so defaultRelease finds it whatever ran before.
    void cleanup() { setEmulatedVersion(QString()); }

    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<int>("bug");
        QTest::newRow("full form") << "Version 10.6.8 (Build 10K549)" << true << 10 << 6 << 8;
        // A missing third number is accepted and reads as 0.
        QTest::newRow("no bug-fix number") << "Version 10.10 (Build 14A389)" << true << 10 << 10 << 0;
        QTest::newRow("plain") << "10.9.5" << true << 10 << 9 << 5;
        QTest::newRow("plain two parts") << "10.7" << true << 10 << 7 << 0;
        QTest::newRow("no build part") << "Version 10.11.6" << true << 10 << 11 << 6;
        QTest::newRow("blanks and case") << "  version 10.8.5  (build 12F45) " << true << 10 << 8 << 5;
        // Each part is a whole number, not a single digit: 10.4.11 gives 11 for the last one.
        QTest::newRow("two-digit bug fix") << "Version 10.4.11 (Build 8S2167)" << true << 10 << 4 << 11;
        QTest::newRow("empty") << "" << false << 0 << 0 << 0;
        QTest::newRow("garbage") << "garbage" << false << 0 << 0 << 0;
        QTest::newRow("major only") << "10" << false << 0 << 0 << 0;
        QTest::newRow("four parts") << "10.9.5.1" << false << 0 << 0 << 0;
        QTest::newRow("letters in number") << "Version 10.9.x (Build 1)" << false << 0 << 0 << 0;
        QTest::newRow("trailing text") << "10.9.5 beta" << false << 0 << 0 << 0;
        QTest::newRow("unclosed build") << "Version 10.9.5 (Build 13F34" << false << 0 << 0 << 0;
        // Well formed, but refused for its major number: 10 is the major in the accepted rows. The
        // same holds for 12.5 below, which has the shape of 10.7.
        QTest::newRow("later major") << "Version 11.2.3 (Build 20D91)" << false << 0 << 0 << 0;
        QTest::newRow("Debian release") << "12.5" << false << 0 << 0 << 0;
        QTest::newRow("kernel release") << "Linux 6.1.0-18-amd64" << false << 0 << 0 << 0;
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(int, bug);
        // No row expects -7, so an output the parser left untouched would fail. Refused text must
        // therefore set all three to 0.
        int ma = -7, mi = -7, bu = -7;
        QCOMPARE(parseVersionString(text, &ma, &mi, &bu), ok);
        QCOMPARE(ma, major);
        QCOMPARE(mi, minor);
        QCOMPARE(bu, bug);
        // The outputs are optional: with null pointers the verdict must be the same.
        QCOMPARE(parseVersionString(text, nullptr, nullptr, nullptr), ok);
    }

    void defaultRelease()
    {
        QCOMPARE(operatingSystemVersionString(), QStringLiteral("Version 10.10.5 (Build 14F27)"));
    }

    void emulatedRelease_data()
    {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<int>("minor");
        QTest::addColumn<int>("bug");
        QTest::addColumn<QString>("string");
        // The expected text stops after "(Build " because this configuration names no build; the
        // closing bracket is checked on its own.
        QTest::newRow("plain") << "10.6.8" << 6 << 8 << "Version 10.6.8 (Build ";
        QTest::newRow("two parts") << "10.9" << 9 << 0 << "Version 10.9 (Build ";
        QTest::newRow("full form keeps its build")
            << "Version 10.7.5 (Build 11G63)" << 7 << 5 << "Version 10.7.5 (Build 11G63)";
    }

    // The string reads back through the parser as the numbers configured.
    void emulatedRelease()
    {
        QFETCH(QString, configured);
        QFETCH(int, minor);
        QFETCH(int, bug);
        QFETCH(QString, string);
        QVERIFY(setEmulatedVersion(configured));
        QVERIFY2(operatingSystemVersionString().startsWith(string), qPrintable(operatingSystemVersionString()));
        QVERIFY(operatingSystemVersionString().endsWith(QLatin1Char(')')));
        int ma = 0, mi = 0, bu = 0;
        QVERIFY(parseVersionString(operatingSystemVersionString(), &ma, &mi, &bu));
        QCOMPARE(ma, 10);
        QCOMPARE(mi, minor);
        QCOMPARE(bu, bug);
    }

    void badConfigurationKeepsTheRelease()
    {
        QVERIFY(setEmulatedVersion("10.6.8"));
        // Right in shape but with major 13: the call returns false and 10.6.8 stays in force.
        QVERIFY(!setEmulatedVersion("13.1"));
        QVERIFY(!setEmulatedVersion("Debian 12"));
        QVERIFY(operatingSystemVersionString().startsWith(QStringLiteral("Version 10.6.8 ")));
        QVERIFY(setEmulatedVersion(QString()));
        QCOMPARE(operatingSystemVersionString(), QStringLiteral("Version 10.10.5 (Build 14F27)"));
    }
};

QTEST_GUILESS_MAIN(TestOSVersion)
#include "tst_osversion.moc"
