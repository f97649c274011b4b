// Values that a reader could take for structure, through the import, the table, the custom text export and back:
// a quoted value ending in a backslash and a line break (imported into a column that trims white space and into one
// kept as read), and a U+FEFF of the data at the very start of the file, where a reader looks for a byte-order
// mark. The import, Python's csv module and the directory's import tool read the export back equal.
#include "export/text/TextExportRun.h"

#include "TextTestSupport.h"
#include "ds/DsImport.h"
#include "export/common/DirectoryValue.h"
#include "export/text/DirectoryHeader.h"
#include "export/text/RecordPlan.h"
#include "import/ImportFile.h"
#include "table/TableBuild.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace texttest;
using textexport::FieldDelimiter;
using textexport::LineEnding;
using textexport::RecordFormat;
using textexport::TextRecordPlan;

Q_DECLARE_METATYPE(textexport::FieldDelimiter)

namespace {

const QString Python = QStringLiteral("/usr/bin/python3");

// The rows Python's csv module reads from a file in the given encoding, or an empty list with *why set.
QList<QStringList> pythonRows(const QString& path, const QString& delimiter, const QString& encoding, QString* why)
{
    QProcess run;
    run.start(Python, {"-c",
                       "import csv, json, sys\n"
                       "with open(sys.argv[1], newline='', encoding=sys.argv[3]) as f:\n"
                       "    print(json.dumps(list(csv.reader(f, delimiter=sys.argv[2]))))\n",
                       path, delimiter, encoding});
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

// U+FEFF and the rest (a QString made of UTF-8 would drop a U+FEFF at its start).
QString feff(const QString& rest)
{
    return QChar(0xFEFF) + rest;
}

// Reads a file as the import does, the delimiter chosen in the import window, and builds the table.
bool imported(const QString& path, const QString& delimiter, const QStringList& headings, bool header)
{
    Module1::init();
    Module1::delim = QStringLiteral(",");
    if (importer::importFile(path, {}) != importer::FileRoad::Delimited)
        return false;
    if (Module1::delim != delimiter) {
        Module1::delim = delimiter;
        importer::rereadDelimited(delimiter);
    }
    Module1::ignoreFirstLine = header;
    return usertable::build(headings, usertable::WindowLink());
}

const QList<QPair<const char*, FieldDelimiter>> Delimiters{{"comma", FieldDelimiter::Comma},
                                                           {"tab", FieldDelimiter::Tab},
                                                           {"semicolon", FieldDelimiter::Semicolon},
                                                           {"colon", FieldDelimiter::Colon}};

} // namespace

class TestTextReadValues : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Exports the table's short names, last names and comments under the delimiter, plain or under a header.
    QString exported(FieldDelimiter delimiter, bool header, const QString& name)
    {
        Module1::sor = QStringList{"<Imported Short Name>", "<Last Name>", "<Comment>"};
        Module1::TextDelim = textexport::delimiterText(delimiter);
        Module1::DelimitedTextLineEnding = QStringLiteral("\n");
        Module1::DelimitedTextHeader = header ? textexport::BuildHeaderLine(LineEnding::LineFeeds, delimiter,
                                                                            {"RecordName", "LastName", "Comment"})
                                              : QString();
        const QString path = m_dir.filePath(name);
        Module1::fim = kit::FolderItem(path);
        return textexport::RunTextExport() == textexport::RunEnd::Finished ? path : QString();
    }

private slots:
    // "ab\" and a line break between quotes: a column that trims white space holds "ab\", one kept as read "ab\"
    // and the line break; the export of either reads back as the same value, and as Python and the directory read it.
    void quotedBackslashBeforeALineBreak_data()
    {
        QTest::addColumn<FieldDelimiter>("delimiter");
        QTest::addColumn<bool>("header");
        for (const auto& [name, d] : Delimiters) {
            QTest::newRow(qPrintable(QStringLiteral("%1, plain").arg(name))) << d << false;
            QTest::newRow(qPrintable(QStringLiteral("%1, header").arg(name))) << d << true;
        }
    }
    void quotedBackslashBeforeALineBreak()
    {
        QFETCH(FieldDelimiter, delimiter);
        QFETCH(bool, header);
        using namespace UsersModule;
        const QStringList headings{"Short Name", "Last Name", "Comment"};
        const QString source = QStringLiteral(KAV_TEST_DATA_DIR "/import/quoted-backslash-break.csv");
        QVERIFY(imported(source, QStringLiteral(","), headings, true));
        const QStringList lastNames{"ab\\", "x\\", "cd\\\\"};
        const QStringList comments{"ab\\\n", "x\\", "cd\\\\\n  "};
        const auto check = [&](const char* when) {
            QCOMPARE(Module1::numofusers, 3);
            for (int r = 1; r <= 3; ++r) {
                QVERIFY2(
                    lastname.at(r) == lastNames.at(r - 1),
                    qPrintable(QStringLiteral("%1: last name of row %2 is %3").arg(when).arg(r).arg(lastname.at(r))));
                QVERIFY2(
                    exportcommon::storedText(ASIPComment.at(r)) == comments.at(r - 1),
                    qPrintable(QStringLiteral("%1: comment of row %2 is %3").arg(when).arg(r).arg(ASIPComment.at(r))));
            }
        };
        check("imported");

        const QString d = textexport::delimiterText(delimiter);
        const QString path = exported(delimiter, header, QStringLiteral("export.txt"));
        QVERIFY(!path.isEmpty());
        if (delimiter == FieldDelimiter::Comma && !header) {
            if (qEnvironmentVariableIsSet("KAV_WRITE_GOLDEN"))
                QVERIFY(writeFile(dataPath("quoted-backslash-break.expected"), readFile(path)));
            QCOMPARE(readFile(path), readFile(dataPath("quoted-backslash-break.expected")));
        }
        QVERIFY(imported(path, d, headings, header));
        check("read back");

        if (header) {
            ds::ParsedFile file;
            ds::FileError error;
            QVERIFY2(ds::parseDirectoryFile(ds::toUtf8Text(readFile(path)), &file, &error), qPrintable(error.text()));
            QCOMPARE(file.records.size(), 3);
            for (int r = 0; r < 3; ++r) {
                QCOMPARE(file.values(r, "dsAttrTypeStandard:LastName"), QStringList{lastNames.at(r)});
                QCOMPARE(file.values(r, "dsAttrTypeStandard:Comment"), QStringList{comments.at(r)});
            }
            return;
        }
        if (!QFileInfo(Python).isExecutable())
            QSKIP("/usr/bin/python3 is not installed: the reading of Python's csv module is not checked");
        QString why;
        const QList<QStringList> rows = pythonRows(path, d, QStringLiteral("utf-8"), &why);
        QVERIFY2(!rows.isEmpty(), qPrintable(why));
        QCOMPARE(rows, (QList<QStringList>{{"u1", lastNames.at(0), comments.at(0)},
                                           {"u2", lastNames.at(1), comments.at(1)},
                                           {"u3", lastNames.at(2), comments.at(2)}}));
    }

