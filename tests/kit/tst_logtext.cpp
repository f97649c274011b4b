#include "kit/LogText.h"
#include "kit/LogTextWalk.h"

#include <QStringBuilder>
#include <QTest>

using kit::LogText;

// The append log's store: whatever is appended comes back exactly, in one byte a character while the text allows
// and in UTF-16 from the first character that needs more; its queries answer as the same QString's would.
class TestLogText : public QObject
{
    Q_OBJECT

private slots:
    void appendedTextComesBackExactly_data();
    void appendedTextComesBackExactly();
    void aPieceThatDoesNotFitLeavesNoBytesBehind();
    void everyPlaceInALongPieceIsLookedAt_data();
    void everyPlaceInALongPieceIsLookedAt();
    void queriesAnswerAsTheQStringWould_data();
    void queriesAnswerAsTheQStringWould();
    void clearReturnsToOneByteACharacter();
    void copiesStayAsTheyWereWhenTheLogGrows();
    void aLogOfManyMegabytesGrowsPastItsReservation();
    void aListingReadsAsItsTextWritten_data();
    void aListingReadsAsItsTextWritten();
    void aListingKeepsTheColumnsAsTheyWere();
    void aFailureMessageShowsTheText();
};

void TestLogText::appendedTextComesBackExactly_data()
{
    QTest::addColumn<QStringList>("pieces");
    QTest::addColumn<bool>("latin1");
    QTest::newRow("nothing") << QStringList{} << true;
    QTest::newRow("ASCII") << QStringList{"Pass 1\r", "------------\r\r", "Username: anna1"} << true;
    QTest::newRow("accents up to U+00FF")
        << QStringList{QString::fromUtf16(u"Åsa Öberg "), QString::fromUtf16(u"é\u00ff")} << true;
    QTest::newRow("U+0100, the first beyond") << QStringList{"ab", QString::fromUtf16(u"\u0100"), "cd"} << false;
    // Its low byte is 'A': a store that kept only low bytes would show "Anna" for "Łnna".
    QTest::newRow("U+0141 whose low byte is a letter")
        << QStringList{"Anna ", QString::fromUtf16(u"\u0141nna")} << false;
    QTest::newRow("U+FF00, no low bits at all") << QStringList{"x", QString::fromUtf16(u"\uff00"), "y"} << false;
    QTest::newRow("a character outside the BMP") << QStringList{"Noah ", QString::fromUcs4(U"\U0001F600", 1)} << false;
    QTest::newRow("Latin-1, then wide, then Latin-1 again")
        << QStringList{QString::fromUtf16(u"Åsa\r"), QString::fromUtf16(u"Łukasz\r"), QString::fromUtf16(u"é")}
        << false;
}

// Each piece goes in by every kind of append the checks use: a QString, a view, a single character and a concatenation
// of literals and names.
void TestLogText::appendedTextComesBackExactly()
{
    QFETCH(QStringList, pieces);
    QFETCH(bool, latin1);
    LogText byString, byView, byChar, byPieces;
    QString expected;
    const QString cr = QStringLiteral("\r");
    for (const QString& piece : pieces) {
        byString += piece;
        byView += QStringView(piece);
        for (QChar c : piece)
            byChar += c;
        byPieces += cr % u"Name: " % piece % u')';
        expected += piece;
    }
    for (const LogText* log : {&byString, &byView, &byChar}) {
        QCOMPARE(log->toString(), expected);
        QCOMPARE(log->size(), expected.size());
        QCOMPARE(log->isLatin1(), latin1);
        QCOMPARE(log->isEmpty(), expected.isEmpty());
    }
    QString expectedPieces;
    for (const QString& piece : pieces)
        expectedPieces += "\rName: " + piece + ')';
    QCOMPARE(byPieces.toString(), expectedPieces);
    QCOMPARE(byPieces.isLatin1(), latin1);
    // Room made ahead changes nothing of the text.
    byString.reserveMore(1 << 20);
    byString += QLatin1StringView("end");
    QCOMPARE(byString.toString(), expected + "end");
}

// A concatenation is written into the block piece by piece; when a later piece needs UTF-16, the earlier ones must
// not stay behind as bytes beside the widened text.
void TestLogText::aPieceThatDoesNotFitLeavesNoBytesBehind()
{
    LogText log;
    log += QStringLiteral("Pass 1\r");
    const QString wide = QString::fromUtf16(u"Łukasz");
    log += QStringLiteral("\r") % u"Username: " % wide % u" (Fullname: " % QStringLiteral("Berg") % u')';
    QCOMPARE(log.toString(), QString::fromUtf16(u"Pass 1\r\rUsername: Łukasz (Fullname: Berg)"));
    QCOMPARE(log.size(), log.toString().size());
    QVERIFY(!log.isLatin1());
    log += QStringLiteral(" to ") % QStringLiteral("anna1");
    QVERIFY(log.endsWith(u"Berg) to anna1"));
}

