/*
 * Feeds XML user exports, from fixture files or built in memory, through the importer and compares
 * the TAB-joined records, the layout found and the encoding with what each row expects. A text
 * goes to readXmlUserExport or, as a file, to readXmlUserExportFile; handOverXml then moves the
 * result into the Module1 globals. The helpers that decide a password type, normalise a value and
 * choose an encoding are also called on their own. Two tests draw random texts and take the slower
 * xmltranscription functions as the measure, so a change to the reading rules has to be made on
 * both sides.
 */
#include "TestData.h"
#include "accounts/Module1.h"
#include "import/XmlUserExport.h"
#include "XmlTranscription.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTest>

namespace {

// The directory macro has to expand to a quoted literal, because QStringLiteral joins it with
// "/import/" while compiling; only the name is added at run time.
QString fixture(const QString& name)
{
    return QStringLiteral(KAV_TEST_DATA_DIR "/import/") + name;
}

// One record is expected per line, in the order of the users in the export.
QStringList expectedRecords(const QString& name)
{
    QFile file(fixture(name));
    // A missing file comes back as a one-line list naming it. An empty list would agree with a
    // reader that found no users, and the comparison would pass without having checked a thing.
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("missing fixture ") + name};
    // The split is at LF alone, so the .expected files need LF line ends; a CR would stay at the
    // end of a record and make it differ.
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    // The newline that ends the file leaves one empty entry: "a\nb\n" splits into "a", "b" and "",
    // and must count as two records. Just one entry is dropped, and an empty file gives an empty
    // list.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// An export of the server layout whose user lines follow the three envelope lines.
QString serverExport(const QString& users)
{
    return QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE accounts>\n<accounts format=\"MacOSXServer\">\n") + users;
}

QString plainExport(const QString& users)
{
    return QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE userlist>\n<userlist>\n") + users;
}

} // namespace

