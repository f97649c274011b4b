// A custom text export under a typed directory-import header that disagrees with its set-up (the record delimiter
// with the line ending, the field delimiter with the delimiter between the columns, the escape with the backslash
// the records are escaped with) is refused before anything is written, with a message that names both, and the
// earlier file stays. A header that agrees is written, and its file reads back through the program's own import and
// the directory's import tool, every record and value.
#include "export/text/TextExportRun.h"

#include "TextTestSupport.h"
#include "ds/DsImport.h"
#include "export/text/DirectoryHeader.h"
#include "import/HandOver.h"
#include "import/ImportFile.h"
#include "table/TableBuild.h"

#include <QTemporaryDir>
#include <QTest>

using namespace texttest;
using textexport::FieldDelimiter;
using textexport::LineEnding;

namespace {

const QStringList Attributes{"RecordName", "FirstName", "LastName"};
const QStringList Headings{"Short Name", "First Name", "Last Name"};
const QStringList Firsts{"Ann", "Ivan", "Bob"};
const QStringList Lasts{"Berg", "Pet:rov", "Da,hl"};

} // namespace

class TestTextHeaderCheck : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void headerAndSetUp_data();
    void headerAndSetUp();
};

void TestTextHeaderCheck::headerAndSetUp_data()
{
    QTest::addColumn<QString>("header");    // the header typed, "%1" for the attribute fields
    QTest::addColumn<QString>("delimiter"); // the set-up's field delimiter
    QTest::addColumn<QString>("ending");    // the set-up's line ending
    QTest::addColumn<QStringList>("named"); // what the refusal names; empty: the file is written
    const QString built = "0x0A 0x5C 0x2C 0x2C dsRecTypeStandard:Users 3 %1";
    QTest::newRow("built from the set-up") << built << "," << "\n" << QStringList();
    QTest::newRow("built from the set-up, CR") << "0x0D 0x5C 0x09 0x2C dsRecTypeStandard:Users 3 %1" << "\t" << "\r"
                                               << QStringList();
    QTest::newRow("built from the set-up, CR LF") << "0x0A 0x5C 0x3B 0x2C dsRecTypeStandard:Users 3 %1" << ";"
                                                  << "\r\n" << QStringList();
    QTest::newRow("field 0x3A, set-up commas")
        << "0x0A 0x5C 0x3A 0x2C dsRecTypeStandard:Users 3 %1" << "," << "\n"
        << QStringList{"0x3A (“:”) as the field delimiter", "writes 0x2C (“,”) between the columns"};
    QTest::newRow("field 0x2C, set-up tabs")
        << built << "\t" << "\n"
        << QStringList{"0x2C (“,”) as the field delimiter", "writes 0x09 (tab) between the columns"};
    QTest::newRow("record 0x0A, set-up CR")
        << built << "," << "\r"
        << QStringList{"0x0A (line feed) as the record delimiter", "every record with 0x0D (carriage return)"};
    QTest::newRow("record 0x0D, set-up LF")
        << "0x0D 0x5C 0x2C 0x2C dsRecTypeStandard:Users 3 %1" << "," << "\n"
        << QStringList{"0x0D (carriage return) as the record delimiter", "every record with 0x0A (line feed)"};
    QTest::newRow("escape 0x2F")
        << "0x0A 0x2F 0x2C 0x2C dsRecTypeStandard:Users 3 %1" << "," << "\n"
        << QStringList{"0x2F (“/”) as the escape character", "escapes with 0x5C (“\\”)"};
    QTest::newRow("record and field both")
        << "0x0A 0x5C 0x3A 0x2C dsRecTypeStandard:Users 3 %1" << "," << "\r"
        << QStringList{"0x0A (line feed) as the record delimiter", "0x3A (“:”) as the field delimiter"};
}

void TestTextHeaderCheck::headerAndSetUp()
{
    QFETCH(QString, header);
    QFETCH(QString, delimiter);
    QFETCH(QString, ending);
    QFETCH(QStringList, named);
    freshTable(int(Firsts.size()));
    for (int r = 1; r <= Firsts.size(); ++r) {
        UsersModule::ishortname[r] = Firsts.at(r - 1).toLower();
        UsersModule::firstname[r] = Firsts.at(r - 1);
        UsersModule::lastname[r] = Lasts.at(r - 1);
    }
    Module1::sor = QStringList{"<Imported Short Name>", "<First Name>", "<Last Name>"};
    Module1::TextDelim = delimiter;
    Module1::DelimitedTextLineEnding = ending;
    QStringList fields;
    for (const QString& a : Attributes)
        fields.append("dsAttrTypeStandard:" + a);
    Module1::DelimitedTextHeader = header.arg(fields.join(' '));
    const QString path = m_dir.filePath("users.txt");
    QVERIFY(writeFile(path, "the earlier file\n"));
    Module1::fim = kit::FolderItem(path);
    Module1::alert = {};

    const textexport::RunEnd end = textexport::RunTextExport();
    if (!named.isEmpty()) {
        QCOMPARE(end, textexport::RunEnd::Refused);
        QCOMPARE(readFile(path), QByteArray("the earlier file\n"));
        QVERIFY(Module1::alert.pending);
        QCOMPARE(Module1::alert.message, QStringLiteral("The header does not match the set-up."));
        for (const QString& part : named)
            QVERIFY2(Module1::alert.explanation.contains(part), qPrintable(Module1::alert.explanation));
        return;
    }
    QCOMPARE(end, textexport::RunEnd::Finished);

    // The directory's import tool reads every record and value.
    ds::ParsedFile file;
    ds::FileError error;
    QVERIFY2(ds::parseDirectoryFile(readFile(path), &file, &error), qPrintable(error.text()));
    QCOMPARE(file.records.size(), Firsts.size());
    for (int r = 0; r < Firsts.size(); ++r) {
        QCOMPARE(file.values(r, "dsAttrTypeStandard:RecordName"), QStringList{Firsts.at(r).toLower()});
        QCOMPARE(file.values(r, "dsAttrTypeStandard:FirstName"), QStringList{Firsts.at(r)});
        QCOMPARE(file.values(r, "dsAttrTypeStandard:LastName"), QStringList{Lasts.at(r)});
    }

    // And so does the program's own import, read under the set-up's delimiter.
    Module1::init();
    Module1::delim = QStringLiteral(",");
    QCOMPARE(importer::importFile(path, {}), importer::FileRoad::Delimited);
    if (Module1::delim != delimiter) {
        Module1::delim = delimiter;
        importer::rereadDelimited(delimiter);
    }
    QVERIFY(usertable::build(Headings, usertable::WindowLink()));
    QCOMPARE(Module1::numofusers, int(Firsts.size()));
    for (int r = 1; r <= Firsts.size(); ++r) {
        QCOMPARE(UsersModule::firstname[r], Firsts.at(r - 1));
        QCOMPARE(QString(UsersModule::lastname[r]).replace("<colon>", ":"), Lasts.at(r - 1));
    }
}

QTEST_GUILESS_MAIN(TestTextHeaderCheck)
#include "tst_textheadercheck.moc"
