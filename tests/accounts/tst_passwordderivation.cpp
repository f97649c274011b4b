// Password derivation: pinned passwords on both word-list paths, the derivation compared with a plain
// transcription of its rules (loops and all) on random inputs, and the edge cases of imported passwords, empty
// inputs and odd word lists.

#include "AccountsTestSupport.h"

#include "TestData.h"
#include "accounts/MasterPassword.h"
#include "accounts/PasswordDerivation.h"
#include "accounts/RowTags.h"
#include "accounts/WordList.h"
#include "kit/Places.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <climits>
#include <cmath>

using namespace Module1;
using derivation::PathConstants;

namespace reference {

// The derivation as its rules are written: every pass a loop of its own, the reductions by repeated subtraction,
// the seed worked out after every subtraction. Only the constants are shared with the code under test.

qint32 wrap(qint64 v)
{
    return qint32(quint32(quint64(v)));
}

// A real made whole: cut toward zero, then wrapped into 32 bits (valid for the magnitudes that occur here).
qint32 whole(double v)
{
    return wrap(qint64(std::trunc(v)));
}

qint32 nameSum(const QList<uint>& c, const PathConstants& k)
{
    const qsizetype m = c.size();
    qint32 s = 0;
    for (qsizetype i = 1; i <= m; ++i)
        s = wrap(qint64(s) + qint64(c[i - 1]) * k.nameWeight[0]);
    for (qsizetype i = 2; i <= m; ++i)
        s = wrap(qint64(s) + qint64(c[i - 1]) * k.nameWeight[1]);
    for (qsizetype i = 1; i <= m - 1; ++i)
        s = wrap(qint64(s) + qint64(c[i - 1]) * k.nameWeight[2]);
    for (qsizetype i = 1; i <= m - 2; ++i)
        s = wrap(qint64(s) + qint64(c[i - 1]) * k.nameWeight[3]);
    return s;
}

qint32 masterSum(const QList<uint>& c, const PathConstants& k)
{
    const qsizetype n = c.size();
    qint32 m = 0;
    for (qsizetype i = 1; i <= n; ++i)
        m = whole(double(m) + double(c[i - 1]) * k.masterRealWeight);
    for (qsizetype i = 2; i <= n; ++i)
        m = wrap(qint64(m) + qint64(c[i - 1]) * k.masterWeight[0]);
    for (qsizetype i = 1; i <= n - 1; ++i)
        m = wrap(qint64(m) + qint64(c[i - 1]) * k.masterWeight[1]);
    for (qsizetype i = 1; i <= n - 2; ++i)
        m = wrap(qint64(m) + qint64(c[i - 1]) * k.masterWeight[2]);
    return m;
}

struct Result
{
    qint32 first = 0, second = 0, any = 0, seed = 0;
};

// First index of the built-in path: subtract n once, then as long as the value is not below n.
qint32 builtinFirst(qint32 f, qint32 n)
{
    qint32 v = wrap(qint64(f) - n);
    while (v >= n)
        v = wrap(qint64(v) - n);
    return v < 1 ? 1 : v;
}

// Second index and seed of the built-in path.
std::pair<qint32, qint32> builtinSecondAndSeed(qint32 g, qint32 n, const PathConstants& k)
{
    qint32 v = wrap(qint64(g) - n);
    qint32 seed = whole(k.seedConstant - double(v) * k.seedFactor);
    while (v >= n) {
        v = wrap(qint64(v) - n);
        seed = whole(k.seedConstant - double(v) * k.seedFactor);
    }
    return {v < 1 ? 1 : v, seed < 1 ? 1 : seed};
}

Result derive(const QString& name, const QString& master, const QStringList& list, qint32 n, bool custom)
{
    const PathConstants& k = custom ? derivation::customConstants() : derivation::builtinConstants();
    const qint32 s = nameSum(name.toUcs4(), k);
    const qint32 m = masterSum(master.toUcs4(), k);
    const qint32 f = whole(double(s) * k.firstIndexName + double(m) * k.firstIndexMaster);
    const qint32 g = whole(double(s) * k.secondIndexName + double(wrap(qint64(m) * k.secondIndexMaster)));
    Result r;
    if (custom) {
        r.first = f % n + 1;
        r.seed = g % k.seedModulus + 1;
        r.second = g % n + 1;
    } else {
        r.first = builtinFirst(f, n);
        std::tie(r.second, r.seed) = builtinSecondAndSeed(g, n, k);
    }
    r.any = r.first;
    for (qint32 visited = 0; visited < n && list.value(r.any).size() >= derivation::WordLengthLimit; ++visited)
        r.any = r.any == n ? 1 : r.any + 1;
    return r;
}

} // namespace reference

