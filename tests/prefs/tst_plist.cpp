#include "BinaryPlistFiles.h"
#include "PlistFiles.h"
#include "PlistDescribe.h"
#include "TestData.h"
#include "prefs/BinaryPlist.h"
#include "prefs/Plist.h"

#include "support/FullDisk.h"
#include "support/WithoutFileOverride.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

// The property-list document: its header lines, saves that replace the file whole, binary files, the search
// and the dump.
using plistfiles::contents;
using plistfiles::nested;
using plistfiles::writeAll;

class TestPlist : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString copyFixture(const QString& name, const QString& as)
    {
        const QString target = m_dir.filePath(as);
        QFile::remove(target);
        QFile::copy(QStringLiteral(KAV_TEST_DATA_DIR "/prefs/") + name, target);
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        return target;
    }

    class Board : public prefs::TextClipboard
    {
    public:
        QString text() const override { return content; }
        void setText(const QString& t) override { content = t; }
        QString content;
    };

private slots:
    // A node the program keeps values in by name, found in the file as an array (another version's, or an edit),
    // becomes a dictionary: what is stored in it comes back at the next start, the file stays the same size from
    // start to start, and the array's elements stay, under their positions.
    void aDictionaryFoundAsAnArrayKeepsWhatIsStoredInIt_data()
    {
        QTest::addColumn<QByteArray>("array");
        QTest::addColumn<QString>("kept");
        QTest::newRow("empty") << QByteArray("<array/>") << "";
        QTest::newRow("with elements") << QByteArray("<array><integer>6</integer><string>s</string></array>")
                                       << "0:integer=6; 1:string=s; ";
    }
    void aDictionaryFoundAsAnArrayKeepsWhatIsStoredInIt()
    {
        QFETCH(QByteArray, array);
        QFETCH(QString, kept);
        const QString path = m_dir.filePath("array-as-window.plist");
        QVERIFY(writeAll(path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                               "<key>W</key>" + array + "\n</dict>\n</plist>\n"));
        qint64 size = -1;
        for (int start = 0; start < 3; ++start) {
            plist doc(path);
            plistDict& window = doc.root->child("W");
            QCOMPARE(window.GetInteger("Top", 5), start == 0 ? 5 : 100 + start - 1);
            window.SetInteger("Top", 100 + start);
            doc.Save();
            QVERIFY(!doc.saveFailed);
            if (start > 0)
                QCOMPARE(QFileInfo(path).size(), size);
            size = QFileInfo(path).size();
        }
        plist back(path);
        QCOMPARE(back.root->GetType("W"), QString("dict"));
        QCOMPARE(describeTree(back.root->child("W")), "{" + kept + "Top:integer=102}");
    }

    void aMissingFileGivesANewDocument()
    {
        const QString path = m_dir.filePath("new.plist");
        plist doc(path);
        QVERIFY(doc.error);
        QCOMPARE(doc.errorMessage, QFileInfo(path).absoluteFilePath() + " does not exist");
        QCOMPARE(doc.headerLines(), plist::defaultHeaders());
        doc.root->SetString("UsernameFormula", "<f0><l0>");
        doc.root->child("Window1").SetInteger("left", 20);
        doc.Save();
        QVERIFY(!doc.saveFailed);
        QCOMPARE(contents(path), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                            "<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
                                            "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                                            "<plist version=\"1.0\">\n"
                                            "<dict>\n"
                                            "\t<key>UsernameFormula</key>\n"
                                            "\t<string>&lt;f0&gt;&lt;l0&gt;</string>\n"
                                            "\t<key>Window1</key>\n"
                                            "\t<dict>\n"
                                            "\t\t<key>left</key>\n"
                                            "\t\t<integer>20</integer>\n"
                                            "\t</dict>\n"
                                            "</dict>\n"
                                            "</plist>\n"));
    }

    void aFallbackIsReadWhenTheFileIsMissing()
    {
        const QString fallback = copyFixture("documents/extra-headers.plist", "fallback.plist");
        const QString path = m_dir.filePath("primary.plist");
        QFile::remove(path);
        plist doc(path, fallback);
        QVERIFY(!doc.error);
        QCOMPARE(doc.root->GetInteger("number"), 7);
        doc.Save();
        QVERIFY(QFileInfo::exists(path));
        plist missingBoth(m_dir.filePath("a.plist"), m_dir.filePath("b.plist"));
        QVERIFY(missingBoth.errorMessage.endsWith("b.plist does not exist"));
    }

    void headerLinesAreKeptAndWrittenBack()
    {
        const QString path = copyFixture("documents/extra-headers.plist", "headers.plist");
        const QByteArray before = contents(path);
        plist doc(path);
        QVERIFY2(!doc.error, qPrintable(doc.errorMessage));
        QCOMPARE(doc.headerLines().size(), 5);
        QCOMPARE(doc.headerLines().at(1), QString("<!-- written by hand -->"));
        QCOMPARE(describeTree(*doc.root),
                 QString("{Alpha:string=Alpha; empty:dict{}; nested:dict{word:string=alphabet; none:array[]}; "
                         "number:integer=7}"));
        doc.Save();
        // Read and saved unchanged, the file comes out as it went in.
        QCOMPARE(contents(path), before);
    }

    void aSaveReplacesTheFileWholeInsteadOfRewritingIt()
    {
        const QString path = copyFixture("documents/extra-headers.plist", "replace.plist");
        const QString link = m_dir.filePath("replace-link");
        QFile::remove(link);
        QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(link).constData()), 0);
        const QByteArray before = contents(path);
        plist doc(path);
        doc.root->SetInteger("number", 8);
        doc.Save();
        QVERIFY(!doc.saveFailed);
        // The old file was never written to: a second name for it still shows the old text.
        QCOMPARE(contents(link), before);
        QVERIFY(contents(path).contains("<integer>8</integer>"));
    }

    void aFailedSaveLeavesTheFileAndSaysSo()
    {
        const QString blocker = m_dir.filePath("blocker");
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a folder");
        file.close();
        plist doc(blocker + "/prefs.plist");
        doc.error = false;
        doc.Save();
        QVERIFY(doc.saveFailed);
        QVERIFY(doc.error);
        QCOMPARE(doc.errorMessage, QString("Could not open file for saving"));
        QCOMPARE(contents(blocker), QByteArray("not a folder"));
        // A later save that works clears the failure.
        doc.savePath = m_dir.filePath("elsewhere.plist");
        doc.Save();
        QVERIFY(!doc.saveFailed);
    }

    void theHeaderEnds_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("error");
        QTest::newRow("at <DICT> in capitals") << "documents/extra-headers.plist"
                                               << "";
        QTest::newRow("not at an indented <dict>") << "documents/indented-dict.plist"
                                                   << "Not a plist file";
        QTest::newRow("not without any <dict>") << "documents/not-a-plist.txt"
                                                << "Not a plist file";
    }
    void theHeaderEnds()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, error);
        const QString path = copyFixture(fixture, "header.plist");
        plist doc(path);
        QCOMPARE(doc.errorMessage, error);
        if (!error.isEmpty()) {
            QCOMPARE(doc.headerLines().join('\n') + '\n', QString::fromUtf8(contents(path)));
            QCOMPARE(doc.root->count(), 0);
        }
    }

    void anUnreadableFileIsSetAsideNotOverwritten()
    {
        const QString path = copyFixture("documents/not-a-plist.txt", "unreadable.plist");
        const QByteArray before = contents(path);
        plist doc(path);
        QCOMPARE(doc.errorMessage, QString("Not a plist file"));
        doc.root->SetString("UsernameFormula", "<f0>");
        doc.Save();
        QVERIFY(!doc.saveFailed);
        QCOMPARE(contents(path + " unreadable"), before);
        plist back(path);
        QVERIFY(!back.error);
        QCOMPARE(back.headerLines(), plist::defaultHeaders());
        QCOMPARE(describeTree(*back.root), QString("{UsernameFormula:string=<f0>}"));
    }

    // Each unreadable file the saves meet is kept: a second one does not go over the first.
    void everyUnreadableFileIsKept()
    {
        const QTemporaryDir folder;
        const QString path = folder.filePath("Kavrelund Preferences.plist");
        QStringList kept;
        for (const QByteArray& text : {QByteArray("first: no property list"), nested(20000, "dict"),
                                       QByteArray("third: no property list")}) {
            QVERIFY(writeAll(path, text));
            plist doc(path);
            QVERIFY(doc.error);
            doc.Save();
            QVERIFY(!doc.saveFailed);
            kept.append(QFileInfo(doc.setAside).fileName());
            QCOMPARE(contents(doc.setAside), text);
        }
        QCOMPARE(kept, (QStringList{"Kavrelund Preferences.plist unreadable",
                                    "Kavrelund Preferences.plist unreadable 2",
                                    "Kavrelund Preferences.plist unreadable 3"}));
        QCOMPARE(contents(path + " unreadable"), QByteArray("first: no property list"));
    }

    // A file that is there but cannot be read (mode 0200) is treated as one that is no property list: the save
    // keeps it under another name and writes the new document beside it, never over it.
    void aFileThatCannotBeOpenedIsSetAsideNotOverwritten()
    {
        const QString path = copyFixture("preferences/Kavrelund Preferences.plist", "locked.plist");
        const QByteArray before = contents(path);
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        const WithoutFileOverride asAUser;
        if (QFile probe(path); probe.open(QIODevice::ReadOnly))
            QSKIP("the file stays readable: file permissions cannot be made to bind here");
        plist doc(path);
        QVERIFY(doc.error);
        doc.root->SetString("UsernameFormula", "<f0>");
        doc.Save();
        QVERIFY(!doc.saveFailed);
        QCOMPARE(doc.setAside, path + " unreadable");
        QVERIFY(QFile::setPermissions(path + " unreadable", QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QCOMPARE(contents(path + " unreadable"), before);
        plist back(path);
        QVERIFY(!back.error);
        QCOMPARE(describeTree(*back.root), QString("{UsernameFormula:string=<f0>}"));
    }

    // A FIFO at the file's name (another account's, in a shared Preferences folder) holds no settings: it is read
    // at once as no file at all, instead of the start waiting for a writer for good, and the save puts the file in
    // its place.
    void aFifoAtTheNameIsNoFile()
    {
        const QTemporaryDir folder;
        const QString path = folder.filePath("Kavrelund Preferences.plist");
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0644) == 0);
        plist doc(path);
        QVERIFY(doc.error);
        QCOMPARE(describeTree(*doc.root), QString("{}"));
        doc.root->SetString("UsernameFormula", "<f0>");
        doc.Save();
        QVERIFY2(!doc.saveFailed, qPrintable(doc.saveReason));
        QVERIFY(QFileInfo(path).isFile());
        plist back(path);
        QVERIFY(!back.error);
        QCOMPARE(describeTree(*back.root), QString("{UsernameFormula:string=<f0>}"));
    }

    // On a disk too full for the text copy of a binary file, the settings are read all the same (no copy is left),
    // and a save that cannot be written fails, the binary file as it was at its name.
    void aBinaryFileOnAFullDiskIsReadAndKept()
    {
        const FullDisk disk;
        if (!disk.ready())
            QSKIP(qPrintable(disk.skipReason()));
        const QByteArray bytes =
            contents(QStringLiteral(KAV_TEST_DATA_DIR "/prefs/binary/Kavrelund Preferences.plist"));
        QVERIFY(disk.place("Kavrelund Preferences.plist", bytes));
        disk.fill();
        const QString path = disk.filePath("Kavrelund Preferences.plist");
        plist doc(path);
        QVERIFY2(!doc.error, qPrintable(doc.errorMessage));
        QCOMPARE(doc.root->GetString("UsernameFormula"), QString("<f0>.<l0>"));
        QVERIFY(!QFileInfo::exists(path + " temp"));
        doc.root->SetString("UsernameFormula", "<l0>");
        doc.Save();
        QVERIFY(doc.saveFailed);
        QVERIFY2(doc.saveReason.contains("No space left on device"), qPrintable(doc.saveReason));
        QCOMPARE(FullDisk::bytesOf(path), bytes);
        QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{".filler", "Kavrelund Preferences.plist"}));
    }

    // A file that is no property list, whose new document cannot be written beside it (a full disk), stays at its
    // name: the next start finds it there, and a later save keeps it aside.
    void anUnreadableFileStaysAtItsNameWhenTheSaveFails_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("text") << QByteArray("no property list");
        QTest::newRow("damaged binary list") << QByteArray("bplist00 damaged");
    }
    void anUnreadableFileStaysAtItsNameWhenTheSaveFails()
    {
        QFETCH(QByteArray, bytes);
        const FullDisk disk;
        if (!disk.ready())
            QSKIP(qPrintable(disk.skipReason()));
        QVERIFY(disk.place("Kavrelund Preferences.plist", bytes));
        disk.fill();
        const QString path = disk.filePath("Kavrelund Preferences.plist");
        plist doc(path);
        QVERIFY(doc.error);
        doc.root->SetString("UsernameFormula", "<l0>");
        doc.Save();
        QVERIFY(doc.saveFailed);
        QCOMPARE(FullDisk::bytesOf(path), bytes);
        QVERIFY(!QFileInfo::exists(path + " unreadable"));
        QVERIFY(QFile::remove(disk.filePath(".filler")));
        doc.Save();
        QVERIFY2(!doc.saveFailed, qPrintable(doc.saveReason));
        QCOMPARE(FullDisk::bytesOf(path + " unreadable"), bytes);
        plist back(path);
        QCOMPARE(back.root->GetString("UsernameFormula"), QString("<l0>"));
    }

    void binaryDocuments()
    {
        const QString path = copyFixture("binary/Kavrelund Preferences.plist", "binary.plist");
        const QString copy = path + " temp";
        QFile stale(copy);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("stale");
        stale.close();

        plist doc(path);
        QVERIFY2(!doc.error, qPrintable(doc.errorMessage));
        QVERIFY(doc.isBinary);
        QCOMPARE(doc.org, path);
        QCOMPARE(doc.savePath, copy);
        QVERIFY(contents(copy).startsWith("<?xml")); // the stale copy was replaced
        QCOMPARE(doc.root->GetString("UsernameFormula"), QString("<f0>.<l0>"));
        QCOMPARE(doc.root->child("Window1").child("WindowPos").GetInteger("height"), 700);

        doc.root->SetString("UsernameFormula", "<l0>");
        doc.Save();
        QVERIFY(!doc.saveFailed);
        QVERIFY(QFileInfo::exists(copy));
        const QByteArray saved = contents(path);
        QVERIFY(prefs::bplist::isBinary(saved));
        const auto tree = prefs::bplist::read(saved);
        QVERIFY(tree);
        QCOMPARE(tree->GetString("UsernameFormula"), QString("<l0>"));
        QCOMPARE(tree->child("Window1").child("WindowPos").GetInteger("left"), 40);

        doc.Save(true);
        QVERIFY(!QFileInfo::exists(copy));
        QVERIFY(prefs::bplist::isBinary(contents(path)));
    }

    void aBinaryMarkInCapitalsCountsAsBinary()
    {
        const QString path = m_dir.filePath("capitals.plist");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("BPLIST00 but nothing a converter could read");
        file.close();
        plist doc(path);
        QVERIFY(doc.isBinary);
        QCOMPARE(doc.errorMessage, QString("Not a plist file"));
    }

    // A binary document's tree is read once, from the binary file, and its save writes that tree: loading 1,000
    // dictionaries makes a node for each (and for the root and the array), saving makes none; the text beside the
    // file is written from the tree, not read back into a second one.
    void aBinaryListIsReadIntoOneTree()
    {
        const QString path = m_dir.filePath("many.plist");
        QVERIFY(writeAll(path, binaryfiles::sharing(QByteArray("\xD0", 1), 1000)));
        const qint64 before = plistDict::nodesMade();
        plist doc(path);
        QVERIFY2(!doc.error, qPrintable(doc.errorMessage));
        QCOMPARE(doc.root->child("Kept").count(), 1000);
        const qint64 loaded = plistDict::nodesMade() - before;
        QVERIFY2(loaded <= 1000 + 2 + 1, qPrintable(QString("%1 nodes made for 1,002").arg(loaded)));
        doc.root->SetString("UsernameFormula", "<f0>");
        doc.Save();
        QVERIFY(!doc.saveFailed);
        QCOMPARE(plistDict::nodesMade() - before, loaded);
        const auto back = prefs::bplist::read(contents(path));
        QVERIFY(back);
        QCOMPARE(describeTree(*back), describeTree(*doc.root));
    }

    // Reading a file and saving it looks at a few names per entry however many entries stand beside it: a file of
    // 80,000 children opens about as fast as an empty one. Each row's body is the root's entries.
    void readingAndSavingStayLinear_data()
    {
        constexpr int n = 20000;
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("entries");
        QTest::newRow("an array of empty dictionaries")
            << "<key>Kept</key>\n<array>\n" + QByteArray("\t<dict/>\n").repeated(n) + "</array>\n"
            << n;
        QByteArray keys, again, arrays;
        for (int i = 0; i < n; ++i) {
            keys += "\t<key>k" + QByteArray::number(i) + "</key>\n\t<dict/>\n";
            again += "\t<key>k" + QByteArray::number(i) + "</key>\n\t<string>s</string>\n";
            arrays += "\t<array><string>s</string></array>\n";
        }
        QTest::newRow("a dictionary of keys each holding a dictionary")
            << "<key>Kept</key>\n<dict>\n" + keys + "</dict>\n"
            << n;
        QTest::newRow("every key again, a string in place of its dictionary")
            << "<key>Kept</key>\n<dict>\n" + keys + again + "</dict>\n"
            << n;
        QTest::newRow("an array of arrays") << "<key>Kept</key>\n<array>\n" + arrays + "</array>\n" << n;
    }
    void readingAndSavingStayLinear()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, entries);
        const QString path = m_dir.filePath("many.plist");
        QVERIFY(writeAll(path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" + body +
                                   "</dict>\n</plist>\n"));
        const qint64 before = plistDict::namesLookedAt();
        {
            plist doc(path);
            QVERIFY2(!doc.error, qPrintable(doc.errorMessage));
            QCOMPARE(doc.root->child("Kept").count(), entries);
            doc.root->SetString("UsernameFormula", "<f0>");
            doc.Save();
            QVERIFY(!doc.saveFailed);
        }
        plist back(path);
        QCOMPARE(back.root->child("Kept").count(), entries);
        const qint64 looked = plistDict::namesLookedAt() - before;
        QVERIFY2(looked <= 12 * qint64(entries),
                 qPrintable(QString("%1 names for %2 entries").arg(looked).arg(entries)));
    }

    void search()
    {
        const QString path = copyFixture("documents/extra-headers.plist", "search.plist");
        plist doc(path);
        QVERIFY(doc.Find("ALPHA"));
        QCOMPARE(doc.foundKey, QString("Alpha"));
        QCOMPARE(doc.foundValue, QString("Alpha"));
        QCOMPARE(doc.foundType, QString("string"));
        QCOMPARE(doc.foundDict, doc.root.get());
        QVERIFY(doc.FindNext("ALPHA"));
        QCOMPARE(doc.foundKey, QString("word"));
        QCOMPARE(doc.foundDict, &doc.root->child("nested"));
        QVERIFY(!doc.FindNext("ALPHA"));
        QCOMPARE(doc.foundKey, QString("word"));
        // Another text starts from the first match every time.
        QVERIFY(doc.FindNext("alpha"));
        QCOMPARE(doc.foundKey, QString("Alpha"));
        QVERIFY(doc.FindNext("alph"));
        QCOMPARE(doc.foundKey, QString("Alpha"));
        // Keys are not searched.
        QVERIFY(!doc.Find("number"));
        QVERIFY(doc.Find("7"));
    }

    void dump()
    {
        Board board;
        board.content = "old";
        prefs::setClipboard(&board);
        plist doc(m_dir.filePath("dump.plist"));
        doc.root->SetString("a", "x");
        doc.Dump();
        prefs::setClipboard(nullptr);
        QCOMPARE(board.content, plist::defaultHeaders().join('\r') +
                                    "\r\t<key>a</key>\r\t<search/>\r\t<string>x</string>\r</dict>\r</plist>\r");
    }
};

QTEST_GUILESS_MAIN(TestPlist)
#include "tst_plist.moc"
