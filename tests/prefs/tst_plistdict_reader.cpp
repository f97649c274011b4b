/*
 * Parses XML property-list text into plistDict trees through kit::TextInputStream and compares
 * them with describeTree's one-line notation. The rows of forms_data run twice, once for reading
 * and once for writing the tree out and reading it again, so a row added there has to survive
 * both. readWhole looks at the result of Load instead, which is false when the input ends early or
 * nests too deep, even though a partial tree is there. The remaining tests cover lookups by
 * position and by name, including the entries that a lookup creates for a missing key.
 */
#include "PlistDescribe.h"
#include "PlistTestSupport.h"
#include "kit/TextStream.h"

#include <QBuffer>
#include <QTest>

// Reading a node tree from XML property-list text, and the lookups of children and values.
class TestPlistDictReader : public QObject
{
    Q_OBJECT

    // Reads text as the body of the root dictionary (the lines after its "<dict>").
    static std::unique_ptr<plistDict> readBody(const QString& text, plist* document = nullptr)
    {
        // QBuffer reads from this array without copying it, so the array is declared first and
        // outlives both the buffer and the stream.
        QByteArray bytes = text.toUtf8();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        kit::TextInputStream stream;
        stream.open(&buffer, kit::Encoding::UTF8);
        auto root = std::make_unique<plistDict>();
        // The result of Load is dropped here because some rows end without a closing tag and still
        // expect a tree; readWhole tests the result. The last argument asks for the body to be
        // read, and the document may be null.
        root->Load(&stream, "root", false, nullptr, document, true);
        return root;
    }

private slots:
    void forms_data()
    {
        // The text begins inside the root, so its last "</dict>" closes the root itself. In the
        // expected tree, braces hold a dictionary, brackets an array, and line breaks in values
        // show as \r and \n.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tree");
        QTest::newRow("key and value on their own lines") << "\t<key>a</key>\n\t<string>x</string>\n</dict>\n"
                                                          << "{a:string=x}";
        QTest::newRow("key and value on one line") << "<key>a</key><integer>5</integer>\n</dict>\n"
                                                   << "{a:integer=5}";
        QTest::newRow("nested dictionaries, then the root goes on")
            << "\t<key>Window1</key>\n\t<dict>\n\t\t<key>WindowPos</key>\n\t\t<dict>\n\t\t\t<key>left</key>\n"
               "\t\t\t<integer>20</integer>\n\t\t\t<key>top</key>\n\t\t\t<integer>102</integer>\n\t\t</dict>\n"
               "\t</dict>\n\t<key>after</key>\n\t<true/>\n</dict>\n"
            << "{Window1:dict{WindowPos:dict{left:integer=20; top:integer=102}}; after:boolean=true}";
        QTest::newRow("booleans") << "<key>t</key>\n<true/>\n<key>f</key>\n<false/>\n</dict>\n"
                                  << "{t:boolean=true; f:boolean=false}";
        QTest::newRow("array of strings keyed by position")
            << "<key>l</key>\n<array>\n\t<string>a</string>\n\t<string>b</string>\n</array>\n</dict>\n"
            << "{l:array[0:string=a; 1:string=b]}";
        // The blank line must not be counted, or "b" would land at position 2 in place of 1.
        QTest::newRow("an empty line in an array takes no position")
            << "<key>l</key>\n<array>\n<string>a</string>\n\n<string>b</string>\n</array>\n</dict>\n"
            << "{l:array[0:string=a; 1:string=b]}";
        QTest::newRow("two elements on one line of an array")
            << "<key>l</key>\n<array>\n<string>a</string><string>b</string>\n</array>\n</dict>\n"
            << "{l:array[0:string=a; 1:string=b]}";
        // The empty dictionary closes itself but still takes position 1.
        QTest::newRow("array of dictionaries")
            << "<key>l</key>\n<array>\n<dict>\n<key>n</key>\n<integer>1</integer>\n</dict>\n<dict/>\n</array>\n"
               "</dict>\n"
            << "{l:array[0:dict{n:integer=1}; 1:dict{}]}";
        QTest::newRow("empty dictionary and array, reading goes on")
            << "<key>d</key>\n<dict/>\n<key>a</key>\n<array/>\n<key>s</key>\n<string>x</string>\n</dict>\n"
            << "{d:dict{}; a:array[]; s:string=x}";
        QTest::newRow("empty string") << "<key>s</key>\n<string></string>\n</dict>\n"
                                      << "{s:string=}";
        // The element has no closing tag to look for; a reader that waited for one would swallow
        // the key "n" after it.
        QTest::newRow("self-closing string") << "<key>s</key>\n<string/>\n<key>n</key>\n<integer>1</integer>\n"
                                                "</dict>\n"
                                             << "{s:string=; n:integer=1}";
        // Decimal 65 is A and hexadecimal 42 is B, so both number forms are covered by "AB".
        QTest::newRow("entities") << "<key>s</key>\n<string>&lt;f0&gt; &amp; &quot;q&quot; &apos;a&apos; "
                                     "&#65;&#x42;</string>\n</dict>\n"
                                  << "{s:string=<f0> & \"q\" 'a' AB}";
        // Decoding runs once: "&amp;lt;" turns into "&lt;" and is not decoded again to "<".
        QTest::newRow("escaped ampersand entity stays one level") << "<key>s</key>\n<string>&amp;lt;</string>\n"
                                                                     "</dict>\n"
                                                                  << "{s:string=&lt;}";
        // Entity names match in capitals too, while an ampersand that starts no known entity stays
        // in the text as it is.
        QTest::newRow("entities in capitals and a bare ampersand")
            << "<key>s</key>\n<string>&LT;a&GT; & b &unknown;</string>\n</dict>\n"
            << "{s:string=<a> & b &unknown;}";
        // References give exactly the character they name, so &#10; stays a line feed, unlike the
        // real line break in the next row.
        QTest::newRow("line breaks written as references") << "<key>s</key>\n<string>a&#13;b&#10;c</string>\n</dict>\n"
                                                           << "{s:string=a\\rb\\nc}";
        // A line break in the source is held in the value as a carriage return.
        QTest::newRow("a value over two lines") << "<key>s</key>\n<string>first\nsecond</string>\n</dict>\n"
                                                << "{s:string=first\\rsecond}";
        // The break before the closing tag belongs to the value as well, which gives the trailing
        // \r.
        QTest::newRow("closing tag alone on a third line")
            << "<key>s</key>\n<string>first\nsecond\n</string>\n</dict>\n"
            << "{s:string=first\\rsecond\\r}";
        // Tabs are indentation only in front of a tag; within a value that runs over lines they
        // are content.
        QTest::newRow("continuation lines keep their tabs") << "<key>s</key>\n<string>a\n\tb</string>\n</dict>\n"
                                                            << "{s:string=a\\r\\tb}";
        // Tabs and line breaks between the Base64 lines are dropped, and the value stays encoded:
        // "QUJD" and "REVG" are joined.
        QTest::newRow("data over three lines") << "\t<key>d</key>\n\t<data>\n\tQUJD\n\tREVG\n\t</data>\n</dict>\n"
                                               << "{d:data=QUJDREVG}";
        // Without "</key>" the rest of the line becomes the key, and the value is looked for on
        // the next line.
        QTest::newRow("key without closing tag") << "<key>rest of line\n<string>x</string>\n</dict>\n"
                                                 << "{rest of line:string=x}";
        QTest::newRow("escaped key") << "<key>a&lt;b&amp;c</key>\n<string>x</string>\n</dict>\n"
                                     << "{a<b&c:string=x}";
        // Unknown element names are accepted with their case kept, so "String" remains distinct
        // from "string".
        QTest::newRow("element names are kept as type names")
            << "<key>r</key>\n<real>1.5</real>\n<key>f</key>\n<foo>bar</foo>\n<key>U</key>\n<String>u</String>\n"
               "</dict>\n"
            << "{r:real=1.5; f:foo=bar; U:String=u}";
        QTest::newRow("comments, blanks and space indentation")
            << "  <!-- a comment\n   over lines -->\n    <key>a</key>  \n    <string>x</string>   \n\r\n</dict>\n"
            << "{a:string=x}";
        // Several tags on one line must be taken one after another, also across the end of the
        // inner dictionary, so that "d" lands in the root.
        QTest::newRow("a whole dictionary on one line")
            << "<key>a</key><dict><key>b</key><string>c</string></dict><key>d</key><true/>\n</dict>\n"
            << "{a:dict{b:string=c}; d:boolean=true}";
        // The "</dict>" closes x although the string in it is still open. The unfinished "a" is
        // dropped, x stays empty, and reading goes on with "b" in the root.
        QTest::newRow("a value never closed ends with its node")
            << "<key>x</key>\n<dict>\n<key>a</key>\n<string>abc\n</dict>\n<key>b</key>\n<string>ok</string>\n"
               "</dict>\n"
            << "{x:dict{}; b:string=ok}";
        QTest::newRow("lines after the root's end are not read")
            << "<key>a</key>\n<string>x</string>\n</dict>\n<key>b</key>\n<string>y</string>\n"
            << "{a:string=x}";
        // The later value replaces the earlier one even when its type differs, here a dictionary
        // over a string.
        QTest::newRow("a key met twice keeps its last value")
            << "<key>a</key>\n<string>x</string>\n<key>a</key>\n<dict/>\n</dict>\n"
            << "{a:dict{}}";
        // Hexadecimal FEFF and decimal 65279 are the same character, which is also the byte order
        // mark; written as a reference it is content and must not be skipped, even at the start.
        QTest::newRow("a reference to U+FEFF is decoded")
            << "<key>s</key>\n<string>&#xFEFF;a&#65279;</string>\n</dict>\n"
            << QString("{s:string=") + QChar(0xFEFF) + "a" + QChar(0xFEFF) + "}";
        // The character lies outside the basic plane, so it takes two UTF-16 units in the QString;
        // the expected text gives it as four UTF-8 bytes.
        QTest::newRow("a reference beyond U+FFFF is decoded") << "<key>s</key>\n<string>&#x1D11E;</string>\n</dict>\n"
                                                              << QString::fromUtf8("{s:string=\xF0\x9D\x84\x9E}");
        // The two keys differ only in the leading U+FEFF. If decoding dropped it as a byte order
        // mark, both would become the same key and the second value would replace the first.
        QTest::newRow("a Base64 key and text that begin with U+FEFF keep it")
            << "<key encoding=\"base64\">77u/YQE=</key>\n<data type=\"string\">77u/eAE=</data>\n"
               "<key encoding=\"base64\">YQE=</key>\n<data type=\"string\">eAE=</data>\n</dict>\n"
            << QString("{") + QChar(0xFEFF) + "a\x01:string=" + QChar(0xFEFF) + "x\x01; a\x01:string=x\x01}";
        // References are decoded before blanks are removed: &#32; and &#10; turn into a space and
        // a line feed and disappear, while &#61; gives the two padding signs.
        QTest::newRow("references among the Base64 of data")
            << "<key>d</key>\n<data>QU&#32;JD&#10;RA&#61;&#61;</data>\n"
               "</dict>\n"
            << "{d:data=QUJDRA==}";
        // These types cannot be held as decoded text, so the attribute is ignored, in capitals as
        // well, and the Base64 is kept as data.
        QTest::newRow("data naming a dictionary, an array, data or a boolean stays data")
            << "<key>d</key>\n<data type=\"dict\">QUJD</data>\n<key>a</key>\n<data type=\"array\">\nQUJD\n</data>\n"
               "<key>x</key>\n<data type=\"DATA\">QUJD</data>\n<key>b</key>\n<data type=\"boolean\">dHJ1ZQ==</data>\n"
               "</dict>\n"
            << "{d:data=QUJD; a:data=QUJD; x:data=QUJD; b:data=dHJ1ZQ==}";
        // For other types the Base64 is decoded and stored under the named type; entities in the
        // attribute are decoded too, so the type name here contains a quotation mark.
        QTest::newRow("data naming any other type holds that type's text")
            << "<key>t</key>\n<data type=\"a b&quot;c\">eHk=</data>\n<key>k</key>\n<data type=\"key\">eHk=</data>\n"
               "</dict>\n"
            << "{t:a b\"c=xy; k:key=xy}";
        // Unlike other element names, "Boolean" and "Data" become the lower-case types. Only the
        // text "true", in either case, counts as true: "yes" and an empty element give false.
        QTest::newRow("boolean and data elements of another writer read as the writer writes them")
            << "<key>t</key>\n<boolean>TRUE</boolean>\n<key>f</key>\n<Boolean>yes</Boolean>\n<key>e</key>\n<boolean/>\n"
               "<key>d</key>\n<Data>QU JD</Data>\n</dict>\n"
            << "{t:boolean=true; f:boolean=false; e:boolean=false; d:data=QUJD}";
        QTest::newRow("carriage-return line ends") << "<key>a</key>\r<string>x</string>\r</dict>\r"
                                                   << "{a:string=x}";
        // What was read before the input ran out is kept in the tree; Load reports the missing end
        // through its result.
        QTest::newRow("end of input without closing tag") << "<key>a</key>\n<string>x</string>\n"
                                                          << "{a:string=x}";
    }
    void forms()
    {
        QFETCH(QString, text);
        QFETCH(QString, tree);
        const auto root = readBody(text);
        QCOMPARE(describeTree(*root), tree);
        QCOMPARE(root->name(), QString("root"));
        // The reader marks nothing as searched.
        QVERIFY(root->searched.isEmpty());
    }

