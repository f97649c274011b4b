#include "BinaryPlistFiles.h"
#include "PlistDescribe.h"
#include "TestData.h"
#include "prefs/BinaryPlist.h"
#include "prefs/Plist.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <memory>

#include <ctime>

using binaryfiles::asciiString;
using binaryfiles::sharing;

// A tree of a shape the writer's bounds are tried with, of size n.
using Shape = std::unique_ptr<plistDict> (*)(int n);
Q_DECLARE_METATYPE(Shape)

// Binary property lists read and written in process: a file made by another writer, round trips through the
// program's own writer, and damaged files that must be refused without harm.
class TestBinaryPlist : public QObject
{
    Q_OBJECT

    static QByteArray fixture(const QString& name)
    {
        QFile file(QStringLiteral(KAV_TEST_DATA_DIR "/prefs/binary/") + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // A binary list whose single object is given, followed by the offset table and trailer.
    static QByteArray singleObject(const QByteArray& object, quint64 count = 1, quint64 top = 0)
    {
        QByteArray d("bplist00");
        d += object;
        const quint64 table = quint64(d.size());
        d += char(8); // offset of object 0
        d += QByteArray(6, '\0');
        d += char(1);
        d += char(1);
        for (quint64 v : {count, top, table}) {
            for (int i = 7; i >= 0; --i)
                d += char((v >> (8 * i)) & 0xFF);
        }
        return d;
    }


    static std::unique_ptr<plistDict> top()
    {
        auto root = std::make_unique<plistDict>();
        root->setName(QStringLiteral("root"));
        return root;
    }
    // Arrays nested n deep below the top, the innermost holding one true.
    static std::unique_ptr<plistDict> nestedArrays(int n)
    {
        auto root = top();
        plistDict* node = &root->StoreChild(QStringLiteral("Deep"), true);
        for (int level = 1; level < n; ++level)
            node = &node->StoreChild(QString(), true);
        node->StoreEntry(QString(), QStringLiteral("boolean"), QStringLiteral("true"));
        return root;
    }
    // One array of n empty dictionaries: the most tree for the fewest bytes the writer makes.
    static std::unique_ptr<plistDict> emptyDictionaries(int n)
    {
        auto root = top();
        plistDict& list = root->StoreChild(QStringLiteral("Kept"), true);
        for (int i = 0; i < n; ++i)
            list.StoreChild(QString(), false);
        return root;
    }
    // n trues in an array 500 levels deep: the most text for the fewest bytes.
    static std::unique_ptr<plistDict> deepTrues(int n)
    {
        auto root = top();
        plistDict* node = &root->StoreChild(QStringLiteral("Deep"), true);
        for (int level = 1; level < 500; ++level)
            node = &node->StoreChild(QString(), true);
        for (int i = 0; i < n; ++i)
            node->StoreEntry(QString(), QStringLiteral("boolean"), QStringLiteral("true"));
        return root;
    }
    // n dictionaries of a window's five values each, as the preferences hold them.
    static std::unique_ptr<plistDict> smallDictionaries(int n)
    {
        auto root = top();
        plistDict& list = root->StoreChild(QStringLiteral("Windows"), true);
        for (int i = 0; i < n; ++i) {
            plistDict& window = list.StoreChild(QString(), false);
            for (const char* key : {"left", "top", "width", "height"})
                window.StoreEntry(QLatin1String(key), QStringLiteral("integer"), QString::number(100 + i));
            window.StoreEntry(QStringLiteral("name"), QStringLiteral("string"), QStringLiteral("Window %1").arg(i));
        }
        return root;
    }

private slots:
    // A local clock with summer time, so that a date taken through local time would show.
    void initTestCase()
    {
        qputenv("TZ", "Europe/Berlin");
        ::tzset();
    }

    void readsAFileOfAnotherWriter()
    {
        QString error;
        const auto tree = prefs::bplist::read(fixture("all-types.plist"), &error);
        QVERIFY2(tree, qPrintable(error));
        QStringList many;
        for (int i = 0; i < 20; ++i)
            many << QStringLiteral("%1:integer=%1").arg(i);
        const QString date = QStringLiteral("2011-11-08T23:17:11+00:00");
        const QString expected =
            QString::fromUtf8("{ascii:string=plain text; unicode:string=Zoë Ørsted 日本; "
                              "long:string=a string longer than fifteen characters; zero:integer=0; "
                              "byte:integer=255; short:integer=256; word:integer=70000; big:integer=1099511627776; "
                              "negative:integer=-1; real:real=1.5; yes:boolean=true; no:boolean=false; date:date=") +
            date +
            "; data:data=QUJDAP8=; dict:dict{inner:string=x; deeper:dict{n:integer=1}}; "
            "array:array[0:string=a; 1:integer=2; 2:dict{k:boolean=true}; 3:array[0:integer=1; 1:integer=2]]; "
            "emptydict:dict{}; emptyarray:array[]; many:array[" +
            many.join("; ") + "]}";
        QCOMPARE(describeTree(*tree), expected);
    }

    // Binary dates are moments: they are read in UTC with their fraction of a second, whatever the local clock
    // does (Berlin's 02:30 on 2024-10-27 came twice), and years below 1000 keep four digits.
    void datesOfAnotherWriterAreReadExactly()
    {
        QString error;
        const auto tree = prefs::bplist::read(fixture("dates.plist"), &error);
        QVERIFY2(tree, qPrintable(error));
        QCOMPARE(describeTree(*tree),
                 QString("{fold:date=2024-10-27T00:30:00+00:00; quarter:date=2024-03-05T06:07:08.25+00:00; "
                         "micro:date=2020-01-01T00:00:00.123456+00:00; old:date=0500-06-01T12:00:00+00:00; "
                         "before2001:date=1999-12-31T23:59:59.5+00:00; name:string=dates from another writer}"));
        plistDict& root = *tree;
        QCOMPARE(root.GetDate("fold"), QDateTime(QDate(2024, 10, 27), QTime(0, 30), QTimeZone::utc()));
        QCOMPARE(root.GetDate("quarter"), QDateTime(QDate(2024, 3, 5), QTime(6, 7, 8, 250), QTimeZone::utc()));
    }

    // A binary preferences file the program loads and saves keeps every date it did not touch to the last bit,
    // and every file the save leaves (the binary file and its text copy) is one that plistlib reads.
    void untouchedDatesComeBackUnchanged()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("Kavrelund Preferences.plist");
        {
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(fixture("dates.plist"));
        }
        {
            plist doc(path);
            QVERIFY2(!doc.error, qPrintable(doc.errorMessage));
            QVERIFY(doc.isBinary);
            doc.root->SetString("touched", "yes");
            doc.Save();
            QVERIFY(!doc.saveFailed);
        }
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const auto back = prefs::bplist::read(saved.readAll());
        QVERIFY(back);
        const auto original = prefs::bplist::read(fixture("dates.plist"));
        original->SetString("touched", "yes");
        QCOMPARE(describeTree(*back), describeTree(*original));

        const QString python = QStandardPaths::findExecutable("python3");
        if (python.isEmpty())
            QSKIP("python3 is not installed: plistlib's reading is not checked");
        QProcess run;
        run.start(python, {"-c",
                           "import plistlib, sys\n"
                           "a = plistlib.load(open(sys.argv[1], 'rb'))\n"
                           "b = plistlib.load(open(sys.argv[2], 'rb'))\n"
                           "plistlib.load(open(sys.argv[3], 'rb'))\n"
                           "b['touched'] = 'yes'\n"
                           "assert a == b, (a, b)\n",
                           path, QStringLiteral(KAV_TEST_DATA_DIR "/prefs/binary/dates.plist"), path + " temp"});
        QVERIFY(run.waitForFinished(60000));
        QVERIFY2(run.exitCode() == 0, run.readAllStandardError().constData());
    }

    void roundTripsThroughItsOwnWriter()
    {
        const auto original = prefs::bplist::read(fixture("all-types.plist"));
        QVERIFY(original);
        const QByteArray bytes = prefs::bplist::write(*original);
        QVERIFY(prefs::bplist::isBinary(bytes));
        const auto back = prefs::bplist::read(bytes);
        QVERIFY(back);
        QCOMPARE(describeTree(*back), describeTree(*original));
    }

    void wideReferencesAndLongTexts()
    {
        // Enough objects for two-byte references and offsets, and counts that need their own integer.
        plistDict root;
        root.AddArray("list");
        for (int i = 0; i < 400; ++i)
            root.child("list").AppendString(QString(i % 40, QChar(u'a' + i % 26)));
        root.SetString("wide", QString::fromUtf8("ü").repeated(300));
        root.SetInteger("max", 2147483647);
        root.SetInteger("min", -2147483648.0);
        root.SetReal("pi", 3.141592653589793);
        root.SetData("bytes", QString::fromLatin1(QByteArray(1000, '\x7f').toBase64()));
        const auto back = prefs::bplist::read(prefs::bplist::write(root));
        QVERIFY(back);
        QCOMPARE(describeTree(*back), describeTree(root));
    }

    void textFormsOfOddValues()
    {
        plistDict root;
        root.StoreEntry("notadate", "date", "soon");
        root.StoreEntry("notbase64", "data", "@@@");
        root.StoreEntry("odd", "foo", "bar");
        root.StoreEntry("empty", "integer", "");
        const auto back = prefs::bplist::read(prefs::bplist::write(root));
        QVERIFY(back);
        QCOMPARE(describeTree(*back),
                 QString("{notadate:string=soon; notbase64:string=@@@; odd:string=bar; empty:integer=0}"));
    }

    void damagedFilesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("magic only") << QByteArray("bplist00");
        QTest::newRow("another version") << QByteArray("bplist15").append(40, '\0');
        QTest::newRow("truncated") << fixture("all-types.plist").left(300);
        QTest::newRow("top beyond the objects") << singleObject(QByteArray("\xD0", 1), 1, 5);
        QTest::newRow("a string for top object") << singleObject(QByteArray("\x51x", 2));
        QTest::newRow("array refers to itself") << singleObject(QByteArray("\xA1\x00", 2));
        // 40 arrays, each referring twice to the next: no cycle, but 2^40 nodes from a few hundred bytes.
        QTest::newRow("shared arrays give more nodes than the file has bytes") << fixture("shared-arrays.plist");
        // 4 KB that would be 4 million characters: each of 2,000 references to a 2,000-byte string a copy of it.
        QTest::newRow("one string referred to far more often than the file's size allows")
            << fixture("shared-string.plist");
        QTest::newRow("one string referred to 2,000 times, two-byte references") << sharing(asciiString(2000), 2000);
        QTest::newRow("half a surrogate pair in a UTF-16 string") << sharing(QByteArray("\x62\x00x\xD8\x00", 5), 1);
        // A byte of the file each, an entry of hundreds of bytes in the tree: 250 KB would take some 110 MB, 4 MB
        // some 1.8 GB.
        QTest::newRow("250,000 one-byte references to one empty dictionary")
            << sharing(QByteArray("\xD0", 1), 250'000, 1);
        QTest::newRow("250,000 one-byte references to one true") << sharing(QByteArray("\x09", 1), 250'000, 1);
        QTest::newRow("4,000,000 one-byte references to one empty dictionary")
            << sharing(QByteArray("\xD0", 1), 4'000'000, 1);
        QTest::newRow("60,000 two-byte references to one 8-byte string") << sharing(asciiString(8), 60'000);
        // Every line of the innermost entries indented by 500 tabs: a text of 1 million characters from 8 KB.
        QTest::newRow("2,000 references to one true 500 arrays deep") << binaryfiles::deepAndWide(500, 2'000);
        QTest::newRow("dict count beyond the data") << singleObject(QByteArray("\xDF\x13\xff\xff\xff\xff", 6));
        QTest::newRow("string count beyond the data") << [] {
            QByteArray d("bplist00");
            d += QByteArray("\xA1\x01\x5E", 3); // array of one: a 14-byte string with no bytes
            const quint64 table = quint64(d.size());
            d += char(8);
            d += char(10);
            d += QByteArray(6, '\0');
            d += char(1);
            d += char(1);
            for (quint64 v : {quint64(2), quint64(0), table})
                for (int i = 7; i >= 0; --i)
                    d += char((v >> (8 * i)) & 0xFF);
            return d;
        }();
    }
    void damagedFilesAreRefused()
    {
        QFETCH(QByteArray, bytes);
        QString error;
        QVERIFY(!prefs::bplist::read(bytes, &error));
        QVERIFY(!error.isEmpty());
    }

    // The reason a refusal gives names what is wrong with the file.
    void theReasonSaysWhatIsWrong_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        QTest::newRow("an array that refers to itself") << singleObject(QByteArray("\xA1\x00", 2))
                                                        << "The binary property list refers to itself";
        QTest::newRow("arrays nested 600 deep") << binaryfiles::deepAndWide(600, 1)
                                                << "The binary property list is nested deeper than 512 levels";
    }
    void theReasonSaysWhatIsWrong()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        QString error;
        QVERIFY(!prefs::bplist::read(bytes, &error));
        QCOMPARE(error, reason);
    }

    // A writer that shares the objects a list repeats (keys, values, empty containers) makes files that are read
    // whole: what they expand to stays within the bound of their size.
    void sharingWithinTheBoundIsRead_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("entries");
        QTest::newRow("10,000 references to one true") << sharing(QByteArray("\x09", 1), 10000) << 10000;
        QTest::newRow("5,000 references to one 20-byte string") << sharing(asciiString(20), 5000) << 5000;
        QTest::newRow("10,000 references to one empty dictionary") << sharing(QByteArray("\xD0", 1), 10000) << 10000;
        QTest::newRow("one string referred to a few times") << sharing(asciiString(2000), 20) << 20;
        QTest::newRow("a UTF-16 string with a surrogate pair") << sharing(QByteArray("\x62\xD8\x34\xDD\x1E", 5), 1) << 1;
        // plistlib's: 500 window dictionaries sharing their five keys and values.
        QTest::newRow("dictionaries sharing their keys and values") << fixture("shared-keys.plist") << 500;
        QTest::newRow("2,000 references to one true 5 arrays deep") << binaryfiles::deepAndWide(5, 2'000) << 2000;
    }
    void sharingWithinTheBoundIsRead()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, entries);
        QString error;
        prefs::bplist::Counted counted;
        const auto tree = prefs::bplist::read(bytes, &error, &counted);
        QVERIFY2(tree, qPrintable(error));
        // The list that shares: the last entry of the top, or the innermost of the arrays nested there.
        const plistDict* list = tree->childNamed(tree->types.keyAt(tree->count() - 1));
        QVERIFY(list);
        while (list->count() == 1 && list->childNamed("0"))
            list = list->childNamed("0");
        QCOMPARE(list->count(), entries);
        // What the reader counted is what the tree holds, and at least as long as its text, within the bounds.
        QCOMPARE(counted.treeBytes, prefs::bplist::treeBytes(*tree));
        QVERIFY(counted.treeBytes <= prefs::bplist::treeBound(bytes.size(), counted.objects));
        QVERIFY(QString::fromUtf8(prefs::bplist::xmlText(*tree)).size() <= counted.textCharacters);
        QVERIFY(counted.textCharacters <= prefs::bplist::textBound(bytes.size(), counted.objects));
    }

