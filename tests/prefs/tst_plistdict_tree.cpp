/*
 * Checks the path text of nodes, the moving, copying and renaming of entries, and the text that a
 * node writes to the clipboard. The table-driven test builds the same tree for each row, runs one
 * operation given as words, and compares the whole tree, so an entry lost, doubled or reordered
 * anywhere is noticed. Entries are listed in stored order, which is why a moved or renamed entry
 * is expected at the end of its new place. The dump test registers its own clipboard object, and
 * cleanup() takes it out again.
 */
#include "PlistDescribe.h"
#include "PlistTestSupport.h"

#include <QTest>

// Paths, moves, copies, renames and the dump of the property-list node.
class TestPlistDictTree : public QObject
{
    Q_OBJECT

    class Board : public prefs::TextClipboard
    {
    public:
        // Holds the text in memory, so the dump can be tested without a system clipboard, and a
        // test can preset and read content directly.
        QString text() const override { return content; }
        void setText(const QString& t) override { content = t; }
        QString content;
    };

private slots:
    // Qt Test runs this after each test function, also when a failed QCOMPARE has left it early.
    // The registered clipboard is a local object of the dump test, so the pointer must not stay
    // set for later tests.
    void cleanup() { prefs::setClipboard(nullptr); }

    void paths()
    {
        TestDocument t;
        plistDict& pos = t.root().child("Window1").child("WindowPos");
        QCOMPARE(pos.AbsolutePath(), QString(":root:Window1:WindowPos"));
        QCOMPARE(t.root().AbsolutePath(), QString(":root"));
        t.root().AddArray("list");
        t.root().child("list").AppendDict();
        // An element of an array adds its position to the path, here 0.
        QCOMPARE(t.root().child("list").index(0)->AbsolutePath(), QString(":root:list:0"));
        // A path ends its climb at a node named root, in any case.
        plistDict& below = t.root().child("a").child("Root").child("b");
        // The climb from b stops at "Root", so "a" and the real root above it are left out, and
        // the stop is written as ":root" in lower case.
        QCOMPARE(below.AbsolutePath(), QString(":root:b"));
    }

