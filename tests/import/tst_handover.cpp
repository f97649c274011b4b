/*
 * Checks how one source file becomes the shared Module1 globals, along with the helpers around
 * that step: the heading list, the delimiter guess, the field and row views and the table build.
 * importFile() chooses a road for the file: on the delimited road the rows, delimiter and header
 * option land in Module1, on the XML road a reader hook receives the path, and a refused file
 * leaves the earlier import in place. rereadDelimited() can later split the same file again under
 * another delimiter. Because this state is global, init() resets it before each test, and many
 * tests then call earlierImport() so that both changed and kept values show.
 */
#include "TestData.h"
#include "accounts/Module1.h"
#include "import/HandOver.h"
#include "import/Headings.h"
#include "import/ImportFile.h"
#include "import/SourceFile.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString fixture(const QString& name)
{
    // The macro must expand to a string literal, since it is joined with "/import/" at compile
    // time.
    return QStringLiteral(KAV_TEST_DATA_DIR "/import/") + name;
}

// A state left by an earlier import, to see what a step changes and what it keeps.
void earlierImport()
{
    // Entry 0 of tline is an empty placeholder, so rows count from 1 and numofusers is one less
    // than the list's size: three entries here, two users.
    Module1::tline = {"", "old 1", "old 2"};
    Module1::numofusers = 2;
    Module1::delim = ",";
    Module1::ignoreFirstLine = false;
    // Both flags start as true because a delimited import has to leave them false; starting from
    // false, a forgotten reset would go unnoticed.
    Module1::IsXML = true;
    Module1::hasusers = true;
    Module1::ImportedFileName = "earlier.csv";
    Module1::ImportedShellPath = "/tmp/earlier.csv";
    // With the slot emptied, an alert found after the step under test can only come from that
    // step.
    Module1::alert = Module1::AlertSlot();
}

} // namespace