    // The count is of what the tree keeps in memory, not of its characters: an empty dictionary counts at least the
    // node it is, a scalar at least the three texts the node keeps for it (its key in the key list and in the hash
    // of types, its value in the hash of values), whatever their length.
    void eachEntryCountsWhatItKeeps_data()
    {
        QTest::addColumn<QByteArray>("shared");
        QTest::addColumn<qint64>("atLeast");
        QTest::newRow("an empty dictionary") << QByteArray("\xD0", 1) << qint64(sizeof(plistDict));
        QTest::newRow("an empty array") << QByteArray("\xA0", 1) << qint64(sizeof(plistDict));
        QTest::newRow("true") << QByteArray("\x09", 1) << qint64(3 * sizeof(QString));
        QTest::newRow("an empty string") << QByteArray("\x50", 1) << qint64(3 * sizeof(QString));
        QTest::newRow("the integer 7") << QByteArray("\x10\x07", 2) << qint64(3 * sizeof(QString));
    }
    void eachEntryCountsWhatItKeeps()
    {
        QFETCH(QByteArray, shared);
        QFETCH(qint64, atLeast);
        constexpr int references = 10'000;
        prefs::bplist::Counted counted;
        QVERIFY(prefs::bplist::read(sharing(shared, references), nullptr, &counted));
        QVERIFY2(counted.treeBytes >= references * atLeast,
                 qPrintable(QStringLiteral("%1 bytes counted for %2 entries").arg(counted.treeBytes).arg(references)));
    }

