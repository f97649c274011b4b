// The master password check and the reader of the administrator's word list.

#include "AccountsTestSupport.h"

#include "TestData.h"
#include "accounts/MasterPassword.h"
#include "kit/Places.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The word list tests share one path: install() copies a fixture to the list's place in a
// temporary Preferences folder, ReadSourceTextCustom() loads it into WordsCustom and
// numofwordsCustom, and Module1::alert tells whether the reader complained. The password check
// needs no file and works on pwformulation and its two arguments.
class TestMasterPassword : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void check_data();
    void check();
    void wordList_data();
    void wordList();
    void noFileMeansNoListAndNoAlert();
    void unreadableListAlerts();
    void listWithoutShortWordServesAllButTheThirdWord_data();
    void listWithoutShortWordServesAllButTheThirdWord();
    void listOfControlCharactersIsNotUsed();
    void legacyEncodingOfTheImportSheet();
    void editedListIsReadAgain();
    void sampleListUnderItsStarNameIsNotRead();

private:
    // Relies on the folder override made in init(), and replaces whatever list an earlier call in
    // the same test put there.
    void install(const QString& fixture);

    // One directory serves the whole run. init() empties it before each test, and it is deleted
    // together with the test object.
    QTemporaryDir m_prefs;
};

void TestMasterPassword::init()
{
    freshAccounts();
    QVERIFY(m_prefs.isValid());
    // removeRecursively() deletes the folder itself too, so mkpath() has to make it again under
    // the same path. This also takes away the directory that unreadableListAlerts() leaves at the
    // list's path, which QFile::remove() in install() could not delete.
    QDir(m_prefs.path()).removeRecursively();
    QDir().mkpath(m_prefs.path());
    // Keeps the tests away from the real Preferences folder, so a word list of the person running
    // them is neither read nor overwritten.
    kit::places::setOverride(kit::places::Place::PreferencesFolder, m_prefs.path());
}

void TestMasterPassword::cleanup()
{
    kit::places::clearOverrides();
    // check() installs a lambda that holds a reference to its local counter. Clearing the hook
    // here, which also happens after a failed comparison, keeps a later call from touching a
    // counter that no longer exists.
    Module1::MasterPasswordRejected = nullptr;
}

void TestMasterPassword::install(const QString& fixture)
{
    const QString target = Module1::customWordListPath();
    // QFile::copy() refuses to overwrite, so tests that install two lists in a row depend on this
    // removal. Its result is ignored because there may be nothing to remove yet.
    QFile::remove(target);
    QVERIFY(QFile::copy(QStringLiteral(KAV_TEST_DATA_DIR "/accounts/") + fixture, target));
}

// A master password is called for when the formula contains <aw, <fw, <sw or <n in any letter
// case. Only then do the length and the confirmation matter.
void TestMasterPassword::check_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("master");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<bool>("passes");
    QTest::addColumn<QString>("message");

    const QString tooShort = "Master Password must be 3 or more characters.";
    const QString differ = "Master Password and Confirm Master Password have different passwords.";
    QTest::newRow("name tags only need none") << "<u0>"
                                              << ""
                                              << "" << true << "";
    // The confirmation "x" does not match the empty master password, yet the row passes: without a
    // word or number tag neither the length nor the match is checked.
    QTest::newRow("<u3><u4> need none") << "<u3>x<u4>"
                                        << ""
                                        << "x" << true << "";
    QTest::newRow("<aw> needs one") << "<aw><n2>"
                                    << ""
                                    << "" << false << tooShort;
    QTest::newRow("<Fw> needs one (any case)") << "<Fw2>"
                                               << "ab"
                                               << "ab" << false << tooShort;
    QTest::newRow("<N needs one") << "<N4>"
                                  << "abc"
                                  << "abc" << true << "";
    // The search is for the characters <n, not for a complete tag. "<nope" never closes and still
    // calls for a master password, so the two characters "ab" are refused.
    QTest::newRow("literal <n needs one") << "x<nope"
                                          << "ab"
                                          << "ab" << false << tooShort;
    QTest::newRow("<SW needs one") << "<SW>"
                                   << "abc"
                                   << "abd" << false << differ;
    QTest::newRow("exactly 3 characters") << "<fw>"
                                          << "abc"
                                          << "abc" << true << "";
    // Three é take six bytes in UTF-8 but count as three characters, which just meets the limit.
    QTest::newRow("3 characters counted, not bytes")
        << "<fw>" << QStringLiteral("\u00E9\u00E9\u00E9") << QStringLiteral("\u00E9\u00E9\u00E9") << true << "";
    QTest::newRow("blanks count") << "<fw>"
                                  << "   "
                                  << "   " << true << "";
    // This input is both too short and different from its confirmation. The length message has to
    // win, so the order of the two checks is part of the rule.
    QTest::newRow("length comes first") << "<fw>"
                                        << "ab"
                                        << "xyz" << false << tooShort;
    QTest::newRow("case differs") << "<fw>"
                                  << "Secret"
                                  << "secret" << false << differ;
}

