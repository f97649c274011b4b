#include "MoverTestSupport.h"
#include "kit/FileName.h"
#include "tools/mover/Pairing.h"
#include "tools/mover/ThreadM.h"

#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Names as the file system holds them, through one pair's transfer: Replace deletes a destination item only when
// its name is the source entry's (the same bytes, or both valid text equal ignoring case), and an exclusion leaves
// out only the names it names. Names that are no valid UTF-8 are never matched to another name.
class TestMoverNames : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    HomePair h;

    static void writeAt(const QByteArray& path, const QByteArray& data)
    {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        QVERIFY2(fd >= 0, path.constData());
        QCOMPARE(::write(fd, data.constData(), size_t(data.size())), ssize_t(data.size()));
        ::close(fd);
    }

    // The two homes, each Documents holding files of these names; a file holds "<side>:<its name in hex>".
    void fresh(const QList<QByteArray>& source, const QList<QByteArray>& dest)
    {
        h.fresh(m_dir.path(), {"d Documents"}, {"d Documents"});
        for (const QByteArray& name : source)
            writeAt(bytesOf(h.src + "/Documents/") + name, "source:" + name.toHex());
        for (const QByteArray& name : dest)
            writeAt(bytesOf(h.dst + "/Documents/") + name, "dest:" + name.toHex());
    }

    static QByteArray f(const QByteArray& name, const char* side)
    {
        return "f " + sha(QByteArray(side) + ":" + name.toHex());
    }
    static QByteArray sha(const QByteArray& data)
    {
        return QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex();
    }

