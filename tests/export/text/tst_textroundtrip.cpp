// A directory's values through the import and the custom text export: every field the text export offers, holding
// "\", "," and ":" at a value's start, inside it and at its end, is read as the import reads a directory file (its
// colons protected, the table build taking the escapes back under the field's heading), written by the text export
// under a directory-import header and read by the directory's reader; the values come back as they were, but for a
// comment, which is written as the table holds it. Without a header the file holds the text the users export would
// write for the field, or for a comment the table's.
#include "export/text/RecordPlan.h"

#include "TextTestSupport.h"
#include "accounts/TextFields.h"
#include "accounts/UsersModule.h"
#include "ds/DsImport.h"
#include "export/common/DirectoryValue.h"
#include "export/common/ExportFormat.h"
#include "export/text/FieldLists.h"
#include "table/DirectoryFields.h"

#include <QTest>

using namespace textexport;
using namespace texttest;

Q_DECLARE_METATYPE(textexport::FieldDelimiter)

namespace {

// The table's array a field tag's value comes from, for the tags that write a row's value as the table keeps it.
QStringList* arrayOf(const QString& tag)
{
    using namespace UsersModule;
    static const QHash<QString, QStringList*> specials{
        {"<Kavrelund Short Name>", &ASIPShort}, {"<Comment>", &ASIPComment},         {"<Keywords separated by ,>", &iKeyword},
        {"<Picture Path>", &iPicturePath},      {"<Shell Path>", &iShellPath},       {"<Email Address>", &LDAPemailaddress},
        {"<Student ID>", &Module1::studentID},
    };
    if (const QStringList* plain = Module1::ExportFieldArray(int(Module1::ExportFieldTags().indexOf(tag))))
        return const_cast<QStringList*>(plain);
    return specials.value(tag);
}

// The heading a directory file's attribute is imported under, as the table build reads the tag's field.
QString headingOf(const QString& tag)
{
    if (tag.endsWith(u"Short Name>"))
        return QStringLiteral("Short Name");
    return tag.mid(1, tag.size() - 2);
}

bool isList(const QString& tag)
{
    const usertable::FieldForm form = usertable::fieldFormFor(headingOf(tag));
    return form == usertable::FieldForm::List || form == usertable::FieldForm::ListOfColons;
}

// A field of a directory file as the import's reader hands it to the table build: the values escaped and joined
// by ",", every escaped colon made the "<colon>" marker.
QString importedField(const QStringList& values)
{
    QString field;
    exportcommon::appendValues(field, values);
    return field.replace(QStringLiteral("\\:"), QStringLiteral("<colon>"));
}

// The values of the column under a directory-import header, read back by the directory's reader.
QStringList exported(const QString& tag, const QString& attribute, FieldDelimiter delimiter)
{
    const QStringList attributes = attribute == u"RecordName" ? QStringList{attribute} : QStringList{"RecordName", attribute};
    const QStringList columns = attribute == u"RecordName" ? QStringList{tag} : QStringList{"ann", tag};
    const QString header = BuildHeaderLine(LineEnding::LineFeeds, delimiter, attributes);
    const TextRecordPlan plan(columns, RecordFormat::forHeader(delimiterText(delimiter), header));
    QString record;
    plan.appendRecord(record, 1, 0, 1025);
    ds::ParsedFile file;
    ds::FileError error;
    if (!ds::parseDirectoryFile((header + "\n" + record + "\n").toUtf8(), &file, &error) || file.records.size() != 1)
        return {QStringLiteral("unreadable: ") + error.text() + " " + record};
    return file.values(0, "dsAttrTypeStandard:" + attribute);
}

} // namespace

class TestTextRoundTrip : public QObject
{
    Q_OBJECT

private slots:
    void everyFieldKeepsItsValues_data();
    void everyFieldKeepsItsValues();
    void withoutHeader_data();
    void withoutHeader();
};

