#include "export/server/SetupSettings.h"

#include "TestData.h"

#include <QFile>
#include <QTest>

// The users export set-up's rules without its window: numbers, IDs, the mail attribute and the preset file lines.
class TestSetupSettings : public QObject
{
    Q_OBJECT

    static QString fixture(const QString& name)
    {
        QFile file(QStringLiteral(KAV_TEST_DATA_DIR "/export/server/setup/") + name);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private slots:
    void quotaBytesFromMegabytes_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("stored");
        QTest::newRow("100 MB") << "100"
                                << "104857600";
        QTest::newRow("one and a half MB") << "1.5"
                                           << "1572864";
        QTest::newRow("zero is no quota") << "0"
                                          << "";
        QTest::newRow("empty is no quota") << ""
                                           << "";
        QTest::newRow("no number is no quota") << "abc"
                                               << "";
        QTest::newRow("a negative quota is no quota") << "-5"
                                                      << "";
        QTest::newRow("leading number") << "20MB"
                                        << "20971520";
        QTest::newRow("beyond 32 bits") << "10000000"
                                        << "10485760000000";
    }
    void quotaBytesFromMegabytes()
    {
        QFETCH(QString, field);
        QFETCH(QString, stored);
        QCOMPARE(userssetup::quotaBytes(field), stored);
        // Whatever was stored shows again as the megabytes that lead back to it.
        QCOMPARE(userssetup::quotaBytes(userssetup::quotaMegabytes(stored)), stored);
    }

