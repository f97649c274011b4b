// The two fixed lists of the set-up window, pinned by a golden file, and the table that matches export columns to
// directory attributes.
#include "export/text/FieldLists.h"

#include "TextTestSupport.h"
#include "accounts/TextFields.h"

#include <QSet>
#include <QTest>

using namespace textexport;

class TestTextFieldLists : public QObject
{
    Q_OBJECT

private slots:
    void listsMatchTheGoldenFile();
    void everyExportFieldTagIsOffered();
    void editorMenuLeavesOutEmpty();
    void matching_data();
    void matching();
    void matchTableCoversTheAttributes();
};

void TestTextFieldLists::listsMatchTheGoldenFile()
{
    // The golden file holds the 65 export field rows, a blank line, then the 46 attribute names.
    const QString golden = QString::fromUtf8(texttest::readFile(texttest::dataPath("field-lists.txt")));
    const QString expected =
        ExportFieldRows().join(u'\n') + QStringLiteral("\n\n") + DirectoryAttributeNames().join(u'\n') + u'\n';
    QCOMPARE(expected, golden);
    QCOMPARE(ExportFieldRows().size(), 65);
    QCOMPARE(ExportFieldRows().first(), "<empty>");
    QCOMPARE(ExportFieldRows().last(), "<replacetag5>");
    QCOMPARE(DirectoryAttributeNames().size(), 46);
    QCOMPARE(DirectoryAttributeNames().first(), "RecordName");
    QCOMPARE(DirectoryAttributeNames().last(), "Company");
}

void TestTextFieldLists::everyExportFieldTagIsOffered()
{
    // The list shows the tags the template functions fill, each once (in the list's own order).
    const QStringList rows = ExportFieldRows().mid(1);
    const QStringList& filled = Module1::ExportFieldTags();
    QCOMPARE(QSet<QString>(rows.begin(), rows.end()), QSet<QString>(filled.begin(), filled.end()));
    QCOMPARE(rows.size(), filled.size());
}

void TestTextFieldLists::editorMenuLeavesOutEmpty()
{
    const QStringList menu = EditorTagMenu();
    QCOMPARE(menu.size(), 64);
    QCOMPARE(menu.first(), "<First Name>");
    QVERIFY(!menu.contains("<empty>"));
}

void TestTextFieldLists::matching_data()
{
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QStringList>("attributes");
    QTest::newRow("no columns") << QStringList() << QStringList();
    QTest::newRow("lower-case tag, template, fax number")
        << QStringList{"<first name>", "<First Name><Last Name>", "<Fax Number>"}
        << QStringList{"FirstName", "", "FAXNumber"};
    QTest::newRow("user name is the real name, short name the record name")
        << QStringList{"<Kavrelund Username>", "<Kavrelund Short Name>", "<Imported Username>"}
        << QStringList{"RealName", "RecordName", "RealName"};
    QTest::newRow("tags without an attribute")
        << QStringList{"<empty>", "<Middle Name>", "<Group(s)>", "<Student ID>", "<replacetag3>", "<Forward Address>"}
        << QStringList{"", "", "", "", "", ""};
    QTest::newRow("tag with blanks around is a template") << QStringList{" <City>"} << QStringList{""};
    QTest::newRow("homepage and user IDs") << QStringList{"<Homepage>", "<Kavrelund User ID>", "<IMPORTED USER ID>"}
                                           << QStringList{"URL", "UniqueID", "UniqueID"};
}

void TestTextFieldLists::matching()
{
    QFETCH(QStringList, columns);
    QFETCH(QStringList, attributes);
    QCOMPARE(MatchedAttributes(columns), attributes);
}

void TestTextFieldLists::matchTableCoversTheAttributes()
{
    // Every attribute a tag gives is one of the 46, and each of the 46 is given by some tag.
    const QStringList& names = DirectoryAttributeNames();
    QSet<QString> produced;
    for (const QString& row : ExportFieldRows()) {
        const QString attribute = MatchedAttribute(row);
        if (!attribute.isEmpty()) {
            QVERIFY2(names.contains(attribute), qPrintable(row + " -> " + attribute));
            produced.insert(attribute);
        }
    }
    QCOMPARE(produced, QSet<QString>(names.begin(), names.end()));
}

QTEST_GUILESS_MAIN(TestTextFieldLists)
#include "tst_textfieldlists.moc"
