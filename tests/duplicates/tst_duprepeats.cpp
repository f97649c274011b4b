#include "duplicates/InternalChecks.h"

#include "DupTestSupport.h"

#include <QTest>

// The internal checks while the user-name template repeats every person: every repeat is an account, named as the
// export writes it, the repeat number in place.
class TestDupRepeats : public QObject
{
    Q_OBJECT

private slots:
    void userNames_data();
    void userNames();
    void shortNames_data();
    void shortNames();
    void importedShortNames_data();
    void importedShortNames();
    void importedUserNames_data();
    void importedUserNames();
    void blankShortNameHaltsEveryMethod();
    void nothingIsNumbered();
};

namespace {

// While a repeat tag is in force the headings offer no appending of numbers; the short-name heading offers the repeat
// tag in the formula in force instead, where a short name holds no repeat number.
const QString UserHeading = QStringLiteral(
    "Duplicate usernames were found. Either change the username formulation to avoid the conflict, or remove the "
    "duplicative entries from your source text file.||Note: Append number for duplicates doesn't work for repeating "
    "usernames.||Below are the duplicates that were found:");
QString shortHeading(const QString& advice)
{
    return QStringLiteral("Duplicate short names were found and/or conflicts between short names and usernames of "
                          "different users were found. Either change the short name formulation to avoid the "
                          "conflict, or remove the duplicative entries from your source text file. ||Note: Append "
                          "number for duplicates doesn't work for repeating usernames.") +
           advice + QStringLiteral("||Below are the duplicates that were found:");
}
const QString RepeatTagAdvice = QStringLiteral(
    " Put the repeat tag <r> into the short name formula instead, so that every repeat gets a short name of its own: "
    "<f1><l0><r> in place of <f1><l0>.");

} // namespace

void TestDupRepeats::userNames_data()
{
    QTest::addColumn<QStringList>("users");
    QTest::addColumn<int>("repeats");
    QTest::addColumn<int>("digits");          // Module1::fd
    QTest::addColumn<QStringList>("entries"); // after the heading, CR as "|"; none: the check passes

    QTest::newRow("repeat numbers in different places")
        << QStringList{"x<r>1", "x1<r>"} << 3 << 0
        << QStringList{
               "||Username: x11 (Fullname: P1), row 1, repeat 1| conflicts with Username (Fullname: P2), row 2, "
               "repeat 1"};
    QTest::newRow("two digits keep them apart") << QStringList{"x<r>1", "x1<r>"} << 3 << 1 << QStringList{};
    QTest::newRow("a longer name meets the later repeats")
        << QStringList{"Room<r>", "Room1<r>"} << 12 << 0
        << QStringList{"||Username: Room11 (Fullname: P1), row 1, repeat 11| conflicts with Username (Fullname: P2), "
                       "row 2, repeat 1",
                       "||Username: Room12 (Fullname: P1), row 1, repeat 12| conflicts with Username (Fullname: P2), "
                       "row 2, repeat 2"};
    QTest::newRow("repeat tag in capitals") << QStringList{"lab<R>", "lab<r>"} << 2 << 0
                                            << QStringList{"||Username: lab1 (Fullname: P1), row 1, repeat 1| "
                                                           "conflicts with Username (Fullname: P2), row 2, repeat 1",
                                                           "||Username: lab2 (Fullname: P1), row 1, repeat 2| "
                                                           "conflicts with Username (Fullname: P2), row 2, repeat 2"};
    // A kept imported user name holds no repeat number: every repeat of its row would bear it.
    QTest::newRow("a name without the repeat number")
        << QStringList{"Ann", "Bob<r>"} << 2 << 0
        << QStringList{"||Username: Ann (Fullname: P1), row 1, repeats 1 to 2| is the Username of every repeat: it "
                       "holds no repeat number"};
    QTest::newRow("one repeat: one account a row") << QStringList{"Ann", "Bob"} << 1 << 0 << QStringList{};
    QTest::newRow("one repeat, equal names")
        << QStringList{"Ann", "ann"} << 1 << 0
        << QStringList{"||Username: Ann (Fullname: P1), row 1, repeat 1| conflicts with Username (Fullname: P2), row "
                       "2, repeat 1"};
}

