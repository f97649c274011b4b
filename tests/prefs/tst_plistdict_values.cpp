/*
 * Checks how a node converts, stores or refuses typed values, and how date texts are written and
 * read. The main test is a table: a row puts one entry under a key, run() carries out one named
 * operation on it, and the row states the result, the type and text left behind, and the message.
 * Getters store a value for a missing key, so reads are checked for their effect on the node as
 * well. Dates have two text forms, a plain wall-clock text ending in Z and an exact one with an
 * offset and an optional fraction, and the last tests keep these apart.
 */
#include "PlistTestSupport.h"

#include <QTest>
#include <QTimeZone>

// Typed values of the property-list node: get-or-create getters, type checks and the errors they record.
class TestPlistDictValues : public QObject
{
    Q_OBJECT

    // Runs one operation on key "k" and gives its result as text.
    static QString run(plistDict& node, const QString& op)
    {
        // The key is fixed because the expected messages in the table name it, as in "Key k does
        // not exist".
        const QString k = QStringLiteral("k");
        if (op == "GetString")
            return node.GetString(k);
        if (op == "GetString(dflt)")
            return node.GetString(k, "dflt");
        if (op == "GetData(dflt)")
            return node.GetData(k, "dflt");
        if (op == "GetValue")
            return node.GetValue(k);
        // Numbers are turned into text so that one result column serves getters of different
        // types.
        if (op == "GetInteger")
            return QString::number(node.GetInteger(k));
        if (op == "GetInteger(7)")
            return QString::number(node.GetInteger(k, 7));
        if (op == "GetDouble")
            return QString::number(node.GetDouble(k));
        if (op == "GetReal(2.5)")
            return QString::number(node.GetReal(k, 2.5));
        if (op == "GetBoolean")
            return node.GetBoolean(k) ? "true" : "false";
        if (op == "GetBoolean(false)")
            return node.GetBoolean(k, false) ? "true" : "false";
        // Reports only whether the date is valid, so a row does not have to name the date that
        // comes back.
        if (op == "GetDate")
            return node.GetDate(k).isValid() ? "date" : "none";
        // Setters are run for their effect. The comma operator drops whatever they return and
        // yields an empty string, which is why their rows expect an empty result.
        if (op == "SetString(x)")
            return node.SetString(k, "x"), QString();
        if (op == "SetInteger(-12)")
            return node.SetInteger(k, -12), QString();
        if (op == "SetInteger(0)")
            return node.SetInteger(k, 0), QString();
        if (op == "SetReal(0.1)")
            return node.SetReal(k, 0.1), QString();
        if (op == "SetBoolean(false)")
            return node.SetBoolean(k, false), QString();
        if (op == "SetData(QUJD)")
            return node.SetData(k, "QUJD"), QString();
        // Stops the program on an operation name that no branch knows, so a misspelled row cannot
        // pass unnoticed.
        qFatal("unknown operation");
        return QString();
    }

private slots:
    void operations_data()
    {
        QTest::addColumn<QString>("type"); // the key's type before, "" for absent, "dict" for a child
        QTest::addColumn<QString>("text"); // its text before
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("typeAfter");
        QTest::addColumn<QString>("textAfter");
        QTest::addColumn<QString>("error"); // the document's message afterwards, "" for none

        // Reading a missing key creates it. Without a default of the caller's own, GetString
        // stores an empty string, GetInteger 0 and GetBoolean true.
        QTest::newRow("GetString adds an empty string") << ""
                                                        << ""
                                                        << "GetString"
                                                        << ""
                                                        << "string"
                                                        << ""
                                                        << "";
        QTest::newRow("GetString default is stored") << ""
                                                     << ""
                                                     << "GetString(dflt)"
                                                     << "dflt"
                                                     << "string"
                                                     << "dflt"
                                                     << "";
        // The stored type is string and not data, so the type of the entry does not tell that it
        // was read through GetData.
        QTest::newRow("GetData default is stored as a string") << ""
                                                               << ""
                                                               << "GetData(dflt)"
                                                               << "dflt"
                                                               << "string"
                                                               << "dflt"
                                                               << "";
        // The integer's text is returned as it stands, and the entry keeps its type.
        QTest::newRow("GetString reads any scalar") << "integer"
                                                    << "42"
                                                    << "GetString"
                                                    << "42"
                                                    << "integer"
                                                    << "42"
                                                    << "";
        // A dictionary has no text to return. The message says that the key does not exist, yet
        // the entry is still a dictionary afterwards and no empty string is stored over it.
        QTest::newRow("GetString of a dict") << "dict"
                                             << ""
                                             << "GetString"
                                             << ""
                                             << "dict"
                                             << ""
                                             << "Key k does not exist";
        QTest::newRow("GetInteger adds 0") << ""
                                           << ""
                                           << "GetInteger"
                                           << "0"
                                           << "integer"
                                           << "0"
                                           << "";
        QTest::newRow("GetInteger default 7 is stored") << ""
                                                        << ""
                                                        << "GetInteger(7)"
                                                        << "7"
                                                        << "integer"
                                                        << "7"
                                                        << "";
        // A date gives -1 and a dictionary, below, gives 0. Both could be real values, so a caller
        // has to look at the error to tell them from a stored number.
        QTest::newRow("GetInteger of a date") << "date"
                                              << "2011-01-02T03:04:05Z"
                                              << "GetInteger"
                                              << "-1"
                                              << "date"
                                              << "2011-01-02T03:04:05Z"
                                              << "Type Mismatch: k is a date";
        // The message differs from the one for a date: "Illegal Type" for a dictionary, "Type
        // Mismatch" for a date.
        QTest::newRow("GetInteger of a dict") << "dict"
                                              << ""
                                              << "GetInteger"
                                              << "0"
                                              << "dict"
                                              << ""
                                              << "Illegal Type: k is a dict";
        // Reading stops at the first character that is not part of the number: "12abc" gives 12,
        // and no error is recorded.
        QTest::newRow("GetInteger of a string reads its number") << "string"
                                                                 << "12abc"
                                                                 << "GetInteger"
                                                                 << "12"
                                                                 << "string"
                                                                 << "12abc"
                                                                 << "";
        // The result is held at 2147483647, the largest signed 32-bit number. The stored text
        // keeps its full value, so reading a large number does not damage it.
        QTest::newRow("GetInteger beyond 32 bits is held at the limit") << "integer"
                                                                        << "99999999999"
                                                                        << "GetInteger"
                                                                        << "2147483647"
                                                                        << "integer"
                                                                        << "99999999999"
                                                                        << "";
        // Follows GetInteger: a date gives -1 and a mismatch, and the stored text stays.
        QTest::newRow("GetDouble of a date") << "date"
                                             << "2011-01-02T03:04:05Z"
                                             << "GetDouble"
                                             << "-1"
                                             << "date"
                                             << "2011-01-02T03:04:05Z"
                                             << "Type Mismatch: k is a date";
        QTest::newRow("GetReal default is stored as real") << ""
                                                           << ""
                                                           << "GetReal(2.5)"
                                                           << "2.5"
                                                           << "real"
                                                           << "2.5"
                                                           << "";
        // The value for a missing boolean is true, so a caller who wants false has to pass it, as
        // the next row does.
        QTest::newRow("GetBoolean adds true") << ""
                                              << ""
                                              << "GetBoolean"
                                              << "true"
                                              << "boolean"
                                              << "true"
                                              << "";
        QTest::newRow("GetBoolean default false") << ""
                                                  << ""
                                                  << "GetBoolean(false)"
                                                  << "false"
                                                  << "boolean"
                                                  << "false"
                                                  << "";
        // The comparison with "true" ignores case, and reading does not rewrite the stored text.
        QTest::newRow("GetBoolean TRUE in capitals") << "boolean"
                                                     << "TRUE"
                                                     << "GetBoolean"
                                                     << "true"
                                                     << "boolean"
                                                     << "TRUE"
                                                     << "";
        // Unlike GetInteger, GetBoolean does not convert from a string: the text "true" under type
        // string gives false and a mismatch.
        QTest::newRow("GetBoolean of a string") << "string"
                                                << "true"
                                                << "GetBoolean"
                                                << "false"
                                                << "string"
                                                << "true"
                                                << "Type Mismatch: k is a string";
        // False is also a valid stored value, so here too the error has to be checked.
        QTest::newRow("GetBoolean of a dict") << "dict"
                                              << ""
                                              << "GetBoolean"
                                              << "false"
                                              << "dict"
                                              << ""
                                              << "Type Mismatch: k is a dict";
        // This is the case where GetDate returns an invalid date; the dictionary stays in place.
        QTest::newRow("GetDate of a dict") << "dict"
                                           << ""
                                           << "GetDate"
                                           << "none"
                                           << "dict"
                                           << ""
                                           << "Illegal Type: k is a dict";
        // An unreadable text still yields a valid date, so isValid() alone does not show the
        // failure. The message does, giving the key and the text, and "soon" stays stored.
        QTest::newRow("GetDate of no date") << "string"
                                            << "soon"
                                            << "GetDate"
                                            << "date"
                                            << "string"
                                            << "soon"
                                            << "Could not create date object from k(soon)";
        // A setter does not change the type of an existing entry: the integer 3 stays, and the
        // refusal is recorded.
        QTest::newRow("SetString on an integer is refused") << "integer"
                                                            << "3"
                                                            << "SetString(x)"
                                                            << ""
                                                            << "integer"
                                                            << "3"
                                                            << "Type Mismatch: k is a integer";
        QTest::newRow("SetString on a string") << "string"
                                               << "old"
                                               << "SetString(x)"
                                               << ""
                                               << "string"
                                               << "x"
                                               << "";
        // The type check accepts "STRING", and after the store the type reads "string" in lower
        // case.
        QTest::newRow("SetString type names ignore case") << "STRING"
                                                          << "old"
                                                          << "SetString(x)"
                                                          << ""
                                                          << "string"
                                                          << "x"
                                                          << "";
        // The sign is kept in the text: -12 is stored as "-12".
        QTest::newRow("SetInteger whole number") << ""
                                                 << ""
                                                 << "SetInteger(-12)"
                                                 << ""
                                                 << "integer"
                                                 << "-12"
                                                 << "";
        QTest::newRow("SetInteger zero") << ""
                                         << ""
                                         << "SetInteger(0)"
                                         << ""
                                         << "integer"
                                         << "0"
                                         << "";
        // The double nearest to 0.1 is not exactly 0.1, so printing it with full precision would
        // give a long tail of digits. The stored text is the short form.
        QTest::newRow("SetReal shortest text") << ""
                                               << ""
                                               << "SetReal(0.1)"
                                               << ""
                                               << "real"
                                               << "0.1"
                                               << "";
        // The type stays real while the text changes from "1" to "0.1".
        QTest::newRow("SetReal on a real passes") << "real"
                                                  << "1"
                                                  << "SetReal(0.1)"
                                                  << ""
                                                  << "real"
                                                  << "0.1"
                                                  << "";
        // A refused setter must leave the dictionary's child node alone; operations() checks for
        // it at the end.
        QTest::newRow("SetBoolean on a dict is refused") << "dict"
                                                         << ""
                                                         << "SetBoolean(false)"
                                                         << ""
                                                         << "dict"
                                                         << ""
                                                         << "Type Mismatch: k is a dict";
        // SetData has no type check of the kind SetString and SetBoolean have: it turns a boolean
        // into data without an error.
        QTest::newRow("SetData replaces a boolean") << "boolean"
                                                    << "true"
                                                    << "SetData(QUJD)"
                                                    << ""
                                                    << "data"
                                                    << "QUJD"
                                                    << "";
        // The child node has to go together with the old type, or the node would hold a child for
        // a key that is now data.
        QTest::newRow("SetData replaces a dict and its child") << "dict"
                                                               << ""
                                                               << "SetData(QUJD)"
                                                               << ""
                                                               << "data"
                                                               << "QUJD"
                                                               << "";
    }
    // Runs in a fixed order: set up the entry, clear the error, run the operation, then compare
    // result, type, text, error and child.
    void operations()
    {
        QFETCH(QString, type);
        QFETCH(QString, text);
        QFETCH(QString, op);
        QFETCH(QString, result);
        QFETCH(QString, typeAfter);
        QFETCH(QString, textAfter);
        QFETCH(QString, error);
        TestDocument t;
        plistDict& node = t.root();
        // A dictionary needs a child node, so it is made with AddChild. Other types go in through
        // StoreEntry, which takes type and text directly, so a row can start from "STRING" or from
        // a number beyond 32 bits. An empty type leaves the key absent.
        if (type == "dict")
            node.AddChild("k");
        else if (!type.isEmpty())
            node.StoreEntry("k", type, text);
        // Leaves no message from the setup that the comparison below could mistake for one from
        // the operation.
        t.clearError();

        // The operation runs inside this comparison, so the checks below see the node as it left
        // it.
        QCOMPARE(run(node, op), result);
        QCOMPARE(node.GetType("k"), typeAfter);
        // A dictionary keeps its contents in a child and not as text, so the row's last text is
        // not compared.
        if (typeAfter != "dict")
            QCOMPARE(node.values.value("k"), textAfter);
        // The flag and the message have to agree: error() is true exactly when a message is
        // expected.
        QCOMPARE(t.error(), !error.isEmpty());
        QCOMPARE(t.message(), error);
        // A child exists exactly while the key holds a dictionary.
        QCOMPARE(node.childNamed("k") != nullptr, typeAfter == "dict");
    }