    // The writer and the reader hold one bound: a list the writer writes is read back whole, and one the reader
    // would refuse is not written at all, with the reason. Each shape is written at the largest size the writer
    // takes and at one more.
    void theWriterWritesWhatTheReaderReads_data()
    {
        QTest::addColumn<Shape>("shape");
        QTest::addColumn<int>("atLeast"); // the writer takes this size at least
        QTest::addColumn<int>("atMost");  // and refuses this one
        QTest::addColumn<int>("expected"); // the largest it takes
        QTest::newRow("arrays nested deep") << Shape(nestedArrays) << plistDict::MaxDepth / 2 << 4 * plistDict::MaxDepth
                                            << plistDict::MaxDepth;
    }
    void theWriterWritesWhatTheReaderReads()
    {
        QFETCH(Shape, shape);
        QFETCH(int, atLeast);
        QFETCH(int, atMost);
        QFETCH(int, expected);
        QVERIFY(!prefs::bplist::write(*shape(atLeast)).isEmpty());
        QString reason;
        QVERIFY(prefs::bplist::write(*shape(atMost), &reason).isEmpty());
        QVERIFY(!reason.isEmpty());
        // The bound lies between: the largest size written.
        int good = atLeast;
        int bad = atMost;
        while (bad - good > 1) {
            const int mid = good + (bad - good) / 2;
            (prefs::bplist::write(*shape(mid)).isEmpty() ? bad : good) = mid;
        }
        QCOMPARE(good, expected);
        const auto atBound = shape(good);
        const QByteArray bytes = prefs::bplist::write(*atBound);
        QString error;
        const auto back = prefs::bplist::read(bytes, &error);
        QVERIFY2(back, qPrintable(QStringLiteral("%1 at size %2").arg(error).arg(good)));
        QCOMPARE(describeTree(*back), describeTree(*atBound));
        reason.clear();
        QVERIFY(prefs::bplist::write(*shape(bad), &reason).isEmpty());
        QVERIFY(!reason.isEmpty());
    }