// A slot whose name ends in _data supplies the rows for the slot of the same name without that
// ending, which then runs once for each row. QTEST compares a result with the named column of the
// current row.
class TestHandOver : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and again before each data row, so no row sees
    // the globals of the one before it.
    void init()
    {
        Module1::init();
        // The builder set in installedTableBuildIsCalled() captures a local list by reference. It
        // has to be gone before another test builds a table, and the empty function brings back
        // the default build that records the hand-over.
        importer::setTableBuilder({});
        // The XML reader set in fileRoads() likewise refers to a local string that ends with its
        // test, so the hooks are replaced by fresh ones.
        importer::sourceReaders() = importer::SourceReaders();
    }

    // Pins the size, the two ends and a few positions of the heading list, so that an inserted or
    // moved heading is noticed. The set holds as many entries as the list, which shows that no
    // heading occurs twice.
    void vocabulary()
    {
        const QStringList& h = importer::attributeHeadings();
        QCOMPARE(h.size(), 60);
        QCOMPARE(h.first(), QString("<ignore>"));
        QCOMPARE(h.last(), QString("<replacetag5>"));
        QCOMPARE(QSet<QString>(h.begin(), h.end()).size(), 60);
        for (const char* exact : {"Keywords separated by ,", "Group(s)", "Password Policy Options", "Weblog URI",
                                  "SMB Home Drive", "Print Service User Data", "Ethernet Address"})
            QVERIFY2(h.contains(QString(exact)), exact);
        QCOMPARE(h.indexOf("First Name"), 1);
        QCOMPARE(h.indexOf("Group(s)"), 22);
        QCOMPARE(h.indexOf("Computer Name"), 53);
        // matchHeader() can produce "Real Name" from a directory file, yet it is not among the
        // headings on offer.
        QVERIFY(!h.contains("Real Name"));
    }

    // A heading may be in the list once, compared without regard to letter case. "<ignore>" and
    // "Group(s)" are exempt and may repeat; for "Group(s)" the exemption also holds in other
    // letter case.
    void appending_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<bool>("appended");
        QTest::newRow("new heading") << QStringList{"Last Name"} << "First Name" << true;
        QTest::newRow("second First Name") << QStringList{"First Name"} << "First Name" << false;
        QTest::newRow("same heading in another case") << QStringList{"first name"} << "First Name" << false;
        QTest::newRow("second <ignore>") << QStringList{"<ignore>"} << "<ignore>" << true;
        QTest::newRow("second Group(s)") << QStringList{"Group(s)", "Group(s)"} << "Group(s)" << true;
        QTest::newRow("Group(s) in another case") << QStringList{"group(s)"} << "GROUP(S)" << true;
        QTest::newRow("empty list") << QStringList{} << "Password" << true;
    }
    void appending()
    {
        QFETCH(QStringList, rows);
        QFETCH(QString, heading);
        QTEST(importer::mayAppend(rows, heading), "appended");
    }

    // The hints rank as directory service, tab, semicolon. With none of them the delimiter in use
    // stays, whatever it is. Only the directory service touches the header option, which it turns
    // on; the other cases keep the earlier choice.
    void delimiterAndHeaderGuess_data()
    {
        QTest::addColumn<bool>("directoryService");
        QTest::addColumn<bool>("tab");
        QTest::addColumn<bool>("semicolon");
        QTest::addColumn<QString>("delimBefore");
        QTest::addColumn<bool>("ignoreBefore");
        QTest::addColumn<QString>("delim");
        QTest::addColumn<bool>("ignore");
        QTest::newRow("directory service wins") << true << true << true << "," << false << ":" << true;
        QTest::newRow("tab before semicolon") << false << true << true << "," << false << "\t" << false;
        QTest::newRow("semicolon") << false << false << true << "," << false << ";" << false;
        QTest::newRow("comma keeps an earlier tab") << false << false << false << "\t" << false << "\t" << false;
        QTest::newRow("comma keeps an earlier header option") << false << false << false << ":" << true << ":" << true;
        QTest::newRow("tab keeps the header option") << false << true << false << ":" << true << "\t" << true;
    }
    void delimiterAndHeaderGuess()
    {
        QFETCH(bool, directoryService);
        QFETCH(bool, tab);
        QFETCH(bool, semicolon);
        QFETCH(QString, delimBefore);
        QFETCH(bool, ignoreBefore);
        importer::LayoutHints hints;
        hints.directoryService = directoryService;
        hints.tab = tab;
        hints.semicolon = semicolon;
        earlierImport();
        // These two come after earlierImport(), which sets its own delimiter and header option and
        // would overwrite the row's values.
        Module1::delim = delimBefore;
        Module1::ignoreFirstLine = ignoreBefore;
        importer::handOverDelimited(hints, {"", "a", "b", "c"});
        QTEST(Module1::delim, "delim");
        QTEST(Module1::ignoreFirstLine, "ignore");
        QVERIFY(!Module1::IsXML);
        QCOMPARE(Module1::tline, QStringList({"", "a", "b", "c"}));
        // The leading empty entry is not counted: four entries make three users.
        QCOMPARE(Module1::numofusers, 3);
    }

    // Splitting comes first and the colon marker is replaced afterwards. So "x<colon>y:z" under
    // ":" is cut only at the real colon, and the marker, in any letter case, then shows as a
    // backslash and a colon. Empty fields are kept, also after a trailing delimiter, and an empty
    // line gives one empty field.
    void viewerFields_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("delim");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<bool>("quoted");
        QTest::newRow("empty field kept") << "a,,c"
                                          << "," << QStringList{"a", "", "c"} << false;
        QTest::newRow("other delimiter") << "a,,c"
                                         << ";" << QStringList{"a,,c"} << false;
        QTest::newRow("trailing delimiter") << "a,b,"
                                            << "," << QStringList{"a", "b", ""} << false;
        QTest::newRow("escaped colon shown") << "x<colon>y:z"
                                             << ":" << QStringList{"x\\:y", "z"} << false;
        QTest::newRow("tag in other case") << "x<COLON>y"
                                           << ":" << QStringList{"x\\:y"} << false;
        QTest::newRow("tab") << "a\tb"
                             << "\t" << QStringList{"a", "b"} << false;
        QTest::newRow("empty line") << ""
                                    << "," << QStringList{""} << false;
        // Quoted fields, as the table build reads them; a directory file's rows are split without quoting.
        QTest::newRow("quoted comma") << "John,\"Smith, Jr.\",7c"
                                      << "," << QStringList{"John", "Smith, Jr.", "7c"} << true;
        // The first quote opens the field, each doubled quote stands for one, and the single quote
        // after them closes it. The x that follows is still added, up to the semicolon, which
        // gives a "b"x.
        QTest::newRow("doubled quote and text after the quote") << "\"a \"\"b\"\"\"x;c"
                                                               << ";" << QStringList{"a \"b\"x", "c"} << true;
        // A quote opens a field only as its first character, so the one in O"Neil is plain text,
        // while the pair after the comma is an empty quoted field.
        QTest::newRow("quote inside an unquoted field") << "O\"Neil,\"\""
                                                        << "," << QStringList{"O\"Neil", ""} << true;
        // Without a closing quote the opening one counts as text, and the comma after it splits as
        // usual.
        QTest::newRow("unmatched quote is text") << "\"open,b"
                                                 << "," << QStringList{"\"open", "b"} << true;
        // The real colon between b and c lies inside the quotes and does not split; only the one
        // after the closing quote does.
        QTest::newRow("quoted colon marker shown") << "\"a<colon>b:c\":d"
                                                   << ":" << QStringList{"a\\:b:c", "d"} << true;
        // The same kind of text with quoting off: the comma inside the quotes splits, and the
        // quotes stay in the fields.
        QTest::newRow("no quoting") << "\"a,b\",c"
                                    << "," << QStringList{"\"a", "b\"", "c"} << false;
    }

    void viewerFields()
    {
        QFETCH(QString, line);
        QFETCH(QString, delim);
        QFETCH(bool, quoted);
        QTEST(importer::viewerFields(line, delim, quoted), "fields");
    }

    void rowView_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("ignore");
        QTest::addColumn<int>("scroll");
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<QString>("label");
        QTest::newRow("no line") << 0 << false << 1 << 0 << 0 << 0 << "Row: 0 of 0";
        QTest::newRow("no line, header") << 0 << true << 5 << 0 << 0 << 0 << "Row: 0 of 0";
        QTest::newRow("one line whatever the value") << 1 << false << 40 << 1 << 1 << 1 << "Row: 1 of 1";
        QTest::newRow("one line with header") << 1 << true << 1 << 1 << 2 << 2 << "Row: 1 of 1";
        QTest::newRow("third of 57") << 57 << false << 3 << 3 << 1 << 57 << "Row: 3 of 57";
        QTest::newRow("header raises the minimum") << 57 << true << 1 << 2 << 2 << 57 << "Row: 2 of 57";
        QTest::newRow("value beyond the end") << 57 << false << 100 << 57 << 1 << 57 << "Row: 57 of 57";
    }
    void rowView()
    {
        QFETCH(int, lines);
        QFETCH(bool, ignore);
        QFETCH(int, scroll);
        QStringList tline{""};
        // Each line carries its own number, so the fields checked below prove that the row was
        // taken from the position the view reports.
        for (int i = 1; i <= lines; ++i)
            tline << QString("line %1,x").arg(i);
        const importer::RowView v = importer::rowView(tline, ",", ignore, scroll);
        QTEST(v.line, "shown");
        QTEST(v.minimum, "minimum");
        QTEST(v.maximum, "maximum");
        QTEST(v.label, "label");
        if (v.line > 0)
            QCOMPARE(v.fields, QStringList({QString("line %1").arg(v.line), "x"}));
        else
            QVERIFY(v.fields.isEmpty());
    }

    void defaultTableBuildRecordsTheHandOver()
    {
        Module1::tline = {"", "h1,h2", "a,b"};
        Module1::numofusers = 2;
        Module1::delim = ",";
        Module1::ignoreFirstLine = true;
        // The counter is compared with its earlier value because other tests in the same process
        // may have built tables too.
        const int before = importer::lastHandOver().builds;
        QVERIFY(importer::buildTable({"First Name", "<ignore>"}));
        const importer::HandOverRecord& r = importer::lastHandOver();
        QCOMPARE(r.builds, before + 1);
        QCOMPARE(r.importingFields, QStringList({"First Name", "<ignore>"}));
        QCOMPARE(r.tline, Module1::tline);
        QCOMPARE(r.numofusers, 2);
        QVERIFY(r.ignoreFirstLine);
    }

    // An installed builder replaces the default one completely: it gets the headings as given, its
    // false comes back as the result of buildTable(), and the recorded count does not move.
    void installedTableBuildIsCalled()
    {
        QStringList seen;
        importer::setTableBuilder([&](const QStringList& fields) {
            seen = fields;
            return false;
        });
        const int before = importer::lastHandOver().builds;
        QVERIFY(!importer::buildTable({"Username"}));
        QCOMPARE(seen, QStringList{"Username"});
        QCOMPARE(importer::lastHandOver().builds, before);
    }

    // The whole line has to be the declaration: version 1.0, then at most an encoding with a name
    // in single or double quotes, in any letter case. A blank before or after it, a blank ahead of
    // the closing mark, an empty encoding name or a standalone attribute makes it no marker.
    void xmlMarker_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("xml");
        QTest::newRow("exact") << "<?XML version=\"1.0\"?>" << true;
        QTest::newRow("lower case") << "<?xml VERSION=\"1.0\"?>" << true;
        QTest::newRow("encoding declaration") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" << true;
        QTest::newRow("encoding declaration, single quotes") << "<?XML version=\"1.0\" ENCODING='iso-8859-1'?>" << true;
        QTest::newRow("encoding declaration, blank inside") << "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>" << false;
        QTest::newRow("encoding declaration, empty name") << "<?xml version=\"1.0\" encoding=\"\"?>" << false;
        QTest::newRow("other pseudo-attribute") << "<?xml version=\"1.0\" standalone=\"yes\"?>" << false;
        QTest::newRow("encoding and more") << "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>" << false;
        QTest::newRow("blank after") << "<?xml version=\"1.0\"?> " << false;
        QTest::newRow("blank before") << " <?xml version=\"1.0\"?>" << false;
    }
    void xmlMarker()
    {
        QFETCH(QString, line);
        QTEST(importer::isXmlMarker(line), "xml");
    }

    // Each road through one file: the globals it writes, what it keeps, and what it tells the user.
    void fileRoads_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("encodingName");
        QTest::addColumn<int>("road");
        // A count of 0 or more is the number of rows expected in Module1. The negative values are
        // signals to fileRoads(): -1 means that the earlier import must be untouched, -2 that the
        // XML reader must have been given the file.
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("delim");
        QTest::addColumn<bool>("ignore");
        QTest::addColumn<QString>("alert");
        using R = importer::FileRoad;
        // A missing file ends the import without an alert, unlike a file that is refused for its
        // content.
        QTest::newRow("missing file") << "missing.csv"
                                      << "UTF-8" << int(R::Ended) << -1 << "," << false << "";
        QTest::newRow("binary data") << "not-text.bin"
                                     << "UTF-8" << int(R::Ended) << -1 << "," << false
                                     << "The file “not-text.bin” does not hold text.";
        QTest::newRow("empty file") << "empty.csv"
                                    << "UTF-8" << int(R::Delimited) << 0 << "," << false << "";
        // Blank lines make no rows, but the file is still accepted, so it replaces the earlier
        // import with an empty one.
        QTest::newRow("only line ends") << "only-line-ends.csv"
                                        << "UTF-8" << int(R::Delimited) << 0 << "," << false << "";
        QTest::newRow("roster") << "roster-cp1252-crlf.csv"
                                << "WindowsANSI" << int(R::Delimited) << 5 << "," << false << "";
        QTest::newRow("ragged lines keep every row") << "ragged.csv"
                                                     << "UTF-8" << int(R::Delimited) << 5 << "," << false << "";
        QTest::newRow("directory service") << "directory-users.txt"
                                           << "UTF-8" << int(R::Delimited) << 4 << ":" << true << "";
        QTest::newRow("tab") << "staff-tab.txt"
                             << "UTF-8" << int(R::Delimited) << 3 << "\t" << false << "";
        QTest::newRow("semicolon") << "classes-semicolon.csv"
                                   << "WindowsANSI" << int(R::Delimited) << 3 << ";" << false << "";
        QTest::newRow("invalid UTF-8") << "latin1-as-utf8.csv"
                                       << "UTF-8" << int(R::Delimited) << 3 << "," << false
                                       << "Some characters of “latin1-as-utf8.csv” are not valid UTF-8 text.";
        QTest::newRow("a quoted field over two lines is said") << "classlist-quoted.csv"
                                                               << "UTF-8" << int(R::Delimited) << 4 << "," << false
                                                               << "Row 3 of “classlist-quoted.csv” takes 2 lines of "
                                                                  "the file.";
        // The quote opens a field that runs on over the following lines, so only two rows remain.
        // The caution is what tells the user that the list has shrunk.
        QTest::newRow("a stray quote that swallows the list is said")
            << "stray-quote.csv"
            << "UTF-8" << int(R::Delimited) << 2 << "," << false
            << "Row 2 of “stray-quote.csv” takes 22 lines of the file.";
        // A quote opens a field only right after the delimiter in force. Here that is the tab, so
        // a quote after a comma is text and the lines stay apart.
        QTest::newRow("a quote after a comma of a TAB roster joins nothing")
            << "tab-roster-comma-quote.txt"
            << "UTF-8" << int(R::Delimited) << 3 << "\t" << false << "";
        QTest::newRow("XML marker") << "xml-marker-lowercase.xml"
                                    << "UTF-8" << int(R::Xml) << -2 << "," << false << "";
        QTest::newRow("XML declaration naming its encoding") << "xml-with-declaration.xml"
                                                             << "UTF-8" << int(R::Xml) << -2 << "," << false << "";
        // The byte-order mark decides over the chosen encoding: the setting says UTF-8, and the
        // marker is found nevertheless.
        QTest::newRow("XML in UTF-16 with a byte-order mark") << "xml-server-utf16le-bom.xml"
                                                              << "UTF-8" << int(R::Xml) << -2 << "," << false << "";
    }
    void fileRoads()
    {
        QFETCH(QString, file);
        QFETCH(int, rows);
        QFETCH(QString, encodingName);
        earlierImport();
        Module1::importfileencoding = encodingName;
        QString xmlPath;
        // The hook only notes the path, which shows whether the XML road was taken without any XML
        // being read.
        importer::sourceReaders().readXml = [&](const QString& path) { xmlPath = path; };
        int commonStarts = 0;
        // This callback runs once a file has been accepted and the old user count and flag are
        // cleared, but not for a refused one. A failed check in here returns from the lambda
        // alone; the test is still marked as failed.
        const importer::FileRoad road = importer::importFile(fixture(file), [&] {
            ++commonStarts;
            QCOMPARE(Module1::numofusers, 0);
            QVERIFY(!Module1::hasusers);
        });
        QTEST(int(road), "road");
        // For refused and XML files the expected comma and false are simply the values
        // earlierImport() set, so these lines also show that those roads leave the layout alone.
        QTEST(Module1::delim, "delim");
        QTEST(Module1::ignoreFirstLine, "ignore");
        QTEST(Module1::alert.message, "alert");
        if (rows == -1) {
            // Nothing of the earlier import changed.
            QCOMPARE(commonStarts, 0);
            QCOMPARE(Module1::tline, QStringList({"", "old 1", "old 2"}));
            QCOMPARE(Module1::numofusers, 2);
            QVERIFY(Module1::hasusers);
            QCOMPARE(Module1::ImportedFileName, QString("earlier.csv"));
            return;
        }
        QCOMPARE(commonStarts, 1);
        QCOMPARE(Module1::ImportedFileName, file);
        QCOMPARE(Module1::ImportedShellPath, fixture(file));
        QVERIFY(!Module1::hasusers);
        if (rows == -2) {
            QCOMPARE(xmlPath, fixture(file));
            return;
        }
        // The delimited road must not call the XML reader as well.
        QVERIFY(xmlPath.isEmpty());
        QVERIFY(!Module1::IsXML);
        QCOMPARE(Module1::numofusers, rows);
        QCOMPARE(Module1::tline.size(), rows + 1);
        QCOMPARE(Module1::tline.first(), QString());
    }

    // Rows are neither padded nor cut to the width of the first one, and a row of nothing but
    // delimiters is kept. An empty callback is accepted.
    void raggedLinesArriveWhole()
    {
        importer::importFile(fixture("ragged.csv"), {});
        QCOMPARE(Module1::tline, QStringList({"", "First Name,Last Name,Password", "Anna,Berg",
                                              "Ben,Olsen,secret,extra,more", ",,", "Carl"}));
    }

    // Invalid bytes give a pending alert with icon 1 and no beep. fileRoads() compares only its
    // message, so the other parts are checked here.
    void invalidBytesWarnWithoutStopping()
    {
        importer::importFile(fixture("latin1-as-utf8.csv"), {});
        QVERIFY(Module1::alert.pending);
        QCOMPARE(Module1::alert.icon, 1);
        QVERIFY(!Module1::alert.beep);
    }

    // A file that names no delimiter of its own is read under the one in use: its quotes open fields there.
    void quotesUnderTheDelimiterInUse()
    {
        earlierImport();
        // Under the comma that earlierImport() leaves, the quote after "Bob:" would not start a
        // field and the two lines would stay separate rows.
        Module1::delim = QStringLiteral(":");
        importer::importFile(fixture("colon-multiline.txt"), {});
        // The joined row keeps its quotes and its line break; taking the quotes off is left to the
        // later split into fields.
        QCOMPARE(Module1::tline, QStringList({"", "Bob:\"Multi\nLine\":y", "Cy:Lee:z"}));
        QCOMPARE(Module1::alert.message, QString("Row 1 of “colon-multiline.txt” takes 2 lines of the file."));
        QCOMPARE(Module1::alert.icon, 1);
        QVERIFY(!Module1::alert.beep);
    }

    // A stray NUL is left out of its value wherever it lies, and the caution names its row; a file that is not
    // text is still refused.
    void strayNulIsLeftOutAndNamed()
    {
        earlierImport();
        QCOMPARE(importer::importFile(fixture("stray-nul-row3.csv"), {}), importer::FileRoad::Delimited);
        QCOMPARE(Module1::tline, QStringList({"", "First Name,Last Name", "Ann,Berg", "Bob,Lee", "Cy,Dahl"}));
        QVERIFY(Module1::alert.pending);
        // Rows are numbered as in tline, with the heading line as row 1, so row 3 is "Bob,Lee".
        QCOMPARE(Module1::alert.message, QString("Row 3 of “stray-nul-row3.csv” held a NUL character."));
        QCOMPARE(Module1::alert.icon, 1);
        QVERIFY(!Module1::alert.beep);
    }

    // Rows joined by quotes, NULs and bytes of another encoding make one caution, the joins first.
    void warningsMakeOneCaution()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("all.csv");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The length has to be given because of the NUL: without it QByteArray would end the text
        // at "d". The first eight bytes are the row joined by quotes, the other seven the row with
        // the NUL and the byte that is not valid UTF-8.
        f.write(QByteArray("a,\"b\nc\"\nd\0e,f\xE9\n", 15));
        f.close();
        earlierImport();
        QCOMPARE(importer::importFile(path, {}), importer::FileRoad::Delimited);
        // The first warning becomes the message and the others are appended to the explanation, in
        // a fixed order.
        QCOMPARE(Module1::alert.message, QString("Row 1 of “all.csv” takes 2 lines of the file."));
        QVERIFY(Module1::alert.explanation.endsWith(" Row 2 of “all.csv” held a NUL character. Some characters of "
                                                    "“all.csv” are not valid UTF-8 text."));
    }

    // Choosing another delimiter in the import window reads the file again under it, quotes and all; the
    // delimiter and header option stay as chosen.
    void chosenDelimiterReadsTheFileAgain()
    {
        earlierImport();
        QCOMPARE(importer::importFile(fixture("comma-guessed-semicolon.csv"), {}), importer::FileRoad::Delimited);
        QCOMPARE(Module1::delim, QString(";"));
        QCOMPARE(Module1::numofusers, 5);
        QVERIFY(!Module1::alert.pending);
        Module1::delim = ",";
        QVERIFY(importer::rereadDelimited(","));
        QCOMPARE(Module1::delim, QString(","));
        QCOMPARE(Module1::tline, QStringList({"", "First Name,Last Name,Comment", "Ann,Berg,\"x;y\"",
                                              "Bob,Lee,\"two\nlines\"", "Cy,\"Dahl, Jr.\",plain"}));
        QCOMPARE(Module1::numofusers, 4);
        QCOMPARE(Module1::alert.message, QString("Row 3 of “comma-guessed-semicolon.csv” takes 2 lines of the file."));
        // Back to the guess: the rows it gave.
        Module1::alert = Module1::AlertSlot();
        // The alert slot was emptied just before, so the last check proves that reading under the
        // semicolon raises no caution of its own.
        Module1::delim = ";";
        QVERIFY(importer::rereadDelimited(";"));
        QCOMPARE(Module1::numofusers, 5);
        QCOMPARE(Module1::tline.at(3), QString("Bob,Lee,\"two"));
        QVERIFY(!Module1::alert.pending);
    }

    // Without a quote no delimiter can join lines, and a directory file brings its own delimiter.
    // In both cases rereadDelimited() returns false and leaves the rows as they are.
    void rowsThatCannotDependOnTheDelimiterAreNotReadAgain_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("no quote") << "ragged.csv";
        QTest::newRow("a directory import file") << "directory-users.txt";
    }
    void rowsThatCannotDependOnTheDelimiterAreNotReadAgain()
    {
        QFETCH(QString, file);
        earlierImport();
        QCOMPARE(importer::importFile(fixture(file), {}), importer::FileRoad::Delimited);
        const QStringList rows = Module1::tline;
        QVERIFY(!importer::rereadDelimited(";"));
        QCOMPARE(Module1::tline, rows);
    }

    // A failed second reading must not cost the user the rows already imported: the result is
    // false, tline is unchanged and an alert names the file.
    void aFileGoneSinceIsAlertedAndItsRowsStay()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("gone.csv");
        QVERIFY(QFile::copy(fixture("comma-guessed-semicolon.csv"), path));
        earlierImport();
        QCOMPARE(importer::importFile(path, {}), importer::FileRoad::Delimited);
        const QStringList rows = Module1::tline;
        QVERIFY(QFile::remove(path));
        QVERIFY(!importer::rereadDelimited(","));
        QCOMPARE(Module1::tline, rows);
        QCOMPARE(Module1::alert.message, QString("The file “gone.csv” could not be read again."));
        // Another source follows: nothing is read again.
        importer::forgetDelimitedSource();
        // The file is put back first, so that the false below comes from the forgotten source and
        // not from the missing file.
        QVERIFY(QFile::copy(fixture("comma-guessed-semicolon.csv"), path));
        QVERIFY(!importer::rereadDelimited(","));
    }

    void oversizedFileIsAlertedAndChangesNothing()
    {
        earlierImport();
        importer::setMaximumSourceSize(16);
        const importer::FileRoad road = importer::importFile(fixture("ragged.csv"), {});
        // The limit is global and init() does not set it, so it is raised again before the first
        // check: a failing QCOMPARE leaves the function at once and would pass the 16-byte limit
        // on to later tests.
        importer::setMaximumSourceSize(qint64(1) << 30);
        QCOMPARE(int(road), int(importer::FileRoad::Ended));
        QCOMPARE(Module1::alert.message, QString("The file “ragged.csv” is too large to import."));
        QCOMPARE(Module1::ImportedFileName, QString("earlier.csv"));
        QCOMPARE(Module1::numofusers, 2);
    }
};

QTEST_GUILESS_MAIN(TestHandOver)
#include "tst_handover.moc"
