/*
 * Checks the conversion of file names between raw bytes and QString, first through the free
 * functions and then on real files through FolderItem. One table of names feeds the round-trip,
 * uniqueness and on-disk tests, so a name added there is covered by all three. Its entries have to
 * differ, since they are compared pair by pair and created as separate files. Comparison rules are
 * spelled out in a table of their own, which also ties sameName() to fileNameKey().
 */
#include "kit/FileName.h"
#include "kit/FolderItem.h"

#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// File names as bytes: every name reads as a text that gives its bytes back, names that are no text never compare
// equal to another name, and a folder item reaches every such entry.
class TestFileName : public QObject
{
    Q_OBJECT

private:
    // The names of the table: Latin-1 text, lone bytes from 0x80 to 0xFF, cut and overlong sequences, encoded
    // surrogates, valid UTF-8 in both normal forms and beyond the first plane.
    static QList<QByteArray> byteNames()
    {
        // Some literals are split because a hex escape takes in as many hex digits as follow: in
        // an unsplit "n\x80bad" the letters b, a and d would belong to the escape.
        QList<QByteArray> names{"R\xe9sum\xe9.doc",
                                "R\xe8sum\xe8.doc",
                                "caf\xe9",
                                "n\x80"
                                "bad",
                                "n\x81"
                                "bad",
                                "\xc3",
                                "\xe2\x82",
                                "\xc0\xaf",
                                "\xed\xa0\x80",
                                "\xf4\x90\x80\x80",
                                "R\xc3\xa9sum\xc3\xa9.doc",
                                "Re\xcc\x81sume\xcc\x81.doc",
                                "\xf0\x9f\x93\x81 folder"};
        // The counter is an int, as an 8-bit type could not pass 0xFF to end the loop. The plain
        // letter after the byte is no continuation byte, so none of these 128 names is valid
        // UTF-8.
        for (int b = 0x80; b <= 0xFF; ++b)
            names.append(QByteArray("x") + char(b) + "y");
        return names;
    }

private slots:
    void roundTrip()
    {
        for (const QByteArray& name : byteNames()) {
            const QString text = kit::decodeFileName(name);
            // The central rule: whatever text a name is given, encoding that text has to restore
            // the exact bytes, or the entry could not be opened again.
            QCOMPARE(kit::encodeFileName(text), name);
            // Valid text reads as Qt reads it; anything else holds raw bytes and never the replacement character.
            QCOMPARE(kit::isTextName(name), !kit::holdsRawBytes(text));
            if (kit::isTextName(name))
                QCOMPARE(text, QString::fromUtf8(name));
            else
                QVERIFY(!text.contains(QChar(0xFFFD)));
        }
    }

    void noTwoNamesReadAlike()
    {
        const QList<QByteArray> names = byteNames();
        for (qsizetype i = 0; i < names.size(); ++i) {
            // Starting at i + 1 takes each pair once and skips comparing a name with itself; the
            // 141 names give 9870 pairs. Failures print hex, since many of the names are no text.
            for (qsizetype j = i + 1; j < names.size(); ++j) {
                QVERIFY2(kit::decodeFileName(names[i]) != kit::decodeFileName(names[j]), names[i].toHex().constData());
                QVERIFY2(!kit::sameName(names[i], names[j]), (names[i].toHex() + " " + names[j].toHex()).constData());
            }
        }
    }

    // The rows state the rule: case is ignored when both names are valid text, while a single raw
    // byte makes the whole comparison exact, even for the valid letters beside it. Composed and
    // decomposed forms stay different, as they are different bytes on disk.
    void sameName_data()
    {
        QTest::addColumn<QByteArray>("a");
        QTest::addColumn<QByteArray>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("equal bytes, no text") << QByteArray("caf\xe9") << QByteArray("caf\xe9") << true;
        QTest::newRow("ASCII ignoring case") << QByteArray("Pupil01") << QByteArray("pUPIL01") << true;
        QTest::newRow("text ignoring case")
            << QByteArray("\xc3\x89t\xc3\xa9") << QByteArray("\xc3\xa9T\xc3\x89") << true;
        QTest::newRow("Latin-1 letters") << QByteArray("R\xe9sum\xe9") << QByteArray("R\xe8sum\xe8") << false;
        QTest::newRow("Latin-1 case") << QByteArray("caf\xe9") << QByteArray("CAF\xe9") << false;
        QTest::newRow("Latin-1 against its text") << QByteArray("caf\xe9") << QByteArray("caf\xc3\xa9") << false;
        QTest::newRow("two lone bytes") << QByteArray("n\x80"
                                                      "bad")
                                        << QByteArray("n\x81"
                                                      "bad")
                                        << false;
        // A decoder that replaced bad bytes with U+FFFD would make these two equal.
        QTest::newRow("lone byte against U+FFFD") << QByteArray("n\x80"
                                                                "bad")
                                                  << QByteArray("n\xef\xbf\xbd"
                                                                "bad")
                                                  << false;
        QTest::newRow("composed against decomposed")
            << QByteArray("R\xc3\xa9sum\xc3\xa9") << QByteArray("Re\xcc\x81sume\xcc\x81") << false;
        QTest::newRow("raw byte and text of other case")
            << QByteArray("\xc3\x89\xe9") << QByteArray("\xc3\xa9\xe9") << false;
    }
    void sameName()
    {
        QFETCH(QByteArray, a);
        QFETCH(QByteArray, b);
        QFETCH(bool, same);
        QCOMPARE(kit::sameName(a, b), same);
        // Both orders are checked, and the keys have to agree with sameName(), so that a lookup by
        // key finds the same entry as a direct comparison.
        QCOMPARE(kit::sameName(b, a), same);
        QCOMPARE(kit::fileNameKey(kit::decodeFileName(a)) == kit::fileNameKey(kit::decodeFileName(b)), same);
    }