void TestDupRepeats::userNames()
{
    QFETCH(QStringList, users);
    QFETCH(int, repeats);
    QFETCH(int, digits);
    QFETCH(QStringList, entries);
    freshDupTable(users);
    Module1::urpt = repeats;
    Module1::fd = digits;
    dupcheck::OptionValues values;
    const bool result = dupcheck::checkUserNames(dupcheck::optionsOf(values));
    QCOMPARE(result, !entries.isEmpty());
    QCOMPARE(shown(Module1::dupinfo),
             entries.isEmpty() ? QStringLiteral("No Username duplicates to report.") : UserHeading + entries.join(""));
    QCOMPARE(rowsOf(UsersModule::username), users);
}

void TestDupRepeats::shortNames_data()
{
    QTest::addColumn<QStringList>("users");
    QTest::addColumn<QStringList>("shorts");
    QTest::addColumn<bool>("moreOrderly");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("formula"); // the short-name formula in force
    QTest::addColumn<QString>("advice");  // what the heading offers in place of appending numbers

    const QStringList everyRepeat{
        "||Short Name: aberg (Full Name: P1), row 1, repeats 1 to 3| is the Short Name of every repeat: it holds no "
        "repeat number",
        "||Short Name: bdahl (Full Name: P2), row 2, repeats 1 to 3| is the Short Name of every repeat: it holds no "
        "repeat number"};
    // "<f0> <l0><r3>" with the short names of "<f1><l0>": three accounts of each person under one short name.
    for (const bool orderly : {false, true})
        QTest::addRow("short names without the repeat number, %s", orderly ? "pairwise" : "sorted")
            << QStringList{"Ann Berg<r>", "Bob Dahl<r>"} << QStringList{"aberg", "bdahl"} << orderly << everyRepeat
            << "<f1><l0>" << RepeatTagAdvice;
    QTest::newRow("short names with the repeat number")
        << QStringList{"Ann Berg<r>", "Bob Dahl<r>"} << QStringList{"aberg<r>", "bdahl<r>"} << false << QStringList{}
        << "<f1><l0><r>" << QString();
    QTest::newRow("repeat numbers in different places")
        << QStringList{"u<r>", "v<r>"} << QStringList{"x<r>1", "x1<r>"} << false
        << QStringList{"||Short Name: x11 (Full Name: P1), row 1, repeat 1| conflicts with Short Name x11 (Full Name: "
                       "P2), row 2, repeat 1"}
        << "<f1><l0>" << QString();
    QTest::newRow("own account's user name")
        << QStringList{"lab<r>"} << QStringList{"lab<r>"} << false << QStringList{} << "<u0>" << QString();
    // Repeat 2's short name s1 is the user name of repeat 1.
    QTest::newRow("another repeat's user name")
        << QStringList{"s<r>"} << QStringList{"s1"} << false
        << QStringList{"||Short Name: s1 (Full Name: P1), row 1, repeats 1 to 3| is the Short Name of every repeat: it "
                       "holds no repeat number",
                       "||Short Name: s1 (Full Name: P1), row 1, repeats 1 to 3| conflicts with Username: s1 (Full "
                       "Name: P1), row 1, repeat 1"}
        << "<f1><l0>" << RepeatTagAdvice;
    QTest::newRow("another row's user name, in repeat 2")
        << QStringList{"amy<r>", "bo<r>"} << QStringList{"bo2", "b<r>"} << false
        << QStringList{"||Short Name: bo2 (Full Name: P1), row 1, repeats 1 to 3| is the Short Name of every repeat: "
                       "it holds no repeat number",
                       "||Short Name: bo2 (Full Name: P1), row 1, repeats 1 to 3| conflicts with Username: bo2 (Full "
                       "Name: P2), row 2, repeat 2"}
        << "<f1><l0>" << RepeatTagAdvice;
    // Each part of a list is a name of the account; the same part twice in one account is no conflict.
    QTest::newRow("lists") << QStringList{"u<r>", "v<r>"} << QStringList{"a<r>,a<r>", "b<r>,a1"} << false
                           << QStringList{"||Short Name: a1 (Full Name: P1), row 1, repeat 1| conflicts with Short "
                                          "Name a1 (Full Name: P2), row 2, repeats 1 to 3",
                                          "||Short Name: a1 (Full Name: P2), row 2, repeats 1 to 3| is the Short "
                                          "Name of every repeat: it holds no repeat number"}
                           << "<f1><l0>" << RepeatTagAdvice;
    // A formula that holds the repeat tag already is not offered it again, whatever a kept short name holds.
    QTest::newRow("formula with the repeat tag, a short name without")
        << QStringList{"u<r>", "v<r>"} << QStringList{"kim", "b<r>"} << false
        << QStringList{"||Short Name: kim (Full Name: P1), row 1, repeats 1 to 3| is the Short Name of every repeat: "
                       "it holds no repeat number"}
        << "<f1><l0><r>" << QString();
}

