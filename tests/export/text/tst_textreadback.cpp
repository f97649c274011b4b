// The custom text export read back, for every delimiter and line ending, with and without a directory-import
// header: a table of hostile values (a backslash at both ends, every delimiter, quotes, CR, LF, TAB, U+2028,
// U+FEFF) is written by the export and read back through the program's own import as an administrator does it
// (the file opened, then read again under the export's delimiter chosen in the import window, and the table built
// from the columns), field for field. The files without a header are read the same by Python's csv module, those
// with one by the directory's import tool.
#include "export/text/TextExportRun.h"

#include "TextTestSupport.h"
#include "ds/DsImport.h"
#include "export/common/DirectoryValue.h"
#include "export/text/DirectoryHeader.h"
#include "import/HandOver.h"
#include "import/ImportFile.h"
#include "table/TableBuild.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace texttest;
using textexport::FieldDelimiter;
using textexport::LineEnding;

Q_DECLARE_METATYPE(textexport::FieldDelimiter)
Q_DECLARE_METATYPE(textexport::LineEnding)

namespace {

const QString Python = QStringLiteral("/usr/bin/python3");

// The values as the table holds them, each of which every column takes in one row or another (the last column
// included).
const QStringList Hostile{
    "\\both ends\\",
    "a,b;c:d\te",
    "say \"hi\" and \"\"",
    "two\rlines",
    "two\nlines",
    "two\r\nlines",
    "tab\tbed",
    QString::fromUtf8("line\u2028separated"),
    QString::fromUtf8("\\,\"\r\n\t\u2028:;\\"),
    "C\\temp\\",
    "D\\temp\\",
    "a\\,b",
    "a\\:b\\",
    "\\",
    "\"",
    "x",
    // A zero-width no-break space is a character of the value, not a byte-order mark.
    QChar(0xFEFF) + QStringLiteral("zero width"),
    // A backslash before a line break: the table keeps the backslash doubled, as a backslash before a line feed
    // is its stored line break.
    "back\\\\\nslash",
};

struct Column
{
    const char* tag;       // the export's column
    const char* heading;   // the import's heading for it
    const char* attribute; // the directory's attribute
    QStringList* array;
};

QList<Column> columns()
{
    using namespace UsersModule;
    return {{"<Imported Short Name>", "Short Name", "RecordName", &ishortname},
            {"<First Name>", "First Name", "FirstName", &firstname},
            {"<Last Name>", "Last Name", "LastName", &lastname},
            {"<Department>", "Department", "Department", &LDAPdepartment},
            {"<City>", "City", "City", &LDAPcity},
            {"<Services Locator>", "Services Locator", "ServicesLocator", &LDAPServicesLocator}};
}

int rowCount()
{
    return int(Hostile.size());
}

// The value of column c (after the record name) in row r.
QString valueOf(int r, int c)
{
    return Hostile.at((r + c) % rowCount());
}

// A table value as the directory reads it: the import's colon marker a colon, the stored line break a line break.
QString meaning(const QString& value)
{
    return exportcommon::storedText(QString(value).replace(QStringLiteral("<colon>"), QStringLiteral(":")));
}

QString shown(const QString& value)
{
    return QString::fromLatin1(value.toUtf8().toPercentEncoding());
}

// The rows Python's csv module reads from a file, or an empty list with *why set.
QList<QStringList> pythonRows(const QString& path, const QString& delimiter, QString* why)
{
    QProcess run;
    run.start(Python, {"-c",
                       "import csv, json, sys\n"
                       "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                       "    print(json.dumps(list(csv.reader(f, delimiter=sys.argv[2]))))\n",
                       path, delimiter});
    if (!run.waitForFinished(60000) || run.exitCode() != 0) {
        *why = QString::fromUtf8(run.readAllStandardError());
        return {};
    }
    QList<QStringList> rows;
    for (const QJsonValue& row : QJsonDocument::fromJson(run.readAllStandardOutput()).array()) {
        QStringList fields;
        for (const QJsonValue& field : row.toArray())
            fields.append(field.toString());
        rows.append(fields);
    }
    return rows;
}

} // namespace

