// A file written by Python's csv module, in every dialect and delimiter, read through the import as an
// administrator reads it (the file opened, then read again under the delimiter chosen in the import window). Where
// Python quotes every value, every row Python reads is a row of the import, each field the value Python reads,
// whatever backslashes it ends or starts with; where it writes a value ending in a backslash unquoted, the import
// keeps its own rules outside quotes (the backslash joins the next line, "\:" is an escaped colon). The import
// cautions only about the quoted value over two lines.
#include "TestData.h"
#include "accounts/Module1.h"
#include "import/ImportFile.h"
#include "import/SourceFile.h"
#include "kit/QuotedFields.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTest>

namespace {

const QString Python = QStringLiteral("/usr/bin/python3");

QString fixture(const QString& name)
{
    return QStringLiteral(KAV_TEST_DATA_DIR "/import/") + name;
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
    if (!run.waitForFinished(kTestWaitMs) || run.exitCode() != 0) {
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

// The rows the backslash fixtures were written from, the header first.
const QList<QStringList> BackslashRows{{"Short Name", "First Name", "Last Name", "Comment"},
                                       {"u1", "Ann", "Lind", "C:\\temp\\"},
                                       {"u2", "Bo", "Berg", "ok"},
                                       {"u3", "Cy", "Dahl", "x\\\\"},
                                       {"u4", "Di\\", "Ek", "two\\\nlines"},
                                       {"u5", "\\Eva", "Fors\\", "\\"},
                                       {"u6", "Gus", "Holm", "end"}};

// The rows of the same values where Python writes them unquoted (it needs no quotes for a backslash): outside quotes
// a backslash at the end of a line joins the next line to the row, which keeps the backslash and an LF there.
const QList<QStringList> JoinedBackslashRows{{"Short Name", "First Name", "Last Name", "Comment"},
                                             {"u1", "Ann", "Lind", "C:\\temp\\\nu2", "Bo", "Berg", "ok"},
                                             {"u3", "Cy", "Dahl", "x\\\\\nu4", "Di\\", "Ek", "two\\\nlines"},
                                             {"u5", "\\Eva", "Fors\\", "\\\nu6", "Gus", "Holm", "end"}};

// Under ":" a backslash before a colon escapes it too: "\:" arrives as "<colon>" and splits nothing.
const QList<QStringList> JoinedColonRows{{"Short Name", "First Name", "Last Name", "Comment"},
                                         {"u1", "Ann", "Lind", "C:\\temp\\"},
                                         {"u2", "Bo", "Berg", "ok"},
                                         {"u3", "Cy", "Dahl", "x\\\\\nu4", "Di<colon>Ek", "two\\\nlines"},
                                         {"u5", "\\Eva", "Fors<colon>\\\nu6", "Gus", "Holm", "end"}};

} // namespace

class TestImportFile : public QObject
{
    Q_OBJECT
private slots:
    void pythonFilesComeBackAsPythonReadsThem_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::addColumn<int>("joinedRow"); // the row that holds a quoted line break, 0 for none
        QTest::addColumn<bool>("asPython"); // Python reads the same rows
        // Every value quoted: a backslash is text in every one.
        QTest::newRow("unix") << "python-backslashes-unix.csv"
                              << "," << BackslashRows << 5 << true;
        QTest::newRow("excel") << "python-backslashes-excel.csv"
                               << "," << JoinedBackslashRows << 3 << false;
        QTest::newRow("excel-tab") << "python-backslashes-excel-tab.txt"
                                   << "\t" << JoinedBackslashRows << 3 << false;
        QTest::newRow("semicolon") << "python-backslashes-semicolon.csv"
                                   << ";" << JoinedBackslashRows << 3 << false;
        QTest::newRow("colon") << "python-backslashes-colon.txt"
                               << ":" << JoinedColonRows << 4 << false;
        // VT and FF inside values, as some databases write a line break inside a field: values' characters.
        QTest::newRow("control characters")
            << "database-control-characters.csv"
            << ","
            << QList<QStringList>{{"Short Name", "Username", "Comment", "Computer Name", "Group(s)"},
                                  {"ann", "Ann Lind", "line1\vline2", "lab1", "5a"},
                                  {"bo", "Bo Berg", "page\fbreak", "lab\f2", "5b"},
                                  {"cy", "Cy Dahl", "ok", "lab3", "5\vc"}}
            << 0 << true;
        // A row of one empty field, which Python writes as "": a row of its own.
        QTest::newRow("one empty field") << "python-one-empty-field.csv"
                                         << "," << QList<QStringList>{{"a"}, {""}, {"b"}, {""}, {"c"}} << 0 << true;
    }
    void pythonFilesComeBackAsPythonReadsThem()
    {
        QFETCH(QString, file);
        QFETCH(QString, delimiter);
        QFETCH(QList<QStringList>, rows);
        QFETCH(int, joinedRow);
        QFETCH(bool, asPython);
        Module1::init();
        Module1::delim = QStringLiteral(",");
        QCOMPARE(importer::importFile(fixture(file), {}), importer::FileRoad::Delimited);
        if (Module1::delim != delimiter) {
            Module1::delim = delimiter;
            importer::rereadDelimited(delimiter);
        }
        const QString alerted = Module1::alert.pending ? Module1::alert.message : QString();
        QCOMPARE(alerted, joinedRow == 0
                              ? QString()
                              : importer::quotedJoinsMessage(QFileInfo(file).fileName(), {1, joinedRow, 2}).message);
        QList<QStringList> read;
        for (qsizetype k = 1; k < Module1::tline.size(); ++k)
            read.append(kit::splitQuoted(Module1::tline.at(k), delimiter.at(0)));
        QCOMPARE(read, rows);
        QCOMPARE(Module1::numofusers, int(rows.size()));

        if (!asPython)
            return;
        if (!QFileInfo(Python).isExecutable())
            QSKIP("/usr/bin/python3 is not installed: the reading of Python's csv module is not checked");
        QString why;
        const QList<QStringList> python = pythonRows(fixture(file), delimiter, &why);
        QVERIFY2(!python.isEmpty(), qPrintable(why));
        QCOMPARE(read, python);
    }
};

QTEST_GUILESS_MAIN(TestImportFile)
#include "tst_importfile.moc"