void TestDupRepeats::shortNames()
{
    QFETCH(QStringList, users);
    QFETCH(QStringList, shorts);
    QFETCH(bool, moreOrderly);
    QFETCH(QStringList, entries);
    QFETCH(QString, formula);
    QFETCH(QString, advice);
    freshDupTable(users, shorts);
    Module1::ConcFormatS = formula;
    Module1::urpt = 3;
    Module1::fd = 0;
    dupcheck::OptionValues values;
    values.moreOrderly = moreOrderly;
    const bool result = dupcheck::checkShortNames(dupcheck::optionsOf(values));
    QCOMPARE(shown(Module1::dupinfo), entries.isEmpty() ? QStringLiteral("No short name duplicates to report.")
                                                        : shortHeading(advice) + entries.join(""));
    QCOMPARE(result, !entries.isEmpty());
    QCOMPARE(values.reportsShown, entries.isEmpty() ? 0 : 1);
    QCOMPARE(rowsOf(UsersModule::ASIPShort), shorts);
}

// A row that keeps its imported short name is never formulated, so the repeat tag in the formula alone gives its
// repeats no short names of their own: the heading offers "Overwrite imported short names" for it.
void TestDupRepeats::importedShortNames_data()
{
    QTest::addColumn<QStringList>("imported"); // the imported short name of each row; "" where it is formulated
    QTest::addColumn<QStringList>("shorts");
    QTest::addColumn<QString>("formula");
    QTest::addColumn<bool>("overwrite"); // "Overwrite imported short names"
    QTest::addColumn<QString>("advice");

    const QString tickToo = QStringLiteral(
        " Tick \"Overwrite imported short names\" as well, so that the rows with an imported short name are formulated "
        "too.");
    QTest::newRow("every short name imported") << QStringList{"aberg", "bdahl"} << QStringList{"aberg", "bdahl"}
                                               << "<f1><l0>" << false << RepeatTagAdvice + tickToo;
    QTest::newRow("one imported, one formulated") << QStringList{"aberg", ""} << QStringList{"aberg", "bdahl"}
                                                  << "<f1><l0>" << false << RepeatTagAdvice + tickToo;
    QTest::newRow("the formula repeats, the imported names do not")
        << QStringList{"aberg", ""} << QStringList{"aberg", "bdahl<r>"} << "<f1><l0><r>" << false
        << QStringLiteral(" Tick \"Overwrite imported short names\" instead, so that the rows with an imported short "
                          "name are formulated with the repeat tag of the short name formula: <f1><l0><r>.");
    QTest::newRow("imported names overwritten")
        << QStringList{"kim", "lee"} << QStringList{"aberg", "bdahl"} << "<f1><l0>" << true << RepeatTagAdvice;
}

void TestDupRepeats::importedShortNames()
{
    QFETCH(QStringList, imported);
    QFETCH(QStringList, shorts);
    QFETCH(QString, formula);
    QFETCH(bool, overwrite);
    QFETCH(QString, advice);
    freshDupTable({"Ann Berg<r>", "Bob Dahl<r>"}, shorts);
    for (int k = 1; k <= imported.size(); ++k)
        UsersModule::ishortname[k] = imported.at(k - 1);
    Module1::ConcFormatS = formula;
    Module1::xoiu = overwrite;
    Module1::urpt = 3;
    Module1::fd = 0;
    dupcheck::OptionValues values;
    QVERIFY(dupcheck::checkShortNames(dupcheck::optionsOf(values)));
    QVERIFY2(shown(Module1::dupinfo).startsWith(shortHeading(advice)), qPrintable(shown(Module1::dupinfo)));
    Module1::xoiu = false;
}