// Long pieces are taken many units at a time: a character above U+00FF at any place of a piece, in the first units,
// in the last ones or between, widens the text, and one at U+00FF does not.
void TestLogText::everyPlaceInALongPieceIsLookedAt_data()
{
    QTest::addColumn<QChar>("odd");
    QTest::addColumn<bool>("latin1");
    QTest::newRow("U+00FF") << QChar(0x00FF) << true;
    QTest::newRow("U+0100") << QChar(0x0100) << false;
    QTest::newRow("U+8000") << QChar(0x8000) << false;
    QTest::newRow("U+FFFD") << QChar(0xFFFD) << false;
}

void TestLogText::everyPlaceInALongPieceIsLookedAt()
{
    QFETCH(QChar, odd);
    QFETCH(bool, latin1);
    for (const qsizetype length : {7, 8, 9, 16, 23, 40}) {
        for (qsizetype place = 0; place < length; ++place) {
            QString piece = QStringLiteral("Resolved by changing second Username to ").left(length);
            piece[place] = odd;
            LogText log;
            log += QStringLiteral("Pass 1\r");
            log += QStringView(piece);
            log += u" to " % piece;
            const QString expected = QStringLiteral("Pass 1\r") + piece + QStringLiteral(" to ") + piece;
            QVERIFY2(log.isLatin1() == latin1, qPrintable(QStringLiteral("length %1, place %2").arg(length).arg(place)));
            QCOMPARE(log.toString(), expected);
        }
    }
}

void TestLogText::queriesAnswerAsTheQStringWould_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("needle");
    const QString log = QStringLiteral("Pass 1\r------------\r\rPass 2\r------------\r\r");
    QTest::newRow("found at start") << log << "Pass 1";
    QTest::newRow("found at end") << log << "\r\r";
    QTest::newRow("overlapping occurrences") << "aaaa"
                                             << "aa";
    QTest::newRow("absent") << log << "Pass 3";
    QTest::newRow("empty needle") << log << "";
    QTest::newRow("empty text") << ""
                                << "Pass";
    QTest::newRow("accent") << QString::fromUtf16(u"Åsa Öberg") << QString::fromUtf16(u"Öberg");
    // Narrowed to its low byte, U+0141 would be 'A' and match.
    QTest::newRow("wide needle on a Latin-1 text") << "Anna" << QString::fromUtf16(u"\u0141nna");
    QTest::newRow("wide needle on a wide text")
        << QString::fromUtf16(u"Ola \u0141nna") << QString::fromUtf16(u"\u0141nna");
    QTest::newRow("ASCII needle on a wide text") << QString::fromUtf16(u"\u0141nna Anna") << "Anna";
}

void TestLogText::queriesAnswerAsTheQStringWould()
{
    QFETCH(QString, text);
    QFETCH(QString, needle);
    LogText log;
    log += text;
    QCOMPARE(log.contains(needle), text.contains(needle));
    QCOMPARE(log.startsWith(needle), text.startsWith(needle));
    QCOMPARE(log.endsWith(needle), text.endsWith(needle));
    QCOMPARE(log.count(needle), text.count(needle));
    QCOMPARE(log == text, true);
    QCOMPARE(log == needle, text == needle);
    QCOMPARE(log == LogText(text), true);
    QCOMPARE(log.indexOf(u'\r'), text.indexOf(u'\r'));
    if (!text.isEmpty()) {
        QCOMPARE(log.mid(1, 3), text.mid(1, 3));
        QCOMPARE(log.at(text.size() - 1), text.at(text.size() - 1));
    }
}

void TestLogText::clearReturnsToOneByteACharacter()
{
    LogText log;
    log += QString::fromUtf16(u"\u0141ukasz");
    QVERIFY(!log.isLatin1());
    log.clear();
    QVERIFY(log.isEmpty());
    QVERIFY(log.isLatin1());
    log += QStringLiteral("anna1");
    QCOMPARE(log, QStringLiteral("anna1"));
    QVERIFY(log.isLatin1());
    // Assigning a text starts the log over with it.
    log = "old report";
    QCOMPARE(log, QStringLiteral("old report"));
    log = QString::fromUtf16(u"\u0141");
    QCOMPARE(log.toString(), QString::fromUtf16(u"\u0141"));
}