void TestTextRoundTrip::everyFieldKeepsItsValues_data()
{
    QTest::addColumn<FieldDelimiter>("delimiter");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("attribute");
    QTest::addColumn<QStringList>("values");
    const QList<QPair<const char*, FieldDelimiter>> delimiters{{"colon", FieldDelimiter::Colon},
                                                               {"tab", FieldDelimiter::Tab}};
    for (const QString& tag : ExportFieldRows()) {
        const QString attribute = MatchedAttribute(tag);
        if (attribute.isEmpty() || !arrayOf(tag))
            continue;
        // The record name must stay a name the reader takes: its values get no line break or blank.
        for (const QString c : {"\\", ",", ":", "\\,", "\\:", "\\\\"}) {
            const QString value = c + "a" + c + "b" + c;
            QList<QStringList> cases{{value}};
            if (isList(tag))
                cases.append({value, "second" + c});
            for (const auto& [dname, d] : delimiters) {
                for (const QStringList& values : cases) {
                    QTest::newRow(qPrintable(QStringLiteral("%1, %2, %3, %4 value(s)")
                                                 .arg(dname, tag, c)
                                                 .arg(values.size())))
                        << d << tag << attribute << values;
                }
            }
        }
    }
    // The values first seen wrong.
    for (const auto& [dname, d] : delimiters) {
        QTest::newRow(qPrintable(QString("%1, comment").arg(dname))) << d << "<Comment>" << "Comment" << QStringList{"x\\,"};
        QTest::newRow(qPrintable(QString("%1, weblog").arg(dname))) << d << "<Weblog URI>" << "WeblogURI" << QStringList{"a\\:b"};
        QTest::newRow(qPrintable(QString("%1, two addresses").arg(dname)))
            << d << "<Email Address>" << "EMailAddress" << QStringList{"a@x", "b@y"};
        QTest::newRow(qPrintable(QString("%1, address with a comma").arg(dname)))
            << d << "<Email Address>" << "EMailAddress" << QStringList{"c,d@x"};
        QTest::newRow(qPrintable(QString("%1, chat handles").arg(dname)))
            << d << "<IM Handle>" << "IMHandle" << QStringList{"AIM:a\\:b", "J:c,d\\"};
    }
}

void TestTextRoundTrip::everyFieldKeepsItsValues()
{
    QFETCH(FieldDelimiter, delimiter);
    QFETCH(QString, tag);
    QFETCH(QString, attribute);
    QFETCH(QStringList, values);
    freshTable(1);
    UsersModule::ASIPShort[1] = QStringLiteral("ann");
    QStringList* array = arrayOf(tag);
    (*array)[1] = usertable::tableValue(importedField(values), usertable::fieldFormFor(headingOf(tag)));
    // A comment is written as the table holds it (the import's colon marker a colon): the table keeps a directory's
    // comment in the users export's form (a backslash before a comma doubled), which only the users export takes
    // back.
    const QStringList expected = tag == u"<Comment>" ? QStringList{exportcommon::tableText((*array)[1])} : values;
    QCOMPARE(exported(tag, attribute, delimiter), expected);
}

void TestTextRoundTrip::withoutHeader_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("written");
    QTest::newRow("comment, as the table holds it") << "<Comment>" << QStringList{"x\\,y,"} << "x\\\\,y,";
    QTest::newRow("weblog") << "<Weblog URI>" << QStringList{"a\\:b:"} << "a\\:b:";
    QTest::newRow("chat handles") << "<IM Handle>" << QStringList{"A:a\\:b", "c"} << "A:a\\:b,c";
    QTest::newRow("addresses, a comma in one") << "<Email Address>" << QStringList{"c,d@x", "e@y"} << "c\\,d@x,e@y";
    QTest::newRow("last name") << "<Last Name>" << QStringList{"\\a,b:"} << "\\a,b:";
}

void TestTextRoundTrip::withoutHeader()
{
    QFETCH(QString, tag);
    QFETCH(QStringList, values);
    QFETCH(QString, written);
    freshTable(1);
    QStringList* array = arrayOf(tag);
    (*array)[1] = usertable::tableValue(importedField(values), usertable::fieldFormFor(headingOf(tag)));
    const TextRecordPlan plan({tag}, RecordFormat::forHeader(QStringLiteral("\t"), QString()));
    QCOMPARE(plan.column(0, 1, 0, 1025), written);
}

QTEST_GUILESS_MAIN(TestTextRoundTrip)
#include "tst_textroundtrip.moc"
