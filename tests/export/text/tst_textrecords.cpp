// The records of the custom text export: the one-pass plan against filling the templates tag after tag on many
// random tables, tag text in the data, the colon escapes, and values that try to add or move a field of a file
// with a directory-import header.
#include "export/text/RecordPlan.h"

#include "TextTestSupport.h"
#include "accounts/RowTags.h"
#include "accounts/TextFields.h"
#include "accounts/UsersModule.h"
#include "ds/DsImport.h"

#include <QRandomGenerator>
#include <QTest>

#include <tuple>

using namespace textexport;
using namespace texttest;

Q_DECLARE_METATYPE(textexport::FieldDelimiter)

namespace {

// Fragments the random tables' values are made of: delimiters, a backslash, URL prefixes, accents; none of them
// can spell or complete a tag.
const QStringList ValueFragments{"Q", "7", " ", ",", ":", ";", "\\", "afp://h", "smb://s", "AFP://Z", "é", "x y"};

QString randomValue(QRandomGenerator& random)
{
    QString v;
    const int n = random.bounded(4);
    for (int k = 0; k < n; ++k)
        v += ValueFragments[random.bounded(int(ValueFragments.size()))];
    return v;
}

QString randomCase(QRandomGenerator& random, const QString& tag)
{
    switch (random.bounded(3)) {
    case 0:
        return tag.toLower();
    case 1:
        return tag.toUpper();
    default:
        return tag;
    }
}

// Tags a replacement value may hold: later ones that fill it, earlier ones and a character tag that stay text.
const QStringList ReplacementValueTags{"<uname>",       "<sname>",       "<org>", "<igroup>",
                                       "<replacetag1>", "<replacetag4>", "<tab>"};

// One column as filling its template tag after tag gives it: the export field tags (Module1::CustomStor), then the
// per-row tags on the column (Module1::preplace). A replacement value's field tag is its per-row tag, so it is left
// to the replacement, which searches the value it inserts with the later tags.
QString filledTagAfterTag(const QString& columnTemplate, int row, int repeat, int userId)
{
    QString text = columnTemplate;
    for (int n = 1; n <= 5; ++n)
        text.replace(QStringLiteral("<replacetag%1>").arg(n), QChar(0xE000 + n), Qt::CaseInsensitive);
    text = Module1::CustomStor(0, row, repeat, userId, text, Module1::ValueTags::Guarded);
    for (int n = 1; n <= 5; ++n)
        text.replace(QChar(0xE000 + n), QStringLiteral("<replacetag%1>").arg(n));
    return Module1::preplace(text, row, repeat, false);
}

QString randomTemplate(QRandomGenerator& random)
{
    static const QStringList literals{"x", " ", "-", ":", ",", "afp:", "//", "smb", "<", ">", "<empty>", "<Nickname>"};
    const QStringList& fields = Module1::ExportFieldTags();
    const QStringList& rowTags = Module1::RowTagNames();
    QString t;
    const int n = random.bounded(5);
    for (int k = 0; k < n; ++k) {
        switch (random.bounded(3)) {
        case 0:
            t += randomCase(random, fields[random.bounded(int(fields.size()))]);
            break;
        case 1:
            t += randomCase(random, rowTags[random.bounded(int(rowTags.size()))]);
            break;
        default:
            t += literals[random.bounded(int(literals.size()))];
        }
    }
    return t;
}

// Fills every text column of the table that a tag reads with random values.
void randomTable(QRandomGenerator& random, int rows)
{
    using namespace UsersModule;
    freshTable(rows);
    QList<QStringList*> columns{&firstname,
                                &middlename,
                                &lastname,
                                &fullname,
                                &iusername,
                                &ishortname,
                                &GUID,
                                &passwordtype,
                                &PasswordPolicyOptions,
                                &LDAPExpire,
                                &iServerURL,
                                &ipath,
                                &iNFSPath,
                                &HomeDirectoryQuota,
                                &forwardaddress,
                                &MailAttribute,
                                &ASIPComment,
                                &iKeyword,
                                &iShellPath,
                                &iPicturePath,
                                &LDAPtitle,
                                &LDAPorganization,
                                &LDAPdepartment,
                                &LDAPbuilding,
                                &LDAPcompany,
                                &LDAPemailaddress,
                                &LDAPcity,
                                &LDAPChat,
                                &LDAPURL,
                                &ComputerName,
                                &rtag1,
                                &rtag2,
                                &rtag3,
                                &rtag4,
                                &rtag5,
                                &ASIPGroupI,
                                &Module1::studentID};
    for (int row = 1; row <= rows; ++row) {
        for (QStringList* column : columns)
            (*column)[row] = randomValue(random);
        // A chat handle's "\:" is read as the users export reads it, which filling the template does not know of
        // (tst_textroundtrip holds it).
        LDAPChat[row].remove(u'\\');
        username[row] = randomValue(random) + (random.bounded(2) ? "<r>" : "");
        ASIPShort[row] = randomValue(random) + "<r>" + (random.bounded(2) ? ",s<r>" : "");
        ipassword[row] = random.bounded(3) == 0 ? randomValue(random) : QString();
        uid[row] = random.bounded(5000);
        iPrimaryGID[row] = random.bounded(30);
        Module1::Users[row]->Groups = QStringList{randomValue(random), "g"};
        // A replacement value may hold per-row tags, which the replacement fills when they come after its own.
        for (QStringList* value : {&rtag1, &rtag2, &rtag3, &rtag4, &rtag5}) {
            if (random.bounded(2))
                (*value)[row] +=
                    randomCase(random, ReplacementValueTags[random.bounded(int(ReplacementValueTags.size()))]);
        }
    }
    Module1::pwformulation = QStringLiteral("<u0>");
    Module1::fd = 1;
}

// A record with its header, read by the directory import tool's reader: the values of its one record.
QList<QStringList> readBack(const QString& header, const QString& record, const QStringList& attributes)
{
    ds::ParsedFile file;
    ds::FileError error;
    const QByteArray text = (header + "\n" + record + "\n").toUtf8();
    if (!ds::parseDirectoryFile(text, &file, &error)) {
        qWarning("%s", qPrintable(error.text()));
        return {};
    }
    QList<QStringList> values;
    for (const QString& a : attributes)
        values.append(file.records.size() == 1 ? file.values(0, "dsAttrTypeStandard:" + a) : QStringList{"?"});
    return values;
}

} // namespace