    // What the reader made of each form, written and read again, is the same tree: every key and value as itself,
    // no node emptied.
    void formsWriteAndReadBack_data() { forms_data(); }
    void formsWriteAndReadBack()
    {
        QFETCH(QString, text);
        const auto first = readBody(text);
        // WriteLines returns the entries without the tags around the root, so the closing tag is
        // added here to give readBody the body it expects.
        const auto second = readBody(first->WriteLines(1).join(u'\n') + "\n</dict>\n");
        QCOMPARE(describeTree(*second), describeTree(*first));
    }

    // Whether the text was read whole: the document refuses a file that was not (see tst_plist).
    void readWhole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<QString>("tree");
        QTest::newRow("a whole body") << "<key>a</key>\n<string>x</string>\n</dict>\n" << true << "{a:string=x}";
        // Whole means that the nodes were closed, not that no value was lost: "a" is dropped and
        // Load still returns true.
        QTest::newRow("a value never closed ends with its node")
            << "<key>a</key>\n<string>abc\n</dict>\n" << true << "{}";
        // The value that was cut off is left out, while the complete entry before it stays.
        QTest::newRow("the input ends inside a value") << "<key>a</key>\n<string>x</string>\n<key>b</key>\n<string>ab"
                                                      << false << "{a:string=x}";
        // The unfinished child stays in the tree with what it had received, so the tree alone does
        // not show that the file was cut.
        QTest::newRow("the input ends inside a child") << "<key>a</key>\n<dict>\n<key>b</key>\n<true/>\n" << false
                                                      << "{a:dict{b:boolean=true}}";
        QTest::newRow("the input ends before the closing tag") << "<key>a</key>\n<string>x</string>\n" << false
                                                              << "{a:string=x}";
        // The bound is 512 levels, not counting the root, and is itself allowed. The empty tree
        // column makes the test skip the comparison of the description.
        QTest::newRow("512 levels below the root") << QString("<dict>").repeated(512) + "<key>x</key><true/>" +
                                                          QString("</dict>").repeated(512) + "\n</dict>\n"
                                                   << true << QString();
        // One level more is refused, and arrays count towards the depth just as dictionaries do.
        QTest::newRow("513 levels below the root") << QString("<array>").repeated(513) + "<true/>" +
                                                          QString("</array>").repeated(513) + "\n</dict>\n"
                                                   << false << QString();
    }
    void readWhole()
    {
        QFETCH(QString, text);
        QFETCH(bool, whole);
        QFETCH(QString, tree);
        QByteArray bytes = text.toUtf8();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        kit::TextInputStream stream;
        stream.open(&buffer, kit::Encoding::UTF8);
        plistDict root;
        QCOMPARE(root.Load(&stream, "root", false, nullptr, nullptr, true), whole);
        if (!tree.isEmpty())
            QCOMPARE(describeTree(root), tree);
    }

    void childrenAreFoundByPosition()
    {
        const auto root = readBody("<key>l</key>\n<array>\n<dict/>\n<string>s</string>\n<array/>\n</array>\n"
                                   "</dict>\n");
        plistDict& list = root->child("l");
        QVERIFY(list.isArray);
        // indexOf holds the last position given out, so three elements leave it at 2.
        QCOMPARE(list.indexOf, 2);
        QVERIFY(list.index(0));
        QCOMPARE(list.index(0)->name(), QString("0"));
        QCOMPARE(list.index(0)->parent, &list);
        QVERIFY(!list.index(1)); // a scalar element is no child
        // Positions count scalar elements too: the array is found at 2, although it is only the
        // second child node.
        QVERIFY(list.index(2) && list.index(2)->isArray);
        // A position past the end or below zero gives a null pointer, which callers have to test
        // for.
        QVERIFY(!list.index(3));
        QVERIFY(!list.index(-1));
    }

    void theDocumentIsPassedToEveryNode()
    {
        // The document is created before the tree, so it outlives the nodes that hold a pointer to
        // it.
        TestDocument t;
        const auto root = readBody("<key>a</key>\n<dict>\n<key>b</key>\n<array/>\n</dict>\n</dict>\n", &t.doc());
        QCOMPARE(root->document(), &t.doc());
        QCOMPARE(root->child("a").document(), &t.doc());
        QCOMPARE(root->child("a").child("b").document(), &t.doc());
        QCOMPARE(root->child("a").child("b").parent, &root->child("a"));
    }

    void withoutBodyTheNodeIsOnlyNamed()
    {
        plistDict node;
        // With the last argument false no body is read, which is why the stream may be null;
        // indexOf then stays at -1, meaning that no position has been given out.
        node.Load(nullptr, "root", false, nullptr, nullptr, false);
        QCOMPARE(node.name(), QString("root"));
        QCOMPARE(node.count(), 0);
        QCOMPARE(node.indexOf, -1);
    }

    void childOfAnExistingNameAddsNothing()
    {
        TestDocument t;
        // The first lookup creates the dictionary. The later ones must return the same node, so
        // addresses are compared and the counts stay at 1.
        plistDict& a = t.root().child("Window1");
        QCOMPARE(t.root().GetType("Window1"), QString("dict"));
        QCOMPARE(&t.root().child("Window1"), &a);
        QCOMPARE(&t.root().child("window1"), &a); // child names ignore case
        QCOMPARE(t.root().count(), 1);
        QCOMPARE(t.root().childCount(), 1);
    }

    void childOfAScalarNameGivesADetachedNode()
    {
        TestDocument t;
        t.root().SetString("s", "kept");
        // The key already holds a string, so no child can be stored under it. The caller still
        // gets a node it can use, but that node is not part of the tree and the document records
        // the error.
        plistDict& detached = t.root().child("s");
        QVERIFY(t.error());
        QCOMPARE(t.message(), QString("Child exists: s already exists"));
        // The write goes to the detached node alone, so neither the string, the child count nor
        // the written lines change.
        detached.SetInteger("left", 5);
        QCOMPARE(t.root().GetString("s"), QString("kept"));
        QCOMPARE(t.root().childCount(), 0);
        QCOMPARE(t.root().WriteLines(0), QStringList({"<key>s</key>", "<string>kept</string>"}));
    }

    void getValue()
    {
        TestDocument t;
        // Reading a missing key returns the default and also stores it as a string, as the type
        // check on the next line shows.
        QCOMPARE(t.root().GetValue("m", "def"), QString("def"));
        QCOMPARE(t.root().GetType("m"), QString("string"));
        t.root().AddChild("d");
        // The key is there but holds a dictionary, which has no scalar value, so the result is
        // empty and the message says the key does not exist.
        QCOMPARE(t.root().GetValue("d"), QString());
        QCOMPARE(t.message(), QString("Key d does not exist"));
    }

    void stripAll_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stripped");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("tabs") << "\t\t<key>"
                              << "<key>";
        // The hexadecimal escape ends before the letter x, which is no hex digit: the text is a
        // carriage return, a line feed, the character 1 and "x".
        QTest::newRow("control characters") << QString("\r\n\x01x") << "x";
        // Only characters below the space are stripped, so the blanks after the tab remain.
        QTest::newRow("spaces stay") << "\t  x"
                                     << "  x";
        QTest::newRow("only controls") << "\t\r"
                                       << "";
    }
    void stripAll()
    {
        QFETCH(QString, text);
        QFETCH(QString, stripped);
        QCOMPARE(plistDict::StripAll(text), stripped);
    }
};

QTEST_GUILESS_MAIN(TestPlistDictReader)
#include "tst_plistdict_reader.moc"