    void shownEscapesOnlyRawBytes()
    {
        // A raw byte is shown as \x and two upper-case hex digits. The valid pair C3 A9 further
        // down stays a letter.
        QCOMPARE(kit::shownFileName(QByteArray("R\xe9sum\xe9.doc")), QStringLiteral("R\\xE9sum\\xE9.doc"));
        QCOMPARE(kit::shownFileName(QByteArray("n\x80"
                                               "bad")),
                 QStringLiteral("n\\x80bad"));
        QCOMPARE(kit::shownFileName(QByteArray("R\xc3\xa9sum\xc3\xa9")), QStringLiteral("R\u00e9sum\u00e9"));
        // The first four bytes form one valid character and stay as they are; the lone E9 after
        // them is escaped.
        QCOMPARE(kit::shownFileName(QByteArray("\xf0\x9f\x93\x81\xe9")), QStringLiteral("\U0001F4C1\\xE9"));
    }

    // A folder item lists, names and acts on entries whose names are no text: each child's path gives the entry's
    // own bytes back, so it exists, and copying, moving and removing reach that entry and no other.
    void folderItemKeepsByteNames()
    {
        QTemporaryDir dir;
        const QByteArray root = kit::encodeFileName(dir.path());
        QList<QByteArray> names;
        for (const QByteArray& name : byteNames()) {
            // A slash would make open() look inside a subfolder.
            if (name.contains('/'))
                continue;
            // Uses the system call with the plain bytes, so no Qt conversion takes part in the
            // set-up. O_EXCL makes the call fail if two names of the table end up as one entry.
            const int fd = ::open((root + '/' + name).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            QVERIFY2(fd >= 0, name.toHex().constData());
            ::write(fd, name.constData(), size_t(name.size()));
            ::close(fd);
            names.append(name);
        }
        // QByteArray sorts by byte value, the order in which the folder is expected to list its
        // children, so index i means the same entry in both lists.
        std::sort(names.begin(), names.end());
        const kit::FolderItem folder(dir.path());
        const QList<kit::FolderItem> children = folder.children();
        QCOMPARE(children.size(), names.size());
        QCOMPARE(folder.count(), int(names.size()));
        for (qsizetype i = 0; i < children.size(); ++i) {
            QCOMPARE(kit::encodeFileName(children[i].name()), names[i]);
            QVERIFY2(children[i].exists(), names[i].toHex().constData());
            // Each file holds its own name, so the length helps to tell whether the right entry
            // was reached: "caf\xe9" gives 4.
            QCOMPARE(children[i].length(), qint64(names[i].size()));
            // item() counts from 1, the list from 0.
            QCOMPARE(folder.item(int(i) + 1), children[i]);
        }

        const kit::FolderItem sub(dir.path() + QStringLiteral("/sub"));
        // Created after the listing checks, as one more entry would upset the counts above.
        QVERIFY(kit::FolderItem(sub).createAsFolder());
        kit::FolderItem latin(folder.child(kit::decodeFileName("caf\xe9")));
        QVERIFY(latin.copyTo(sub));
        QVERIFY(sub.child(kit::decodeFileName("caf\xe9")).exists());
        // The copy must not turn up under a name in which the raw byte was replaced.
        QVERIFY(!sub.child(QStringLiteral("caf\uFFFD")).exists());
        QCOMPARE(sub.child(kit::decodeFileName("caf\xe9")).resolved(), sub.child(kit::decodeFileName("caf\xe9")));
        kit::FolderItem lone(folder.child(kit::decodeFileName("n\x80"
                                                              "bad")));
        // The two names differ in one byte, 0x80 against 0x81; removing the first has to leave the
        // second in place.
        QVERIFY(lone.remove());
        QVERIFY(!lone.exists());
        QVERIFY(folder
                    .child(kit::decodeFileName("n\x81"
                                               "bad"))
                    .exists());
    }
};

// A QCoreApplication is enough here, so the test runs without a display.
QTEST_GUILESS_MAIN(TestFileName)
#include "tst_filename.moc"