void TestMasterPassword::check()
{
    QFETCH(QString, formula);
    QFETCH(QString, master);
    QFETCH(QString, confirm);
    QFETCH(bool, passes);
    QFETCH(QString, message);
    int rejected = 0;
    // Counts the calls of the hook: a refusal must make exactly one, a pass none.
    Module1::MasterPasswordRejected = [&] { ++rejected; };
    Module1::pwformulation = formula;

    QCOMPARE(Module1::CheckPassword(master, confirm), passes);
    QCOMPARE(rejected, passes ? 0 : 1);
    QCOMPARE(Module1::alert.pending, !passes);
    if (!passes) {
        QCOMPARE(Module1::alert.message, message);
        QCOMPARE(Module1::alert.icon, 2); // note
        QVERIFY(!Module1::alert.beep);
        // Which explanation belongs to the alert is worked out from the expected message: one text
        // goes with the length refusal, the other with the mismatch. The comparison is exact, so a
        // change of wording in the program has to be made here too.
        QCOMPARE(Module1::alert.explanation,
                 message.startsWith("Master Password must")
                     ? QString("Your password concatenation creates passwords by algorithim and therefore requires a "
                               "master password")
                     : QString("Please re-enter."));
    }
    QCOMPARE(Module1::pwformulation, formula); // nothing else changes
}

void TestMasterPassword::wordList_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QStringList>("words");
    // Expected from three fixtures that differ in their line ends. A blank inside a line belongs
    // to the word, and so does a leading star: "river stone" is one word and "*star" keeps its
    // star.
    const QStringList mixed{"apple", "river stone", "*star", "forest"};
    QTest::newRow("LF") << "wordlist-lf.txt" << mixed;
    QTest::newRow("CRLF") << "wordlist-crlf.txt" << mixed;
    QTest::newRow("CR") << "wordlist-cr.txt" << mixed;
    QTest::newRow("no final line end") << "wordlist-no-final-line-end.txt" << QStringList{"apple", "last"};
    QTest::newRow("comments only") << "wordlist-comments-only.txt" << QStringList{};
    QTest::newRow("Mac Roman") << "wordlist-macroman.txt"
                               << QStringList{QStringLiteral("caf\u00E9"), QStringLiteral("na\u00EFve")};
    // A mark left in the text would make the first word one character longer than "baum".
    QTest::newRow("byte-order mark") << "wordlist-bom.txt" << QStringList{"baum"};
    // Found as the import finds a source's encoding, so no list is read as words of NUL characters.
    QTest::newRow("UTF-16LE with its mark") << "wordlist-utf16le-bom.txt" << QStringList{"apple", "stone"};
    QTest::newRow("UTF-16LE by its zero bytes")
        << "wordlist-utf16le.txt" << QStringList{"apple", QStringLiteral("m\u00FChle")};
    // None of these characters has a zero byte in UTF-16, unlike the Latin letters in the row
    // above, so the words themselves give no such hint of the encoding. The Japanese row tests the
    // same for the other byte order.
    QTest::newRow("UTF-16LE without a mark, Chinese")
        << "wordlist-utf16le-chinese.txt"
        << QStringList{QStringLiteral("王小明"), QStringLiteral("李华"), QStringLiteral("张伟")};
    QTest::newRow("UTF-16BE without a mark, Japanese")
        << "wordlist-utf16be-japanese.txt"
        << QStringList{QStringLiteral("さくら"), QStringLiteral("山田"), QStringLiteral("みどり")};
    // The letter é is byte 0x8E in Mac Roman and 0xE9 here. Together with the Mac Roman row this
    // shows that the reader tells the two 8-bit sets apart by the file's content.
    QTest::newRow("Latin 1") << "wordlist-latin1.txt"
                             << QStringList{QStringLiteral("caf\u00E9"), QStringLiteral("na\u00EFve"),
                                            QStringLiteral("M\u00FCller")};
    // Leaving out unusable words is silent as long as one usable word remains, since wordList()
    // also checks that no alert is pending. listOfControlCharactersIsNotUsed() covers the case
    // where none remains.
    QTest::newRow("words with control characters left out") << "wordlist-control.txt" << QStringList{"stone"};
}