    // A comment holding "\," beside a last name holding the same: the text export writes both as the table holds
    // them (the users export's taking "\," for a comma is its own), and the import reads them back so.
    void commentKeepsItsBackslashBeforeAComma()
    {
        using namespace UsersModule;
        const QStringList headings{"Short Name", "Last Name", "Comment"};
        QVERIFY(imported(QStringLiteral(KAV_TEST_DATA_DIR "/import/comment-backslash-comma.csv"), QStringLiteral(","),
                         headings, true));
        const QStringList values{"c\\,d", "x\\,", "a\\\\,b"};
        const QStringList comments{"c\\,d", "\\,y", "a\\\\,b"};
        QCOMPARE(Module1::numofusers, 3);
        for (int r = 1; r <= 3; ++r) {
            QCOMPARE(lastname.at(r), values.at(r - 1));
            QCOMPARE(ASIPComment.at(r), comments.at(r - 1));
        }
        const QString path = exported(FieldDelimiter::Comma, false, QStringLiteral("comments.txt"));
        QVERIFY(!path.isEmpty());
        if (qEnvironmentVariableIsSet("KAV_WRITE_GOLDEN"))
            QVERIFY(writeFile(dataPath("comment-backslash-comma.expected"), readFile(path)));
        QCOMPARE(readFile(path), readFile(dataPath("comment-backslash-comma.expected")));
        QVERIFY(imported(path, QStringLiteral(","), headings, false));
        for (int r = 1; r <= 3; ++r) {
            QCOMPARE(lastname.at(r), values.at(r - 1));
            QCOMPARE(ASIPComment.at(r), comments.at(r - 1));
        }
    }

    // A first field beginning with U+FEFF at the very start of a file would be read as a byte-order mark: it is quoted
    // there, and only there.
    void zeroWidthNoBreakSpaceAtTheFileStart_data()
    {
        QTest::addColumn<QString>("columnTemplate");
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<bool>("fileStart");
        QTest::addColumn<QString>("record");
        const QString z(QChar(0xFEFF));
        QTest::newRow("the file's first value") << "<First Name>" << z + "Ann" << true << "\"" + z + "Ann\"";
        QTest::newRow("a later record's") << "<First Name>" << z + "Ann" << false << z + "Ann";
        QTest::newRow("beside the template's own delimiter")
            << "<First Name>,<Last Name>" << z << true << "\"" + z + "\",Berg";
        QTest::newRow("after an empty first field") << "<First Name>,<Last Name>"
                                                    << "" << true << ",Berg";
        QTest::newRow("a template's own") << z + "<First Name>"
                                          << "Ann" << true << "\"" + z + "Ann\"";
    }