// The Duplicates tab keeps a copy of the log it shows: appending to the log afterwards leaves the copy as shown.
void TestLogText::copiesStayAsTheyWereWhenTheLogGrows()
{
    LogText log;
    log += QStringLiteral("Pass 1\r");
    const LogText shown = log;
    log += QStringLiteral("more");
    log += QString::fromUtf16(u"\u0141");
    QCOMPARE(shown, QStringLiteral("Pass 1\r"));
    QVERIFY(shown.isLatin1());
    log.clear();
    QCOMPARE(shown.toString(), QStringLiteral("Pass 1\r"));
}

// A log of tens of megabytes (the numbering of a large roster) lives in a block that asks for large pages; growing
// it past what was reserved, with and without a copy held, moves every byte along, and a wide character at the end
// still widens the whole text.
void TestLogText::aLogOfManyMegabytesGrowsPastItsReservation()
{
    const QString entry = QStringLiteral("\r\rUsername: Anna Berg (Fullname: Anna Berg) numbered ");
    LogText log;
    log.reserveMore(9 << 20);
    QByteArray expected;
    qsizetype entries = 0;
    LogText held;
    while (expected.size() < (24 << 20)) {
        const QString text = entry + QString::number(entries);
        log += QStringView(text);
        expected += text.toLatin1();
        if (++entries == 100000)
            held = log;
    }
    QVERIFY(log.isLatin1());
    QCOMPARE(log.size(), expected.size());
    QVERIFY(log.latin1() == QByteArrayView(expected));
    QVERIFY(held.size() < log.size());
    QVERIFY(held.latin1() == QByteArrayView(expected).first(held.size()));
    log += QString::fromUtf16(u"\u0141");
    QVERIFY(!log.isLatin1());
    QCOMPARE(log.size(), expected.size() + 1);
    QCOMPARE(log.mid(expected.size() - 9, 10), QString::fromLatin1(expected.right(9)) + QChar(0x0141));
}

// A log holding listings among its text answers every query as the same text written out would: the text, its size,
// each character, pieces across entries and parts, searches for a character, and its line ends (a LF stops them).
// Each row is the log as a script: text appended, and listings of rows of a small table whose values hold accents,
// characters beyond Latin-1, empty cells, line breaks, and rows past a column's end.
void TestLogText::aListingReadsAsItsTextWritten_data()
{
    QTest::addColumn<QStringList>("script");
    // "t:TEXT" appends TEXT; "l:ROWS" appends a listing of the rows given as pairs "a-b" (an empty list adds nothing).
    QTest::newRow("a listing alone") << QStringList{"l:1-2,2-3,3-4"};
    QTest::newRow("text, listing, text") << QStringList{"t:Pass 1\r--\r", "l:1-2,4-1", "t:\r\r"};
    QTest::newRow("two listings back to back") << QStringList{"l:1-2", "l:3-4,2-2"};
    QTest::newRow("wide text before and after") << QStringList{"t:\u0141ukasz\r", "l:1-3", "t:\u00e9 \u0141"};
    QTest::newRow("values beyond Latin-1 and empty cells") << QStringList{"t:x", "l:5-6,6-5", "t:y"};
    QTest::newRow("rows past the columns' end") << QStringList{"l:0-7,9-1", "t:end"};
    QTest::newRow("a value holding CR") << QStringList{"t:a\rb", "l:1-8,8-2", "t:\r"};
    QTest::newRow("a value holding LF") << QStringList{"t:a\r", "l:2-3,9-4", "t:\r"};
    QTest::newRow("an empty listing adds nothing") << QStringList{"t:a", "l:", "t:b"};
}

namespace {

// The table the listings read: row 0 to 9 of a name column and a longer short-name column.
const QStringList& names()
{
    static const QStringList column{QString(),   "anna",
                                    "ben",       QString::fromUtf16(u"Åsa Öberg"),
                                    "anna1",     QString::fromUtf16(u"Łukasz"),
                                    QString(),   QString::fromUcs4(U"\U0001F600", 1),
                                    "bad\rname", "two\nlines"};
    return column;
}

const QStringList& shortNames()
{
    static const QStringList column{"s0", "s1", "s2", "s3", "s4", "s5", "s6", "s7", "s8", "s9", "s10", "s11"};
    return column;
}

// Builds the script's log, and the same text written out.
void build(const QStringList& script, LogText& log, QString& text)
{
    using Row = kit::LogListing::Row;
    const QString cr = QStringLiteral("\r");
    const auto value = [](const QStringList& column, int row) {
        return row < column.size() ? column.at(row) : QString();
    };
    for (const QString& step : script) {
        if (step.startsWith("t:")) {
            const QString added = step.mid(2);
            log += added;
            text += added;
            continue;
        }
        kit::LogListing listing;
        listing.text(cr + cr + "Short Name: ")
            .value(shortNames(), Row::First)
            .text(" or Username: ")
            .value(names(), Row::First)
            .text(")" + cr + " conflicted with (Fullname: ")
            .value(names(), Row::Second)
            .text(")" + cr + " Resolved by changing second Short Name to ")
            .value(shortNames(), Row::Second);
        for (const QString& pair : step.mid(2).split(',', Qt::SkipEmptyParts)) {
            const int a = pair.section('-', 0, 0).toInt();
            const int b = pair.section('-', 1, 1).toInt();
            listing.add(a, b);
            text += cr + cr + "Short Name: " + value(shortNames(), a) + " or Username: " + value(names(), a) + ")" +
                    cr + " conflicted with (Fullname: " + value(names(), b) + ")" + cr +
                    " Resolved by changing second Short Name to " + value(shortNames(), b);
        }
        log += std::move(listing);
    }
}

} // namespace

