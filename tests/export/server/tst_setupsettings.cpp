/*
 * Pins down the conversions between what is typed into the set-up fields and what is stored: quota
 * text to bytes and back, range checks on IDs, the mail attribute's XML text and the tab-separated
 * preset lines. Most tests are data-driven: a function ending in _data fills a table, and Qt Test
 * runs the function of the same name once per row. Where a form is both written and read, the
 * tests feed the writer's output back to the reader, so the two sides must change together. The
 * expected mail and preset texts come from fixture files and are compared exactly. The tests share
 * no state, so their order does not matter.
 */
#include "export/server/SetupSettings.h"

#include "TestData.h"

#include <QFile>
#include <QTest>

// Lets the record type serve as a column in addColumn and QFETCH. The macro specialises a Qt
// template, so it has to stand at global scope with the fully qualified name.
Q_DECLARE_METATYPE(exportusers::setup::PresetRecord)

// The users export set-up's rules without its window: numbers, IDs, the mail attribute and the preset file lines.
class TestSetupSettings : public QObject
{
    Q_OBJECT

    static QString fixture(const QString& name)
    {
        // A file that cannot be opened gives an empty string, not an error, so a caller has to
        // notice that itself. The file is opened without the Text flag, which keeps its line ends
        // as they are for the exact comparisons.
        QFile file(QStringLiteral(KAV_TEST_DATA_DIR "/export/server/setup/") + name);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private slots:
    void quotaBytesFromMegabytes_data()
    {
        // The field holds megabytes and the stored text holds bytes, with 1 MB as 1048576 bytes:
        // 1.5 gives 1572864.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("stored");
        QTest::newRow("100 MB") << "100"
                                << "104857600";
        QTest::newRow("one and a half MB") << "1.5"
                                           << "1572864";
        // Zero, empty, negative and non-numeric input all come out as an empty string, so "no
        // quota" has a single stored form.
        QTest::newRow("zero is no quota") << "0"
                                          << "";
        QTest::newRow("empty is no quota") << ""
                                           << "";
        QTest::newRow("no number is no quota") << "abc"
                                               << "";
        QTest::newRow("a negative quota is no quota") << "-5"
                                                      << "";
        // Reading stops at the first character that is no longer part of the number, so 20MB
        // counts as 20 and gives 20 x 1048576 = 20971520.
        QTest::newRow("leading number") << "20MB"
                                        << "20971520";
        // 10000000 x 1048576 is far above 4294967295, so this row fails if the product ever passes
        // through a 32-bit integer.
        QTest::newRow("beyond 32 bits") << "10000000"
                                        << "10485760000000";
    }
    void quotaBytesFromMegabytes()
    {
        QFETCH(QString, field);
        QFETCH(QString, stored);
        QCOMPARE(exportusers::setup::quotaBytes(field), stored);
        // Whatever was stored shows again as the megabytes that lead back to it.
        QCOMPARE(exportusers::setup::quotaBytes(exportusers::setup::quotaMegabytes(stored)), stored);
    }

    void quotaShownAgain_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        // An empty stored quota shows as 0, and 0 is stored as empty again, which is why the round
        // trip above also holds for the rows without a quota.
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
        QCOMPARE(exportusers::setup::quotaMegabytes(stored), shown);
    }