class TestTextReadBack : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Writes the hostile table with the export's settings; the file's path.
    QString exported(FieldDelimiter delimiter, LineEnding ending, bool header)
    {
        freshTable(rowCount());
        QStringList tags;
        QStringList attributes;
        for (const Column& c : columns()) {
            tags.append(c.tag);
            attributes.append(c.attribute);
        }
        for (int r = 1; r <= rowCount(); ++r) {
            (*columns().first().array)[r] = QStringLiteral("u%1").arg(r);
            for (int c = 1; c < columns().size(); ++c)
                (*columns().at(c).array)[r] = valueOf(r, c);
        }
        Module1::sor = tags;
        Module1::TextDelim = textexport::delimiterText(delimiter);
        Module1::DelimitedTextLineEnding = textexport::lineEndingText(ending);
        Module1::DelimitedTextHeader = header ? textexport::BuildHeaderLine(ending, delimiter, attributes) : QString();
        const QString path = m_dir.filePath(
            QStringLiteral("export-%1-%2-%3.txt").arg(int(delimiter)).arg(int(ending)).arg(header ? "ds" : "plain"));
        Module1::fim = kit::FolderItem(path);
        return textexport::RunTextExport() == textexport::RunEnd::Finished ? path : QString();
    }

    // Imports the file as the import command does, chooses the delimiter in the import window (which reads the file
    // again under it) and builds the table from the columns' headings.
    static bool imported(const QString& path, const QString& delimiter)
    {
        Module1::init();
        Module1::delim = QStringLiteral(",");
        if (importer::importFile(path, {}) != importer::FileRoad::Delimited)
            return false;
        if (Module1::delim != delimiter) {
            Module1::delim = delimiter;
            importer::rereadDelimited(delimiter);
        }
        QStringList headings;
        for (const Column& c : columns())
            headings.append(c.heading);
        return usertable::build(headings, usertable::WindowLink());
    }