    // Lists the program keeps write and read back whole however their size compares with the floor of the bounds:
    // 2,000 windows' dictionaries (some 240 KB) and a list 400 levels deep in a file of 2 KB.
    void listsOfEverySizeReadBack_data()
    {
        QTest::addColumn<Shape>("shape");
        QTest::addColumn<int>("size");
        QTest::newRow("200 small dictionaries") << Shape(smallDictionaries) << 200;
        QTest::newRow("2,000 small dictionaries") << Shape(smallDictionaries) << 2'000;
        QTest::newRow("20,000 small dictionaries") << Shape(smallDictionaries) << 20'000;
        QTest::newRow("arrays nested 400 deep") << Shape(nestedArrays) << 400;
        QTest::newRow("30,000 empty dictionaries") << Shape(emptyDictionaries) << 30'000;
        QTest::newRow("300,000 empty dictionaries") << Shape(emptyDictionaries) << 300'000;
        QTest::newRow("5,000 trues 500 arrays deep") << Shape(deepTrues) << 5'000;
    }
    void listsOfEverySizeReadBack()
    {
        QFETCH(Shape, shape);
        QFETCH(int, size);
        const auto tree = shape(size);
        QString reason;
        const QByteArray bytes = prefs::bplist::write(*tree, &reason);
        QVERIFY2(!bytes.isEmpty(), qPrintable(reason));
        QString error;
        const auto back = prefs::bplist::read(bytes, &error);
        QVERIFY2(back, qPrintable(error));
        QCOMPARE(describeTree(*back), describeTree(*tree));
    }