class TestTextRecords : public QObject
{
    Q_OBJECT

private slots:
    void sameFieldsAsFillingTagAfterTag();
    void tagTextInDataStaysText_data();
    void tagTextInDataStaysText();
    void colonEscapes_data();
    void colonEscapes();
    void hostileValuesKeepTheirField_data();
    void hostileValuesKeepTheirField();
    void severalValuesKeepTheirSeparators_data();
    void severalValuesKeepTheirSeparators();
    void markersAndListsInEveryDelimiter_data();
    void markersAndListsInEveryDelimiter();
    void importedPasswordTakesTheColumn();
    void replacementValueKeepsItsField_data();
    void replacementValueKeepsItsField();
};

void TestTextRecords::sameFieldsAsFillingTagAfterTag()
{
    QRandomGenerator random(2023);
    for (int round = 0; round < 400; ++round) {
        randomTable(random, 1 + random.bounded(3));
        const QString delimiter = QStringList{"\t", ",", ":", ";"}[random.bounded(4)];
        Module1::TextDelim = delimiter;
        Module1::urpt = random.bounded(3);
        Module1::GID = random.bounded(2) ? 0 : 20;
        Module1::CommentBatch = random.bounded(2) ? QString() : randomValue(random);
        Module1::DORUREmail = random.bounded(2) ? QString() : QStringLiteral("school.example");
        QStringList templates;
        for (int k = 0; k < 4; ++k)
            templates.append(randomTemplate(random));
        const TextRecordPlan plan(templates, RecordFormat::forHeader(delimiter, QString()));
        for (int row = 1; row <= Module1::numofusers; ++row) {
            for (int repeat = Module1::urpt == 0 ? 0 : 1; repeat <= Module1::urpt; ++repeat) {
                const int userId = 1025 + row;
                for (int k = 0; k < templates.size(); ++k) {
                    // Without a header no colon is escaped (under ":" the file quotes the field that holds one), and
                    // a "<linefeed>" is the line break it stands for.
                    const QString filled = filledTagAfterTag(templates[k], row, repeat, userId)
                                               .replace(QStringLiteral("\\\n"), QStringLiteral("\n"));
                    const QString made = plan.column(k, row, repeat, userId);
                    if (made != filled)
                        QFAIL(qPrintable(QStringLiteral("template \"%1\", row %2, repeat %3: \"%4\" instead of \"%5\"")
                                             .arg(templates[k])
                                             .arg(row)
                                             .arg(repeat)
                                             .arg(made, filled)));
                }
            }
        }
    }
}