    void everySetterClearsAnEarlierError()
    {
        TestDocument t;
        t.root().SetString("a", "x");
        // "a" is a string, so storing an integer there is refused and sets the error that the next
        // call has to clear.
        t.root().SetInteger("a", 1);
        QVERIFY(t.error());
        // The successful call is on another key, which shows that the error belongs to the
        // document and not to an entry. Whoever needs it has to read it before the next setter
        // runs.
        t.root().SetBoolean("b", true);
        QVERIFY(!t.error());
        QCOMPARE(t.message(), QString());
    }

    // Without a document there is nowhere to record an error, so a refusal shows only in the value
    // returned and in the entry that stays as it was.
    void aNodeWithoutDocumentRefusesAndRecordsNothing()
    {
        plistDict node;
        node.SetInteger("n", 5);
        // Refused because "n" is an integer already; the type check does not depend on a document.
        node.SetString("n", "text");
        QCOMPARE(node.GetType("n"), QString("integer"));
        // The mismatch gives false, just as it does with a document.
        QCOMPARE(node.GetBoolean("n"), false);
        QCOMPARE(node.GetString("missing"), QString());
        // The GetString call above has added the key, so its type is string and not empty.
        QCOMPARE(node.GetType("missing"), QString("string"));
    }

    // Storing "b" again changes its value but not its place, and GetInteger adds "c" at the end
    // because a getter stores what it does not find.
    void keyOrderIsTheOrderOfFirstStoring()
    {
        TestDocument t;
        t.root().SetString("b", "1");
        t.root().SetString("a", "2");
        t.root().SetString("b", "3");
        t.root().GetInteger("c");
        QCOMPARE(t.root().types.keys(), QStringList({"b", "a", "c"}));
        QCOMPARE(t.root().GetString("b"), QString("3"));
    }