class TestPasswordDerivation : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void pinned_data();
    void pinned();
    void reductionMatchesSubtractionLoop();
    void reductionAtTheEdgesOf32Bits();
    void derivationMatchesTranscription_data();
    void derivationMatchesTranscription();
    void customRemainderStaysInsideTheList();
    void realToInteger_data();
    void realToInteger();
    void sumsWrapAt32Bits();
    void importedPassword_data();
    void importedPassword();
    void emptyMasterPasswordUsesFallbackSetting();
    void nameCaseCountsButNameTagIsLowerCase();
    void emptyNameAndEmptyFormula();
    void oneWordCustomList();
    void customListOfLongWordsIsUsed();
    void anyWordScanEndsAfterOnePass();
    void emptyBuiltinListStillEnds();
    void perRowTagsOnlyOnBuiltinPath();
    void wordTagTextStaysTextWhenGuarded();

private:
    void loadCustomFixture();
    void sampleRow();

    QTemporaryDir m_prefs;
};

void TestPasswordDerivation::init()
{
    freshAccounts();
    ReadSourceText();
    QCOMPARE(numofwords, 2992);
    sampleRow();
}

void TestPasswordDerivation::cleanup()
{
    kit::places::clearOverrides();
}

void TestPasswordDerivation::sampleRow()
{
    sizeTable(1);
    UsersModule::firstname[1] = "Anna";
    UsersModule::lastname[1] = "Berg";
    UsersModule::ASIPGroupI[1] = "Class 5B";
    UsersModule::uid[1] = 1234;
    UsersModule::username[1] = "Anna Berg";
    Module1::studentID[1] = "20230042";
}

void TestPasswordDerivation::loadCustomFixture()
{
    QVERIFY(m_prefs.isValid());
    kit::places::setOverride(kit::places::Place::PreferencesFolder, m_prefs.path());
    QFile::remove(customWordListPath());
    QVERIFY(QFile::copy(KAV_TEST_DATA_DIR "/formulation/custom-words.txt", customWordListPath()));
    ReadSourceTextCustom();
    QCOMPARE(numofwordsCustom, 10);
}

void TestPasswordDerivation::pinned_data()
{
    QTest::addColumn<bool>("custom");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("master");
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("password");

    struct Row
    {
        const char* tag;
        const char* name;
        const char* master;
        const char* formula;
        const char* builtin;
        const char* custom;
    };
    const Row rows[] = {
        {"fallback master", "Anna Berg", "", "<aw0><n2>", "double51", "amber42"},
        {"word and two digits", "Anna Berg", "tulip77", "<aw0><n2>", "delete92", "fern47"},
        {"lower-case name differs", "anna berg", "tulip77", "<aw0><n2>", "powers86", "bee42"},
        {"word-word", "Anna Berg", "tulip77", "<fw>-<sw>", "delete-peak", "fern-quartz"},
        {"cases and counts", "Anna Berg", "tulip77", "<Fw><SW3><n4>", "DeletePEA1092", "FernQUA4547"},
        {"empty name", "", "tulip77", "<fw>.<sw>.<aw>.<n4>", "serve.medium.serve.9841", "fern.maple.fern.5551"},
        {"accented name and master", "Jos\u00E9 M\u00FCller", "Sch\u00FCssel", "<aw><n3>", "warm282", "ox681"},
    };
    for (const Row& r : rows) {
        const QString name = QString::fromUtf8(r.name);
        QTest::addRow("built-in: %s", r.tag) << false << name << r.master << r.formula << r.builtin;
        QTest::addRow("custom: %s", r.tag) << true << name << r.master << r.formula << r.custom;
    }
}

// Pinned for good: a change here means every password made so far on that path changes.
void TestPasswordDerivation::pinned()
{
    QFETCH(bool, custom);
    QFETCH(QString, name);
    QFETCH(QString, master);
    QFETCH(QString, formula);
    QFETCH(QString, password);
    if (custom)
        loadCustomFixture();
    mpass = master;
    pwformulation = formula;
    QCOMPARE(makepassword(name, 1), password);
    QCOMPARE(makepassword(name, 1), password);
}