void TestTextRecords::tagTextInDataStaysText_data()
{
    QTest::addColumn<QString>("firstName");
    QTest::addColumn<QString>("columnTemplate");
    QTest::addColumn<QString>("record");
    QTest::newRow("a character tag") << "A<tab>B"
                                     << "<First Name>"
                                     << "A<tab>B";
    // The import's own markers are what they stand for: an escaped colon, a line break (written as one, which puts
    // its column between quotes, as any line break in a value does).
    QTest::newRow("the import's colon") << "Room<colon> 3"
                                        << "<First Name>"
                                        << "Room: 3";
    QTest::newRow("the import's line feed") << "x<LineFeed>y"
                                            << "<First Name>;<Last Name>"
                                            << "\"x\ny;Berg\"";
    QTest::newRow("another field's tag") << "<Kavrelund Password>"
                                         << "<First Name>"
                                         << "<Kavrelund Password>";
    QTest::newRow("a later field's tag") << "<Last Name>"
                                         << "<First Name> <Last Name>"
                                         << "<Last Name> Berg";
    QTest::newRow("a per-row tag") << "<uname>"
                                   << "<First Name>/<uname>"
                                   << "<uname>/Anna Berg";
    QTest::newRow("a repeat tag") << "<r5>"
                                  << "<First Name>"
                                  << "<r5>";
}

void TestTextRecords::tagTextInDataStaysText()
{
    QFETCH(QString, firstName);
    QFETCH(QString, columnTemplate);
    QFETCH(QString, record);
    freshTable(1);
    UsersModule::firstname[1] = firstName;
    UsersModule::lastname[1] = "Berg";
    UsersModule::username[1] = "Anna Berg";
    UsersModule::ipassword[1] = "secret";
    const TextRecordPlan plan({columnTemplate}, RecordFormat::forHeader("\t", QString()));
    QString out;
    plan.appendRecord(out, 1, 0, 1025);
    QCOMPARE(out, record);
}

void TestTextRecords::colonEscapes_data()
{
    QTest::addColumn<QString>("delimiter");
    QTest::addColumn<QString>("record");
    // The template's colon tag, a URL in the data, and a value ending in "afp" before a column that begins with
    // "//": the two columns stay two fields. Under ":" the colon tag's and the URL's colons put their columns
    // between quotes.
    QTest::newRow("colon") << ":"
                           << "\"a:b\":\"AFP://h/x\":afp://y";
    QTest::newRow("comma") << ","
                           << "a:b,AFP://h/x,afp://y";
    QTest::newRow("tab") << "\t"
                         << "a:b\tAFP://h/x\tafp://y";
}

