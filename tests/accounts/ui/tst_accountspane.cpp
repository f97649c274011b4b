/*
 * Sets the formula fields, menus, option boxes, password presets and master password fields in the
 * real main window, and checks that the Module1 settings, the sample labels and the generated
 * password follow. Usually a control's change handler stores the setting and refreshes a sample;
 * while a FillGuard exists, part of that work is held back. The window and the settings live on
 * from one test to the next, so the tests first set the controls they rely on, and several put a
 * menu back to its first entry at the end.
 */
#include "AccountsPaneTestSupport.h"

#include "accounts/MasterPassword.h"
#include "accounts/PasswordDerivation.h"
#include "accounts/UsersModule.h"
#include "accounts/FormulaMenus.h"
#include "accounts/PaneRules.h"
#include "accounts/ui/AccountsPane.h"
#include "accounts/PasswordPresets.h"
#include "kit/ui/Application.h"
#include "table/ui/TableBuilder.h"
#include "TestData.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QImage>
#include <QTest>

using FillGuard = AccountsPane::FillGuard;

using namespace panetest;

// The formula tabs' handlers, the password presets and the single password, driven through the real main window.
class TestAccountsPane : public QObject
{
    Q_OBJECT
private slots:
    // Starts the program once in a temporary directory. The window check comes last, because a
    // failure here makes Qt Test skip the test functions.
    void initTestCase()
    {
        resetApplication(m_dir);
        app::initModuleState();
        app::startUp();
        QVERIFY(Window1::existing());
    }
    void cleanupTestCase() { resetApplication(m_dir); }
    // Clears only the opening flag and the alert. Controls and formulas keep the state the
    // previous test left.
    void init()
    {
        Module1::openingWindow = false;
        Module1::alert = {};
    }

    // ---- Controls to settings -----------------------------------------------------------------------------------