void TestPasswordDerivation::reductionMatchesSubtractionLoop()
{
    const PathConstants& k = derivation::builtinConstants();
    QRandomGenerator random(20240611);
    for (int round = 0; round < 200000; ++round) {
        const qint32 n = random.bounded(1, 80);
        const qint32 f = random.bounded(-6000, 6000);
        const qint32 g = random.bounded(-6000, 6000);
        const derivation::Indexes got = derivation::reduceBuiltin(f, g, n, k);
        const auto [second, seed] = reference::builtinSecondAndSeed(g, n, k);
        if (got.first != reference::builtinFirst(f, n) || got.second != second || got.seed != seed)
            QFAIL(qPrintable(QStringLiteral("F %1, G %2, n %3: got %4/%5/%6, expected %7/%8/%9")
                                 .arg(f)
                                 .arg(g)
                                 .arg(n)
                                 .arg(got.first)
                                 .arg(got.second)
                                 .arg(got.seed)
                                 .arg(reference::builtinFirst(f, n))
                                 .arg(second)
                                 .arg(seed)));
    }
}

void TestPasswordDerivation::reductionAtTheEdgesOf32Bits()
{
    const PathConstants& k = derivation::builtinConstants();
    // Starting values near the ends of the range: subtracting n from a very negative value wraps round to a
    // very large one, which the loop then brings down. Lists large enough keep the loop short.
    const qint32 starts[] = {INT_MIN, INT_MIN + 1, INT_MIN + 4095, -1, 0, 1, INT_MAX - 1, INT_MAX};
    const qint32 sizes[] = {65536, 70001, 1 << 20, 1234567};
    for (qint32 n : sizes) {
        for (qint32 f : starts) {
            const derivation::Indexes got = derivation::reduceBuiltin(f, f, n, k);
            const auto [second, seed] = reference::builtinSecondAndSeed(f, n, k);
            QCOMPARE(got.first, reference::builtinFirst(f, n));
            QCOMPARE(got.second, second);
            QCOMPARE(got.seed, seed);
        }
    }
    // A first raw value below the list size gives index 1; an exact multiple of the size gives second index 1.
    QCOMPARE(derivation::reduceBuiltin(99, 0, 100, k).first, 1);
    QCOMPARE(derivation::reduceBuiltin(0, 700, 100, k).second, 1);
}

void TestPasswordDerivation::derivationMatchesTranscription_data()
{
    QTest::addColumn<bool>("custom");
    QTest::addColumn<bool>("builtinList");
    QTest::newRow("built-in path, shipped list") << false << true;
    QTest::newRow("built-in path, small random lists") << false << false;
    QTest::newRow("custom path, small random lists") << true << false;
}

void TestPasswordDerivation::derivationMatchesTranscription()
{
    QFETCH(bool, custom);
    QFETCH(bool, builtinList);
    QRandomGenerator random(custom ? 7 : builtinList ? 11 : 13);
    // Characters far up the code space make the sums large; with a tiny list the transcription's subtraction
    // loop then runs for long, so the random small lists get names of Latin letters only.
    QList<char32_t> alphabet{U'a', U'Z', U' ', U'-', U'\'', U'\u00E9', U'\u00DF'};
    if (builtinList)
        alphabet << U'\u4E2D' << U'\U0001F600';
    const auto randomText = [&](int maxLength) {
        QString s;
        const int length = random.bounded(0, maxLength + 1);
        for (int i = 0; i < length; ++i) {
            const char32_t c = random.bounded(4) == 0 ? alphabet[random.bounded(alphabet.size())]
                                                      : char32_t(U'a' + random.bounded(26));
            s += QString::fromUcs4(&c, 1);
        }
        return s;
    };
    pwformulation = "<fw0>|<sw0>|<aw0>|<n4>";
    for (int round = 0; round < 3000; ++round) {
        if (!builtinList) {
            QStringList list{QString()};
            const int n = random.bounded(1, 40);
            for (int i = 0; i < n; ++i)
                list.append(QString(random.bounded(1, 11), QChar(u'a' + random.bounded(26))));
            if (custom) {
                WordsCustom = list;
                numofwordsCustom = n;
            } else {
                words = list;
                numofwords = n;
            }
        }
        const QStringList& list = custom ? WordsCustom : words;
        const qint32 n = custom ? numofwordsCustom : numofwords;
        const QString name = randomText(builtinList && round % 50 == 0 ? 3000 : 30);
        mpass = randomText(12);
        const reference::Result r =
            reference::derive(name, mpass.isEmpty() ? FallbackMasterPassword : mpass, list, n, custom);
        if (r.first < 1 || r.second < 1)
            continue; // a raw value that wrapped below 0 on the custom path: see customRemainderStaysInsideTheList
        const QString digits = QString::number(qAbs(qint64(r.seed))).rightJustified(4, u'0').right(4);
        const QString expected = list[r.first] + u'|' + list[r.second] + u'|' + list[r.any] + u'|' + digits;
        QCOMPARE(makepassword(name, 1), expected);
    }
}