    void userIdStart_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        // The accepted range is 100 to 2147483647, both included; 99 and 2147483648 are the
        // nearest values on the wrong side.
        QTest::newRow("99") << "99" << false;
        QTest::newRow("100") << "100" << true;
        QTest::newRow("1025") << "1025" << true;
        QTest::newRow("largest 32-bit") << "2147483647" << true;
        QTest::newRow("one above 32-bit") << "2147483648" << false;
        // 4294967295 still fits an unsigned 32-bit number, but the limit is the signed one, so it
        // is refused.
        QTest::newRow("the old upper edge") << "4294967295" << false;
        QTest::newRow("ten digits of nines") << "9999999999" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("no digits") << "abc" << false;
        QTest::newRow("negative") << "-1025" << false;
        // The check takes the leading number, here 500, and ignores the rest; text without digits
        // is refused.
        QTest::newRow("leading number") << "500x" << true;
    }
    void userIdStart()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        const exportusers::setup::IdCheck check = exportusers::setup::checkUserIdStart(text);
        QCOMPARE(check.ok, ok);
        // The texts are compared on refused rows only; what they hold after a successful check is
        // left open.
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
        // Unlike the user ID, a group ID may be 0, and text without a number counts as 0 instead
        // of being refused.
        QTest::newRow("20") << "20" << true << 20;
        QTest::newRow("zero") << "0" << true << 0;
        QTest::newRow("empty is 0") << "" << true << 0;
        QTest::newRow("no digits is 0") << "staff" << true << 0;
        QTest::newRow("minus five") << "-5" << false << 0;
        QTest::newRow("minus one") << "-1" << false << 0;
        // The part after the point is dropped before the sign matters: -0.5 becomes 0 and passes,
        // while -1 is still below zero and fails.
        QTest::newRow("a fraction below zero is 0") << "-0.5" << true << 0;
        QTest::newRow("largest 32-bit") << "2147483647" << true << 2147483647;
        // On refused rows the third column is a filler; the test does not compare it.
        QTest::newRow("one above 32-bit") << "2147483648" << false << 0;
        QTest::newRow("the old upper edge") << "4294967295" << false << 0;
        // One below the smallest signed 32-bit number. If it wrapped around it would turn into
        // 2147483647 and look valid, so the range has to be checked before the value is narrowed.
        QTest::newRow("far below") << "-2147483649" << false << 0;
    }
    void groupId()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(int, stored);
        const exportusers::setup::IdCheck check = exportusers::setup::checkGroupId(text);
        QCOMPARE(check.ok, ok);
        // toInt32 is called only for text the check has accepted, which is the order to keep:
        // check first, then convert.
        if (ok)
            QCOMPARE(exportusers::setup::toInt32(exportusers::setup::numericValue(text)), stored);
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
        // The value is rounded to the nearest whole number, not cut off, so 1025.6 gives 1026.
        QTest::newRow("rounded") << 1025.6 << "1026";
        // All twelve digits must appear. Qt's default text for a double would switch to an
        // exponent here, and a 32-bit integer could not hold the value.
        QTest::newRow("beyond 32 bits") << 104857600000.0 << "104857600000";
    }
    void wholeNumbers()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(exportusers::setup::wholeNumber(value), text);
    }

    void mailAttributeText_data()
    {
        using exportusers::setup::MailAccess;
        using exportusers::setup::MailState;
        // The two enums travel through the table as int and are cast back in the test.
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
        // The location closes its own string element and brings a second kMailAccountState key.
        // Unless the markup characters are escaped, the text would state Enabled although the
        // chosen state is None.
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
        const exportusers::setup::MailSettings mail{exportusers::setup::MailState(state), exportusers::setup::MailAccess(access), location,
                                            quota};
        const QString expected = fixture(file);
        // A missing fixture reads as an empty string, so this stops the test at the real cause
        // instead of at a puzzling text difference.
        QVERIFY(!expected.isEmpty());
        QCOMPARE(exportusers::setup::mailAttribute(mail), expected);

        // Read back, the text gives the same choices and texts; an access left unchosen reads as both.
        exportusers::setup::MailSettings back = exportusers::setup::readMailAttribute(expected);
        // The expected result is a copy of the input with one change, because the written text
        // does not keep Unset apart from Both.
        exportusers::setup::MailSettings want = mail;
        if (want.access == exportusers::setup::MailAccess::Unset)
            want.access = exportusers::setup::MailAccess::Both;
        QCOMPARE(int(back.state), int(want.state));
        QCOMPARE(int(back.access), int(want.access));
        QCOMPARE(back.location, want.location);
        QCOMPARE(back.quota, want.quota);
    }

    void mailStateComesFromItsKeyOnly_data()
    {
        QTest::addColumn<QString>("location");
        // Each location holds a state's name while the mail itself is off, so a reader that
        // searches the whole text for such a word, instead of the value after the state key,
        // returns the wrong state.
        QTest::newRow("a server named after a state") << "mail-enabled.school.lan";
        QTest::newRow("the state's text in capitals") << "ENABLED";
        QTest::newRow("a forward server") << "<string>Forward</string>";
    }
    void mailStateComesFromItsKeyOnly()
    {
        QFETCH(QString, location);
        const exportusers::setup::MailSettings off{exportusers::setup::MailState::None, exportusers::setup::MailAccess::Unset, location, ""};
        const exportusers::setup::MailSettings back = exportusers::setup::readMailAttribute(exportusers::setup::mailAttribute(off));
        QCOMPARE(int(back.state), int(exportusers::setup::MailState::None));
        QCOMPARE(back.location, location);
    }

    void mailAttributeNeverStored()
    {
        // With no text at all the access stays Unset; only an attribute that was written reads
        // back as Both. The two cases must stay distinct.
        const exportusers::setup::MailSettings back = exportusers::setup::readMailAttribute(QString());
        QCOMPARE(int(back.state), int(exportusers::setup::MailState::None));
        QCOMPARE(int(back.access), int(exportusers::setup::MailAccess::Unset));
        QVERIFY(back.location.isEmpty());
        QVERIFY(back.quota.isEmpty());
    }

    void presetLinesRoundTrip()
    {
        const QString text = fixture(QStringLiteral("every-control.preset"));
        const QList<exportusers::setup::PresetRecord> records = exportusers::setup::readPresetText(text);
        // The count comes before the text comparison, so a key the reader drops shows up as a
        // number that is too low.
        QCOMPARE(records.size(), 28 + 16); // 28 single keys and 16 group rows
        // Equality of the whole text means that the order of the records, their spelling and the
        // final line break all survive.
        QCOMPARE(exportusers::setup::presetText(records), text);
    }

    void presetLinesAreReadAsTheWriterSpellsThem()
    {
        const QList<exportusers::setup::PresetRecord> records =
            exportusers::setup::readPresetText(fixture(QStringLiteral("hand-edited.preset")));
        // Positions count the records kept, not the lines of the file: a line that is left out
        // moves the later ones up.
        QCOMPARE(records.first(), (exportusers::setup::PresetRecord{"Shell", "/bin/tcsh", ""}));
        QCOMPARE(records.at(1), (exportusers::setup::PresetRecord{"Comment", "first", ""}));
        // Unknown keys, an empty line and a line without a tab are left out; a third field is cut off.
        QCOMPARE(records.at(2), (exportusers::setup::PresetRecord{"Picturepath", "/pics/<sname>.jpg", ""}));
        // The reader does not judge values: an odd one under a known key is passed on as it
        // stands.
        QCOMPARE(records.at(6), (exportusers::setup::PresetRecord{"POPIMAP", "weird", ""}));
        // A key may occur twice. Both Comment records are kept, in file order, instead of the
        // later one replacing the earlier.
        QCOMPARE(records.at(7), (exportusers::setup::PresetRecord{"Comment", "second", ""}));
        QCOMPARE(records.at(8), (exportusers::setup::PresetRecord{"GroupList", "class01", "3001"}));
        // A group row without an ID is kept, with an empty third field.
        QCOMPARE(records.at(28), (exportusers::setup::PresetRecord{"GroupList", "noid", ""}));
        QCOMPARE(records.last(), (exportusers::setup::PresetRecord{"WinHD", "q", ""}));
    }

    // A line break or a tab in a value becomes a blank: each value reads back as one value, in its own field,
    // and no two paths are ever joined into one never typed.
    void lineBreaksAndTabsInValuesStartNoRecord_data()
    {
        using exportusers::setup::PresetRecord;
        // The columns follow one record through its life: as handed to the writer, as its line in
        // the file, and as the reader returns it.
        QTest::addColumn<PresetRecord>("written");
        QTest::addColumn<QString>("line");
        QTest::addColumn<PresetRecord>("read");
        QTest::newRow("LF between two paths") << PresetRecord{"DORURPath", "/Network/Users\n/Network/Groups", ""}
                                              << "DORURPath\t/Network/Users /Network/Groups"
                                              << PresetRecord{"DORURPath", "/Network/Users /Network/Groups", ""};
        // CR LF counts as one break and gives one blank, not two. Kept as it was, the rest would
        // be a line of its own and set the Shell key.
        QTest::newRow("CR LF, then a key") << PresetRecord{"Sharepoint", "/Network/Servers\r\nShell\t/bin/evil", ""}
                                           << "Sharepoint\t/Network/Servers Shell /bin/evil"
                                           << PresetRecord{"Sharepoint", "/Network/Servers Shell /bin/evil", ""};
        QTest::newRow("bare CR") << PresetRecord{"AFPURL", "host\r/Users", ""} << "AFPURL\thost /Users"
                                 << PresetRecord{"AFPURL", "host /Users", ""};
        // A raw tab would end the name early, so that "ass" landed in the place of the ID.
        QTest::newRow("tab in a group name")
            << PresetRecord{"GroupList", "cl\tass", "1200"} << "GroupList\tcl ass\t1200"
            << PresetRecord{"GroupList", "cl ass", "1200"};
        QTest::newRow("tab and LF in a group ID")
            << PresetRecord{"GroupList", "staff", "12\t0\n0"} << "GroupList\tstaff\t12 0 0"
            << PresetRecord{"GroupList", "staff", "12 0 0"};
    }
    void lineBreaksAndTabsInValuesStartNoRecord()
    {
        using exportusers::setup::PresetRecord;
        QFETCH(PresetRecord, written);
        QFETCH(QString, line);
        QFETCH(PresetRecord, read);
        // The Shell record behind the tested one shows that the next line still starts where it
        // should and that nothing slipped in between.
        const QList<PresetRecord> records{written, {"Shell", "/bin/bash", ""}};
        const QString text = exportusers::setup::presetText(records);
        QCOMPARE(text, line + "\nShell\t/bin/bash\n");
        QCOMPARE(exportusers::setup::readPresetText(text), (QList<PresetRecord>{read, {"Shell", "/bin/bash", ""}}));
    }

    void presetNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("usable");
        QTest::newRow("plain") << "Year 9" << true;
        QTest::newRow("with accents") << "Élèves 2027" << true;
        QTest::newRow("empty") << "" << false;
        // None is refused in capitals and small letters alike.
        QTest::newRow("None") << "None" << false;
        QTest::newRow("none in small letters") << "none" << false;
        // A slash or a leading dot makes a name unusable, which covers paths, steps up a level and
        // hidden files; blanks and accented letters are fine.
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
        QCOMPARE(exportusers::setup::isUsablePresetName(name), usable);
    }
};

// Builds a main with QCoreApplication, so the tests run without a display. The moc file has to be
// included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestSetupSettings)
#include "tst_setupsettings.moc"