    // An operation is a verb, a key of the root and a target; "-" stands for a null destination.
    void moves_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("tree");
        QTest::addColumn<QString>("error");
        // Start: {s:string=x; n:integer=3; l:array[a, b, c]; d:dict{k:boolean=true}; target:dict{}; list:array[1, 2]}
        QTest::newRow("copy a string") << "copy s target"
                                       << "{s:string=x; n:integer=3; l:array[0:string=a; 1:string=b; 2:string=c]; "
                                          "d:dict{k:boolean=true}; target:dict{s:string=x}; list:array[0:string=1; "
                                          "1:string=2]}"
                                       << "";
        QTest::newRow("move a string") << "move s target"
                                       << "{n:integer=3; l:array[0:string=a; 1:string=b; 2:string=c]; "
                                          "d:dict{k:boolean=true}; target:dict{s:string=x}; list:array[0:string=1; "
                                          "1:string=2]}"
                                       << "";
        // The array has positions 0 and 1, so the integer lands at 2 and its old key "n" is
        // dropped.
        QTest::newRow("move a scalar into an array appends it")
            << "move n list"
            << "{s:string=x; l:array[0:string=a; 1:string=b; 2:string=c]; d:dict{k:boolean=true}; target:dict{}; "
               "list:array[0:string=1; 1:string=2; 2:integer=3]}"
            << "";
        QTest::newRow("move an array into a dictionary")
            << "move l target"
            << "{s:string=x; n:integer=3; d:dict{k:boolean=true}; target:dict{l:array[0:string=a; 1:string=b; "
               "2:string=c]}; list:array[0:string=1; 1:string=2]}"
            << "";
        QTest::newRow("move a dictionary into an array")
            << "move d list"
            << "{s:string=x; n:integer=3; l:array[0:string=a; 1:string=b; 2:string=c]; target:dict{}; "
               "list:array[0:string=1; 1:string=2; 2:dict{k:boolean=true}]}"
            << "";
        // The renamed entry loses its place and goes to the end, as if removed and stored anew.
        QTest::newRow("rename") << "rename s t"
                                << "{n:integer=3; l:array[0:string=a; 1:string=b; 2:string=c]; "
                                   "d:dict{k:boolean=true}; target:dict{}; list:array[0:string=1; 1:string=2]; "
                                   "t:string=x}"
                                << "";
        QTest::newRow("rename onto an existing key")
            << "rename s n"
            << "{s:string=x; n:integer=3; l:array[0:string=a; 1:string=b; 2:string=c]; d:dict{k:boolean=true}; "
               "target:dict{}; list:array[0:string=1; 1:string=2]}"
            << "Key n already exists.";
        QTest::newRow("move a missing key")
            << "move nothing target"
            << "{s:string=x; n:integer=3; l:array[0:string=a; 1:string=b; 2:string=c]; d:dict{k:boolean=true}; "
               "target:dict{}; list:array[0:string=1; 1:string=2]}"
            << "Source does not exist.";
        QTest::newRow("move without destination")
            << "move s -"
            << "{s:string=x; n:integer=3; l:array[0:string=a; 1:string=b; 2:string=c]; d:dict{k:boolean=true}; "
               "target:dict{}; list:array[0:string=1; 1:string=2]}"
            << "Destination is nil";
        // The entry "n" is an integer and refuses the string. The source "s" must still be there
        // afterwards, or the value would be lost.
        QTest::newRow("a refused move keeps its source")
            << "move-as s n"
            << "{s:string=x; n:integer=3; l:array[0:string=a; 1:string=b; 2:string=c]; d:dict{k:boolean=true}; "
               "target:dict{}; list:array[0:string=1; 1:string=2]}"
            << "Type Mismatch: n is a integer";
        // The destination would vanish together with the source, so the move is refused and the
        // tree stays whole.
        QTest::newRow("a dictionary cannot move into itself")
            << "move d d"
            << "{s:string=x; n:integer=3; l:array[0:string=a; 1:string=b; 2:string=c]; d:dict{k:boolean=true}; "
               "target:dict{}; list:array[0:string=1; 1:string=2]}"
            << "Destination lies inside the source.";
    }
    void moves()
    {
        QFETCH(QString, operation);
        QFETCH(QString, tree);
        QFETCH(QString, error);
        TestDocument t;
        plistDict& root = t.root();
        // The order of these calls is the key order that the expected trees rely on.
        root.SetString("s", "x");
        root.SetInteger("n", 3);
        // The two numbers are the first and last index to take, both included: 0 to 2 stores three
        // strings.
        root.SetList("l", {"a", "b", "c"}, 0, 2);
        root.child("d").SetBoolean("k", true);
        root.AddChild("target");
        root.SetList("list", {"1", "2"}, 0, 1);
        // Makes sure that the message compared at the end comes from the operation and not from
        // the setup.
        t.clearError();

        const QStringList words = operation.split(' ');
        // child() creates a key that is missing, so a row should name a target that the setup has
        // made; otherwise the tree gains an entry.
        const auto node = [&](const QString& name) -> plistDict* { return name == "-" ? nullptr : &root.child(name); };
        if (words[0] == "copy")
            root.Copy(words[1], node(words[2]));
        else if (words[0] == "move")
            root.Move(words[1], node(words[2]));
        else if (words[0] == "move-as")
            root.Move(words[1], &root, true, words[2]);
        else if (words[0] == "rename")
            root.Rename(words[1], words[2]);
        QCOMPARE(describeTree(root), tree);
        QCOMPARE(t.message(), error);
    }

    // An array has no free keys, so the new name "x" is not used: a, b, c becomes a, b, c, a and
    // then, with position 0 removed, b, c, a.
    void renameInAnArrayAppendsAndRemoves()
    {
        TestDocument t;
        t.root().SetList("l", {"a", "b", "c"}, 0, 2);
        t.root().child("l").Rename("0", "x");
        QCOMPARE(describeTree(t.root().child("l")), QString("[0:string=b; 1:string=c; 2:string=a]"));
    }

    void dumpAppendsToTheClipboard()
    {
        Board board;
        // Text present beforehand shows that the dump is added behind it and does not replace it.
        board.content = "before\r";
        prefs::setClipboard(&board);
        TestDocument t;
        t.root().SetString("s", "<x>");
        t.root().child("d").SetBoolean("b", true);
        // Keys are marked as searched when they are stored. Taking "b" out makes its dump carry
        // nosearch, while the other keys keep search.
        t.root().child("d").searched.remove("b");
        t.root().AddArray("e");
        // The argument is the number of tabs before the root's entries; entries inside "d" get one
        // more.
        t.root().Dump(1);
        // Lines end in a carriage return alone, angle brackets in values are escaped, and an empty
        // array is written as a single tag.
        QCOMPARE(board.content, QString("before\r"
                                        "\t<key>s</key>\r\t<search/>\r\t<string>&lt;x&gt;</string>\r"
                                        "\t<key>d</key>\r\t<search/>\r\t<dict>\r"
                                        "\t\t<key>b</key>\r\t\t<nosearch/>\r\t\t<true/>\r"
                                        "\t</dict>\r"
                                        "\t<key>e</key>\r\t<search/>\r\t<array/>\r"));
    }
};

QTEST_GUILESS_MAIN(TestPlistDictTree)
#include "tst_plistdict_tree.moc"