void TestPasswordDerivation::customRemainderStaysInsideTheList()
{
    // A negative raw value (a name long enough to wrap the sums) takes its index from the top of the list,
    // where a remainder with the dividend's sign would point before the first word.
    const PathConstants& k = derivation::customConstants();
    const derivation::Indexes idx = derivation::reduceCustom(-7, -23, 5, k);
    QCOMPARE(idx.first, 4);  // -7 = -2 * 5 + 3
    QCOMPARE(idx.second, 3); // -23 = -5 * 5 + 2
    QCOMPARE(idx.seed, -22); // the seed keeps the dividend's sign; "<n#>" writes its digits
    QCOMPARE(derivation::reduceCustom(-10, 10, 5, k).first, 1);
    QCOMPARE(derivation::reduceCustom(INT_MIN, INT_MAX, 10, k).first, 3);
    QCOMPARE(derivation::reduceCustom(9, 0, 10, k).first, 10);
}

void TestPasswordDerivation::realToInteger_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("whole");
    QTest::newRow("cut toward zero") << 1.99 << 1;
    QTest::newRow("negative cut toward zero") << -1.99 << -1;
    QTest::newRow("largest") << 2147483647.5 << INT_MAX;
    QTest::newRow("2^31 wraps to the smallest") << 2147483648.0 << INT_MIN;
    QTest::newRow("2^32 + 5 wraps to 5") << 4294967301.0 << 5;
    QTest::newRow("below the smallest wraps to the top") << -2147483649.0 << INT_MAX;
    QTest::newRow("far beyond") << 1e12 << reference::wrap(qint64(1e12));
    QTest::newRow("not a number") << std::nan("") << 0;
}

void TestPasswordDerivation::realToInteger()
{
    QFETCH(double, value);
    QFETCH(int, whole);
    QCOMPARE(derivation::toInt32(value), whole);
}

void TestPasswordDerivation::sumsWrapAt32Bits()
{
    // 5,000 characters outside the Basic Multilingual Plane: the sums pass 2^31 many times over.
    const char32_t emoji = U'\U0001F600';
    QString name;
    for (int i = 0; i < 5000; ++i)
        name += QString::fromUcs4(&emoji, 1);
    for (const PathConstants* k : {&derivation::builtinConstants(), &derivation::customConstants()}) {
        const qint32 s = derivation::nameSum(name, *k);
        QCOMPARE(s, reference::nameSum(name.toUcs4(), *k));
        const qint64 unwrapped = 0x1F600LL * (5000LL * k->nameWeight[0] + 4999LL * k->nameWeight[1] +
                                              4999LL * k->nameWeight[2] + 4998LL * k->nameWeight[3]);
        QVERIFY(unwrapped > INT_MAX);
        QCOMPARE(s, reference::wrap(unwrapped));
        QCOMPARE(derivation::masterSum(name, *k), reference::masterSum(name.toUcs4(), *k));
    }
    // A lone surrogate (text cut in the middle of a pair) counts as the character of its own code.
    QCOMPARE(derivation::nameSum(QString(QChar(0xD83D)), derivation::builtinConstants()),
             0xD83D * derivation::builtinConstants().nameWeight[0]);

    // A name written with composed and with decomposed accents is two different texts to the sums.
    QVERIFY(derivation::nameSum(QStringLiteral("M\u00FCller"), derivation::builtinConstants()) !=
            derivation::nameSum(QStringLiteral("Mu\u0308ller"), derivation::builtinConstants()));
}

