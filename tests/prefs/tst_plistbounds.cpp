#include "BinaryPlistFiles.h"
#include "PlistDescribe.h"
#include "PlistFiles.h"
#include "TestData.h"
#include "prefs/BinaryPlist.h"
#include "prefs/Plist.h"
#include "prefs/PlistKeyMap.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>

using plistfiles::contents;
using plistfiles::nested;
using plistfiles::writeAll;

// What the property-list document refuses and what it saves at the readers' bounds: a file not read whole is kept
// aside, nesting to the bound reads and writes back, a list past the bound is not saved, and a binary list past the
// bounds of its size is kept whole.
class TestPlistBounds : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    // A file the reader cannot hold whole is refused, not read in part: a save would write it without the rest.
    // Nothing of it is taken, and the save keeps it under another name, byte for byte, beside the new document.
    void aFileNotReadWholeIsRefusedAndKept_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QByteArray>("made");
        QTest::newRow("cut off inside a value") << "documents/cut-inside-a-value.plist" << QByteArray();
        QTest::newRow("cut off inside a dictionary") << "documents/cut-inside-a-dict.plist" << QByteArray();
        QTest::newRow("nested 20,000 deep") << QString() << nested(20000, "dict");
        QTest::newRow("arrays nested 513 deep") << QString() << nested(513, "array");
        QTest::newRow("an empty dictionary at depth 513") << QString() << nested(512, "dict", "<dict/>");
    }
    void aFileNotReadWholeIsRefusedAndKept()
    {
        QFETCH(QString, fixture);
        QFETCH(QByteArray, made);
        const QTemporaryDir folder;
        const QString path = folder.filePath("Kavrelund Preferences.plist");
        const QString fixturePath = QStringLiteral(KAV_TEST_DATA_DIR "/prefs/") + fixture;
        QVERIFY(writeAll(path, fixture.isEmpty() ? made : contents(fixturePath)));
        const QByteArray before = contents(path);
        plist doc(path);
        QVERIFY(doc.error);
        QCOMPARE(doc.root->count(), 0);
        doc.root->SetString("UsernameFormula", "<l1>");
        doc.Save();
        QVERIFY(!doc.saveFailed);
        QCOMPARE(doc.setAside, path + " unreadable");
        QCOMPARE(contents(path + " unreadable"), before);
        plist back(path);
        QVERIFY(!back.error);
        QCOMPARE(describeTree(*back.root), QString("{UsernameFormula:string=<l1>}"));
    }

    // Nesting up to the bound reads, and is written back whole.
    void nestingToTheBoundIsRead()
    {
        const QString path = m_dir.filePath("deep.plist");
        QVERIFY(writeAll(path, nested(512, "dict", "<key>leaf</key><true/>")));
        plist doc(path);
        QVERIFY(!doc.error);
        doc.Save();
        QVERIFY(!doc.saveFailed);
        QVERIFY(doc.setAside.isEmpty());
        plist back(path);
        QVERIFY(!back.error);
        plistDict* node = back.root.get();
        int depth = 0;
        while (node->childCount() == 1) {
            node = &node->child("k");
            ++depth;
        }
        QCOMPARE(depth, 512);
        QCOMPARE(node->values.value("leaf"), QString("true"));
    }

    // What the program saves it reads at the next start: a binary list 400 levels deep, read from a file of wide
    // references (some 3.6 KB), is saved in fewer bytes and that file read again; a list nested deeper than the
    // readers take is not saved, and the old file stays as it was, with the reason.
    void whatIsSavedIsReadAgain()
    {
        const QString path = m_dir.filePath("deep-binary.plist");
        QList<QByteArray> objects;
        QByteArray top(1, char(0xD1));
        binaryfiles::appendUInt(top, 1, 4);
        binaryfiles::appendUInt(top, 2, 4);
        objects << top << QByteArray(1, char(0x54)) + "Deep";
        for (int level = 1; level < 400; ++level) {
            QByteArray array(1, char(0xA1));
            binaryfiles::appendUInt(array, quint64(objects.size() + 1), 4);
            objects << array;
        }
        objects << QByteArray(1, char(0xA0));
        const QByteArray wide = binaryfiles::list(objects, 4);
        QVERIFY(writeAll(path, wide));
        QString described;
        {
            plist doc(path);
            QVERIFY2(!doc.error, qPrintable(doc.errorMessage));
            described = describeTree(*doc.root);
            doc.Save(true);
            QVERIFY2(!doc.saveFailed, qPrintable(doc.saveReason));
        }
        QVERIFY(QFileInfo(path).size() < wide.size());
        {
            plist again(path);
            QVERIFY2(!again.error, qPrintable(again.errorMessage));
            QCOMPARE(describeTree(*again.root), described);
            // One level more than the readers take: the save is refused and the file kept.
            plistDict* node = again.root.get();
            while (node->childCount() == 1)
                node = node->childNamed(node->types.keyAt(0));
            const QByteArray before = contents(path);
            for (int level = 0; level < plistDict::MaxDepth; ++level)
                node = &node->StoreChild(QString(), true);
            again.Save(true);
            QVERIFY(again.saveFailed);
            QVERIFY(again.saveReason.contains(QString::number(plistDict::MaxDepth)));
            QCOMPARE(contents(path), before);
        }
        const QString xml = m_dir.filePath("deep-text.plist");
        QVERIFY(writeAll(xml, nested(plistDict::MaxDepth, "dict", "<key>leaf</key><true/>")));
        plist text(xml);
        QVERIFY(!text.error);
        const QByteArray before = contents(xml);
        plistDict* node = text.root.get();
        while (node->childCount() == 1)
            node = &node->child("k");
        node->StoreChild(QStringLiteral("one more"), false);
        text.Save();
        QVERIFY(text.saveFailed);
        QCOMPARE(contents(xml), before);
    }

    // A binary list whose tree or text would take far more than its size allows is refused as a file that is no
    // property list: nothing of it is held, no text copy is left beside it, and the save keeps it whole under
    // another name.
    void aBinaryListPastItsBoundsIsKeptWhole_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("250,000 one-byte references to one empty dictionary")
            << binaryfiles::sharing(QByteArray("\xD0", 1), 250'000, 1);
        QTest::newRow("2,000 references to one true 500 arrays deep") << binaryfiles::deepAndWide(500, 2'000);
    }
    void aBinaryListPastItsBoundsIsKeptWhole()
    {
        QFETCH(QByteArray, bytes);
        const QString path = m_dir.filePath("shared.plist");
        QVERIFY(writeAll(path, bytes));
        {
            plist doc(path);
            QVERIFY(doc.error);
            QCOMPARE(doc.errorMessage, QString("Not a plist file"));
            QVERIFY(!QFileInfo::exists(path + " temp"));
            QCOMPARE(doc.root->count(), 0);
            doc.root->SetString("UsernameFormula", "<f0>");
            doc.Save();
            QVERIFY(!doc.saveFailed);
            QCOMPARE(doc.setAside, path + " unreadable");
        }
        QCOMPARE(contents(path + " unreadable"), bytes);
        plist back(path);
        QVERIFY(!back.error);
        QCOMPARE(describeTree(*back.root), QString("{UsernameFormula:string=<f0>}"));
        QFile::remove(path + " unreadable");
    }
    // The keys of a list are the file author's to choose. Keys picked so that the hash anyone can compute without a
    // seed gives them all one place (3,000 of them, a 100 KB file) must not make every lookup walk past all the others:
    // a file of 40,000 such keys took half a minute to read, one of plain keys a second. Each key is found after
    // looking at a few, XML or binary.
    void keysChosenToShareAPlaceAreFoundAtOnce_data()
    {
        QTest::addColumn<bool>("binary");
        QTest::newRow("XML") << false;
        QTest::newRow("binary") << true;
    }
    void keysChosenToShareAPlaceAreFoundAtOnce()
    {
        QFETCH(bool, binary);
        constexpr int Keys = 3000;
        QStringList keys;
        for (quint64 i = 0; keys.size() < Keys; ++i) {
            const QString key = QStringLiteral("key") + QString::number(i);
            if ((qHash(key, 0) & 0x3FFF) < 16)
                keys.append(key);
        }
        QByteArray bytes;
        if (binary) {
            plistDict tree;
            plistDict& kept = tree.StoreChild(QStringLiteral("Kept"), false);
            for (const QString& key : std::as_const(keys))
                kept.StoreEntry(key, QStringLiteral("boolean"), QStringLiteral("true"));
            bytes = prefs::bplist::write(tree);
        } else {
            bytes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist "
                    "version=\"1.0\">\n<dict>\n<key>Kept</key>\n<dict>\n";
            for (const QString& key : std::as_const(keys))
                bytes += "\t<key>" + key.toLatin1() + "</key>\n\t<true/>\n";
            bytes += "</dict>\n</dict>\n</plist>\n";
        }
        const QString path = m_dir.filePath(binary ? "chosen keys binary.plist" : "chosen keys.plist");
        QVERIFY(writeAll(path, bytes));
        const qint64 before = prefs::keysCompared();
        plist doc(path);
        QVERIFY2(!doc.error, qPrintable(doc.errorMessage));
        plistDict& kept = doc.root->child("Kept");
        QCOMPARE(kept.count(), Keys);
        for (const QString& key : std::as_const(keys))
            QVERIFY2(kept.GetBoolean(key), qPrintable(key));
        const qint64 compared = prefs::keysCompared() - before;
        QVERIFY2(compared <= 40 * qint64(Keys),
                 qPrintable(QString("%1 keys compared for %2 keys").arg(compared).arg(Keys)));
        QFile::remove(path + " temp");
    }
};

QTEST_GUILESS_MAIN(TestPlistBounds)
#include "tst_plistbounds.moc"
