// The delimited reader's backslash rules under each delimiter, outside and inside quoted fields, read through the
// import as an administrator reads a file (opened, then read again under the delimiter chosen in the import
// window): outside quotes a backslash at the end of a line joins the next line to the row, which holds the
// backslash and an LF there, and "\:" arrives as "<colon>", so that a colon file does not split there; inside a
// quoted field a backslash is text. The rows are compared with the reader's pass-by-pass model too.
#include "LiteralReader.h"
#include "accounts/Module1.h"
#include "import/ImportFile.h"
#include "kit/QuotedFields.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A case's texts are written with "|" for the delimiter.
QString under(const char* text, QChar delimiter)
{
    return QString::fromUtf8(text).replace(u'|', delimiter);
}

QList<QStringList> fieldsOf(const QStringList& rows, QChar delimiter)
{
    QList<QStringList> fields;
    for (qsizetype k = 1; k < rows.size(); ++k)
        fields.append(kit::splitQuoted(rows.at(k), delimiter));
    return fields;
}

} // namespace

class TestDelimitedEscapes : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void backslashRulesUnderEveryDelimiter_data()
    {
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("rows");          // element 0 empty
        QTest::addColumn<QList<QStringList>>("fields"); // of each row

        struct Case
        {
            const char* name;
            const char* text;
            QList<const char*> rows;
            QList<QList<const char*>> fields;
        };
        const QList<Case> cases{
            // Outside quotes.
            {"a backslash before LF joins",
             "a|b\\\nc|d\ne|f\n",
             {"a|b\\\nc|d", "e|f"},
             {{"a", "b\\\nc", "d"}, {"e", "f"}}},
            {"a backslash before CR LF joins",
             "a|b\\\r\nc|d\r\ne|f\r\n",
             {"a|b\\\nc|d", "e|f"},
             {{"a", "b\\\nc", "d"}, {"e", "f"}}},
            {"a backslash before CR joins",
             "a|b\\\rc|d\re|f\r",
             {"a|b\\\nc|d", "e|f"},
             {{"a", "b\\\nc", "d"}, {"e", "f"}}},
            {"two backslashes before LF join like one", "a|b\\\\\nc\n", {"a|b\\\\\nc"}, {{"a", "b\\\\\nc"}}},
            {"a backslash before an empty line keeps it",
             "a|b\\\n\nc|d\n",
             {"a|b\\\n", "c|d"},
             {{"a", "b\\\n"}, {"c", "d"}}},
            {"an escaped colon splits nothing", "a\\:b|c\n", {"a<colon>b|c"}, {{"a<colon>b", "c"}}},
            {"an escaped colon at a field's end", "a\\:|c\n", {"a<colon>|c"}, {{"a<colon>", "c"}}},
            {"no escaped backslash before a colon", "a\\\\:b|c\n", {"a\\<colon>b|c"}, {{"a\\<colon>b", "c"}}},
            {"a backslash elsewhere stays", "C\\temp|x\n", {"C\\temp|x"}, {{"C\\temp", "x"}}},
            {"the linefeed tag is an escaped break", "a<LineFeed>b|c\n", {"a\\\nb|c"}, {{"a\\\nb", "c"}}},
            {"a quote after an escaped break is text",
             "a|b\\\n\"c|d\ne\n",
             {"a|b\\\n\"c|d", "e"},
             {{"a", "b\\\n\"c", "d"}, {"e"}}},
            {"a quote after an escaped colon is text",
             "a\\:\"b\nc\"\n",
             {"a<colon>\"b", "c\""},
             {{"a<colon>\"b"}, {"c\""}}},
            // Inside quotes a backslash is text.
            {"a quoted backslash before a line break",
             "\"a\\\nb\"|c\nd|e\n",
             {"\"a\\\nb\"|c", "d|e"},
             {{"a\\\nb", "c"}, {"d", "e"}}},
            {"a quoted value ending in a backslash", "\"a\\\"|b\nc\n", {"\"a\\\"|b", "c"}, {{"a\\", "b"}, {"c"}}},
            {"a quoted last value ending in a backslash",
             "a|\"b\\\"\nc|d\n",
             {"a|\"b\\\"", "c|d"},
             {{"a", "b\\"}, {"c", "d"}}},
            {"a quoted backslash and colon", "\"a\\:b\"|c\n", {"\"a\\:b\"|c"}, {{"a\\:b", "c"}}},
            {"a quoted backslash before CR LF", "\"a\\\r\nb\"|c\r\n", {"\"a\\\r\nb\"|c"}, {{"a\\\r\nb", "c"}}},
        };
        const QList<QPair<const char*, QChar>> delimiters{
            {"comma", u','}, {"tab", u'\t'}, {"semicolon", u';'}, {"colon", u':'}};
        for (const auto& [dname, d] : delimiters) {
            for (const Case& c : cases) {
                QStringList rows{QString()};
                for (const char* row : c.rows)
                    rows.append(under(row, d));
                QList<QStringList> fields;
                for (const auto& row : c.fields) {
                    QStringList f;
                    for (const char* field : row)
                        f.append(QString::fromUtf8(field));
                    fields.append(f);
                }
                QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(dname, c.name)))
                    << QString(d) << under(c.text, d) << rows << fields;
            }
        }
    }
    void backslashRulesUnderEveryDelimiter()
    {
        QFETCH(QString, delimiter);
        QFETCH(QString, text);
        QFETCH(QStringList, rows);
        QFETCH(QList<QStringList>, fields);
        const QChar d = delimiter.at(0);
        QCOMPARE(literalRead(text, d).rows, rows);

        const QString path = m_dir.filePath(QStringLiteral("roster.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
        file.close();
        Module1::init();
        Module1::delim = QStringLiteral(",");
        QCOMPARE(importer::importFile(path, {}), importer::FileRoad::Delimited);
        if (Module1::delim != delimiter) {
            Module1::delim = delimiter;
            importer::rereadDelimited(delimiter);
        }
        QCOMPARE(Module1::tline, rows);
        QCOMPARE(Module1::numofusers, int(rows.size() - 1));
        QCOMPARE(fieldsOf(Module1::tline, d), fields);
    }
};

QTEST_GUILESS_MAIN(TestDelimitedEscapes)
#include "tst_delimitedescapes.moc"