    void quotaShownAgain_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("none stored") << ""
                                     << "0";
        QTest::newRow("100 MB") << "104857600"
                                << "100";
        QTest::newRow("a fraction") << "1572864"
                                    << "1.5";
    }
    void quotaShownAgain()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QCOMPARE(userssetup::quotaMegabytes(stored), shown);
    }

    void userIdStart_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::newRow("99") << "99" << false;
        QTest::newRow("100") << "100" << true;
        QTest::newRow("1025") << "1025" << true;
        QTest::newRow("largest 32-bit") << "2147483647" << true;
        QTest::newRow("one above 32-bit") << "2147483648" << false;
        QTest::newRow("the old upper edge") << "4294967295" << false;
        QTest::newRow("ten digits of nines") << "9999999999" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("no digits") << "abc" << false;
        QTest::newRow("negative") << "-1025" << false;
        QTest::newRow("leading number") << "500x" << true;
    }
    void userIdStart()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        const userssetup::IdCheck check = userssetup::checkUserIdStart(text);
        QCOMPARE(check.ok, ok);
        if (!ok) {
            QCOMPARE(check.message, QString("User ID is out of range."));
            QCOMPARE(check.explanation, QString("User ID must be above 99 and below 2,147,483,648."));
        }
    }

    void groupId_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("stored");
        QTest::newRow("20") << "20" << true << 20;
        QTest::newRow("zero") << "0" << true << 0;
        QTest::newRow("empty is 0") << "" << true << 0;
        QTest::newRow("no digits is 0") << "staff" << true << 0;
        QTest::newRow("minus five") << "-5" << true << -5;
        QTest::newRow("largest 32-bit") << "2147483647" << true << 2147483647;
        QTest::newRow("one above 32-bit") << "2147483648" << false << 0;
        QTest::newRow("the old upper edge") << "4294967295" << false << 0;
        QTest::newRow("far below") << "-2147483649" << false << 0;
    }
    void groupId()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(int, stored);
        const userssetup::IdCheck check = userssetup::checkGroupId(text);
        QCOMPARE(check.ok, ok);
        if (ok)
            QCOMPARE(userssetup::toInt32(userssetup::numericValue(text)), stored);
        else
            QCOMPARE(check.message, QString("Group ID is out of range"));
    }

    void wholeNumbers_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("1025") << 1025.0 << "1025";
        QTest::newRow("negative") << -5.0 << "-5";
        QTest::newRow("rounded") << 1025.6 << "1026";
        QTest::newRow("beyond 32 bits") << 104857600000.0 << "104857600000";
    }
    void wholeNumbers()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(userssetup::wholeNumber(value), text);
    }

    void mailAttributeText_data()
    {
        using userssetup::MailAccess;
        using userssetup::MailState;
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("access");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("quota");
        QTest::addColumn<QString>("file");
        QTest::newRow("off") << int(MailState::None) << int(MailAccess::Unset) << ""
                             << ""
                             << "mail-off.txt";
        QTest::newRow("enabled, POP only") << int(MailState::Enabled) << int(MailAccess::PopOnly) << "mail.school.lan"
                                           << "200"
                                           << "mail-enabled-pop-only.txt";
        QTest::newRow("forward, IMAP only") << int(MailState::Forward) << int(MailAccess::ImapOnly) << "mail.school.lan"
                                            << "50"
                                            << "mail-forward-imap-only.txt";
        QTest::newRow("typed texts are escaped") << int(MailState::None) << int(MailAccess::Both)
                                                 << "a&b</string><key>kMailAccountState</key><string>Enabled"
                                                 << "10"
                                                 << "mail-escaped.txt";
    }
    void mailAttributeText()
    {
        QFETCH(int, state);
        QFETCH(int, access);
        QFETCH(QString, location);
        QFETCH(QString, quota);
        QFETCH(QString, file);
        const userssetup::MailSettings mail{userssetup::MailState(state), userssetup::MailAccess(access), location,
                                            quota};
        const QString expected = fixture(file);
        QVERIFY(!expected.isEmpty());
        QCOMPARE(userssetup::mailAttribute(mail), expected);

        // Read back, the text gives the same choices and texts; an access left unchosen reads as both.
        userssetup::MailSettings back = userssetup::readMailAttribute(expected);
        userssetup::MailSettings want = mail;
        if (want.access == userssetup::MailAccess::Unset)
            want.access = userssetup::MailAccess::Both;
        QCOMPARE(int(back.state), int(want.state));
        QCOMPARE(int(back.access), int(want.access));
        QCOMPARE(back.location, want.location);
        QCOMPARE(back.quota, want.quota);
    }

    void mailStateComesFromItsKeyOnly_data()
    {
        QTest::addColumn<QString>("location");
        QTest::newRow("a server named after a state") << "mail-enabled.school.lan";
        QTest::newRow("the state's text in capitals") << "ENABLED";
        QTest::newRow("a forward server") << "<string>Forward</string>";
    }
    void mailStateComesFromItsKeyOnly()
    {
        QFETCH(QString, location);
        const userssetup::MailSettings off{userssetup::MailState::None, userssetup::MailAccess::Unset, location, ""};
        const userssetup::MailSettings back = userssetup::readMailAttribute(userssetup::mailAttribute(off));
        QCOMPARE(int(back.state), int(userssetup::MailState::None));
        QCOMPARE(back.location, location);
    }

    void mailAttributeNeverStored()
    {
        const userssetup::MailSettings back = userssetup::readMailAttribute(QString());
        QCOMPARE(int(back.state), int(userssetup::MailState::None));
        QCOMPARE(int(back.access), int(userssetup::MailAccess::Unset));
        QVERIFY(back.location.isEmpty());
        QVERIFY(back.quota.isEmpty());
    }

    void presetLinesRoundTrip()
    {
        const QString text = fixture(QStringLiteral("every-control.preset"));
        const QList<userssetup::PresetRecord> records = userssetup::readPresetText(text);
        QCOMPARE(records.size(), 28 + 16); // 28 single keys and 16 group rows
        QCOMPARE(userssetup::presetText(records), text);
    }

    void presetLinesAreReadAsTheWriterSpellsThem()
    {
        const QList<userssetup::PresetRecord> records =
            userssetup::readPresetText(fixture(QStringLiteral("hand-edited.preset")));
        QCOMPARE(records.first(), (userssetup::PresetRecord{"Shell", "/bin/tcsh", ""}));
        QCOMPARE(records.at(1), (userssetup::PresetRecord{"Comment", "first", ""}));
        // Unknown keys, an empty line and a line without a tab are left out; a third field is cut off.
        QCOMPARE(records.at(2), (userssetup::PresetRecord{"Picturepath", "/pics/<sname>.jpg", ""}));
        QCOMPARE(records.at(6), (userssetup::PresetRecord{"POPIMAP", "weird", ""}));
        QCOMPARE(records.at(7), (userssetup::PresetRecord{"Comment", "second", ""}));
        QCOMPARE(records.at(8), (userssetup::PresetRecord{"GroupList", "class01", "3001"}));
        QCOMPARE(records.at(28), (userssetup::PresetRecord{"GroupList", "noid", ""}));
        QCOMPARE(records.last(), (userssetup::PresetRecord{"WinHD", "q", ""}));
    }

    void lineBreaksInValuesStartNoRecord()
    {
        const QList<userssetup::PresetRecord> written{{"Sharepoint", "/Network/Servers\r\nShell\t/bin/evil", ""},
                                                      {"AFPURL", "host\r/Users", ""}};
        const QString text = userssetup::presetText(written);
        QCOMPARE(text, QString("Sharepoint\t/Network/ServersShell\t/bin/evil\nAFPURL\thost/Users\n"));
        const QList<userssetup::PresetRecord> read = userssetup::readPresetText(text);
        QCOMPARE(read.size(), 2);
        QCOMPARE(read.at(0).key, QString("Sharepoint"));
    }

    void presetNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("usable");
        QTest::newRow("plain") << "Year 9" << true;
        QTest::newRow("with accents") << "Élèves 2027" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("None") << "None" << false;
        QTest::newRow("none in small letters") << "none" << false;
        QTest::newRow("a path") << "a/b" << false;
        QTest::newRow("up a level") << ".." << false;
        QTest::newRow("out of the folder") << "../Kavrelund Preferences.plist" << false;
        QTest::newRow("hidden") << ".hidden" << false;
        QTest::newRow("a tab") << "a\tb" << false;
        QTest::newRow("a line break") << "a\nb" << false;
    }
    void presetNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, usable);
        QCOMPARE(userssetup::isUsablePresetName(name), usable);
    }
};

QTEST_GUILESS_MAIN(TestSetupSettings)
#include "tst_setupsettings.moc"
