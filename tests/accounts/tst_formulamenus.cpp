/*
 * Turns menu positions into tag text, joins the pieces into a formula and checks the sample text
 * that such a formula produces. The user name and short name samples take no arguments: they read
 * the formula and its options from Module1 globals, so a test assigns those first and then calls.
 * passwordSample() is given its formula directly. userNameSample() also writes back, to urpt and
 * DupNumberBox, which is why some checks look at globals after the call.
 */
#include "AccountsTestSupport.h"

#include "accounts/FormulaMenus.h"

#include <QTest>

using namespace accountsrules;

// The example menus' formula texts, the case menu and the sample names and password of the formula tabs.
class TestFormulaMenus : public QObject
{
    Q_OBJECT
private slots:
    // The tests here assign globals and never put them back themselves. Qt Test calls init()
    // before each test function and before each data row, so this is the only reset between them.
    void init() { freshAccounts(); }

    void userNameMenusCompose_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("separator");
        QTest::addColumn<int>("second");
        QTest::addColumn<QString>("formula");
        // Position 0 of the second menu adds nothing, so its tags sit one lower than in the first:
        // <l0> is 1 in the first menu and 2 in the second, <f1> is 2 and then 3.
        QTest::newRow("first name alone") << 0 << 0 << 0 << "<f0>";
        QTest::newRow("last dot first initial") << 1 << 1 << 3 << "<l0>.<f1>";
        QTest::newRow("user ID dash group") << 3 << 2 << 5 << "<i0>-<g0>";
        QTest::newRow("underscore, last name 7") << 2 << 3 << 8 << "<f1>_<l7>";
        QTest::newRow("space") << 0 << 4 << 2 << "<f0> <l0>";
        // -1 stands for a menu without a chosen item. Like the positions past the end in the next
        // row, it has to give empty text for each part, so the whole formula is empty.
        QTest::newRow("nothing chosen") << -1 << -1 << -1 << "";
        QTest::newRow("past the end") << 8 << 5 << 9 << "";
    }
    void userNameMenusCompose()
    {
        QFETCH(int, first);
        QFETCH(int, separator);
        QFETCH(int, second);
        QFETCH(QString, formula);
        QCOMPARE(composeFormula(userNameFirstPart(first), userNameSeparator(separator), userNameSecondPart(second)),
                 formula);
    }

    // The loop only compares the two menus with each other, so a shift in both would go unnoticed.
    // The literal tags after it pin the real positions, and 0 and 11 pin the two ends.
    void shortNameSecondPartIsTheFirstPartOneLower()
    {
        QCOMPARE(shortNameSecondPart(0), QString());
        for (int k = 1; k <= 10; ++k)
            QCOMPARE(shortNameSecondPart(k), shortNameFirstPart(k - 1));
        QCOMPARE(shortNameSecondPart(1), QString("<u8>"));
        QCOMPARE(shortNameSecondPart(5), QString("<f1>"));
        QCOMPARE(shortNameSecondPart(6), QString("<i0>"));
        QCOMPARE(shortNameSecondPart(10), QString("<l7>"));
        QCOMPARE(shortNameSecondPart(11), QString());
        // Position 5 is <i0> in the first menu but <f1> in the second. The dash is separator 1
        // here, while in the user name menu it is 2.
        QCOMPARE(composeFormula(shortNameFirstPart(5), shortNameSeparator(1), shortNameSecondPart(5)),
                 QString("<i0>-<f1>"));
        QCOMPARE(shortNameSeparator(2), QString("_"));
        QCOMPARE(shortNameSeparator(3), QString());
    }

    void caseMenu_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("setting");
        QTest::newRow("none") << 0 << "none";
        QTest::newRow("lowercase") << 1 << "lowercase";
        QTest::newRow("uppercase") << 2 << "uppercase";
        QTest::newRow("title case") << 3 << "titlecase";
    }
    void caseMenu()
    {
        QFETCH(int, index);
        QFETCH(QString, setting);
        QCOMPARE(caseChangeForIndex(index), setting);
        QCOMPARE(caseMenuIndexFor(setting), index);
        // A setting is found in any letter case, so "TITLECASE" gives 3 just as "titlecase" does.
        QCOMPARE(caseMenuIndexFor(setting.toUpper()), index);
    }
    void caseMenuOutsideItsItems()
    {
        QCOMPARE(caseChangeForIndex(-1), QString());
        QCOMPARE(caseChangeForIndex(4), QString());
        QCOMPARE(caseMenuIndexFor(QString()), -1);
        // Ignoring letter case does not extend to blanks: the setting is "titlecase", so the
        // caption-like "Title Case" finds no item and gives -1, as an empty setting does.
        QCOMPARE(caseMenuIndexFor("Title Case"), -1);
    }

    void userNameSamples_data()
    {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QString>("caseChange");
        QTest::addColumn<int>("fd");
        QTest::addColumn<QString>("sample");
        QTest::addColumn<int>("repeat");
        QTest::newRow("first and last") << "<f0> <l0>"
                                        << "none" << 0 << "Firstname Lastname" << 0;
        QTest::newRow("uppercase") << "<f0> <l0>"
                                   << "uppercase" << 0 << "FIRSTNAME LASTNAME" << 0;
        QTest::newRow("last dot initial") << "<l0>.<f1>"
                                          << "" << 0 << "Lastname.F" << 0;
        // fd is one less than the least number of digits: with fd 2, <r25> is padded to 025, and
        // with fd 0 in the next row it stays 25 and is not cut to one digit.
        QTest::newRow("repeat, three digits") << "<f0><r25>"
                                              << "" << 2 << "Firstname025" << 25;
        QTest::newRow("repeat, one digit") << "<f0><r25>"
                                           << "" << 0 << "Firstname25" << 25;
        // <i4> supplies 7890 and <d3> supplies 890. The i tag counts from the end, as <i3> giving
        // 890 in the short name samples also shows, whereas <f1> takes the first letter.
        QTest::newRow("ID and student ID tags") << "<i4><d3><g0>"
                                                << "" << 0 << "7890890Group" << 0;
        QTest::newRow("per-row tag shows as typed") << "<f1><org>"
                                                    << "" << 0 << "F<org>" << 0;
    }
    void userNameSamples()
    {
        QFETCH(QString, formula);
        QFETCH(QString, caseChange);
        QFETCH(int, fd);
        QFETCH(QString, sample);
        QFETCH(int, repeat);
        Module1::concformat = formula;
        Module1::casechange = caseChange;
        Module1::fd = fd;
        QCOMPARE(userNameSample(), sample);
        // urpt is set as a side effect of userNameSample(), so it can only be checked after that
        // call. <f0><r25> leaves 25 there, a formula without a repeat tag leaves 0.
        QCOMPARE(Module1::urpt, repeat);
    }

    // userNameSample() is called here for its effect on the box, and its text is ignored. A repeat
    // tag clears both the tick and the enabled state. Taking the tag out enables the box again but
    // does not bring the tick back, so value stays false although it began as true.
    void repeatTagLocksAppendNumberAndItsRemovalFreesIt()
    {
        Module1::DupNumberBox = {true, true};
        Module1::concformat = "<f0><r25>";
        userNameSample();
        QCOMPARE(Module1::DupNumberBox.value, false);
        QCOMPARE(Module1::DupNumberBox.enabled, false);
        Module1::concformat = "<f0>";
        userNameSample();
        QCOMPARE(Module1::DupNumberBox.value, false);
        QCOMPARE(Module1::DupNumberBox.enabled, true);
    }

    void optionSampleFoldsAccentsOnlyWhenAsked()
    {
        Module1::concformat = QString::fromUtf8("<f1>_Müller");
        QCOMPARE(userNameOptionSample(), QString::fromUtf8("F_Müller"));
        Module1::removeaccents = true;
        // Folding replaces ü by two letters, so the text grows, and it reaches the literal part of
        // the formula as well as the tags.
        QCOMPARE(userNameOptionSample(), QString("F_Mueller"));
        // The formula sample of an edit never folds them.
        QCOMPARE(userNameSample(), QString::fromUtf8("F_Müller"));
    }

    void shortNameSamples_data()
    {
        QTest::addColumn<QString>("userFormula");
        QTest::addColumn<QString>("shortFormula");
        QTest::addColumn<bool>("lower");
        QTest::addColumn<int>("fd");
        QTest::addColumn<QString>("sample");
        QTest::newRow("initial and last") << "<f0> <l0>"
                                          << "<f1><l0>" << false << 0 << "FLastname";
        QTest::newRow("lower case") << "<f0> <l0>"
                                    << "<f1><l0>" << true << 0 << "flastname";
        QTest::newRow("user name 8 drops the blank") << "<f0> <l0>"
                                                     << "<u8>" << false << 0 << "Firstnam";
        QTest::newRow("imported short name") << "<f0>"
                                             << "<s0>-<i3>" << false << 0 << "ishort-890";
        // <u0> takes over the whole user name sample, so the repeat number of the user formula
        // reaches the short name: <r7> with fd 1 becomes 07.
        QTest::newRow("repeat numbered") << "<l0><r7>"
                                         << "<u0>" << false << 1 << "Lastname07";
        // The comma separates two short names. The first loses the blank between its tags and
        // becomes FLastname, the second keeps it.
        QTest::newRow("two short names, only the first filtered")
            << "<f0>"
            << "<f1> <l0>,<f0> <l0>" << false << 0 << "FLastname,Firstname Lastname";
    }
    void shortNameSamples()
    {
        QFETCH(QString, userFormula);
        QFETCH(QString, shortFormula);
        QFETCH(bool, lower);
        QFETCH(int, fd);
        QFETCH(QString, sample);
        Module1::concformat = userFormula;
        Module1::ConcFormatS = shortFormula;
        Module1::xlc = lower;
        Module1::fd = fd;
        QCOMPARE(shortNameSample(), sample);
    }

    // A digit after a word tag cuts the word and 0 keeps it whole: <fw3> turns apricot into apr.
    // Number tags take the last digits of 1234, so <n2> is 34. The letter case of the tag sets
    // that of the word: FW gives capitals, Sw a capital first letter.
    void passwordSamples_data()
    {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QString>("sample");
        QTest::newRow("username 3 character") << "<u3>"
                                              << "Use";
        QTest::newRow("word and number") << "<aw0><n2>"
                                         << "apple34";
        QTest::newRow("two words") << "<fw3><n2><sw3>"
                                   << "apr34wat";
        QTest::newRow("upper and title case") << "<FW0>-<Sw0>"
                                              << "APRICOT-Watermelon";
        QTest::newRow("row tags") << "<g0><f1><l2><uid><d0>"
                                  << "GroupFLa10011000";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("not lower-cased") << "Ab<n4>"
                                         << "Ab1234";
    }
    void passwordSamples()
    {
        QFETCH(QString, formula);
        QFETCH(QString, sample);
        // With lcap set, "Ab<n4>" must still give "Ab1234": passwordSample() does not apply that
        // option, so capitals in the formula survive.
        Module1::lcap = true;
        QCOMPARE(passwordSample(formula), sample);
    }

    // The sample text for <p0> must differ from the fallback master password, because samples are
    // meant for display. The second check takes its expected text from the function, so the sample
    // can be reworded without touching this test.
    void sampleImportedPasswordIsNoSecret()
    {
        QVERIFY(sampleImportedPassword() != Module1::FallbackMasterPassword);
        QCOMPARE(passwordSample("<p0>"), sampleImportedPassword());
    }
};

QTEST_GUILESS_MAIN(TestFormulaMenus)
#include "tst_formulamenus.moc"