void TestLogText::aListingReadsAsItsTextWritten()
{
    QFETCH(QStringList, script);
    LogText log;
    QString text;
    build(script, log, text);

    QCOMPARE(log.size(), text.size());
    QCOMPARE(log.toString(), text);
    QVERIFY(log == text);
    QVERIFY(log == LogText(text));
    for (qsizetype i = 0; i < text.size(); ++i)
        QCOMPARE(log.at(i), text.at(i));
    for (qsizetype from = 0; from <= text.size(); from += 7) {
        for (const qsizetype n : {qsizetype(0), qsizetype(1), qsizetype(40), qsizetype(500)})
            QCOMPARE(log.mid(from, n), text.mid(from, n));
        for (const QChar c : {QChar(u'\r'), QChar(u'\n'), QChar(u'('), QChar(0x0141)})
            QCOMPARE(log.indexOf(c, from), text.indexOf(c, from));
    }
    QCOMPARE(log.mid(-3, 10), text.mid(-3, 10));
    QCOMPARE(log.count(u"Short Name"), text.count(u"Short Name"));
    QCOMPARE(log.contains(u"conflicted with (Fullname: ben)"), text.contains(u"conflicted with (Fullname: ben)"));
    QCOMPARE(log.startsWith(text.left(30)), true);
    QCOMPARE(log.endsWith(text.right(30)), true);

    // The line ends from every place: each CR at or after it, up to the first LF.
    for (qsizetype from = 0; from <= text.size(); from += 5) {
        QList<qsizetype> expected;
        bool whole = true;
        for (qsizetype k = from; k < text.size() && whole; ++k) {
            if (text.at(k) == u'\r')
                expected += k;
            whole = text.at(k) != u'\n';
        }
        QList<qsizetype> found;
        QCOMPARE(log.forEachLineEnd(from, [&](qsizetype k) { found += k; }), whole);
        QCOMPARE(found, expected);
    }

    // Pieces in order cover the text from any place.
    QString pieces;
    log.forEachPiece(11, [&](qsizetype offset, auto piece) {
        if (offset != 11 + pieces.size())
            return false;
        pieces += piece;
        return true;
    });
    QCOMPARE(pieces, text.mid(11));

    log += QStringLiteral("more");
    QCOMPARE(log.toString(), text + "more");
    log.clear();
    QVERIFY(log.isEmpty());
    QCOMPARE(log.toString(), QString());
}

// The listing holds the columns as they were when it was made: the table changed afterwards (a name edited, rows
// taken away) leaves the log as it was written.
void TestLogText::aListingKeepsTheColumnsAsTheyWere()
{
    using Row = kit::LogListing::Row;
    QStringList column{"anna", "ben", "clara"};
    LogText log;
    kit::LogListing listing;
    listing.text("\r").value(column, Row::First).text(" to ").value(column, Row::Second);
    listing.add(0, 2);
    listing.add(1, 0);
    log += std::move(listing);
    const LogText shown = log;
    column[0] = "edited";
    column.removeLast();
    QCOMPARE(log.toString(), QStringLiteral("\ranna to clara\rben to anna"));
    QCOMPARE(shown, log);
}

void TestLogText::aFailureMessageShowsTheText()
{
    LogText log;
    log += QString::fromUtf16(u"a\r\"b\"\\ \u00e9\u0141");
    char* shown = kit::toString(log);
    QCOMPARE(QByteArray(shown), QByteArray("\"a\\r\\\"b\\\"\\\\ \\u00e9\\u0141\""));
    delete[] shown;
}

QTEST_GUILESS_MAIN(TestLogText)
#include "tst_logtext.moc"