    void boxesKeepTheirSettings_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<quintptr>("setting");
        // The setting's address travels through the table as an integer. The settings are static
        // members, so the address is still valid when the test runs.
        auto row = [](const char* name, bool* setting) { QTest::newRow(name) << QString(name) << quintptr(setting); };
        row("OverwriteUsernameBox", &Module1::oiu);
        row("RemoveHyphenBox", &Module1::rh);
        row("StripAccentsBox", &Module1::removeaccents);
        row("OverwriteShortnameBox", &Module1::xoiu);
        row("RemoveHyphenBoxS", &Module1::xrh);
        row("StripAccentsBoxS", &Module1::removeAccentsShort);
        row("LowerCaseBox", &Module1::xlc);
        row("oipbox", &Module1::oip);
        row("LCBox", &Module1::lcap);
    }
    void boxesKeepTheirSettings()
    {
        QFETCH(QString, box);
        QFETCH(quintptr, setting);
        bool& value = *reinterpret_cast<bool*>(setting);
        // Finds the box by its name. An unknown name or another type of control gives null, which
        // the next line catches before the pointer is used.
        auto* control = qobject_cast<kit::CheckBox*>(w().findControl(box));
        QVERIFY(control);
        // Starts from off, so that switching on is a real change whatever an earlier test left;
        // the box ends in the off state again.
        control->setValue(false);
        QCOMPARE(value, false);
        control->setValue(true);
        QCOMPARE(value, true);
        control->setValue(false);
        QCOMPARE(value, false);
    }

    void menusAndFieldsKeepTheirSettings()
    {
        w().CaseMenu()->setListIndex(2);
        QCOMPARE(Module1::casechange, QString("uppercase"));
        w().CaseMenu()->setListIndex(3);
        QCOMPARE(Module1::casechange, QString("titlecase"));
        // An index of -1 means no entry is chosen. The last setting, titlecase, then stays in
        // force.
        w().CaseMenu()->setListIndex(-1);
        QCOMPARE(Module1::casechange, QString("titlecase"));
        w().CaseMenu()->setListIndex(0);
        QCOMPARE(Module1::casechange, QString("none"));

        // The menu's index is itself the value stored in fd.
        w().fdbox()->setListIndex(2);
        QCOMPARE(Module1::fd, 2);
        w().fdbox()->setListIndex(0);
        QCOMPARE(Module1::fd, 0);

        // The second entry takes the password from the short name, which is the setting pwfun =
        // true; the first entry goes back to the user name.
        w().PasswordFromMenu()->setListIndex(1);
        QCOMPARE(Module1::pwfun, true);
        w().PasswordFromMenu()->setListIndex(0);
        QCOMPARE(Module1::pwfun, false);

        w().constructionfield()->setText("<l0><f1>");
        QCOMPARE(Module1::concformat, QString("<l0><f1>"));
        w().constructionfields()->setText("<u5>");
        QCOMPARE(Module1::ConcFormatS, QString("<u5>"));
        w().pwconstructionfield()->setText("<fw0><n4>");
        QCOMPARE(Module1::pwformulation, QString("<fw0><n4>"));
        QCOMPARE(w().pwlabel()->text(), QString("apricot1234"));
    }

    void samplesFollowTheFormulas()
    {
        // These settings all shape the samples, and earlier tests may have left them differently.
        w().CaseMenu()->setListIndex(0);
        // fd 2 asks for at least three digits, which is why the count 25 shows as 025 below.
        w().fdbox()->setListIndex(2);
        w().LowerCaseBox()->setValue(false);
        w().constructionfields()->setText("<u0>");
        w().constructionfield()->setText("<f0><r25>");
        QCOMPARE(w().unlabel()->text(), QString("Firstname025"));
        // The short-name formula <u0> takes over the whole user name, number included, so this
        // sample changes with the user-name formula.
        QCOMPARE(w().snlabel()->text(), QString("Firstname025"));
        QCOMPARE(Module1::urpt, 25);
        // The repeat tag does the numbering, so the append-number box is cleared and closed.
        QVERIFY(!w().DupNumberBox()->isChecked());
        QVERIFY(!w().DupNumberBox()->isEnabled());

        w().constructionfield()->setText("<f0> <l0>");
        QCOMPARE(w().unlabel()->text(), QString("Firstname Lastname"));
        QVERIFY(w().DupNumberBox()->isEnabled());
        // Removing the repeat tag opens the box again but does not tick it.
        QVERIFY(!w().DupNumberBox()->isChecked());

        w().CaseMenu()->setListIndex(2);
        QCOMPARE(w().unlabel()->text(), QString("FIRSTNAME LASTNAME"));
        w().CaseMenu()->setListIndex(0);

        w().constructionfields()->setText("<f1><l0>");
        QCOMPARE(w().snlabel()->text(), QString("FLastname"));
        w().LowerCaseBox()->setValue(true);
        QCOMPARE(w().snlabel()->text(), QString("flastname"));
        w().LowerCaseBox()->setValue(false);

        // The accent box shows its effect until the next edit of the formula.
        w().constructionfield()->setText(QString::fromUtf8("<f1>é"));
        w().StripAccentsBox()->setValue(true);
        QCOMPARE(w().unlabel()->text(), QString("Fe"));
        // The added space makes this a different text, so the field reports an edit. The sample it
        // draws shows the accent again although the box is still on.
        w().constructionfield()->setText(QString::fromUtf8("<f1>é "));
        QCOMPARE(w().unlabel()->text(), QString::fromUtf8("Fé "));
        w().StripAccentsBox()->setValue(false);
        QCOMPARE(w().unlabel()->text(), QString::fromUtf8("Fé "));
    }

    void exampleMenusComposeTheUserNameFormula()
    {
        w().CaseMenu()->setListIndex(0);
        // Text typed by hand must give way completely to the formula the menus compose.
        w().constructionfield()->setText("typed by hand");
        // The first menu gives the part <l0>, the third the part <f1>, and the second the
        // separator between them, here a dot.
        w().ucmenu()->setListIndex(1);
        w().ucmenu3()->setListIndex(3);
        // The separator menu is usable only while a second part is chosen, so the third menu has
        // to be set before it.
        QVERIFY(w().ucmenu2()->isEnabled());
        w().ucmenu2()->setListIndex(1);
        QCOMPARE(w().constructionfield()->text(), QString("<l0>.<f1>"));
        QCOMPARE(Module1::concformat, QString("<l0>.<f1>"));
        QCOMPARE(w().unlabel()->text(), QString("Lastname.F"));
        // The composed formula is left selected, so the next key typed replaces it.
        QCOMPARE(w().constructionfield()->selectedText(), QString("<l0>.<f1>"));

        // Without a second part the separator has nothing to join: its menu closes, returns to the
        // first entry, and the dot disappears from the formula.
        w().ucmenu3()->setListIndex(0);
        QVERIFY(!w().ucmenu2()->isEnabled());
        QCOMPARE(w().ucmenu2()->listIndex(), 0);
        QCOMPARE(w().constructionfield()->text(), QString("<l0>"));
        w().ucmenu()->setListIndex(0);
    }

    void exampleMenusComposeTheShortNameFormula()
    {
        // The short-name menus have an order of their own: <f1> is entry 5 of the third menu, not
        // 3, and the first separator is a hyphen, not a dot.
        w().ucmenus()->setListIndex(5);
        w().ucmenus3()->setListIndex(5);
        w().ucmenus2()->setListIndex(1);
        QCOMPARE(w().constructionfields()->text(), QString("<i0>-<f1>"));
        QCOMPARE(Module1::ConcFormatS, QString("<i0>-<f1>"));
        QCOMPARE(w().snlabel()->text(), QString("1234567890-F"));
        w().ucmenus3()->setListIndex(0);
        QVERIFY(!w().ucmenus2()->isEnabled());
        QCOMPARE(w().constructionfields()->text(), QString("<i0>"));
        w().ucmenus()->setListIndex(0);
    }

    void theFillGuardHoldsTheHandlersBack()
    {
        w().constructionfield()->setText("<f0>");
        w().constructionfields()->setText("<u8>");
        // Both sample texts are noted before the guard starts, to be compared after it has ended.
        const QString un = w().unlabel()->text();
        const QString sn = w().snlabel()->text();
        {
            // The guard works for as long as it exists and ends with the inner block, so its scope
            // decides which changes are held back.
            FillGuard guard;
            w().constructionfield()->setText("<l0>");
            // The field shows the new formula, but the stored one is still the old.
            QCOMPARE(Module1::concformat, QString("<f0>"));
            // Choosing an example under the guard does not compose a formula, so the text set
            // before stays in the field.
            w().ucmenu()->setListIndex(3);
            QCOMPARE(w().constructionfield()->text(), QString("<l0>"));
            w().constructionfields()->setText("<f1><l0>");
            QCOMPARE(Module1::ConcFormatS, QString("<f1><l0>")); // stored all the same
            w().pwconstructionfield()->setText("<u4>");
            QCOMPARE(w().pwlabel()->text(), QString("User")); // the sample still follows
            // For the password formula only the sample follows; the stored formula is left alone.
            // The three fields therefore behave differently under the guard.
            QVERIFY(Module1::pwformulation != QString("<u4>"));
        }
        QCOMPARE(w().unlabel()->text(), un);
        QCOMPARE(w().snlabel()->text(), sn);
        w().ucmenu()->setListIndex(0);
    }

    // ---- Password presets -----------------------------------------------------------------------------------------

    void builtinEntriesApplyTheirFormula()
    {
        // Switched on to show that a built-in entry brings only its formula and leaves the options
        // alone.
        w().oipbox()->setValue(true);
        w().typemenu()->setListIndex(5);
        QCOMPARE(w().pwconstructionfield()->text(), QString("<u3>"));
        QCOMPARE(w().PresetNamefield()->text(), QString("username 3 character"));
        // Name and removal belong to the presets the user adds, so both controls are closed for a
        // built-in entry.
        QVERIFY(!w().PresetNamefield()->isEnabled());
        QVERIFY(!w().removebutton()->isEnabled());
        QCOMPARE(w().pwlabel()->text(), QString("Use"));
        QCOMPARE(Module1::pwformulation, QString("<u3>"));
        QVERIFY(w().oipbox()->value()); // the options stay as they were
        w().oipbox()->setValue(false);
    }

    void presetsAreAddedEditedAppliedAndRemoved()
    {
        // The test checks exact counts and positions, so it starts with no presets and only the
        // eight built-in menu entries.
        Module1::passwordpresets.clear();
        while (w().typemenu()->count() > 8)
            w().typemenu()->removeItem(8);

        // "+" right after a built-in entry takes over its label.
        w().typemenu()->setListIndex(0);
        w().PasswordFromMenu()->setListIndex(1);
        w().Addbutton()->click();
        // Eight built-in entries, one separator at index 8 and the new preset at 9. Preset number
        // i of the stored list is therefore menu entry 9 + i.
        QCOMPARE(w().typemenu()->count(), 10);
        QCOMPARE(w().typemenu()->itemText(8), QString());
        QCOMPARE(w().typemenu()->listIndex(), 9);
        QCOMPARE(w().typemenu()->itemText(9), QString("word# ASIP 1"));
        // A preset is one text with five fields divided by colons: formula, source of the
        // password, overwrite, lower case and name.
        QCOMPARE(Module1::passwordpresets, QStringList{"<aw0><n2>:Short name:NoOverwrite:NoLowercase:word# ASIP 1"});
        QVERIFY(w().PresetNamefield()->isEnabled());
        QVERIFY(w().removebutton()->isEnabled());

        // Every change while it is chosen is saved at once; the label follows when the field is left.
        w().PresetNamefield()->setText("Year 7");
        w().LCBox()->setValue(true);
        w().pwconstructionfield()->setText("<fw0>-<sw0>");
        QCOMPARE(Module1::passwordpresets[0], QString("<fw0>-<sw0>:Short name:NoOverwrite:YesLowercase:Year 7"));
        QCOMPARE(w().typemenu()->itemText(9), QString("word# ASIP 1"));
        // The signal is sent by hand, because nothing in the test takes the focus away from the
        // field.
        emit w().PresetNamefield()->lostFocus();
        QCOMPARE(w().typemenu()->itemText(9), QString("Year 7"));
        QCOMPARE(w().typemenu()->listIndex(), 9);

        // A colon can be neither typed nor pasted into the name.
        w().PresetNamefield()->setCursorPosition(6);
        // The cursor is behind the six characters of "Year 7"; of the two keys only the B arrives.
        QTest::keyClicks(w().PresetNamefield(), ":B");
        QCOMPARE(w().PresetNamefield()->text(), QString("Year 7B"));
        w().PresetNamefield()->setText("Year: 7");
        QCOMPARE(w().PresetNamefield()->text(), QString("Year 7"));
        QCOMPARE(readName(0), QString("Year 7"));
        // Nor into the formula, where it would shift the fields of the saved text.
        w().pwconstructionfield()->setText("<u0>:<n2>");
        // A stored colon would move the later fields along by one, so the field drops it and the
        // two tags close up.
        QCOMPARE(w().pwconstructionfield()->text(), QString("<u0><n2>"));
        QCOMPARE(accountsrules::readPreset(Module1::passwordpresets[0]).formula, QString("<u0><n2>"));
        w().pwconstructionfield()->setText("<fw0>-<sw0>");

        // An unnamed second preset is labelled with its formula, also after the formula changes.
        w().typemenu()->setListIndex(4);
        w().PresetNamefield()->setText(QString());
        w().Addbutton()->click();
        QCOMPARE(w().typemenu()->itemText(10), QString("<u0>"));
        // The name field is empty, so the last field is too; the lower-case option is still on
        // from the first preset.
        QCOMPARE(Module1::passwordpresets[1], QString("<u0>:Short name:NoOverwrite:YesLowercase:"));
        w().pwconstructionfield()->setText("<u4>");
        emit w().pwconstructionfield()->lostFocus();
        QCOMPARE(w().typemenu()->itemText(10), QString("<u4>"));

        // Choosing a preset shows all of it, sets the globals and leaves its stored text as it was.
        Module1::passwordpresets[0] = "x<n2>:username:yesoverwrite:NOLOWERCASE:Kids";
        // Chooses the other preset first, so that going back to entry 9 is a change and reads the
        // stored text anew.
        w().typemenu()->setListIndex(10);
        w().typemenu()->setListIndex(9);
        QCOMPARE(w().pwconstructionfield()->text(), QString("x<n2>"));
        QCOMPARE(w().PasswordFromMenu()->listIndex(), 0);
        // The option words are read without regard to letter case: yesoverwrite switches the box
        // on and NOLOWERCASE switches the other off.
        QVERIFY(w().oipbox()->value());
        QVERIFY(!w().LCBox()->value());
        QCOMPARE(w().PresetNamefield()->text(), QString("Kids"));
        // Applying a preset changes the very controls whose handlers save it. The unusual capitals
        // would not survive such a save, so finding them here shows that nothing was written back.
        QCOMPARE(Module1::passwordpresets[0], QString("x<n2>:username:yesoverwrite:NOLOWERCASE:Kids"));
        QCOMPARE(Module1::pwformulation, QString("x<n2>"));
        QCOMPARE(Module1::pwfun, false);
        QCOMPARE(Module1::oip, true);
        QCOMPARE(Module1::lcap, false);

        // A preset that is only selected, as start-up selects the saved choice, is not overwritten by edits of its
        // formula or options; a rename in its name field is stored, name only, and labels the entry.
        {
            FillGuard guard;
            // Under the guard the entry is selected but its settings are not applied; the formula
            // field still shows that of the other preset.
            w().typemenu()->setListIndex(10);
        }
        w().pwconstructionfield()->setText("<n9>");
        w().LCBox()->setValue(false);
        // Saving now would store the formula <n9> of the field over the preset's own <u4>.
        QCOMPARE(Module1::passwordpresets[1], QString("<u4>:Short name:NoOverwrite:YesLowercase:"));
        w().PresetNamefield()->setText("edited");
        QCOMPARE(Module1::passwordpresets[1], QString("<u4>:Short name:NoOverwrite:YesLowercase:edited"));
        emit w().PresetNamefield()->lostFocus();
        QCOMPARE(w().typemenu()->itemText(10), QString("edited"));
        // An emptied name is stored too, and the menu falls back on the preset's formula as the
        // label.
        w().PresetNamefield()->setText(QString());
        emit w().PresetNamefield()->lostFocus();
        QCOMPARE(w().typemenu()->itemText(10), QString("<u4>"));

        // "-" removes the chosen preset; the last one takes the separator with it.
        w().typemenu()->setListIndex(9);
        w().removebutton()->click();
        // The second preset moves up to position 0 of the list, and with it from menu entry 10 to
        // 9.
        QCOMPARE(Module1::passwordpresets, QStringList{"<u4>:Short name:NoOverwrite:YesLowercase:"});
        QCOMPARE(w().typemenu()->count(), 10);
        // After a removal nothing is chosen, rather than the neighbouring entry.
        QCOMPARE(w().typemenu()->listIndex(), -1);
        QVERIFY(!w().removebutton()->isEnabled());
        QVERIFY(!w().PresetNamefield()->isEnabled());
        QCOMPARE(w().pwconstructionfield()->text(), QString("x<n2>")); // its settings stay in force
        w().typemenu()->setListIndex(9);
        w().removebutton()->click();
        QVERIFY(Module1::passwordpresets.isEmpty());
        // With the last preset the separator goes as well, so the menu is back to its eight
        // built-in entries.
        QCOMPARE(w().typemenu()->count(), 8);
        QCOMPARE(w().typemenu()->listIndex(), -1);
    }

    // ---- Master password and single password ----------------------------------------------------------------------

    void typingBothMasterPasswordsAndGeneratingOne()
    {
        const QColor red(0xFF, 0x00, 0x00);
        const QColor green(0x00, 0x99, 0x00);
        w().typemenu()->setListIndex(0); // "<aw0><n2>" needs the master password
        w().MasterKeyField()->clear();
        w().MasterKeyConfirmField()->clear();

        // Typed key by key, so the change handler runs after each letter as it would for a user.
        QTest::keyClicks(w().MasterKeyField(), "Abc");
        QCOMPARE(textColour(w().MasterKeyField()), red);
        QCOMPARE(textColour(w().MasterKeyConfirmField()), red);
        // The master password is taken from the first field at once, before the confirmation
        // matches.
        QCOMPARE(Module1::mpass, QString("Abc"));
        QTest::keyClicks(w().MasterKeyConfirmField(), "abc");
        QCOMPARE(textColour(w().MasterKeyConfirmField()), red); // letter case counts
        QCOMPARE(Module1::mpass, QString("Abc"));               // the confirmation never sets it
        w().MasterKeyConfirmField()->clear();
        QTest::keyClicks(w().MasterKeyConfirmField(), "Abc");
        QCOMPARE(textColour(w().MasterKeyField()), green);
        QCOMPARE(textColour(w().MasterKeyConfirmField()), green);

        w().UserNameField()->setText("jsmith");
        QTest::mouseClick(w().GenerateButton(), Qt::LeftButton);
        QVERIFY(takeAlert().isEmpty());
        const QString expected =
            accountsrules::singlePasswordResult("jsmith", Module1::makepassword("jsmith", 0), Module1::vchr13);
        QCOMPARE(w().ResultField()->text(), expected);
        QVERIFY(w().ResultField()->text().startsWith("Username: jsmith\rPassword: "));
        // Entry 0 of the user table serves the single password; the grid's rows begin at entry 1.
        QCOMPARE(UsersModule::username[0], QString("jsmith"));
        // The password is derived and not drawn at random, so a second click must give the same
        // result.
        w().GenerateButton()->click();
        QCOMPARE(w().ResultField()->text(), expected);
    }

    void aRefusedMasterPasswordGeneratesNothing()
    {
        w().typemenu()->setListIndex(0);
        // Marks the result field, so the test can tell that a refusal leaves the earlier result in
        // place.
        w().ResultField()->setText("earlier");
        w().TabPanel1()->setValue(0);
        w().MasterKeyField()->setText("abcd");
        // Same length, long enough and different only in the last letter, so it is the comparison
        // that refuses and not the length rule.
        w().MasterKeyConfirmField()->setText("abce");
        w().UserNameField()->setText("jsmith");
        w().GenerateButton()->click();
        QCOMPARE(takeAlert(), QString("Master Password and Confirm Master Password have different passwords."));
        QCOMPARE(w().ResultField()->text(), QString("earlier"));
        // The refusal also moves both tab panels, to 1 and 2, and empties both fields so that the
        // password has to be typed again.
        QCOMPARE(w().TabPanel1()->value(), 1);
        QCOMPARE(w().TabPanel2()->value(), 2);
        QVERIFY(w().MasterKeyField()->text().isEmpty());
        QVERIFY(w().MasterKeyConfirmField()->text().isEmpty());
    }

    void anEmptyNameOrAFormulaWithoutWords()
    {
        w().typemenu()->setListIndex(4); // "<u0>" needs no master password
        w().MasterKeyField()->clear();
        w().MasterKeyConfirmField()->clear();
        w().ResultField()->setText("earlier");
        w().UserNameField()->clear();
        w().GenerateButton()->click();
        QCOMPARE(takeAlert(), QString("A username is needed to create a password."));
        QCOMPARE(w().ResultField()->text(), QString("earlier"));

        w().UserNameField()->setText("JSmith");
        w().GenerateButton()->click();
        QVERIFY(takeAlert().isEmpty());
        // The name is used as typed, capitals included, both in the heading and in the password
        // made by <u0>.
        QCOMPARE(w().ResultField()->text(), "Username: JSmith\rPassword: " + Module1::makepassword("JSmith", 0));

        w().pwconstructionfield()->setText(QString());
        w().GenerateButton()->click();
        // An empty formula still writes the result, with nothing after the password heading.
        QCOMPARE(w().ResultField()->text(), QString("Username: JSmith\rPassword: "));
    }

    void theNextCreateUsesTheWordListAsItIsNow()
    {
        const QString list = Module1::customWordListPath();
        // The directory may not exist yet in the fresh test folder; mkpath() also succeeds when it
        // does.
        QDir().mkpath(QFileInfo(list).path());
        auto useList = [&](const char* fixture) {
            // QFile::copy() does not overwrite an existing file, so the previous list has to go
            // first.
            QFile::remove(list);
            QVERIFY(QFile::copy(QStringLiteral(KAV_TEST_DATA_DIR "/accounts/pane/") + fixture, list));
        };
        // Two words with a hyphen between them, so that section() can split the password and check
        // each word by itself.
        w().pwconstructionfield()->setText("<fw0>-<sw0>");
        w().MasterKeyField()->setText("orchard");
        w().MasterKeyConfirmField()->setText("orchard");
        w().UserNameField()->setText("jsmith");
        // These must hold the words of the two list files. The sets share no word, which is what
        // tells the lists apart.
        const QStringList fruit{"mango", "kiwi", "papaya", "lime"};
        const QStringList animals{"otter", "lynx", "badger", "yak"};

        useList("wordlist-fruit.txt");
        w().GenerateButton()->click();
        const QString first = w().ResultField()->text().section("Password: ", 1);
        QVERIFY(fruit.contains(first.section('-', 0, 0)));
        QVERIFY(fruit.contains(first.section('-', 1)));

        useList("wordlist-animals.txt");
        // Name, formula and master password are unchanged and nothing is reloaded by hand, so
        // animal words can only come from the click reading the file again.
        w().GenerateButton()->click();
        const QString second = w().ResultField()->text().section("Password: ", 1);
        QVERIFY(animals.contains(second.section('-', 0, 0)));
        QVERIFY(animals.contains(second.section('-', 1)));

        QFile::remove(list);
        // Reads the now missing file, which leaves a count of 0 words, so the animals do not stay
        // in memory after the test.
        Module1::ReadSourceTextCustom();
        QCOMPARE(Module1::numofwordsCustom, 0);
    }

private:
    // Takes everything from the fifth field on, which is the preset's name.
    static QString readName(int preset) { return Module1::passwordpresets[preset].section(':', 4); }

    QTemporaryDir m_dir;
};

// The application must exist before the test object and the window, and must not quit when a
// window is closed in between.
int main(int argc, char** argv)
{
    kit::Application app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    TestAccountsPane test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_accountspane.moc"
