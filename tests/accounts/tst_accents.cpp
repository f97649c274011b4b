// Accent folding: the whole table, the examples, decomposed letters, and the one-pass folding against the
// table applied pair by pair.

#include "accounts/Accents.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

// The 51 pairs in the order they are applied, written out here independently of the code's table.
const struct
{
    // A Latin-1 code point, so it fits one char16_t and the casts below lose nothing; r is plain
    // ASCII, one or two letters long.
    int cp;
    const char* r;
} kPairs[] = {
    {0xE1, "a"},  {0xE0, "a"}, {0xE2, "a"},  {0xE4, "ae"}, {0xE3, "a"}, {0xE5, "a"},  {0xE7, "c"},  {0xE9, "e"},
    {0xE8, "e"},  {0xEA, "e"}, {0xEB, "e"},  {0xED, "i"},  {0xEC, "i"}, {0xEE, "i"},  {0xEF, "i"},  {0xF1, "n"},
    {0xF3, "o"},  {0xF2, "o"}, {0xF4, "o"},  {0xF6, "oe"}, {0xF5, "o"}, {0xFA, "u"},  {0xF9, "u"},  {0xFB, "u"},
    {0xFC, "ue"}, {0xC2, "A"}, {0xCA, "E"},  {0xC1, "A"},  {0xCB, "E"}, {0xC8, "E"},  {0xCD, "I"},  {0xCE, "I"},
    {0xCF, "I"},  {0xCC, "I"}, {0xD3, "O"},  {0xD4, "O"},  {0xD2, "O"}, {0xDA, "U"},  {0xDB, "U"},  {0xD9, "U"},
    {0xC4, "Ae"}, {0xC5, "A"}, {0xC7, "C"},  {0xC9, "E"},  {0xD1, "N"}, {0xD6, "Oe"}, {0xDC, "Ue"}, {0xC0, "A"},
    {0xC3, "A"},  {0xD5, "O"}, {0xDF, "ss"},
};

} // namespace

// Qt Test runs the private slots as test functions and feeds table() and examples() row by row
// from the slot of the same name ending in _data.
class TestAccents : public QObject
{
    Q_OBJECT

private slots:
    void table_data();
    void table();
    void tableIsComplete();
    void examples_data();
    void examples();
    void decomposedLettersAreComposedFirst();
    void onePassEqualsPairByPair();
};

void TestAccents::table_data()
{
    QTest::addColumn<int>("codePoint");
    QTest::addColumn<QString>("replacement");
    // Numbering from 1 puts the pair's place in the table into the row name, as in "4 U+00E4", so
    // a failing row is found at once.
    int order = 1;
    for (const auto& r : kPairs)
        QTest::addRow("%d U+%04X", order++, r.cp) << r.cp << QString::fromLatin1(r.r);
}

// Each letter is folded alone and then between two plain letters, so a replacement of two letters
// must push its neighbour along without overwriting it: U+00E4 between x and y has to give "xaey".
void TestAccents::table()
{
    QFETCH(int, codePoint);
    QFETCH(QString, replacement);
    const QString letter{QChar(char16_t(codePoint))};
    QCOMPARE(Module1::StripAccents(letter), replacement);
    QCOMPARE(Module1::StripAccents("x" + letter + "y"), "x" + replacement + "y");
}

void TestAccents::tableIsComplete()
{
    QCOMPARE(std::size(kPairs), size_t(51));
    // Every other Latin-1 letter passes unchanged.
    QSet<char16_t> inTable;
    for (const auto& p : kPairs)
        inTable.insert(char16_t(p.cp));
    // The range holds 64 code points; 51 are in the table, so 13 are compared here, among them
    // U+00D7 and U+00F7, which are signs and not letters.
    for (char16_t c = 0xC0; c <= 0xFF; ++c)
        if (!inTable.contains(c))
            QCOMPARE(Module1::StripAccents(QString(QChar(c))), QString(QChar(c)));
}

void TestAccents::examples_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("Müller") << QStringLiteral("M\u00FCller") << "Mueller";
    QTest::newRow("Ärger") << QStringLiteral("\u00C4rger") << "Aerger";
    QTest::newRow("Straße") << QStringLiteral("Stra\u00DFe") << "Strasse";
    QTest::newRow("José") << QStringLiteral("Jos\u00E9") << "Jose";
    QTest::newRow("ÉMILE") << QStringLiteral("\u00C9MILE") << "EMILE";
    QTest::newRow("émile") << QStringLiteral("\u00E9mile") << "emile";
    QTest::newRow("Søren keeps ø") << QStringLiteral("S\u00F8ren") << QStringLiteral("S\u00F8ren");
    QTest::newRow("æ ł ý stay") << QStringLiteral("\u00E6\u0142\u00FD") << QStringLiteral("\u00E6\u0142\u00FD");
    QTest::newRow("plain") << "Anna Berg"
                           << "Anna Berg";
    QTest::newRow("empty") << ""
                           << "";
    // The emoji is a surrogate pair, two UTF-16 units that must both survive. The escape takes
    // exactly eight hex digits, so the final e of the expected text is a letter of its own.
    QTest::newRow("emoji beside a letter") << QStringLiteral("\U0001F600\u00E9") << QStringLiteral("\U0001F600e");
}

void TestAccents::examples()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(Module1::StripAccents(text), expected);
}

void TestAccents::decomposedLettersAreComposedFirst()
{
    // u + combining diaeresis, E + combining acute, as names read from a Mac volume arrive.
    QCOMPARE(Module1::StripAccents(QStringLiteral("Mu\u0308ller")), QString("Mueller"));
    // Without composition no pair would match, as the table holds neither E nor U+0301, and the
    // mark would be left in the result.
    QCOMPARE(Module1::StripAccents(QStringLiteral("E\u0301MILE")), QString("EMILE"));
    // A combining mark that composes with nothing in the table stays beside its letter.
    QCOMPARE(Module1::StripAccents(QStringLiteral("q\u0301")), QStringLiteral("q\u0301"));
}

// The literal algorithm: every pair in table order, each replacing all its occurrences.
void TestAccents::onePassEqualsPairByPair()
{
    // Plain letters that also occur in replacements are mixed in, so folded and original ones
    // stand side by side. No combining marks are included, so the literal loop needs no composing
    // step.
    QString alphabet = "aAsS ,.-";
    for (const auto& p : kPairs)
        alphabet += QChar(char16_t(p.cp));
    // Four letters that no pair touches.
    alphabet += u"\u00F8\u00E6\u00C6\u00FF";
    // The global generator is seeded anew for each run, so the texts differ from run to run.
    auto* random = QRandomGenerator::global();
    for (int round = 0; round < 2000; ++round) {
        QString text;
        // The bound is exclusive: lengths run from 0 to 11, and the empty text is among the cases.
        const int length = random->bounded(12);
        for (int k = 0; k < length; ++k)
            text += alphabet[random->bounded(int(alphabet.size()))];
        QString literal = text;
        // One pass can equal this loop because the replacements are ASCII and no pair matches an
        // ASCII letter: the "ae" made from U+00E4 is never replaced again by a later pair.
        for (const auto& p : kPairs)
            literal.replace(QChar(char16_t(p.cp)), QString::fromLatin1(p.r), Qt::CaseSensitive);
        QCOMPARE(Module1::StripAccents(text), literal);
    }
}

QTEST_GUILESS_MAIN(TestAccents)
#include "tst_accents.moc"