    void zeroWidthNoBreakSpaceAtTheFileStart()
    {
        QFETCH(QString, columnTemplate);
        QFETCH(QString, firstName);
        QFETCH(bool, fileStart);
        QFETCH(QString, record);
        freshTable(1);
        UsersModule::firstname[1] = firstName;
        UsersModule::lastname[1] = "Berg";
        const TextRecordPlan plan({columnTemplate}, RecordFormat::forHeader(",", QString()));
        QString out;
        plan.appendRecord(out, 1, 0, 1025, fileStart);
        QCOMPARE(out, record);
    }

    // A first value that begins with U+FEFF: the export writes it so that no reader takes it for a byte-order mark
    // (quoted without a header; under a header the header comes first), and the import, Python's csv module and
    // the directory's import tool keep it, as they keep it in every other value.
    void zeroWidthNoBreakSpaceAtTheStart_data() { quotedBackslashBeforeALineBreak_data(); }
    void zeroWidthNoBreakSpaceAtTheStart()
    {
        QFETCH(FieldDelimiter, delimiter);
        QFETCH(bool, header);
        using namespace UsersModule;
        const QList<QStringList> table{{feff("ann"), feff("Berg"), feff("")},
                                       {"bo", feff("Lind"), QStringLiteral("x") + QChar(0xFEFF)},
                                       {feff("cy"), "Dahl", feff("a,b")}};
        freshTable(int(table.size()));
        for (int r = 1; r <= table.size(); ++r) {
            ishortname[r] = table.at(r - 1).at(0);
            lastname[r] = table.at(r - 1).at(1);
            ASIPComment[r] = table.at(r - 1).at(2);
        }
        const QString path = exported(delimiter, header, QStringLiteral("marks.txt"));
        QVERIFY(!path.isEmpty());
        const QByteArray bytes = readFile(path);
        QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));

        const QString d = textexport::delimiterText(delimiter);
        QVERIFY(imported(path, d, {"Short Name", "Last Name", "Comment"}, header));
        QCOMPARE(Module1::numofusers, int(table.size()));
        for (int r = 1; r <= table.size(); ++r)
            QCOMPARE((QStringList{ishortname.at(r), lastname.at(r), ASIPComment.at(r)}), table.at(r - 1));

        if (header) {
            ds::ParsedFile file;
            ds::FileError error;
            QVERIFY2(ds::parseDirectoryFile(ds::toUtf8Text(bytes), &file, &error), qPrintable(error.text()));
            QCOMPARE(file.records.size(), table.size());
            for (int r = 0; r < table.size(); ++r) {
                QCOMPARE(file.values(r, "dsAttrTypeStandard:RecordName"), QStringList{table.at(r).at(0)});
                QCOMPARE(file.values(r, "dsAttrTypeStandard:Comment"), QStringList{table.at(r).at(2)});
            }
            return;
        }
        if (!QFileInfo(Python).isExecutable())
            QSKIP("/usr/bin/python3 is not installed: the reading of Python's csv module is not checked");
        for (const QString encoding : {QStringLiteral("utf-8"), QStringLiteral("utf-8-sig")}) {
            QString why;
            const QList<QStringList> rows = pythonRows(path, d, encoding, &why);
            QVERIFY2(!rows.isEmpty(), qPrintable(why));
            QCOMPARE(rows, table);
        }
    }

    // A header line of one's own that begins with U+FEFF is written after a byte-order mark: the readers take the
    // mark and keep the header's own.
    void headerBeginningWithZeroWidthNoBreakSpace()
    {
        freshTable(1);
        UsersModule::ishortname[1] = QStringLiteral("ann");
        Module1::sor = QStringList{"<Imported Short Name>"};
        Module1::TextDelim = QStringLiteral(",");
        Module1::DelimitedTextLineEnding = QStringLiteral("\n");
        Module1::DelimitedTextHeader = feff("Short Name");
        const QString path = m_dir.filePath(QStringLiteral("header.csv"));
        Module1::fim = kit::FolderItem(path);
        QCOMPARE(textexport::RunTextExport(), textexport::RunEnd::Finished);
        QCOMPARE(readFile(path), QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFShort Name\nann\n"));
        Module1::init();
        QCOMPARE(importer::importFile(path, {}), importer::FileRoad::Delimited);
        QCOMPARE(Module1::tline, (QStringList{QString(), feff("Short Name"), "ann"}));
        if (!QFileInfo(Python).isExecutable())
            QSKIP("/usr/bin/python3 is not installed: the reading of Python's csv module is not checked");
        QString why;
        QCOMPARE(pythonRows(path, ",", QStringLiteral("utf-8-sig"), &why),
                 (QList<QStringList>{{feff("Short Name")}, {"ann"}}));
    }
};

QTEST_GUILESS_MAIN(TestTextReadValues)
#include "tst_textreadvalues.moc"