void TestPasswordDerivation::importedPassword_data()
{
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<bool>("lowercase");
    QTest::addColumn<QString>("imported");
    QTest::addColumn<QString>("password");
    const QString derived = "delete92";
    QTest::newRow("kept") << false << false << "Secret7"
                          << "Secret7";
    QTest::newRow("kept, lower-cased") << false << true << "Secret7"
                                       << "secret7";
    QTest::newRow("overwritten") << true << false << "Secret7" << derived;
    QTest::newRow("overwritten, lower-cased") << true << true << "Secret7" << derived;
    QTest::newRow("none imported") << false << false << "" << derived;
    QTest::newRow("none imported, lower-cased") << false << true << "" << derived;
}

void TestPasswordDerivation::importedPassword()
{
    QFETCH(bool, overwrite);
    QFETCH(bool, lowercase);
    QFETCH(QString, imported);
    QFETCH(QString, password);
    oip = overwrite;
    lcap = lowercase;
    UsersModule::ipassword[1] = imported;
    mpass = "tulip77";
    pwformulation = "<aw0><n2>";
    QCOMPARE(makepassword("Anna Berg", 1), password);

    // With upper-case word forms the lower-case setting shows.
    pwformulation = "<AW0><p0>";
    const QString upper = makepassword("Anna Berg", 1);
    if (!overwrite && !imported.isEmpty())
        QCOMPARE(upper, password);
    else
        QCOMPARE(upper, lowercase ? "delete" + imported.toLower() : "DELETE" + imported);
}

void TestPasswordDerivation::emptyMasterPasswordUsesFallbackSetting()
{
    pwformulation = "<fw>-<sw><n4>";
    mpass.clear();
    const QString withFallback = makepassword("Anna Berg", 1);
    mpass = defaultFallbackMasterPassword();
    QCOMPARE(makepassword("Anna Berg", 1), withFallback);

    // The fallback is a setting: another value derives other passwords, and an empty master follows it.
    FallbackMasterPassword = "cobalt-heron";
    mpass.clear();
    const QString withOther = makepassword("Anna Berg", 1);
    QVERIFY(withOther != withFallback);
    mpass = "cobalt-heron";
    QCOMPARE(makepassword("Anna Berg", 1), withOther);
}

void TestPasswordDerivation::nameCaseCountsButNameTagIsLowerCase()
{
    mpass = "tulip77";
    pwformulation = "<u0>";
    QCOMPARE(makepassword("Anna BERG", 1), "anna berg");
    pwformulation = "<u3>:<g0>:<f0>:<l2>";
    QCOMPARE(makepassword("Anna BERG", 1), "ann:class 5b:anna:be");
    pwformulation = "<fw><sw><aw><n4>";
    QVERIFY(makepassword("Anna Berg", 1) != makepassword("anna berg", 1));
}

void TestPasswordDerivation::emptyNameAndEmptyFormula()
{
    mpass = "tulip77";
    pwformulation = "<fw><n4>";
    // Without a name the words and number depend on the master password alone.
    const QString fromMaster = makepassword("", 1);
    mpass = "tulip78";
    QVERIFY(makepassword("", 1) != fromMaster);
    QCOMPARE(derivation::nameSum("", derivation::builtinConstants()), 0);

    pwformulation.clear();
    QCOMPARE(makepassword("Anna Berg", 1), "");
    UsersModule::ipassword[1] = "Kept1";
    QCOMPARE(makepassword("Anna Berg", 1), "Kept1");
}

void TestPasswordDerivation::oneWordCustomList()
{
    WordsCustom = QStringList{"", "otter"};
    numofwordsCustom = 1;
    mpass = "tulip77";
    pwformulation = "<fw>-<sw>-<aw>";
    QCOMPARE(makepassword("Anna Berg", 1), "otter-otter-otter");
    QCOMPARE(makepassword("Someone Else Entirely", 1), "otter-otter-otter");
}

