/*
 * Checks that a plistDict tree survives being turned into XML text and read again. One group of
 * tests builds small trees in memory and compares the output of WriteLines with pinned lines, so
 * indentation, escaping and the fallback to Base64 are fixed exactly. Another group saves a plist
 * to a temporary directory, loads it with a second plist and compares the two through
 * describeTree, or entry by entry. The saved file is also given to XmlPlistReader, and in one test
 * to Python's plistlib, so that agreement between the program's own writer and reader is not the
 * sole evidence.
 */
#include "PlistDescribe.h"
#include "PlistTestSupport.h"
#include "XmlPlistReader.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

// Writing node trees as XML property-list lines, and trees that come back unchanged through a save and a load.
static QByteArray fileBytes(const QString& path)
{
    // A file that cannot be opened gives an empty array, just as an empty file does, so the caller
    // checks the save and the load by other means.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Qt Test runs the private slots as tests and pairs a slot with the one of the same name ending in
// _data, which supplies its rows. A QFETCH must repeat the column's name and type as declared
// there by addColumn.
class TestPlistDictWriter : public QObject
{
    Q_OBJECT

    // A tree with one entry of every kind, nested containers and awkward text.
    static void fillAwkward(plistDict& root, const QString& text)
    {
        // The text under test goes in as a value, as a key, inside a nested dictionary and inside
        // an array, because each place is written by its own path through the tree. It must differ
        // from the fixed key names used here, or one entry would take the place of another.
        root.SetString("string", text);
        root.SetString(text.isEmpty() ? QString("emptykey") : text, "under an awkward key");
        root.SetInteger("integer", -2147483648.0);
        root.SetInteger("zero", 0);
        root.SetReal("real", 1.0 / 3.0);
        root.SetReal("large", 6.02e23);
        root.SetBoolean("yes", true);
        root.SetBoolean("no", false);
        root.SetDate("date", QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59)));
        // SetData takes text that is already Base64, so the awkward text is encoded first; an
        // empty text gives empty data.
        root.SetData("data", QString::fromLatin1(text.toUtf8().toBase64()));
        root.SetData("emptydata", QString());
        root.AddChild("emptydict");
        root.AddArray("emptyarray");
        plistDict& d = root.child("dict");
        d.SetString("inner", text);
        d.child("deeper").SetBoolean("deep", true);
        root.AddArray("array");
        // The order of the appends matters below: the text is entry 0, the 7 is entry 1, the
        // dictionary is 2 and the first inner array is 3, which is what index(2) and index(3) rely
        // on.
        plistDict& a = root.child("array");
        a.AppendString(text);
        a.AppendInteger(7);
        a.AppendDict();
        a.index(2)->SetString("in array", text);
        a.AppendArray();
        a.index(3)->AppendBoolean(false);
        // This second inner array stays empty, so that an empty container is also tried where it
        // has no key.
        a.AppendArray();
        a.AppendDate(QDateTime(QDate(2011, 11, 8), QTime(23, 17, 11)));
        a.AppendData("QUJD");
        a.AppendDouble(-0.5);
    }