void TestTextRecords::colonEscapes()
{
    QFETCH(QString, delimiter);
    QFETCH(QString, record);
    freshTable(1);
    UsersModule::firstname[1] = "afp";
    UsersModule::iServerURL[1] = "AFP://h/x";
    UsersModule::lastname[1] = "//y";
    const TextRecordPlan plan({"a<colon>b", "<Imported Server URL>", "<First Name>", "<Last Name>"},
                              RecordFormat::forHeader(delimiter, QString()));
    QString out;
    plan.appendRecord(out, 1, 0, 1025);
    // Three columns, then the fourth: the third and fourth are joined by the delimiter only.
    QCOMPARE(out, QString(record).replace("afp://y", "afp" + delimiter + "//y"));
}

void TestTextRecords::hostileValuesKeepTheirField_data()
{
    QTest::addColumn<FieldDelimiter>("delimiter");
    QTest::addColumn<QString>("value");
    const QList<QPair<const char*, FieldDelimiter>> delimiters{{"tab", FieldDelimiter::Tab},
                                                               {"comma", FieldDelimiter::Comma},
                                                               {"colon", FieldDelimiter::Colon},
                                                               {"semicolon", FieldDelimiter::Semicolon}};
    const QList<QPair<const char*, QString>> values{{"the delimiters", "a\tb,c:d;e"},
                                                    {"backslashes", "C:\\Users\\ann\\"},
                                                    {"line feed", "two\nlines"},
                                                    {"carriage return", "two\rlines"},
                                                    {"CR LF", "two\r\nlines"},
                                                    {"character tags", "<tab><carriagereturn>"},
                                                    {"the import's markers", "<linefeed>a<colon>"},
                                                    {"field tag", "<Kavrelund Password>"},
                                                    {"escape at the end", "trailing\\"},
                                                    {"URL", "afp://server/share"}};
    for (const auto& [dname, d] : delimiters)
        for (const auto& [vname, v] : values)
            QTest::newRow(qPrintable(QString("%1, %2").arg(dname, vname))) << d << v;
}

void TestTextRecords::hostileValuesKeepTheirField()
{
    QFETCH(FieldDelimiter, delimiter);
    QFETCH(QString, value);
    freshTable(1);
    UsersModule::ASIPShort[1] = "ann";
    UsersModule::fullname[1] = "Ann";
    UsersModule::ASIPComment[1] = value;
    UsersModule::lastname[1] = "Berg";
    UsersModule::ipassword[1] = "pw";
    const QStringList attributes{"RecordName", "RealName", "Comment", "LastName", "Password"};
    for (const LineEnding ending : {LineEnding::LineFeeds, LineEnding::CarriageReturns}) {
        const QString header = BuildHeaderLine(ending, delimiter, attributes);
        const TextRecordPlan plan(
            {"<Kavrelund Short Name>", "<Full Name>", "<Comment>", "<Last Name>", "<Imported Password>"},
            RecordFormat::forHeader(delimiterText(delimiter), header));
        QString record;
        plan.appendRecord(record, 1, 0, 1025);
        const QString end = lineEndingText(ending);
        ds::ParsedFile file;
        ds::FileError error;
        QVERIFY2(ds::parseDirectoryFile((header + end + record + end).toUtf8(), &file, &error),
                 qPrintable(error.text()));
        QCOMPARE(file.records.size(), 1);
        QCOMPARE(file.values(0, "dsAttrTypeStandard:RealName"), QStringList{"Ann"});
        // The import's markers arrive as what they stand for; any other tag stays text.
        const QString arrives = QString(value).replace("<linefeed>", "\n").replace("<colon>", ":");
        QCOMPARE(file.values(0, "dsAttrTypeStandard:Comment"), QStringList{arrives});
        QCOMPARE(file.values(0, "dsAttrTypeStandard:LastName"), QStringList{"Berg"});
        QCOMPARE(file.values(0, "dsAttrTypeStandard:Password"), QStringList{"pw"});
    }
}