// Each slot ending in _data runs before the slot of the same name, which is then called once for
// each row. The names and types in QFETCH and QTEST have to match the columns added there, or the
// test stops at run time.
class TestXmlUserExport : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test and every data row, so that the globals handOver changes are
    // initialised again before another test starts.
    void init() { Module1::init(); }

    // Both layouts read from their fixtures give exactly the expected TAB-joined records, among them a user
    // without a password element, an empty name, an escaped colon, a curly apostrophe, a line break and a TAB
    // inside a value, CRLF line ends, and entities and character references read as the characters they stand for.
    void fixtures_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("server");
        QTest::newRow("server layout") << "xml-server.xml" << true;
        QTest::newRow("plain layout, CRLF") << "xml-plain.xml" << false;
        // Valid XML in the other quote form, and users inside comments that are no users.
        QTest::newRow("server layout, single quotes and comments") << "xml-server-single-quotes.xml" << true;
        QTest::newRow("plain layout, a user in a comment") << "xml-plain-comment.xml" << false;
        QTest::newRow("server layout, entities and character references") << "xml-server-entities.xml" << true;
    }
    void fixtures()
    {
        QFETCH(QString, file);
        QFETCH(bool, server);
        importer::XmlUserExport read;
        QVERIFY(importer::readXmlUserExportFile(fixture(file), &read));
        QCOMPARE(read.serverLayout, server);
        // The expected file is found from the export's name: "xml-server.xml" leads to
        // "xml-server.expected". A copy of the name is made first because replace() changes the
        // string it is called on.
        QCOMPARE(read.records, expectedRecords(QString(file).replace(".xml", ".expected")));
    }

    void normalisation_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("normalised");
        QTest::newRow("escaped colon") << "a\\:b"
                                       << "a:b";
        QTest::newRow("curly apostrophe") << QString::fromUtf8("O\u2019Moe") << "O'Moe";
        // The break goes without a trace, so a word wrapped across lines is joined again: "Da",
        // CR, LF, "na" gives "Dana". Turning breaks into blanks would split such names.
        QTest::newRow("line break removed, no blank put in") << "Da\r\nna"
                                                             << "Dana";
        QTest::newRow("bare CR and LF") << "a\rb\nc"
                                        << "abc";
        QTest::newRow("TAB becomes a blank") << "a\tb"
                                             << "a b";
        QTest::newRow("three blanks become one") << "a   b"
                                                 << "a b";
        QTest::newRow("four blanks become one") << "a    b"
                                                << "a b";
        // Runs of blanks are shortened, not collapsed: three or four leave one, five leave two.
        // QString::simplified() would leave one here, and would trim the ends as well, so it
        // cannot stand in for this function.
        QTest::newRow("five blanks become two") << "a     b"
                                                << "a  b";
        // Shows the order of the steps. The break is removed, the two TABs become blanks and, with
        // the blank after them, make a run of three, which shortens to one. Were runs shortened
        // before the TABs were turned, three blanks would remain.
        QTest::newRow("indent after a break stays shortened") << "x\n\t\t y"
                                                              << "x y";
    }
    void normalisation()
    {
        QFETCH(QString, text);
        QFETCH(QString, normalised);
        QCOMPARE(importer::normaliseXmlText(text), normalised);
    }

    void passwordType_data()
    {
        // Only the start of the type counts, in any case of letters, which is why "cryptic" is
        // taken as crypt. Whatever matches neither word, the empty type and the cut-off "encr"
        // included, falls back to clearText.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("decided");
        QTest::newRow("encrypted") << "encrypted"
                                   << "encrypted";
        QTest::newRow("ENCRYpted") << "ENCRYpted"
                                   << "encrypted";
        QTest::newRow("crypt with more letters") << "cryptic"
                                                 << "crypt";
        QTest::newRow("clear") << "clear"
                               << "clearText";
        QTest::newRow("anything else") << "shadow"
                                       << "clearText";
        QTest::newRow("empty") << ""
                               << "clearText";
        QTest::newRow("too short to decide") << "encr"
                                             << "clearText";
    }
    void passwordType()
    {
        QFETCH(QString, type);
        QFETCH(QString, decided);
        QCOMPARE(importer::xmlPasswordType(type), decided);
    }

    // Layout choice and the edges of the text: the reader never loops, never reads past the end, and never gives
    // one user another user's password.
    void edges_data()
    {
        // The texts are whole exports, envelope included. A server record has five fields (user
        // ID, short name, name, password type, password) and so four TABs; a plain one has no user
        // ID and three TABs. A value that is not found leaves its field empty but keeps its TAB,
        // so later fields do not move.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("server");
        QTest::addColumn<QStringList>("records");
        // A complete user that many rows put behind a damaged or odd one. Its record has to come
        // out unchanged, which shows that the reader found its way back to the next user.
        const QString anna = QStringLiteral("<user uid = \"1\"><name text = \"a\"/><name text = \"Anna\"/>"
                                            "<password type = \"clear\" text = \"pw\"/></user>\n");
        QTest::newRow("server marker only on line 2 gives the plain layout")
            << QStringLiteral("<?xml version=\"1.0\"?>\n<x MacOSXServer/>\n<userlist>\n<user name = \"Anna\" "
                              "short = \"a\"><password type = \"clear\" text = \"pw\"/>")
            << false << QStringList{"Anna\ta\tclearText\tpw"};
        QTest::newRow("server marker in any case")
            << QStringLiteral("<?xml version=\"1.0\"?>\n\n<macosxserver>\n") + anna << true
            << QStringList{"1\ta\tAnna\tclearText\tpw"};
        QTest::newRow("a user on lines 1 to 3 is not read")
            << QStringLiteral("<?xml version=\"1.0\"?>\n") + anna + QStringLiteral("<accounts MacOSXServer>\n") +
                   anna.trimmed()
            << true << QStringList{"1\ta\tAnna\tclearText\tpw"};
        QTest::newRow("fewer than four lines")
            << QStringLiteral("<?xml version=\"1.0\"?>\n\n<MacOSXServer>") << true << QStringList{};
        QTest::newRow("no user start") << serverExport("<user/>\n") << true << QStringList{};
        // The search for a password has to stop where the next user starts. Without that bound the
        // first record would end in "pw", the second user's password; instead it gets the default
        // type and an empty last field.
        QTest::newRow("missing password takes none from the next user")
            << serverExport("<user uid = \"1\"><name text = \"a\"/><name text = \"A\"/></user>\n" + anna) << true
            << QStringList{"1\ta\tA\tclearText\t", "1\ta\tAnna\tclearText\tpw"};
        QTest::newRow("missing names give empty fields")
            << serverExport("<user uid = \"7\"><password type = \"crypt\" text = \"z\"/></user>") << true
            << QStringList{"7\t\t\tcrypt\tz"};
        QTest::newRow("empty password, next user still found")
            << serverExport("<user uid = \"1\"><name text = \"a\"/><name text = \"A\"/><password type = \"clear\" "
                            "text = \"\"/></user>" +
                            anna)
            << true << QStringList{"1\ta\tA\tclearText\t", "1\ta\tAnna\tclearText\tpw"};
        QTest::newRow("record start inside a value")
            << serverExport("<user uid = \"1\"><name text = \"a\"/><name text = \"x uid = y\"/><password type = "
                            "\"clear\" text = \"pw\"/></user>")
            << true << QStringList{"1\ta\tx uid = y\tclearText\tpw"};
        // A user starts at an element's "uid" attribute, never at text inside a value or a comment.
        QTest::newRow("record start inside the short name")
            << serverExport("<user uid = \"1\"><name text = \"a3 uid = 9\"/><name text = \"Ann\"/><password type = "
                            "\"clear\" text = \"pw\"/></user>" + anna)
            << true << QStringList{"1\ta3 uid = 9\tAnn\tclearText\tpw", "1\ta\tAnna\tclearText\tpw"};
        QTest::newRow("record start inside the password")
            << serverExport("<user uid = \"1\"><name text = \"a\"/><name text = \"A\"/><password type = "
                            "\"clear\" text = \"p uid = \"/></user>" + anna)
            << true << QStringList{"1\ta\tA\tclearText\tp uid = ", "1\ta\tAnna\tclearText\tpw"};
        QTest::newRow("record start inside a comment")
            << serverExport("<!-- <user uid = \"5\"> --><user uid = \"1\"><name text = \"a\"/><name text = "
                            "\"A\"/><password type = \"clear\" text = \"pw\"/></user>")
            << true << QStringList{"1\ta\tA\tclearText\tpw"};
        // The second name opens a quote that never closes, so its field stays empty, and the user
        // is still recorded with the values before it. The next row differs: a user ID that never
        // closes gives no record at all.
        QTest::newRow("unterminated value at the end")
            << serverExport("<user uid = \"1\"><name text = \"a\"/><name text = \"Ann") << true
            << QStringList{"1\ta\t\tclearText\t"};
        QTest::newRow("unterminated user ID") << serverExport("<user uid = \"1") << true << QStringList{};
        QTest::newRow("marker without a quote") << serverExport("<user uid = 1>") << true << QStringList{};
        QTest::newRow("password type quote missing")
            << serverExport("<user uid = \"1\"><name text = \"a\"/><name text = \"A\"/><pass") << true
            << QStringList{"1\ta\tA\tclearText\t"};
        // The short name is the second value of the user's own element. With none there, the field
        // is left empty rather than filled with "crypt", the next quoted value in the text.
        QTest::newRow("plain: second value missing before the password")
            << plainExport("<user name = \"Carl\"><password type = \"crypt\" text = \"c1\"/>") << false
            << QStringList{"Carl\t\tcrypt\tc1"};
        // The second attribute is called "s" here and still gives Dana's short name, so it is
        // taken by its place and not by its name. Carl must not borrow it: his search ends before
        // Dana's element.
        QTest::newRow("plain: user without password, next one intact")
            << plainExport("<user name = \"Carl\"></user><user name = \"Dana\" s = \"d\"><password type = \"x\" "
                           "text = \"d1\"/>")
            << false << QStringList{"Carl\t\tclearText\t", "Dana\td\tclearText\td1"};
        // A value ends at the kind of quote that opened it. The apostrophe in "Bo O'Lee" and the
        // double quote in 'c"1' are therefore ordinary characters of their values.
        QTest::newRow("user ID in single quotes")
            << serverExport("<user uid = '1026'><name text = 'bo'/><name text = \"Bo O'Lee\"/><password type = "
                            "'crypt' text = 'c\"1'/></user>")
            << true << QStringList{"1026\tbo\tBo O'Lee\tcrypt\tc\"1"};
        // Quotes count only inside a tag. If the apostrophe in "Carl's desk" opened a value, it
        // would run on to the quote before Dana and swallow the start of that user.
        QTest::newRow("an apostrophe in a text between elements opens nothing")
            << plainExport("<user name = \"Carl\">Carl's desk</user><user name = 'Dana' short = 'd'><password "
                           "type = 'x' text = 'd1'/>")
            << false << QStringList{"Carl\t\tclearText\t", "Dana\td\tclearText\td1"};
        QTest::newRow("plain: a user inside a comment is none")
            << plainExport("<!-- <user name = \"Old\" short = \"old\"> --><user name = \"Ann\" short = \"a\">"
                           "<!-- <password type = \"clear\" text = \"no\"/> --><password type = \"clear\" text = "
                           "\"pw\"/>")
            << false << QStringList{"Ann\ta\tclearText\tpw"};
        QTest::newRow("server: a name inside a comment is none")
            << serverExport("<user uid = \"1\"><!-- <name text = \"x\"/> --><name text = \"a\"/><name text = "
                            "\"A\"/><password type = \"clear\" text = \"pw\"/></user>")
            << true << QStringList{"1\ta\tA\tclearText\tpw"};
        // The reverse of the rows before: inside quotes "<!--" is part of the name. Removing
        // comments from the text before values are recognised would lose everything from there on,
        // as no end of a comment follows.
        QTest::newRow("a comment marker inside a value is text")
            << plainExport("<user name = \"<!-- Ann\" short = \"a\"><password type = \"clear\" text = \"pw\"/>")
            << false << QStringList{"<!-- Ann\ta\tclearText\tpw"};
        QTest::newRow("an unclosed comment hides the rest")
            << plainExport("<user name = \"Ann\" short = \"a\"></user><!-- <user name = \"B\">") << false
            << QStringList{"Ann\ta\tclearText\t"};
        // References are decoded after the ends of a value are known. In 'o&apos;b&#39;' both
        // references stand for an apostrophe; decoded first, the value would close after "o"
        // instead of giving o'b'.
        QTest::newRow("plain: references in single-quoted values")
            << plainExport("<user name = 'Ann &amp; Lee' short = 'o&apos;b&#39;'><password type = 'cl&#101;ar' "
                           "text = '&lt;&#x27;&gt;'/>")
            << false << QStringList{"Ann & Lee\to'b'\tclearText\t<'>"};
        QTest::newRow("markers compared ignoring case")
            << serverExport("<USER UID = \"1\"><NAME TEXT = \"a\"/><Name Text = \"A\"/><PASSWORD TYPE = \"Encrypted\" "
                            "TEXT = \"e\"/>")
            << true << QStringList{"1\ta\tA\tencrypted\te"};
    }
    void edges()
    {
        QFETCH(QString, text);
        QFETCH(bool, server);
        QFETCH(QStringList, records);
        const importer::XmlUserExport read = importer::readXmlUserExport(text);
        QCOMPARE(read.records, records);
        // A text without users says nothing useful about its layout, so for rows expecting no
        // records the server column is not compared.
        if (!records.isEmpty())
            QCOMPARE(read.serverLayout, server);
    }

    // A large export gives every user, each record with exactly four TABs.
    void manyUsers()
    {
        QString users;
        // The argument replaces every %1 in the literal, so one number ties a user's ID, names and
        // password together. The numbers run from 1000 to 1499, which gives the last record
        // checked below.
        for (int i = 0; i < 500; ++i)
            users += QStringLiteral("<user uid = \"%1\">\n\t<name text = \"u%1\"/>\n\t<name text = \"User %1\"/>\n\t"
                                    "<password type = \"clearText\" text = \"p%1\"/>\n</user>\n")
                         .arg(1000 + i);
        const importer::XmlUserExport read = importer::readXmlUserExport(serverExport(users));
        QCOMPARE(read.records.size(), 500);
        // The elements are indented with TABs, as exports are. A count other than four would mean
        // that such an indent, or a piece of the next user, had slipped into a record.
        for (const QString& record : read.records)
            QCOMPARE(record.count(u'\t'), 4);
        QCOMPARE(read.records.last(), QStringLiteral("1499\tu1499\tUser 1499\tclearText\tp1499"));
    }

    // Ampersands that start no reference cost what their characters cost, however many a value holds and wherever a
    // semicolon follows: a name of four million of them (a damaged or hostile file) reads whole, as written, with the
    // one reference after them decoded.
    void manyAmpersandsReadInTimeOfTheirNumber()
    {
        // Looking for a semicolon from each ampersand to the end of the value would cost about
        // 4,000,000 × 2,000,000 steps, some 8 million million, and the test would not end in any
        // useful time. In the name the last ampersand starts "&amp;", which becomes "&", and the
        // second semicolon stays. In the password the final "&;" is no reference and is kept as
        // written.
        const QString many(4'000'000, u'&');
        const importer::XmlUserExport read = importer::readXmlUserExport(
            serverExport("<user uid = \"1\">\n\t<name text = \"a\"/>\n\t<name text = \"" + many +
                         "&amp;;\"/>\n\t<password type = \"&#x65;ncrypted\" text = \"" + many + ";\"/>\n</user>\n"));
        QCOMPARE(read.records.size(), 1);
        QCOMPARE(read.records.first(), "1\ta\t" + many + "&;\tencrypted\t" + many + ";");
    }

    // The hand-over fills the globals the table build reads; a header option left on by an earlier source is
    // cleared, because an export's first record is a user.
    void handOver()
    {
        // Both settings are left as an earlier delimited import might leave them. The hand-over
        // has to clear the first but must not touch the delimiter, which is compared again after
        // it.
        Module1::ignoreFirstLine = true;
        Module1::delim = QStringLiteral(";");
        importer::XmlUserExport read;
        QVERIFY(importer::readXmlUserExportFile(fixture("xml-server.xml"), &read));
        importer::handOverXml(read);
        QVERIFY(Module1::IsXML);
        QVERIFY(Module1::isXxML);
        QVERIFY(!Module1::ignoreFirstLine);
        QVERIFY(Module1::hasusers);
        QCOMPARE(Module1::numofusers, 4);
        // Five entries for four users: entry 0 is an empty placeholder and the records start at 1.
        // Code that walks tline has to run from 1 to numofusers.
        QCOMPARE(Module1::tline.size(), 5);
        QCOMPARE(Module1::tline.at(0), QString());
        QCOMPARE(Module1::tline.at(1), expectedRecords("xml-server.expected").at(0));
        QCOMPARE(Module1::delim, QStringLiteral(";"));

        importer::XmlUserExport none;
        QVERIFY(importer::readXmlUserExportFile(fixture("xml-no-users.xml"), &none));
        QVERIFY(none.records.isEmpty());
        // The second hand-over follows with no initialisation between, so it has to replace the
        // four users rather than add to them. What is left is the placeholder alone, with a count
        // of 0.
        importer::handOverXml(none);
        QVERIFY(!Module1::hasusers);
        QCOMPARE(Module1::numofusers, 0);
        QCOMPARE(Module1::tline, QStringList{QString()});
    }

    // The one-pass normalisation gives what the stated replacements give, on many small random texts.
    void normalisationAsTheStepsState()
    {
        // Only the characters the rules treat, and one plain letter to part them. With eight to
        // draw from, runs of blanks, escaped colons and mixed breaks turn up often even in texts
        // of at most 23 characters.
        const QString alphabet = QStringLiteral("\\: \t\r\na") + QChar(0x2019);
        // A fixed seed draws the same texts in every run, so a failure can be repeated.
        QRandomGenerator random(105);
        for (int round = 0; round < 20000; ++round) {
            QString text;
            const int n = int(random.bounded(24));
            for (int i = 0; i < n; ++i)
                text += alphabet.at(int(random.bounded(int(alphabet.size()))));
            QCOMPARE(importer::normaliseXmlText(text), xmltranscription::normalise(text));
        }
    }

    // A record starts at the key "uid" itself: an attribute whose name ends in it (guid, generateduid) stays part
    // of its user, before or after the uid.
    void recordStartIsTheUidKey_data()
    {
        QTest::addColumn<QString>("user");
        QTest::newRow("guid after uid")
            << "<user uid = \"1025\" guid = \"AB-CD\"><name text = \"a\"/><name text = \"Anna\"/><password type = "
               "\"clear\" text = \"pw\"/></user>";
        QTest::newRow("guid before uid")
            << "<user guid = \"AB-CD\" uid = \"1025\"><name text = \"a\"/><name text = \"Anna\"/><password type = "
               "\"clear\" text = \"pw\"/></user>";
        QTest::newRow("generateduid in an element of its own")
            << "<user uid = \"1025\">\n\t<generateduid = \"1F-2E\"/>\n\t<name text = \"a\"/>\n\t<name text = "
               "\"Anna\"/>\n\t<password type = \"clear\" text = \"pw\"/>\n</user>";
        // Were either longer name taken as the key, the record would carry 9 or 8, or the user
        // would be split in several. Only the attribute named exactly uid gives the ID, 1025.
        QTest::newRow("USER_UID and x:uid") << "<user x:uid = \"9\" USER_UID = \"8\" uid = \"1025\"><name text = "
                                               "\"a\"/><name text = \"Anna\"/><password type = \"c\" text = \"pw\"/>";
    }
    void recordStartIsTheUidKey()
    {
        QFETCH(QString, user);
        // The user is given twice, so that two equal records are due. A guid mistaken for a start
        // would add records or cut one short, and a search running too far would lose the second
        // user.
        const importer::XmlUserExport read = importer::readXmlUserExport(serverExport(user + "\n" + user));
        QCOMPARE(read.records, QStringList(2, QStringLiteral("1025\ta\tAnna\tclearText\tpw")));
    }

    // The bounded searches give what the plain forward searches give, on many small random exports.
    void sameRecordsAsThePlainSearches()
    {
        // Whole keys, keys cut short and loose quotes of both kinds, so that joining them at
        // random gives unclosed values, missing fields and nested starts. No piece holds "!" or
        // "&": comments and references are left to the rows of edges_data.
        const QStringList pieces{"<user ",
                                 "uid = ",
                                 "guid = ",
                                 "<user name",
                                 "\"",
                                 "\"\"",
                                 "name text = ",
                                 "<pass",
                                 "<password type = ",
                                 "\"encry",
                                 "\"crypt",
                                 "text = ",
                                 "x",
                                 "Ann",
                                 " ",
                                 "/>",
                                 "</user>",
                                 "NAME TEXT =",
                                 "UID = ",
                                 "'",
                                 "= '",
                                 "text = '"};
        QRandomGenerator random(47);
        for (int round = 0; round < 20000; ++round) {
            QString text;
            const int n = int(random.bounded(40));
            for (int i = 0; i < n; ++i)
                text += pieces.at(int(random.bounded(int(pieces.size()))));
            // The layout is passed in and not found from the text, so each text is read both ways.
            for (const bool server : {true, false}) {
                const QStringList expected = xmltranscription::records(text, server);
                const QStringList got = importer::xmlRecords(text, server);
                // Compared by hand so that the failure can print the layout and the text, which is
                // what is needed to repeat the case; two differing lists would not show it.
                if (got != expected)
                    QFAIL(qPrintable(QStringLiteral("%1 layout, text: %2").arg(server ? "server" : "plain", text)));
            }
        }
    }

    // The encoding a file marks or declares is the one it is read in; bytes it does not allow are replaced, and the
    // reader says so.
    void encodings_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("encoding");
        QTest::addColumn<bool>("invalidBytes");
        QTest::addColumn<QStringList>("records");
        QTest::newRow("UTF-16 with a byte-order mark") << "xml-server-utf16le-bom.xml" << int(kit::Encoding::UTF16)
                                                       << false << expectedRecords("xml-server.expected");
        QTest::newRow("ISO Latin 1, declared")
            << "xml-plain-latin1-declared.xml" << int(kit::Encoding::ISOLatin1) << false
            << QStringList{QString::fromUtf8("José Müller\tjmuller\tclearText\tgrün5"),
                           QString::fromUtf8("Åsa Øberg\taoberg\tcrypt\tx9")};
        // Each accented letter is a single byte in ISO Latin 1 and not valid UTF-8 where it
        // stands, so each becomes one U+FFFD: "José" reads as "Jos" and the mark. The file is
        // still read and its users kept; invalidBytes alone tells the caller of the damage.
        const QString r(QChar(0xFFFD));
        QTest::newRow("ISO Latin 1 under the plain marker")
            << "xml-plain-latin1-undeclared.xml" << int(kit::Encoding::UTF8) << true
            << QStringList{"Jos" + r + " M" + r + "ller\tjmuller\tclearText\tgr" + r + "n5",
                           r + "sa " + r + "berg\taoberg\tcrypt\tx9"};
        QTest::newRow("UTF-8") << "xml-server.xml" << int(kit::Encoding::UTF8) << false
                               << expectedRecords("xml-server.expected");
    }
    void encodings()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, records);
        importer::XmlUserExport read;
        QVERIFY(importer::readXmlUserExportFile(fixture(file), &read));
        QCOMPARE(read.records, records);
        // QTEST fetches the expected value from the named column itself, which is why these two
        // are not fetched above. The column holds an int, so the enum is cast to match its type.
        QTEST(int(read.encoding), "encoding");
        QTEST(read.invalidBytes, "invalidBytes");
    }

    void declaredNames_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("encoding");
        QTest::newRow("none") << QByteArray("<?xml version=\"1.0\"?>\n") << int(kit::Encoding::UTF8);
        QTest::newRow("windows-1252") << QByteArray("<?xml version=\"1.0\" encoding=\"Windows-1252\"?>\n")
                                      << int(kit::Encoding::WindowsLatin1);
        QTest::newRow("mac roman, single quotes")
            << QByteArray("<?xml version=\"1.0\" encoding='macintosh'?>") << int(kit::Encoding::MacRoman);
        QTest::newRow("latin1") << QByteArray("<?XML VERSION=\"1.0\" ENCODING=\"LATIN1\"?>\r\n")
                                << int(kit::Encoding::ISOLatin1);
        QTest::newRow("unknown name") << QByteArray("<?xml version=\"1.0\" encoding=\"EBCDIC\"?>\n")
                                      << int(kit::Encoding::UTF8);
        // Only the first line may declare an encoding; the latin1 on the second is passed over and
        // UTF-8, the default, stands.
        QTest::newRow("declared on line 2 only")
            << QByteArray("<?xml version=\"1.0\"?>\n<?xml version=\"1.0\" encoding=\"latin1\"?>\n")
            << int(kit::Encoding::UTF8);
        // A byte-order mark outranks the declaration after it.
        QTest::newRow("UTF-8 mark before a Latin 1 declaration")
            << QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"latin1\"?>\n") << int(kit::Encoding::UTF8);
        QTest::newRow("UTF-16 big-endian mark") << QByteArray("\xFE\xFF\0<\0?") << int(kit::Encoding::UTF16);
    }
    void declaredNames()
    {
        QFETCH(QByteArray, bytes);
        QTEST(int(importer::xmlFileEncoding(bytes)), "encoding");
    }

    void unreadableFile()
    {
        // Failure has to be told twice over: by the false result and by a text in error. That last
        // argument may be left out, as the other tests do.
        importer::XmlUserExport read;
        QString error;
        QVERIFY(!importer::readXmlUserExportFile(fixture("no-such-file.xml"), &read, &error));
        QVERIFY(!error.isEmpty());
    }
};

// Starts the tests with a QCoreApplication, so they need no display.
QTEST_GUILESS_MAIN(TestXmlUserExport)
#include "tst_xmluserexport.moc"