void TestMasterPassword::wordList()
{
    QFETCH(QString, fixture);
    QFETCH(QStringList, words);
    install(fixture);
    Module1::ReadSourceTextCustom();
    QCOMPARE(Module1::numofwordsCustom, int(words.size()));
    // Words count from 1: element 0 is an empty string, so the list is one longer than
    // numofwordsCustom. For the file with only comments that means a count of 0 and a list of one
    // empty string.
    QCOMPARE(Module1::WordsCustom, QStringList{QString()} + words);
    QVERIFY(!Module1::alert.pending);
}

void TestMasterPassword::noFileMeansNoListAndNoAlert()
{
    // Fills in an earlier list by hand. The reader has to clear it even when it finds no file, or
    // "stale" would stay in force after the user deleted the list.
    Module1::WordsCustom = {"", "stale"};
    Module1::numofwordsCustom = 1;
    Module1::ReadSourceTextCustom();
    QCOMPARE(Module1::numofwordsCustom, 0);
    QCOMPARE(Module1::WordsCustom, QStringList{QString()});
    QVERIFY(!Module1::alert.pending);

    // Nor when the Preferences folder itself is missing.
    kit::places::setOverride(kit::places::Place::PreferencesFolder, m_prefs.path() + "/missing");
    Module1::ReadSourceTextCustom();
    QCOMPARE(Module1::numofwordsCustom, 0);
    QVERIFY(!Module1::alert.pending);
}

// A missing list is normal and silent, but something that exists at the path and cannot be read
// raises an alert with a beep.
void TestMasterPassword::unreadableListAlerts()
{
    // A folder of that name cannot be read as a file, whoever runs the test.
    QVERIFY(QDir().mkpath(Module1::customWordListPath()));
    Module1::ReadSourceTextCustom();
    QCOMPARE(Module1::numofwordsCustom, 0);
    QVERIFY(Module1::alert.pending);
    QCOMPARE(Module1::alert.message, QString("An error occurred reading the Kavrelund Word List"));
    QCOMPARE(Module1::alert.explanation, QString("Try installing a new copy of Kavrelund"));
    QCOMPARE(Module1::alert.icon, 0);
    QVERIFY(Module1::alert.beep);
}

void TestMasterPassword::listWithoutShortWordServesAllButTheThirdWord_data()
{
    QTest::addColumn<QString>("fixture"); // empty: no list, the built-in one is in force
    QTest::addColumn<int>("words");
    QTest::addColumn<QString>("formula");
    QTest::addColumn<bool>("served");
    // A count of 3 is expected for this fixture whether or not the formula is served: an
    // unsuitable formula does not make the reader discard the list.
    QTest::newRow("long words, first and second word") << "wordlist-long-words.txt" << 3 << "<fw>-<sw>" << true;
    QTest::newRow("long words, numbers and cases") << "wordlist-long-words.txt" << 3 << "<FW3><sw><n2>" << true;
    QTest::newRow("long words, a third word") << "wordlist-long-words.txt" << 3 << "<fw>-<aw>" << false;
    QTest::newRow("long words, a third word in capitals") << "wordlist-long-words.txt" << 3 << "<AW0><n2>" << false;
    // Lines of blanks are no words, so none of six characters or fewer.
    QTest::newRow("a long word among lines of blanks, a third word")
        << "wordlist-blank-lines.txt" << 1 << "<aw>" << false;
    QTest::newRow("a list with a short word, a third word") << "wordlist-lf.txt" << 4 << "<aw>" << true;
    QTest::newRow("the built-in list, a third word") << "" << 0 << "<aw>" << true;
}