void TestTextRecords::severalValuesKeepTheirSeparators_data()
{
    QTest::addColumn<FieldDelimiter>("delimiter");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("attribute");
    QTest::addColumn<QStringList>("values");
    QTest::newRow("short names") << FieldDelimiter::Tab << "<Kavrelund Short Name>"
                                 << "RecordName" << QStringList{"anna", "a.berg"};
    QTest::newRow("keywords, one with an escaped comma") << FieldDelimiter::Colon << "<Keywords separated by ,>"
                                                         << "Keywords" << QStringList{"x,y", "z:w"};
    QTest::newRow("short names in a comma file") << FieldDelimiter::Comma << "<Kavrelund Short Name>"
                                                 << "RecordName" << QStringList{"anna,a.berg"};
    QTest::newRow("a real name keeps its comma") << FieldDelimiter::Tab << "<Full Name>"
                                                 << "RealName" << QStringList{"Berg, Anna"};
    QTest::newRow("default password type") << FieldDelimiter::Semicolon << "<Password Type>"
                                           << "AuthMethod" << QStringList{"dsAuthMethodStandard:dsAuthClearText"};
}

void TestTextRecords::severalValuesKeepTheirSeparators()
{
    QFETCH(FieldDelimiter, delimiter);
    QFETCH(QString, column);
    QFETCH(QString, attribute);
    QFETCH(QStringList, values);
    freshTable(1);
    UsersModule::ASIPShort[1] = "anna,a.berg";
    UsersModule::iKeyword[1] = "x\\,y,z:w";
    UsersModule::fullname[1] = "Berg, Anna";
    // The directory reader needs a record name: a fixed one, unless the column under test gives it.
    const bool named = attribute == "RecordName";
    const QString header = BuildHeaderLine(LineEnding::LineFeeds, delimiter,
                                           named ? QStringList{attribute} : QStringList{"RecordName", attribute});
    const TextRecordPlan plan(named ? QStringList{column} : QStringList{"n", column},
                              RecordFormat::forHeader(delimiterText(delimiter), header));
    QString record;
    plan.appendRecord(record, 1, 0, 1025);
    QCOMPARE(readBack(header, record, {attribute}), QList<QStringList>{values});
}

// A comment the import kept with its markers ("Room\: 3" and a URL) and keywords with a comma inside a value and
// empty values: without a header the file holds the text the markers stand for (between quotes where the delimiter
// is ":"); under a directory-import header every delimiter gives the directory the same values, as the users export
// does, but where "," also separates the fields, which leaves the keywords one value.
void TestTextRecords::markersAndListsInEveryDelimiter_data()
{
    QTest::addColumn<FieldDelimiter>("delimiter");
    QTest::addColumn<QString>("plain");          // the comment column without a header
    QTest::addColumn<QStringList>("listValues"); // the keywords "a,,b," under a header
    QTest::newRow("tab") << FieldDelimiter::Tab << "Room: 3, see afp://srv/x" << QStringList{"a", "", "b", ""};
    QTest::newRow("comma") << FieldDelimiter::Comma << "Room: 3, see afp://srv/x" << QStringList{"a,,b,"};
    QTest::newRow("colon") << FieldDelimiter::Colon << "Room: 3, see afp://srv/x" << QStringList{"a", "", "b", ""};
    QTest::newRow("semicolon") << FieldDelimiter::Semicolon << "Room: 3, see afp://srv/x"
                               << QStringList{"a", "", "b", ""};
}