    void makeTwo_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << "00";
        QTest::newRow("9") << 9 << "09";
        QTest::newRow("10") << 10 << "10";
        QTest::newRow("59") << 59 << "59";
        // A zero is put in front of numbers below 10, and -3 is one of them: "0" and "-3" give
        // "0-3". The function is meant for parts of a date, which are not negative.
        QTest::newRow("negative") << -3 << "0-3";
    }
    void makeTwo()
    {
        QFETCH(int, number);
        QFETCH(QString, text);
        QCOMPARE(plistDict::MakeTwo(number), text);
    }

    // The Z does not mean that the time was converted to UTC: 09:05:03 local time is stored as
    // 09:05:03Z and read back as the same local time. Converting on one side alone would shift
    // dates by the local offset.
    void datesAreStoredAsLocalWallClockWithAZ()
    {
        TestDocument t;
        const QDateTime date(QDate(2014, 3, 7), QTime(9, 5, 3));
        t.root().SetDate("d", date);
        QCOMPARE(t.root().values.value("d"), QString("2014-03-07T09:05:03Z"));
        QCOMPARE(t.root().GetDate("d"), date);
    }

    // Every reader of property lists wants a year of four digits.
    void aYearBelow1000IsWrittenWithFourDigits()
    {
        TestDocument t;
        const QDateTime date(QDate(999, 12, 31), QTime(1, 2, 3));
        t.root().SetDate("d", date);
        // The year 999 gets a leading zero. Without it the text would fail IsPlainDateText, which
        // has a row for just that case.
        QCOMPARE(t.root().values.value("d"), QString("0999-12-31T01:02:03Z"));
        QCOMPARE(t.root().GetDate("d"), date);
    }

    // The exact text names whole seconds and the fraction of a second as given, and reads back to both.
    void exactDateTexts_data()
    {
        QTest::addColumn<qint64>("epochSeconds");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<QString>("text");
        // With a fraction of zero the text has no decimal point at all.
        QTest::newRow("whole seconds") << qint64(1729989000) << 0.0 << "2024-10-27T00:30:00+00:00";
        // The fraction is written with as many digits as it needs, .25 and not .250000.
        QTest::newRow("a quarter") << qint64(1709618828) << 0.25 << "2024-03-05T06:07:08.25+00:00";
        // A very small fraction has to be written in plain decimals; an exponent such as 1e-06 has
        // no place in a date text.
        QTest::newRow("a millionth") << qint64(0) << 1e-6 << "1970-01-01T00:00:00.000001+00:00";
        // Seconds before 1970 are negative, but the fraction still counts forward: half a second
        // after the start of year 1 is .5 on that same second.
        QTest::newRow("year 1") << qint64(-62135596800) << 0.5 << "0001-01-01T00:00:00.5+00:00";
    }
    void exactDateTexts()
    {
        QFETCH(qint64, epochSeconds);
        QFETCH(double, fraction);
        QFETCH(QString, text);
        QCOMPARE(plistDict::ExactDateText(epochSeconds, fraction), text);
        // The start values differ from those in the rows, so a parser that returned true without
        // filling them in would be caught.
        qint64 seconds = -1;
        double back = -1;
        QVERIFY(plistDict::ParseExactDateText(text, &seconds, &back));
        QCOMPARE(seconds, epochSeconds);
        // The fraction must come back as the same double, not merely a close one, so the text has
        // to carry enough digits.
        QCOMPARE(back, fraction);
        // Exact texts end in an offset and not in Z, so the check for plain texts must turn them
        // down.
        QVERIFY(!plistDict::IsPlainDateText(text));
    }

    void plainDateTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("plain");
        QTest::newRow("as stored") << "2011-11-08T23:17:11Z" << true;
        // The time part may be missing, but the Z may not: compare the row without it below.
        QTest::newRow("a date alone") << "2011-11-08Z" << true;
        QTest::newRow("a year below 1000 padded") << "0999-01-02T03:04:05Z" << true;
        QTest::newRow("a year below 1000 unpadded") << "999-01-02T03:04:05Z" << false;
        QTest::newRow("no Z") << "2011-11-08T23:17:11" << false;
        // A fraction rules out the plain form even when the Z is there.
        QTest::newRow("a fraction") << "2011-11-08T23:17:11.5Z" << false;
        QTest::newRow("no date") << "soon" << false;
    }
    void plainDateTexts()
    {
        QFETCH(QString, text);
        QFETCH(bool, plain);
        QCOMPARE(plistDict::IsPlainDateText(text), plain);
    }

    void oneArgumentGetDateStoresNow()
    {
        TestDocument t;
        // The plain text holds whole seconds, so the date returned can lie up to a second in the
        // past: 10:00:00.7 becomes 10:00:00. One second of slack covers that.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        const QDateTime got = t.root().GetDate("d");
        QVERIFY(got >= before && got <= QDateTime::currentDateTime());
        QCOMPARE(t.root().GetType("d"), QString("date"));
        // The second call reads the stored text. It equals the first result, so the first call
        // must already return the date without the fraction that the text drops.
        QCOMPARE(t.root().GetDate("d"), got);
    }

    void dateTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("date");
        // A text ending in Z is read as local wall-clock time, matching how SetDate writes it, so
        // the expected date has no time zone.
        QTest::newRow("full") << "2011-11-08T23:17:11Z" << QDateTime(QDate(2011, 11, 8), QTime(23, 17, 11));
        QTest::newRow("lower-case t and z") << "2011-11-08t01:02:03z" << QDateTime(QDate(2011, 11, 8), QTime(1, 2, 3));
        // A missing time part means midnight, and in the next row missing seconds mean zero.
        QTest::newRow("no time part") << "2011-11-08" << QDateTime(QDate(2011, 11, 8), QTime(0, 0));
        QTest::newRow("hours and minutes only") << "2020-02-29T12:30" << QDateTime(QDate(2020, 2, 29), QTime(12, 30));
        QTest::newRow("no date") << "yesterday" << QDateTime();
        // 2019 is not a leap year, so 29 February gives an invalid date and does not roll over to
        // 1 March.
        QTest::newRow("no such day") << "2019-02-29T00:00:00Z" << QDateTime();
        QTest::newRow("missing day") << "2019-02" << QDateTime();
        QTest::newRow("a year below 1000") << "0999-01-02T03:04:05Z" << QDateTime(QDate(999, 1, 2), QTime(3, 4, 5));
        // An offset marks the exact form, which names a moment and not a wall-clock time; the
        // expected value is therefore given in UTC.
        QTest::newRow("exact, UTC") << "2024-10-27T00:30:00+00:00"
                                    << QDateTime(QDate(2024, 10, 27), QTime(0, 30), QTimeZone::utc());
        // QTime counts in milliseconds, so .25 of a second becomes 250.
        QTest::newRow("exact, a fraction") << "2024-03-05T06:07:08.25+00:00"
                                           << QDateTime(QDate(2024, 3, 5), QTime(6, 7, 8, 250), QTimeZone::utc());
        // An offset of -01:30 lies behind UTC, so the moment is 02:30 plus 1:30, which is 04:00
        // UTC.
        QTest::newRow("exact, another offset") << "2024-10-27T02:30:00-01:30"
                                               << QDateTime(QDate(2024, 10, 27), QTime(4, 0), QTimeZone::utc());
    }
    void dateTexts()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, date);
        // QDateTime compares moments, so the result may be in another time zone than the expected
        // value and still be equal. Texts that are no date are expected to equal a
        // default-constructed, invalid QDateTime.
        QCOMPARE(plistDict::ParseDateText(text), date);
    }
};

QTEST_GUILESS_MAIN(TestPlistDictValues)
#include "tst_plistdict_values.moc"