// A custom list with at least one word replaces the built-in list, also when all its words are long: the first and
// second words take any word. Only a third word, which must have six characters or fewer, cannot come from it; then
// the passwords are refused with a caution, never made from the built-in list instead.
void TestMasterPassword::listWithoutShortWordServesAllButTheThirdWord()
{
    QFETCH(QString, fixture);
    QFETCH(int, words);
    QFETCH(QString, formula);
    QFETCH(bool, served);
    if (!fixture.isEmpty())
        install(fixture);
    Module1::ReadSourceTextCustom();
    QCOMPARE(Module1::numofwordsCustom, words);
    // Reading the list raises no alert even if it lacks a short word, because that matters only
    // for some formulas. The caution comes from WordListServes(), so the alert is checked before
    // and after that call.
    QVERIFY(!Module1::alert.pending);
    QCOMPARE(Module1::WordListServes(formula), served);
    QCOMPARE(Module1::alert.pending, !served);
    if (!served) {
        QCOMPARE(Module1::alert.icon, 1);
        QCOMPARE(Module1::alert.message, QString("The Kavrelund Word List has no word of six characters or fewer."));
    }
}

// A list whose words are all unusable counts as 0 words and raises a caution, whereas a list with
// no words at all, such as one of comments only, is silent. The explanation starts with the number
// of words left out, here 2.
void TestMasterPassword::listOfControlCharactersIsNotUsed()
{
    install("wordlist-only-control.txt");
    Module1::ReadSourceTextCustom();
    QCOMPARE(Module1::numofwordsCustom, 0);
    QVERIFY(Module1::alert.pending);
    QCOMPARE(Module1::alert.icon, 1);
    QCOMPARE(Module1::alert.message, QString("The Kavrelund Word List has no word that passwords can use."));
    QVERIFY(Module1::alert.explanation.startsWith("All 2 words"));
}

// A list that is not UTF-8 is read in the 8-bit set the import sheet is set to, when it names one.
void TestMasterPassword::legacyEncodingOfTheImportSheet()
{
    install("wordlist-latin1.txt");
    // The setting is wrong for this fixture on purpose. wordList() reads the same file correctly
    // as café, so the wrong letter here proves that a named 8-bit set overrides what the reader
    // would find by itself. The second half shows it for the opposite pair.
    Module1::importfileencoding = QStringLiteral("MacRoman");
    Module1::ReadSourceTextCustom();
    QCOMPARE(Module1::WordsCustom.value(1), QStringLiteral("caf\u00C8")); // 0xE9 in Mac Roman
    install("wordlist-macroman.txt");
    Module1::importfileencoding = QStringLiteral("WindowsANSI");
    Module1::ReadSourceTextCustom();
    QCOMPARE(Module1::WordsCustom.value(1), QStringLiteral("caf\u017D")); // 0x8E in code page 1252
    // A setting left in place would decide how the next list that is not UTF-8 is read.
    Module1::importfileencoding.clear();
}

void TestMasterPassword::editedListIsReadAgain()
{
    install("wordlist-no-final-line-end.txt");
    Module1::ReadSourceTextCustom();
    QCOMPARE(Module1::numofwordsCustom, 2);
    // The second list lands at the same path as the first. Its single word must replace both
    // earlier ones, so the reader may not keep a list just because the path is unchanged.
    install("wordlist-bom.txt");
    Module1::ReadSourceTextCustom();
    QCOMPARE(Module1::WordsCustom, (QStringList{"", "baum"}));
}

// The file holds the same four words that wordList() reads from this fixture, but with a star
// before its name it is passed over and the count stays 0.
void TestMasterPassword::sampleListUnderItsStarNameIsNotRead()
{
    QVERIFY(QFile::copy(KAV_TEST_DATA_DIR "/accounts/wordlist-lf.txt", m_prefs.path() + "/*Kavrelund Word List"));
    Module1::ReadSourceTextCustom();
    QCOMPARE(Module1::numofwordsCustom, 0);
}

QTEST_GUILESS_MAIN(TestMasterPassword)
#include "tst_masterpassword.moc"