private slots:
    void cleanupTestCase() { removeAll(m_dir.path()); }
    void init()
    {
        freshMover();
        MoverModule::FolderExcArray = {QString()};
    }

    // Each row: the source's name, a different destination file's name, and whether they are one name.
    void replace_data()
    {
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QByteArray>("dest");
        QTest::addColumn<bool>("same");
        QTest::addColumn<bool>("move");
        for (const bool move : {false, true}) {
            const char* mode = move ? "move" : "copy";
            auto row = [&](const char* name, const QByteArray& s, const QByteArray& d, bool same) {
                QTest::addRow("%s, %s", mode, name) << s << d << same << move;
            };
            row("Latin-1 names", "R\xe9sum\xe9.doc", "R\xe8sum\xe8.doc", false);
            row("Latin-1 and its UTF-8", "caf\xe9", "caf\xc3\xa9", false);
            row("Latin-1 and the other case", "caf\xe9", "CAF\xe9", false);
            row("two lone bytes",
                "n\x80"
                "bad",
                "n\x81"
                "bad",
                false);
            row("a lone byte and U+FFFD",
                "n\x80"
                "bad",
                "n\xef\xbf\xbd"
                "bad",
                false);
            row("high lone bytes", "x\xfe", "x\xff", false);
            row("composed and decomposed", "R\xc3\xa9sum\xc3\xa9.doc", "Re\xcc\x81sume\xcc\x81.doc", false);
            row("UTF-8 ignoring case", "R\xc3\xa9sum\xc3\xa9.doc", "R\xc3\x89SUM\xc3\x89.DOC", true);
        }
    }
    void replace()
    {
        QFETCH(QByteArray, source);
        QFETCH(QByteArray, dest);
        QFETCH(bool, same);
        QFETCH(bool, move);
        fresh({source}, {dest});
        FaultyFileSystem fs;
        ThreadM t;
        setUpWorker(t, fs, m_dir.path(), move, true, true, false);
        const QString block = h.transfer(t);
        QVERIFY2(!block.contains("could not be"), qPrintable(shown(block)));
        QMap<QByteArray, QByteArray> expected{{source, f(source, "source")}};
        if (!same)
            expected.insert(dest, f(dest, "dest")); // a different file is never deleted
        QCOMPARE(pictureOf(bytesOf(h.dst + "/Documents")), expected);
    }

    // Every lone byte from 0x80 to 0xFF: the source holds the even ones, the destination the odd ones; Replace
    // keeps every destination file.
    void everyLoneByte()
    {
        QList<QByteArray> even, odd;
        for (int b = 0x80; b <= 0xFF; ++b)
            (b % 2 ? odd : even).append(QByteArray("a") + char(b));
        for (const bool move : {false, true}) {
            fresh(even, odd);
            FaultyFileSystem fs;
            ThreadM t;
            setUpWorker(t, fs, m_dir.path(), move, true, true, false);
            QVERIFY2(!h.transfer(t).contains("could not be"), qPrintable(shown(MoverModule::Details)));
            QMap<QByteArray, QByteArray> expected;
            for (const QByteArray& name : even)
                expected.insert(name, f(name, "source"));
            for (const QByteArray& name : odd)
                expected.insert(name, f(name, "dest"));
            QCOMPARE(pictureOf(bytesOf(h.dst + "/Documents")), expected);
        }
    }

    // An exclusion line leaves out the names it names: text ignoring case, a name that is no text only by its
    // own bytes, and the replacement character never stands for a byte.
    void exclusions_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QList<QByteArray>>("excluded");
        QTest::newRow("U+FFFD names no byte") << QStringLiteral("n\uFFFDbad") << QList<QByteArray>{};
        QTest::newRow("a lone byte by its bytes") << kit::decodeFileName("n\x80"
                                                                         "bad")
                                                  << QList<QByteArray>{QByteArray("n\x80"
                                                                                  "bad")};
        QTest::newRow("text ignoring case")
            << QStringLiteral("CAF\u00c9") << QList<QByteArray>{QByteArray("caf\xc3\xa9")};
        QTest::newRow("Latin-1 by its bytes")
            << kit::decodeFileName("caf\xe9") << QList<QByteArray>{QByteArray("caf\xe9")};
    }
    void exclusions()
    {
        QFETCH(QString, line);
        QFETCH(QList<QByteArray>, excluded);
        const QList<QByteArray> names{"n\x80"
                                      "bad",
                                      "n\x81"
                                      "bad",
                                      "caf\xe9", "caf\xc3\xa9", "CAF\xe9"};
        fresh(names, {});
        MoverModule::FolderExcArray = {line};
        FaultyFileSystem fs;
        ThreadM t;
        setUpWorker(t, fs, m_dir.path(), false, false, false, false);
        h.transfer(t);
        QMap<QByteArray, QByteArray> expected;
        for (const QByteArray& name : names) {
            if (!excluded.contains(name))
                expected.insert(name, f(name, "source"));
        }
        QCOMPARE(pictureOf(bytesOf(h.dst + "/Documents")), expected);
    }

    // The pairing's keys: a user's name pairs with a home folder named like it as text, never with one whose name
    // is no text, however close its bytes.
    void pairingKeys()
    {
        const QStringList users{QString(), QStringLiteral("caf\u00e9"), QStringLiteral("n\uFFFDbad")};
        const QList<QByteArray> items{"caf\xe9", "CAF\xc3\x89",
                                      "n\x80"
                                      "bad",
                                      "cafe\xcc\x81", "caf\xc3\xa9"};
        QStringList texts;
        for (const QByteArray& item : items)
            texts.append(kit::decodeFileName(item));
        const movertool::PairIndex index(users, users, texts);
        QCOMPARE(index.destItemsOf(1), (QList<int>{2, 5}));
        QCOMPARE(index.destItemsOf(2), QList<int>{});
        QCOMPARE(index.usersNamed(texts.at(0)), QList<int>{});
        QCOMPARE(index.usersNamed(texts.at(2)), QList<int>{});
        QCOMPARE(index.usersNamed(texts.at(1)), QList<int>{1});
    }

    // A whole run: the source root chosen as a link to the real folder of homes is that folder, the homes pair by
    // their names as text, and a home whose name is no text is paired with nobody and listed by its bytes.
    void runOverLinkedRootAndByteNamedHomes()
    {
        const QString roots = m_dir.path() + "/roots";
        removeAll(roots);
        QDir().mkpath(roots + "/Old");
        QDir().mkpath(roots + "/New/CAF\u00c9/Documents");
        QVERIFY(QFile::link(roots + "/Old", roots + "/OldLink"));
        const QByteArray old = bytesOf(roots + "/Old/");
        for (const QByteArray& home : {QByteArray("caf\xe9"), QByteArray("caf\xc3\xa9")}) {
            QCOMPARE(::mkdir(old + home, 0755), 0);
            QCOMPARE(::mkdir(old + home + "/Documents", 0755), 0);
            writeAt(old + home + "/Documents/" + home.toHex() + ".txt", home);
        }
        Module1::sf = kit::FolderItem(roots + "/OldLink");
        Module1::df = kit::FolderItem(roots + "/New");
        sizeTable(1);
        UsersModule::iusername[1] = UsersModule::ishortname[1] = QStringLiteral("caf\u00e9");
        UsersModule::fullname[1] = QStringLiteral("Person 1");
        Module1::hasusers = true;

        ThreadM t;
        movertool::Settings settings;
        settings.ReplacePopup = 0;
        settings.VerifyCheckBox = true;
        t.take(settings);
        t.link.DupCheck = {};
        t.link.DupCheckShort = {};
        t.Event_Run();
        QCOMPARE(t.result(), movertool::RunEnd::Completed);
        const QString details = MoverModule::Details;
        QVERIFY2(details.contains("Matched contents of\r" + roots + "/Old/caf\u00e9/Documents\rto \r" + roots +
                                  "/New/CAF\u00c9/Documents\rCopying... Verifying... Successful!\r"),
                 qPrintable(shown(details)));
        QVERIFY2(details.contains("Source folders not matched:\r" + roots + "/Old/caf\\xE9\r"),
                 qPrintable(shown(details)));
        QCOMPARE(pictureOf(roots + "/New/CAF\u00c9/Documents").keys(),
                 QList<QByteArray>{QByteArray("caf\xc3\xa9").toHex() + ".txt"});
    }

    // What of the source root matched nobody is listed when it is a folder itself, as the root's listing gives its
    // kind: a link to a folder, a FIFO and a file are not; a folder whose name is no text is, escaped.
    void unmatchedItemsAreListedByTheirKind()
    {
        const QString roots = m_dir.path() + "/kinds";
        removeAll(roots);
        QDir().mkpath(roots + "/Old/amy/Documents");
        QDir().mkpath(roots + "/New/amy/Documents");
        const QByteArray old = bytesOf(roots + "/Old/");
        QCOMPARE(::mkdir(old + "guest", 0755), 0);
        QCOMPARE(::mkdir(old + "z\xff", 0755), 0);
        QCOMPARE(::symlink("guest", old + "lounge"), 0);
        QCOMPARE(::mkfifo(old + "pipe", 0600), 0);
        writeAt(old + "notes.txt", "notes");
        Module1::sf = kit::FolderItem(roots + "/Old");
        Module1::df = kit::FolderItem(roots + "/New");
        sizeTable(1);
        UsersModule::iusername[1] = UsersModule::ishortname[1] = QStringLiteral("amy");
        UsersModule::fullname[1] = QStringLiteral("Person 1");
        Module1::hasusers = true;

        ThreadM t;
        movertool::Settings settings;
        settings.ReplacePopup = 0;
        t.take(settings);
        t.link.DupCheck = {};
        t.link.DupCheckShort = {};
        t.Event_Run();
        QCOMPARE(t.result(), movertool::RunEnd::Completed);
        const QString details = MoverModule::Details;
        QVERIFY2(details.contains("Source folders not matched:\r" + roots + "/Old/guest\r" + roots + "/Old/z\\xFF\r\r"),
                 qPrintable(shown(details)));
    }
};

QTEST_GUILESS_MAIN(TestMoverNames)
#include "tst_movernames.moc"