private slots:
    void everyDelimiterAndEnding_data()
    {
        QTest::addColumn<FieldDelimiter>("delimiter");
        QTest::addColumn<LineEnding>("ending");
        QTest::addColumn<bool>("header");
        const QList<QPair<const char*, FieldDelimiter>> delimiters{{"comma", FieldDelimiter::Comma},
                                                                   {"tab", FieldDelimiter::Tab},
                                                                   {"semicolon", FieldDelimiter::Semicolon},
                                                                   {"colon", FieldDelimiter::Colon}};
        const QList<QPair<const char*, LineEnding>> endings{
            {"LF", LineEnding::LineFeeds}, {"CR", LineEnding::CarriageReturns}, {"CR LF", LineEnding::Both}};
        for (const auto& [dname, d] : delimiters) {
            for (const auto& [ename, e] : endings) {
                for (const bool header : {false, true}) {
                    QTest::newRow(
                        qPrintable(QStringLiteral("%1, %2, %3").arg(dname, ename, header ? "header" : "plain")))
                        << d << e << header;
                }
            }
        }
    }

    void everyDelimiterAndEnding()
    {
        QFETCH(FieldDelimiter, delimiter);
        QFETCH(LineEnding, ending);
        QFETCH(bool, header);
        const QString path = exported(delimiter, ending, header);
        QVERIFY(!path.isEmpty());
        const QString d = textexport::delimiterText(delimiter);

        // The program's own import: every row, every field.
        QVERIFY(imported(path, d));
        QCOMPARE(Module1::numofusers, rowCount());
        for (int r = 1; r <= rowCount(); ++r) {
            QCOMPARE(columns().first().array->at(r), QStringLiteral("u%1").arg(r));
            for (int c = 1; c < columns().size(); ++c) {
                const QString read = columns().at(c).array->at(r);
                // Under a header the table holds the directory's value in its own form (an escaped colon as the
                // import's marker, a line break in its stored form); without one it holds the value as it was.
                const QString expected = valueOf(r, c);
                QVERIFY2(header ? meaning(read) == meaning(expected) : read == expected,
                         qPrintable(QStringLiteral("row %1, %2: %3 read back as %4")
                                        .arg(r)
                                        .arg(columns().at(c).heading, shown(expected), shown(read))));
            }
        }

        if (header) {
            // The directory's import tool reads the same values.
            ds::ParsedFile file;
            ds::FileError error;
            QVERIFY2(ds::parseDirectoryFile(readFile(path), &file, &error), qPrintable(error.text()));
            QCOMPARE(file.records.size(), rowCount());
            for (int r = 1; r <= rowCount(); ++r) {
                for (int c = 1; c < columns().size(); ++c) {
                    const QString attribute = QStringLiteral("dsAttrTypeStandard:") + columns().at(c).attribute;
                    QCOMPARE(file.values(r - 1, attribute), QStringList{meaning(valueOf(r, c))});
                }
            }
            return;
        }

        // Python's csv module reads the same fields.
        if (!QFileInfo(Python).isExecutable())
            QSKIP("/usr/bin/python3 is not installed: the reading of Python's csv module is not checked");
        QString why;
        const QList<QStringList> rows = pythonRows(path, d, &why);
        QVERIFY2(!rows.isEmpty(), qPrintable(why));
        QCOMPARE(rows.size(), rowCount());
        for (int r = 1; r <= rowCount(); ++r) {
            QStringList expected{QStringLiteral("u%1").arg(r)};
            for (int c = 1; c < columns().size(); ++c)
                expected.append(meaning(valueOf(r, c)));
            QCOMPARE(rows.at(r - 1), expected);
        }
    }

    // Templates whose own text holds what a value must not: the import's colon tag, a URL, the import's line feed
    // tag and the delimiter itself (which makes two fields of one column), around the hostile values. Read back
    // through the import and by Python's csv module (or the directory's import tool), every field means what the
    // template filled in.
    void templatesReadBack_data() { everyDelimiterAndEnding_data(); }
    void templatesReadBack()
    {
        QFETCH(FieldDelimiter, delimiter);
        QFETCH(LineEnding, ending);
        QFETCH(bool, header);
        using namespace UsersModule;
        const QString d = textexport::delimiterText(delimiter);
        freshTable(rowCount());
        for (int r = 1; r <= rowCount(); ++r) {
            ishortname[r] = QStringLiteral("u%1").arg(r);
            firstname[r] = valueOf(r, 1);
            lastname[r] = valueOf(r, 2);
            LDAPdepartment[r] = valueOf(r, 3);
            LDAPcity[r] = valueOf(r, 4);
            LDAPServicesLocator[r] = valueOf(r, 5);
        }
        // Each field of a record: the heading it is imported under, its attribute, and its value as the table
        // would hold it.
        struct Field
        {
            const char* heading;
            const char* attribute;
            std::function<QString(int)> value;
        };
        const QList<Field> fields{{"Short Name", "RecordName", [](int r) { return QStringLiteral("u%1").arg(r); }},
                                  {"First Name", "FirstName", [](int r) { return "Room<colon> " + valueOf(r, 1); }},
                                  {"Last Name", "LastName", [](int r) { return "afp://srv/" + valueOf(r, 2); }},
                                  {"Department", "Department", [](int r) { return valueOf(r, 3) + "\\\nend"; }},
                                  {"City", "City", [](int r) { return valueOf(r, 4); }},
                                  {"Services Locator", "ServicesLocator", [](int r) { return valueOf(r, 5); }}};
        Module1::sor = QStringList{"<Imported Short Name>", "Room<colon> <First Name>", "afp://srv/<Last Name>",
                                   "<Department><linefeed>end", "<City>" + d + "<Services Locator>"};
        QStringList attributes;
        QStringList headings;
        for (const Field& f : fields) {
            attributes.append(f.attribute);
            headings.append(f.heading);
        }
        Module1::TextDelim = d;
        Module1::DelimitedTextLineEnding = textexport::lineEndingText(ending);
        Module1::DelimitedTextHeader = header ? textexport::BuildHeaderLine(ending, delimiter, attributes) : QString();
        const QString path = m_dir.filePath(QStringLiteral("templates.txt"));
        Module1::fim = kit::FolderItem(path);
        QCOMPARE(textexport::RunTextExport(), textexport::RunEnd::Finished);

        Module1::init();
        Module1::delim = QStringLiteral(",");
        QCOMPARE(importer::importFile(path, {}), importer::FileRoad::Delimited);
        if (Module1::delim != d) {
            Module1::delim = d;
            importer::rereadDelimited(d);
        }
        QVERIFY(usertable::build(headings, usertable::WindowLink()));
        QCOMPARE(Module1::numofusers, rowCount());
        const QList<QStringList*> arrays{&ishortname,     &firstname, &lastname,
                                         &LDAPdepartment, &LDAPcity,  &LDAPServicesLocator};
        for (int r = 1; r <= rowCount(); ++r) {
            for (qsizetype c = 0; c < fields.size(); ++c) {
                const QString expected = meaning(fields.at(c).value(r));
                const QString read = meaning(arrays.at(c)->at(r));
                QVERIFY2(read == expected, qPrintable(QStringLiteral("row %1, %2: %3 read back as %4")
                                                          .arg(r)
                                                          .arg(fields.at(c).heading, shown(expected), shown(read))));
            }
        }

        if (header) {
            ds::ParsedFile file;
            ds::FileError error;
            QVERIFY2(ds::parseDirectoryFile(readFile(path), &file, &error), qPrintable(error.text()));
            QCOMPARE(file.records.size(), rowCount());
            for (int r = 1; r <= rowCount(); ++r) {
                for (const Field& f : fields) {
                    const QString attribute = QStringLiteral("dsAttrTypeStandard:") + f.attribute;
                    QCOMPARE(file.values(r - 1, attribute), QStringList{meaning(f.value(r))});
                }
            }
            return;
        }
        if (!QFileInfo(Python).isExecutable())
            QSKIP("/usr/bin/python3 is not installed: the reading of Python's csv module is not checked");
        QString why;
        const QList<QStringList> rows = pythonRows(path, d, &why);
        QVERIFY2(!rows.isEmpty(), qPrintable(why));
        QCOMPARE(rows.size(), rowCount());
        for (int r = 1; r <= rowCount(); ++r) {
            QStringList expected;
            for (const Field& f : fields)
                expected.append(meaning(f.value(r)));
            QCOMPARE(rows.at(r - 1), expected);
        }
    }

    // One column whose value is empty for some accounts: each such record is written "", as Python's csv module
    // writes a row of one empty field, and the import and Python read every account back.
    void oneEmptyColumnIsARecord_data()
    {
        QTest::addColumn<LineEnding>("ending");
        QTest::newRow("LF") << LineEnding::LineFeeds;
        QTest::newRow("CR") << LineEnding::CarriageReturns;
        QTest::newRow("CR LF") << LineEnding::Both;
    }
    void oneEmptyColumnIsARecord()
    {
        QFETCH(LineEnding, ending);
        const QStringList names{"", "Ann", "", "Cy", ""};
        freshTable(int(names.size()));
        for (int r = 1; r <= names.size(); ++r)
            UsersModule::firstname[r] = names.at(r - 1);
        Module1::sor = QStringList{"<First Name>"};
        Module1::TextDelim = QStringLiteral(",");
        Module1::DelimitedTextLineEnding = textexport::lineEndingText(ending);
        Module1::DelimitedTextHeader.clear();
        const QString path = m_dir.filePath(QStringLiteral("one-column.csv"));
        Module1::fim = kit::FolderItem(path);
        QCOMPARE(textexport::RunTextExport(), textexport::RunEnd::Finished);
        QCOMPARE(
            readFile(path),
            readFile(dataPath("one-empty-column.expected")).replace('\n', textexport::lineEndingText(ending).toUtf8()));

        Module1::init();
        Module1::delim = QStringLiteral(",");
        QCOMPARE(importer::importFile(path, {}), importer::FileRoad::Delimited);
        QVERIFY(usertable::build({"First Name"}, usertable::WindowLink()));
        QCOMPARE(Module1::numofusers, int(names.size()));
        QCOMPARE(UsersModule::firstname.mid(1, names.size()), names);

        if (!QFileInfo(Python).isExecutable())
            QSKIP("/usr/bin/python3 is not installed: the reading of Python's csv module is not checked");
        QString why;
        const QList<QStringList> rows = pythonRows(path, QStringLiteral(","), &why);
        QVERIFY2(!rows.isEmpty(), qPrintable(why));
        QList<QStringList> expected;
        for (const QString& name : names)
            expected.append(QStringList{name});
        QCOMPARE(rows, expected);
    }

    // A roster whose values hold VT and FF (as some databases write a line break inside a field), imported as it
    // is: under a directory-import header the export writes no file (the directory's import tool would refuse it
    // whole), keeps the earlier one and names the account and the attribute; without one it writes the values,
    // which the import and Python's csv module read back.
    void controlCharactersUnderAHeader_data()
    {
        QTest::addColumn<bool>("header");
        QTest::newRow("header") << true;
        QTest::newRow("plain") << false;
    }
    void controlCharactersUnderAHeader()
    {
        QFETCH(bool, header);
        Module1::init();
        Module1::delim = QStringLiteral(",");
        QCOMPARE(importer::importFile(QStringLiteral(KAV_TEST_DATA_DIR "/import/database-control-characters.csv"), {}),
                 importer::FileRoad::Delimited);
        Module1::ignoreFirstLine = true;
        const QStringList headings{"Short Name", "Username", "Comment", "Computer Name", "Group(s)"};
        QVERIFY(usertable::build(headings, usertable::WindowLink()));
        QCOMPARE(UsersModule::ASIPComment.mid(1, 3), (QStringList{"line1\vline2", "page\fbreak", "ok"}));

        Module1::sor = QStringList{"<Imported Short Name>", "<Comment>"};
        Module1::TextDelim = QStringLiteral(":");
        Module1::DelimitedTextLineEnding = QStringLiteral("\n");
        Module1::DelimitedTextHeader =
            header
                ? textexport::BuildHeaderLine(LineEnding::LineFeeds, FieldDelimiter::Colon, {"RecordName", "Comment"})
                : QString();
        const QString path = m_dir.filePath(QStringLiteral("control.txt"));
        QVERIFY(writeFile(path, "earlier file\n"));
        Module1::fim = kit::FolderItem(path);
        Module1::alert = {};
        const textexport::RunEnd end = textexport::RunTextExport();
        if (header) {
            QCOMPARE(end, textexport::RunEnd::Refused);
            QCOMPARE(Module1::alert.message, QStringLiteral("The file was not written."));
            QCOMPARE(Module1::alert.explanation,
                     "The account of row 1 holds the control character 0x0B in its attribute Comment, which a "
                     "directory record cannot hold: the directory's import tool would refuse the whole file. Remove "
                     "the character from that value and export again. Nothing was written. “" +
                         path + "” is as it was before.");
            QCOMPARE(readFile(path), QByteArray("earlier file\n"));
            return;
        }
        QCOMPARE(end, textexport::RunEnd::Finished);
        if (!QFileInfo(Python).isExecutable())
            QSKIP("/usr/bin/python3 is not installed: the reading of Python's csv module is not checked");
        QString why;
        QCOMPARE(pythonRows(path, ":", &why),
                 (QList<QStringList>{{"ann", "line1\vline2"}, {"bo", "page\fbreak"}, {"cy", "ok"}}));
    }

    // What the export wrote is what it writes again from the table its file was read into.
    void readingBackAndWritingAgainGivesTheSameFile_data() { everyDelimiterAndEnding_data(); }
    void readingBackAndWritingAgainGivesTheSameFile()
    {
        QFETCH(FieldDelimiter, delimiter);
        QFETCH(LineEnding, ending);
        QFETCH(bool, header);
        const QString path = exported(delimiter, ending, header);
        QVERIFY(!path.isEmpty());
        const QByteArray first = readFile(path);
        const QString d = textexport::delimiterText(delimiter);
        QVERIFY(imported(path, d));
        QStringList tags;
        for (const Column& c : columns())
            tags.append(c.tag);
        Module1::sor = tags;
        Module1::TextDelim = d;
        Module1::DelimitedTextLineEnding = textexport::lineEndingText(ending);
        QStringList attributes;
        for (const Column& c : columns())
            attributes.append(c.attribute);
        Module1::DelimitedTextHeader = header ? textexport::BuildHeaderLine(ending, delimiter, attributes) : QString();
        const QString again = m_dir.filePath("again.txt");
        Module1::fim = kit::FolderItem(again);
        QCOMPARE(textexport::RunTextExport(), textexport::RunEnd::Finished);
        QCOMPARE(readFile(again), first);
    }
};

QTEST_GUILESS_MAIN(TestTextReadBack)
#include "tst_textreadback.moc"