// The administrator's list read from its file replaces the built-in one also when every word is long: passwords of
// first and second words come from it.
void TestPasswordDerivation::customListOfLongWordsIsUsed()
{
    kit::places::setOverride(kit::places::Place::PreferencesFolder, m_prefs.path());
    QFile::remove(customWordListPath());
    QVERIFY(QFile::copy(KAV_TEST_DATA_DIR "/accounts/wordlist-long-words.txt", customWordListPath()));
    ReadSourceTextCustom();
    QCOMPARE(numofwordsCustom, 3);
    mpass = "tulip77";
    pwformulation = "<fw>-<sw>";
    const QStringList list{"elephant", "mountains", "waterfall"};
    for (const QString& name : {QStringLiteral("Anna Berg"), QStringLiteral("Cy Young"), QStringLiteral("")}) {
        const QStringList words = makepassword(name, 1).split(u'-');
        QCOMPARE(words.size(), 2);
        QVERIFY2(list.contains(words[0]) && list.contains(words[1]), qPrintable(words.join(u'-')));
    }
}

void TestPasswordDerivation::anyWordScanEndsAfterOnePass()
{
    const QStringList list{"", "elephant", "kangaroo", "hedgehog"};
    QCOMPARE(derivation::anyWordIndex(list, 3, 2), 2);
    const QStringList mixed{"", "elephant", "kangaroo", "ant", "hedgehog"};
    QCOMPARE(derivation::anyWordIndex(mixed, 4, 1), 3);
    QCOMPARE(derivation::anyWordIndex(mixed, 4, 4), 3); // wraps past the end to the first entry
    QCOMPARE(derivation::anyWordIndex(mixed, 4, 3), 3);

    // Six characters qualify, seven do not.
    QCOMPARE(derivation::anyWordIndex({"", "seventh", "sixsix"}, 2, 1), 2);

    WordsCustom = list;
    numofwordsCustom = 3;
    mpass = "tulip77";
    pwformulation = "<fw>/<aw>";
    const QString password = makepassword("Anna Berg", 1);
    const QStringList parts = password.split(u'/');
    QCOMPARE(parts.size(), 2);
    QCOMPARE(parts[1], parts[0]);
}

void TestPasswordDerivation::emptyBuiltinListStillEnds()
{
    // A built-in list that failed to load: no words, but the derivation ends and the number is still made.
    words = QStringList{QString()};
    numofwords = 0;
    mpass = "tulip77";
    pwformulation = "[<fw>|<sw>|<aw>]<n2>";
    const QString password = makepassword("Anna Berg", 1);
    QVERIFY2(password.startsWith("[||]") && password.size() == 6, qPrintable(password));
    const derivation::Indexes idx = derivation::reduceBuiltin(12345, 678, 0, derivation::builtinConstants());
    QCOMPARE(idx.first, 12345);
    QCOMPARE(idx.second, 678);
}

void TestPasswordDerivation::perRowTagsOnlyOnBuiltinPath()
{
    mpass = "tulip77";
    pwformulation = "<uname>:<igroup>";
    QCOMPARE(makepassword("Anna Berg", 1), "Anna Berg:Class 5B");
    loadCustomFixture();
    QCOMPARE(makepassword("Anna Berg", 1), "<uname>:<igroup>");
    // The caller that fills the whole record fills them there.
    QCOMPARE(preplace(makepassword("Anna Berg", 1, ValueTags::Guarded), 1, 0, false), "Anna Berg:Class 5B");
}

void TestPasswordDerivation::wordTagTextStaysTextWhenGuarded()
{
    // A word of the administrator's list is data: its tag text must not become a tab in the record, while a
    // "<tab>" the formula itself holds does.
    WordsCustom = QStringList{"", "a<tab>b"};
    numofwordsCustom = 1;
    mpass = "tulip77";
    pwformulation = "<fw><tab>";
    QCOMPARE(preplace(makepassword("Anna", 1, ValueTags::Guarded), 1, 0, false), "a<tab>b\t");
    QCOMPARE(makepassword("Anna", 1), "a<tab>b<tab>");

    // On the built-in path the password is finished; guarded, its own text stays as it is in the record.
    WordsCustom = QStringList{QString()};
    numofwordsCustom = 0;
    UsersModule::ASIPGroupI[1] = "x<colon>y";
    pwformulation = "<g0><colon>";
    QCOMPARE(makepassword("Anna", 1), "x<colon>y:");
    QCOMPARE(preplace(makepassword("Anna", 1, ValueTags::Guarded), 1, 0, true), "x<colon>y:");
}

QTEST_GUILESS_MAIN(TestPasswordDerivation)
#include "tst_passwordderivation.moc"