private slots:
    void workedExample()
    {
        TestDocument t;
        plistDict& root = t.root();
        root.SetString("UsernameFormula", "<f0><l0>");
        root.SetBoolean("LowercaseShortNames", true);
        root.SetInteger("RepeatingUsernameLeadingZeros", 1);
        // Asking child for a name that is not there yet creates the dictionary, so one chain
        // builds both levels.
        root.child("Window1").child("WindowPos").SetInteger("left", 20);
        root.AddArray("PasswordPresets");
        const QStringList expected = {
            "\t<key>UsernameFormula</key>",
            "\t<string>&lt;f0&gt;&lt;l0&gt;</string>",
            "\t<key>LowercaseShortNames</key>",
            "\t<true/>",
            "\t<key>RepeatingUsernameLeadingZeros</key>",
            "\t<integer>1</integer>",
            "\t<key>Window1</key>",
            "\t<dict>",
            "\t\t<key>WindowPos</key>",
            "\t\t<dict>",
            "\t\t\t<key>left</key>",
            "\t\t\t<integer>20</integer>",
            "\t\t</dict>",
            "\t</dict>",
            "\t<key>PasswordPresets</key>",
            "\t<array/>",
        };
        // The argument is the depth of the root's entries, one tab each here. The root itself gets
        // no dict lines; each nested dictionary adds one tab to its contents, which puts "left" at
        // three tabs.
        QCOMPARE(root.WriteLines(1), expected);
    }

    void values_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("brackets and ampersand") << "string"
                                                << "a<b>&c" << QStringList{"<string>a&lt;b&gt;&amp;c</string>"};
        QTest::newRow("literal entity text") << "string"
                                             << "&lt;" << QStringList{"<string>&amp;lt;</string>"};
        // Both breaks become numeric references. An XML parser turns a raw carriage return into a
        // line feed, so "\r" would not come back as itself.
        QTest::newRow("line breaks stay on the line")
            << "string"
            << "one\rtwo\nthree" << QStringList{"<string>one&#13;two&#10;three</string>"};
        QTest::newRow("quotes and tabs as they are") << "string"
                                                     << "\"q\"\t'a'" << QStringList{"<string>\"q\"\t'a'</string>"};
        QTest::newRow("boolean in capitals") << "boolean"
                                             << "TRUE" << QStringList{"<true/>"};
        // Just the word true, in either case of letters, gives a true element; "yes" is written as
        // false.
        QTest::newRow("boolean of another text") << "boolean"
                                                 << "yes" << QStringList{"<false/>"};
        QTest::newRow("data on three lines") << "data"
                                             << "QUJD" << QStringList{"<data>", "QUJD", "</data>"};
        QTest::newRow("empty data") << "data"
                                    << "" << QStringList{"<data>", "", "</data>"};
        QTest::newRow("date as stored") << "date"
                                        << "2011-11-08T23:17:11Z" << QStringList{"<date>2011-11-08T23:17:11Z</date>"};
        // The fraction of a second and the numeric offset do not fit the plain date form, so the
        // exact text is kept as Base64 and the type attribute records what it was.
        QTest::newRow("an exact date as typed data")
            << "date"
            << "2024-03-05T06:07:08.25+00:00"
            << QStringList{"<data type=\"date\">", "MjAyNC0wMy0wNVQwNjowNzowOC4yNSswMDowMA==", "</data>"};
        QTest::newRow("a date text that is no date as typed data")
            << "date"
            << "soon" << QStringList{"<data type=\"date\">", "c29vbg==", "</data>"};
        // The element name keeps the capitals of the stored type; it is not folded to lower case.
        QTest::newRow("type name as read") << "String"
                                           << "x" << QStringList{"<String>x</String>"};
        QTest::newRow("unknown type name") << "foo"
                                           << "bar" << QStringList{"<foo>bar</foo>"};
        // Type names read from another writer's <data type="…"> that no element could carry.
        QTest::newRow("a type name with a blank and a quote as typed data")
            << "a b\"c"
            << "xy" << QStringList{"<data type=\"a b&quot;c\">", "eHk=", "</data>"};
        // As an element, Key would be read as the name of an entry and not as its value, which
        // would shift the pairs after it.
        QTest::newRow("a type name the reader takes for a key as typed data")
            << "Key"
            << "xy" << QStringList{"<data type=\"Key\">", "eHk=", "</data>"};
    }
    void values()
    {
        QFETCH(QString, type);
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        plistDict root;
        // StoreEntry takes the type name and the text as they are, which lets the rows use types
        // and texts that the typed setters would not produce.
        root.StoreEntry("k", type, text);
        QCOMPARE(root.WriteLines(0), QStringList{"<key>k</key>"} + lines);
        // Turning the same node into an array drops the key line and must leave the value's lines
        // unchanged.
        root.isArray = true;
        QCOMPARE(root.WriteLines(0), lines);
    }

    void keysAreEscaped()
    {
        plistDict root;
        root.SetString("a<b&c", "x");
        QCOMPARE(root.WriteLines(0).first(), QString("<key>a&lt;b&amp;c</key>"));
    }

    void emptyNodesAndDepth()
    {
        plistDict root;
        QVERIFY(root.WriteLines(1).isEmpty());
        root.AddChild("d");
        root.child("d").SetString("s", "x");
        QCOMPARE(root.WriteLines(0),
                 QStringList({"<key>d</key>", "<dict>", "\t<key>s</key>", "\t<string>x</string>", "</dict>"}));
        // A depth below zero counts as no indentation.
        QCOMPARE(root.WriteLines(-3).first(), QString("<key>d</key>"));
    }

    void arraysWriteNoKeys()
    {
        plistDict root;
        root.AddArray("a");
        root.child("a").AppendDict();
        root.child("a").index(0)->SetInteger("n", 1);
        root.child("a").AppendString("s");
        QCOMPARE(root.WriteLines(0),
                 QStringList({"<key>a</key>", "<array>", "\t<dict>", "\t\t<key>n</key>", "\t\t<integer>1</integer>",
                              "\t</dict>", "\t<string>s</string>", "</array>"}));
    }

    void escaping_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << "plain";
        QTest::newRow("empty") << "";
        QTest::newRow("formula") << "<f0> <l0><n2>";
        // Text that already looks like an entity must come back literally: "&lt;" in the value may
        // not turn into "<" on loading.
        QTest::newRow("ampersands") << "Tom & Jerry &amp; &lt;x&gt; &#65; &";
        QTest::newRow("carriage returns") << "Library\rScratch\r";
        QTest::newRow("line feeds and CRLF") << "\nfirst\r\nsecond\n";
        QTest::newRow("tabs and spaces at the ends") << "\t  padded  \t";
        QTest::newRow("only blanks") << "   ";
        QTest::newRow("markup") << "</string></dict><!-- x --><![CDATA[y]]>";
        QTest::newRow("quotes") << "\"double\" 'single'";
        // The last character takes four bytes in UTF-8 and two QChars in a QString, so it also
        // tests that surrogate pairs stay together.
        QTest::newRow("unicode") << QString::fromUtf8("Zoë Ørsted 日本 \xF0\x9D\x84\x9E");
    }
    // Every kind of value with awkward text comes back unchanged from the program's own reader and reads the
    // same in an independent XML reader.
    void escaping()
    {
        QFETCH(QString, text);
        QTemporaryDir dir;
        const QString path = dir.filePath("round.plist");
        {
            plist doc(path);
            fillAwkward(*doc.root, text);
            doc.Save();
            QVERIFY(!doc.saveFailed);
        }
        // The expected tree is built afresh in a document that is never saved, so the comparison
        // does not depend on anything Save may do to the tree it writes.
        plist expected(dir.filePath("missing.plist"));
        fillAwkward(*expected.root, text);
        const QString tree = describeTree(*expected.root);

        plist back(path);
        QVERIFY2(!back.error, qPrintable(back.errorMessage));
        QCOMPARE(describeTree(*back.root), tree);

        XmlPlistReader other;
        // describeFile gives its result in the same form as describeTree, so the two strings can
        // be compared directly.
        const QString seen = other.describeFile(path);
        QVERIFY2(other.error().isEmpty(), qPrintable(other.error()));
        QCOMPARE(seen, tree);
    }

    // A text holding characters XML cannot hold (a folder name picked in a chooser can carry one) keeps the file
    // well-formed: an independent XML reader and Python's plistlib read the whole file, plistlib finding the text's
    // UTF-8 bytes, and the program's own reader gives the text back as it was, with its type.
    void controlCharactersPeersCanRead_data()
    {
        QTest::addColumn<QString>("text");
        // The literal is split because a hex escape takes in every hex digit that follows:
        // "\x017a" would be read as one character. The next row is split for the same reason.
        QTest::newRow("U+0001") << QString("Class\x01"
                                           "7a");
        QTest::newRow("vertical tab and form feed") << QString("a\x0B"
                                                               "b\x0C"
                                                               "c");
        QTest::newRow("U+001F at the end") << QString("end\x1F");
        QTest::newRow("U+FFFE") << (QString("non") + QChar(0xFFFE) + "char");
        QTest::newRow("with markup, CR and LF") << QString("\x08<b>&amp;\r\nnext");
        QTest::newRow("only a control character") << QString("\x02");
        // U+FEFF is legal in XML, but the control character sends the whole text through Base64,
        // and a decoder that takes the leading bytes for a byte order mark would drop it.
        QTest::newRow("U+FEFF at the start") << QChar(0xFEFF) + QString("Class\x01");
    }
    void controlCharactersPeersCanRead()
    {
        QFETCH(QString, text);
        QTemporaryDir dir;
        const QString path = dir.filePath("control.plist");
        // Used for both the saved and the expected document, so the two trees cannot drift apart.
        // The three places that hold the text are the ones the Python script reads back.
        const auto fill = [&text](plistDict& root) {
            root.SetString("MoverSLoc", text);
            root.SetString("plain", "stays a string");
            root.child("dict").SetString("inner", text);
            root.AddArray("array");
            root.child("array").AppendString(text);
        };
        {
            plist doc(path);
            fill(*doc.root);
            doc.Save();
            QVERIFY(!doc.saveFailed);
        }
        plist expected(dir.filePath("missing.plist"));
        fill(*expected.root);
        plist back(path);
        QVERIFY2(!back.error, qPrintable(back.errorMessage));
        QCOMPARE(describeTree(*back.root), describeTree(*expected.root));
        QCOMPARE(back.root->GetType("MoverSLoc"), QString("string"));
        QCOMPARE(back.root->GetString("MoverSLoc"), text);

        XmlPlistReader other;
        other.describeFile(path);
        QVERIFY2(other.error().isEmpty(), qPrintable(other.error()));

        const QString python = QStandardPaths::findExecutable("python3");
        // By now the program's own reader and the independent one have passed; the skip leaves out
        // just the plistlib part of this row.
        if (python.isEmpty())
            QSKIP("python3 is not installed: plistlib's reading is not checked");
        QProcess run;
        // The script writes raw bytes to stdout, so no text encoding or newline translation alters
        // them. A value loaded as bytes goes out as it is, a string as UTF-8, each followed by a
        // bar. A failed assert gives a non-zero exit code, and its message is then shown by the
        // check below.
        run.start(python, {"-c",
                           "import plistlib, sys\n"
                           "d = plistlib.load(open(sys.argv[1], 'rb'))\n"
                           "assert d['plain'] == 'stays a string'\n"
                           "for v in (d['MoverSLoc'], d['dict']['inner'], d['array'][0]):\n"
                           "    sys.stdout.buffer.write(v if isinstance(v, bytes) else v.encode())\n"
                           "    sys.stdout.buffer.write(b'|')\n",
                           path});
        QVERIFY(run.waitForFinished(60000));
        QVERIFY2(run.exitCode() == 0, run.readAllStandardError().constData());
        const QByteArray one = text.toUtf8() + '|';
        QCOMPARE(run.readAllStandardOutput(), one + one + one);
    }

    // The form peers read, pinned: the text's UTF-8 bytes in Base64 in a data element that names the type.
    void controlCharactersAsTypedData()
    {
        QTemporaryDir dir;
        plist doc(dir.filePath("missing.plist"));
        doc.root->SetString("Folder", QString("Class") + QChar(1) + "7a");
        doc.root->SetString("Key\x02", "plain");
        // A value becomes a three-line data element, while a key stays on one line and is marked
        // by an encoding attribute. The element, its Base64 line and its closing tag share the
        // same indentation.
        QCOMPARE(doc.root->WriteLines(1),
                 (QStringList{"\t<key>Folder</key>", "\t<data type=\"string\">", "\tQ2xhc3MBN2E=", "\t</data>",
                              "\t<key encoding=\"base64\">S2V5Ag==</key>", "\t<string>plain</string>"}));
    }

    // Every key read is written so that it reads back as itself: keys that differ only in characters XML cannot
    // hold stay apart (none is lost to another), the file stays one that peers read, and a second save writes the
    // same bytes.
    void keysXmlCannotHoldReadBackAsThemselves_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("two control characters") << QStringList{QString("a\x01"), QString("a\x02")};
        // If a forbidden character were replaced by U+FFFD, these two keys would become one.
        QTest::newRow("a control character beside U+FFFD")
            << QStringList{QString("a\x01"), QString("a") + QChar::ReplacementCharacter};
        // NUL is built from a QChar because a string literal converted to QString would end at it.
        QTest::newRow("NUL and U+FFFF") << QStringList{QString(QChar(0)) + "k", QString("k") + QChar(0xFFFF)};
        // The second key is exactly the Base64 form of the first, so the encoding attribute alone
        // tells them apart.
        QTest::newRow("the encoded form as a plain key") << QStringList{QString("Key\x02"), QString("S2V5Ag==")};
        QTest::newRow("markup with a control character") << QStringList{QString("<b>&\x1F")};
        QTest::newRow("U+FEFF at the start") << QStringList{QChar(0xFEFF) + QString("a\x01"), QString("a\x01")};
        QTest::newRow("U+FEFF alone and a plain key")
            << QStringList{QString(QChar(0xFEFF)) + QChar(0xFEFF) + "\x02", QString("\x02")};
    }
    void keysXmlCannotHoldReadBackAsThemselves()
    {
        QFETCH(QStringList, keys);
        QTemporaryDir dir;
        const QString path = dir.filePath("keys.plist");
        {
            plist doc(path);
            for (const QString& key : keys) {
                // Each key is used for a dictionary that also records the key as a value, and
                // again with "!" added for a plain string, so both container and string entries
                // are covered.
                doc.root->child(key).SetString("name", key);
                doc.root->SetString(key + "!", "value");
            }
            doc.Save();
            QVERIFY(!doc.saveFailed);
        }
        // Read before the second save, which overwrites the same path.
        const QByteArray first = fileBytes(path);
        plist back(path);
        QVERIFY2(!back.error, qPrintable(back.errorMessage));
        // Two entries were stored for each key, so two keys must give 4; keys merged into one
        // would lower the count.
        QCOMPARE(back.root->count(), int(2 * keys.size()));
        for (const QString& key : keys) {
            QCOMPARE(back.root->GetType(key), QString("dict"));
            // childNamed is asked first because child would create a missing dictionary and so
            // hide the loss of a key.
            QVERIFY(back.root->childNamed(key));
            QCOMPARE(back.root->childNamed(key)->GetString("name"), key);
            QCOMPARE(back.root->GetString(key + "!"), QString("value"));
        }
        back.Save();
        QCOMPARE(fileBytes(path), first);

        XmlPlistReader other;
        other.describeFile(path);
        QVERIFY2(other.error().isEmpty(), qPrintable(other.error()));
    }

    void bracketCoding_data()
    {
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("coded");
        QTest::newRow("none") << "abc"
                              << "abc";
        QTest::newRow("all") << "<>&\r\n"
                             << "&lt;&gt;&amp;&#13;&#10;";
        // The ampersand has to be encoded before the other characters and decoded after them, or
        // in a single pass. Decoding "&amp;lt;" with the ampersand first would give "&lt;" and
        // then "<", not the original text.
        QTest::newRow("entity text") << "&lt;"
                                     << "&amp;lt;";
    }
    void bracketCoding()
    {
        QFETCH(QString, plain);
        QFETCH(QString, coded);
        QCOMPARE(plistDict::BracketsToCode(plain), coded);
        QCOMPARE(plistDict::CodeToBrackets(coded), plain);
    }
};

// Runs the tests under QCoreApplication, so no display is needed. The moc include has to follow
// the class, since a Q_OBJECT class defined in a source file needs its generated code compiled
// there.
QTEST_GUILESS_MAIN(TestPlistDictWriter)
#include "tst_plistdict_writer.moc"
