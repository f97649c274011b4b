// Every writer of the program over an old file on a real full disk: the call fails, the reason is the system's
// own, and the old file is byte for byte what it was, with nothing left beside it.
#include "support/EveryWriter.h"
#include "support/FullDisk.h"

#include <QDir>
#include <QTest>

class TestWritersOnFullDisk : public QObject
{
    Q_OBJECT

private slots:
    void keepsTheOldFile_data();
    void keepsTheOldFile();
};

void TestWritersOnFullDisk::keepsTheOldFile_data()
{
    QTest::addColumn<QString>("writer");
    QTest::addColumn<QByteArray>("old");
    for (const everywriter::Writer& writer : everywriter::writers())
        QTest::newRow(writer.name) << QString::fromLatin1(writer.name) << writer.old;
}

void TestWritersOnFullDisk::keepsTheOldFile()
{
    QFETCH(QString, writer);
    QFETCH(QByteArray, old);
    FullDisk disk;
    if (!disk.ready())
        QSKIP(qPrintable(disk.skipReason()));
    QVERIFY(disk.place(QStringLiteral("old file"), old));
    const QString path = disk.filePath(QStringLiteral("old file"));
    // A property list is read before the disk fills.
    std::unique_ptr<plist> document;
    if (writer == QLatin1String("property list"))
        document = std::make_unique<plist>(path);
    disk.fill();

    QString error;
    bool ok = true;
    if (document) {
        document->root->SetString(QStringLiteral("UsernameFormula"), QStringLiteral("new text ").repeated(50));
        document->Save();
        ok = !document->saveFailed;
        // The document's message is its own; the reason goes to the preferences' alert at quit.
        QCOMPARE(document->errorMessage, QStringLiteral("Could not open file for saving"));
        error = document->saveReason;
    } else {
        ok = everywriter::write(writer, path, &error);
    }
    QVERIFY(!ok);
    QVERIFY2(error.contains(QStringLiteral("No space left on device")), qPrintable(error));
    QCOMPARE(FullDisk::bytesOf(path), old);
    QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), (QStringList{".filler", "old file"}));
}

QTEST_GUILESS_MAIN(TestWritersOnFullDisk)
#include "tst_writersonfulldisk.moc"