// A row that keeps its imported user name is never formulated, so no username formula numbers its repeats: the
// heading offers "Overwrite imported usernames" for it.
void TestDupRepeats::importedUserNames_data()
{
    QTest::addColumn<QStringList>("imported"); // the imported user name of each row; "" where it is formulated
    QTest::addColumn<QStringList>("users");
    QTest::addColumn<bool>("overwrite"); // "Overwrite imported usernames"
    QTest::addColumn<QString>("advice");

    const QString tick = QStringLiteral(" Tick \"Overwrite imported usernames\" so that the rows with an imported "
                                        "username are formulated with the repeat tag of the username formula too.");
    QTest::newRow("an imported name kept") << QStringList{"Ann", ""} << QStringList{"Ann", "Bob<r>"} << false << tick;
    QTest::newRow("a formulated name without the tag")
        << QStringList{"", ""} << QStringList{"Ann", "Bob<r>"} << false << QString();
    QTest::newRow("imported names overwritten")
        << QStringList{"Ann", ""} << QStringList{"Ann", "Bob<r>"} << true << QString();
}

void TestDupRepeats::importedUserNames()
{
    QFETCH(QStringList, imported);
    QFETCH(QStringList, users);
    QFETCH(bool, overwrite);
    QFETCH(QString, advice);
    freshDupTable(users);
    for (int k = 1; k <= imported.size(); ++k)
        UsersModule::iusername[k] = imported.at(k - 1);
    Module1::oiu = overwrite;
    Module1::urpt = 2;
    Module1::fd = 0;
    dupcheck::OptionValues values;
    QVERIFY(dupcheck::checkUserNames(dupcheck::optionsOf(values)));
    QString heading = UserHeading;
    heading.insert(heading.indexOf(QStringLiteral("||Below")), advice);
    QVERIFY2(shown(Module1::dupinfo).startsWith(heading), qPrintable(shown(Module1::dupinfo)));
    Module1::oiu = false;
}

void TestDupRepeats::blankShortNameHaltsEveryMethod()
{
    // A short name without the repeat tag that is blank is blank in every repeat: each is an account without a name.
    for (const bool orderly : {false, true}) {
        freshDupTable({"u<r>", "v<r>"}, {"a<r>", ""});
        Module1::urpt = 2;
        dupcheck::OptionValues values;
        values.moreOrderly = orderly;
        QVERIFY(dupcheck::checkShortNames(dupcheck::optionsOf(values)));
        QVERIFY2(Module1::dupinfo.startsWith(QStringLiteral(
                     "Duplicate checking halted because at least one blank was encountered in Short Names.\r\r")),
                 qPrintable(shown(Module1::dupinfo)));
        QVERIFY(Module1::dupinfo.contains("\r\rRow 2 (repeat 1): Short Name: \"\""));
        QVERIFY(Module1::dupinfo.endsWith(QString("\r\rRow 2 (repeat 2): Short Name: \"\" (Fullname: %1)")
                                              .arg(UsersModule::fullname[2])));
        QCOMPARE(values.markedRows, QList<int>{2});
    }
}

void TestDupRepeats::nothingIsNumbered()
{
    // The box may be ticked while a repeat tag is in force (a test, or a template changed since): the log gets its
    // heading, the conflicts go to the report, and no name changes.
    freshDupTable({"u<r>", "u<r>"}, {"a", "b"});
    Module1::urpt = 2;
    dupcheck::OptionValues values;
    values.appendNumbers = true;
    QVERIFY(dupcheck::checkUserNames(dupcheck::optionsOf(values)));
    QVERIFY(dupcheck::checkShortNames(dupcheck::optionsOf(values)));
    QCOMPARE(rowsOf(UsersModule::username), (QStringList{"u<r>", "u<r>"}));
    QCOMPARE(rowsOf(UsersModule::ASIPShort), (QStringList{"a", "b"}));
    QCOMPARE(rowsOf(UsersModule::anrn), (QList<int>{0, 0}));
    QCOMPARE(rowsOf(UsersModule::ansn), (QList<int>{0, 0}));
    QVERIFY(!shown(Module1::appendreport).contains("Resolved"));
}

QTEST_GUILESS_MAIN(TestDupRepeats)
#include "tst_duprepeats.moc"