    // A binary document keeps the XML text of its list beside it while it is open (its name followed by " temp"):
    // text that the program's XML reading takes back to the very same tree. A save turns both back to binary.
    void aBinaryDocumentKeepsItsTextBesideIt()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("list.plist");
        QFile::copy(QStringLiteral(KAV_TEST_DATA_DIR "/prefs/binary/Kavrelund Preferences.plist"), path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        plist doc(path);
        QVERIFY2(!doc.error, qPrintable(doc.errorMessage));
        QFile xml(path + " temp");
        QVERIFY(xml.open(QIODevice::ReadOnly));
        const QByteArray text = xml.readAll();
        xml.close();
        QVERIFY(text.startsWith("<?xml"));
        QVERIFY(text.contains("\t<key>UsernameFormula</key>\n\t<string>&lt;f0&gt;.&lt;l0&gt;</string>\n"));
        {
            plist fromText(path + " temp");
            QVERIFY(!fromText.isBinary);
            QVERIFY2(!fromText.error, qPrintable(fromText.errorMessage));
            QCOMPARE(describeTree(*fromText.root), describeTree(*doc.root));
        }
        doc.Save();
        QVERIFY(!doc.saveFailed);
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray binary = saved.readAll();
        QVERIFY(prefs::bplist::isBinary(binary));
        const auto tree = prefs::bplist::read(binary);
        QVERIFY(tree);
        QCOMPARE(tree->child("Window1").child("WindowPos").GetInteger("width"), 1000);
        QVERIFY(xml.open(QIODevice::ReadOnly));
        QCOMPARE(xml.readAll(), binary);
    }
};

QTEST_GUILESS_MAIN(TestBinaryPlist)
#include "tst_binaryplist.moc"
