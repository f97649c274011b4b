// The built-in password word list: the shipped list loads whole and is the plain list of the repository, its
// words are child-safe, its stored form is the one the load steps expect, and a damaged store is reported once
// without touching the list.

#include "AccountsTestSupport.h"

#include "accounts/WordList.h"
#include "kit/Cipher.h"
#include "kit/TextEncoding.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace Module1;

namespace {

QStringList readLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return kit::splitLines(QString::fromUtf8(file.readAll()));
}

QString store(const QByteArray& plain, const QString& key = WordListKey)
{
    return kit::Base64Encode(kit::Encrypt(plain, key, 0));
}

} // namespace

class TestBuiltinWordList : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void shippedListLoadsWhole();
    void wordsAreChildSafe();
    void storedFormIsTheEncipheredList();
    void fieldsAreKeptAsStored();
    void damagedStore_data();
    void damagedStore();
    void startUpFailureAlertsOnce();
};

void TestBuiltinWordList::init()
{
    freshAccounts();
}

void TestBuiltinWordList::shippedListLoadsWhole()
{
    const QStringList plain = readLines(KAV_WORDLIST_DIR "/wordlist.txt");
    QVERIFY(plain.size() > 2000);
    ReadSourceText();
    QVERIFY(!alert.pending);
    QCOMPARE(numofwords, plain.size());
    QCOMPARE(words.size(), plain.size() + 1);
    QCOMPARE(words.first(), QString());
    QCOMPARE(words.mid(1), plain);
}

void TestBuiltinWordList::wordsAreChildSafe()
{
    const QStringList list = readLines(KAV_WORDLIST_DIR "/wordlist.txt");
    QStringList deny;
    for (const QString& line : readLines(KAV_WORDLIST_DIR "/denylist.txt"))
        if (!line.isEmpty() && !line.startsWith(u'#'))
            deny.append(line);
    QVERIFY(deny.contains("kill"));

    const QRegularExpression shape(QStringLiteral("^[a-z]{3,8}$"));
    int short_ = 0;
    for (const QString& word : list) {
        QVERIFY2(shape.match(word).hasMatch(), qPrintable(word));
        QVERIFY2(!deny.contains(word), qPrintable(word));
        short_ += word.size() < 7;
    }
    QCOMPARE(QSet<QString>(list.begin(), list.end()).size(), list.size());
    // The third word of a password comes from the words under seven letters: plenty of them.
    QVERIFY(short_ > 1000);
}

void TestBuiltinWordList::storedFormIsTheEncipheredList()
{
    // Base64 of the words joined by carriage returns in Mac Roman, enciphered under "bramble" at offset 0.
    const QStringList plain = readLines(KAV_WORDLIST_DIR "/wordlist.txt");
    const QByteArray joined = kit::encode(plain.join(u'\r'), kit::Encoding::MacRoman);
    QCOMPARE(WordListKey, "bramble");
    QCOMPARE(BuiltinWordListStored(), store(joined));
    QCOMPARE(kit::Decrypt(kit::Base64Decode(BuiltinWordListStored()), "bramble", 0), joined);
    QVERIFY(kit::Decrypt(kit::Base64Decode(BuiltinWordListStored()), "brambles", 0) != joined);
}

void TestBuiltinWordList::fieldsAreKeptAsStored()
{
    // Mac Roman 0x8E is "é"; blanks stay; a carriage return at the end gives an empty last word.
    const QByteArray plain = "caf\x8E\r  two words \rlast\r";
    QString error;
    QVERIFY2(LoadWordList(store(plain), &error), qPrintable(error));
    QCOMPARE(numofwords, 4);
    QCOMPARE(words, QStringList({"", QStringLiteral("caf\u00E9"), "  two words ", "last", ""}));

    // A line feed is not a separator here: only the carriage return is.
    QVERIFY(LoadWordList(store("one\ntwo")));
    QCOMPARE(numofwords, 1);
    QCOMPARE(words, QStringList({"", "one\ntwo"}));
}

void TestBuiltinWordList::damagedStore_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("lineBreaksSet");
    QTest::newRow("not Base64") << "Zm9v!!YmFy" << true;
    QTest::newRow("Base64 cut short") << store("apple\rpear").chopped(3) << true;
    QTest::newRow("blank inside") << store("apple\rpear").insert(4, u' ') << true;
    QTest::newRow("nothing stored") << "" << true;
    QTest::newRow("other key") << store(QByteArray(400, 'a'), "hawthorn") << true;
    QTest::newRow("line breaks not set yet") << store("apple\rpear") << false;
}

void TestBuiltinWordList::damagedStore()
{
    QFETCH(QString, stored);
    QFETCH(bool, lineBreaksSet);
    words = QStringList{"", "kept"};
    numofwords = 1;
    if (!lineBreaksSet)
        vchr13.clear();
    QString error;
    QVERIFY(!LoadWordList(stored, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(words, QStringList({"", "kept"}));
    QCOMPARE(numofwords, 1);
    QVERIFY(!alert.pending); // the loader itself says nothing: start-up does
}

void TestBuiltinWordList::startUpFailureAlertsOnce()
{
    vchr13.clear();
    ReadSourceText();
    QVERIFY(alert.pending);
    QCOMPARE(alert.message, "An error occurred reading this applications internal data");
    QCOMPARE(alert.explanation, "Try installing a new copy of Kavrelund");
    QCOMPARE(alert.icon, 0);
    QVERIFY(alert.beep);
    QCOMPARE(numofwords, 0);
    QCOMPARE(words, QStringList({""}));
}

QTEST_GUILESS_MAIN(TestBuiltinWordList)
#include "tst_builtinwordlist.moc"