void TestTextRecords::markersAndListsInEveryDelimiter()
{
    QFETCH(FieldDelimiter, delimiter);
    QFETCH(QString, plain);
    QFETCH(QStringList, listValues);
    freshTable(2);
    UsersModule::ASIPShort[1] = "ann";
    UsersModule::ASIPShort[2] = "bob";
    UsersModule::ASIPComment[1] = "Room<colon> 3, see afp<colon>//srv/x";
    UsersModule::iKeyword[1] = "a\\,b";
    UsersModule::iKeyword[2] = "a,,b,";
    const QStringList columns{"<Kavrelund Short Name>", "<Comment>", "<Keywords separated by ,>"};
    const TextRecordPlan unheaded(columns, RecordFormat::forHeader(delimiterText(delimiter), QString()));
    QCOMPARE(unheaded.column(1, 1, 0, 1025), plain);

    const QString header =
        BuildHeaderLine(LineEnding::LineFeeds, delimiter, QStringList{"RecordName", "Comment", "Keywords"});
    const TextRecordPlan plan(columns, RecordFormat::forHeader(delimiterText(delimiter), header));
    QString first;
    plan.appendRecord(first, 1, 0, 1025);
    QCOMPARE(readBack(header, first, {"Comment", "Keywords"}),
             (QList<QStringList>{{"Room: 3, see afp://srv/x"}, {"a,b"}}));
    QString second;
    plan.appendRecord(second, 2, 0, 1026);
    QCOMPARE(readBack(header, second, {"Keywords"}), QList<QStringList>{listValues});
}

void TestTextRecords::importedPasswordTakesTheColumn()
{
    freshTable(2);
    UsersModule::firstname[1] = "Ann";
    UsersModule::firstname[2] = "Bob";
    UsersModule::ipassword[1] = "imp:ort";
    UsersModule::username[2] = "Bob";
    Module1::pwformulation = "<u0>";
    const TextRecordPlan plan({"x <First Name> <Imported Password>"}, RecordFormat::forHeader(":", QString()));
    QCOMPARE(plan.column(0, 1, 0, 1025), "imp:ort");
    QCOMPARE(plan.column(0, 2, 0, 1025), "x Bob bob");
}

// A replacement value receives the user name, and what it and the user name hold stays in its field under a
// directory-import header in every delimiter: the tags of other languages and the characters of the file's format.
void TestTextRecords::replacementValueKeepsItsField_data()
{
    QTest::addColumn<FieldDelimiter>("delimiter");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("arrives");
    const QList<QPair<const char*, FieldDelimiter>> delimiters{{"tab", FieldDelimiter::Tab},
                                                               {"comma", FieldDelimiter::Comma},
                                                               {"colon", FieldDelimiter::Colon},
                                                               {"semicolon", FieldDelimiter::Semicolon}};
    const QList<std::tuple<const char*, QString, QString>> values{
        {"delimiters around", "\\<uname>\t,:;", "\\a:b,c;d\\\t,:;"},
        {"a field tag", "<Kavrelund Password> <uname>", "<Kavrelund Password> a:b,c;d\\"},
        {"a line break", "x\n<UNAME>", "x\na:b,c;d\\"},
        {"the import's colon", "<uname><colon>", "a:b,c;d\\:"}};
    for (const auto& [dname, d] : delimiters)
        for (const auto& [vname, v, a] : values)
            QTest::newRow(qPrintable(QString("%1, %2").arg(dname, vname))) << d << v << a;
}

void TestTextRecords::replacementValueKeepsItsField()
{
    QFETCH(FieldDelimiter, delimiter);
    QFETCH(QString, value);
    QFETCH(QString, arrives);
    freshTable(1);
    UsersModule::ASIPShort[1] = "ann";
    UsersModule::username[1] = "a:b,c;d\\";
    UsersModule::rtag1[1] = value;
    UsersModule::lastname[1] = "Berg";
    const QString header =
        BuildHeaderLine(LineEnding::LineFeeds, delimiter, QStringList{"RecordName", "Comment", "LastName"});
    const TextRecordPlan plan({"<Kavrelund Short Name>", "<replacetag1>", "<Last Name>"},
                              RecordFormat::forHeader(delimiterText(delimiter), header));
    QString record;
    plan.appendRecord(record, 1, 0, 1025);
    QCOMPARE(readBack(header, record, {"RecordName", "Comment", "LastName"}),
             (QList<QStringList>{{"ann"}, {arrives}, {"Berg"}}));
}

QTEST_GUILESS_MAIN(TestTextRecords)
#include "tst_textrecords.moc"
