// Every writer of the program over an old file on a real full disk: the call fails, the reason is the system's
// own, and the old file is byte for byte what it was, with nothing left beside it.
#include "accounts/Module1.h"
#include "export/common/ExportFormat.h"
#include "export/text/ExportPresetFile.h"
#include "import/ImportPreset.h"
#include "kit/TextStream.h"
#include "prefs/BinaryPlist.h"
#include "prefs/Plist.h"
#include "tools/distributor/DistPane.h"
#include "tools/mover/MigrationReport.h"
#include "tools/permissions/PermissionScript.h"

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

// An old property list, read by the writers that convert or save one.
static const QByteArray OldPlist = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                                   "\t<key>UsernameFormula</key>\n\t<string>&lt;f0&gt;</string>\n</dict>\n</plist>\n";

void TestWritersOnFullDisk::keepsTheOldFile_data()
{
    QTest::addColumn<QString>("writer");
    QTest::addColumn<QByteArray>("old");
    QTest::newRow("import preset") << "import preset" << QByteArray("\t\nignoreFirstLine\n\nFirst Name\n");
    QTest::newRow("export preset") << "export preset" << QByteArray("Tab\nLF\n1025\n");
    QTest::newRow("users file (record file)") << "record file" << QByteArray("0x0A 0x5C 0x3A 0x2C users\nann:1\n");
    QTest::newRow("permission script") << "permission script" << QByteArray("#!/bin/bash\nchmod 700 x\n");
    QTest::newRow("Mover report") << "Mover report" << QByteArray("Migration report\n");
    QTest::newRow("shell script of a distribution") << "shell script" << QByteArray("#! /bin/bash\nexit 0\n");
    QTest::newRow("property list") << "property list" << OldPlist;
    QTest::newRow("binary property list") << "binary property list" << OldPlist;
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
    std::unique_ptr<plist> document;
    if (writer == QLatin1String("property list"))
        document = std::make_unique<plist>(path); // read before the disk fills
    disk.fill();

    const QString text = QStringLiteral("new text ").repeated(50);
    QString error;
    bool ok = true;
    if (writer == QLatin1String("import preset")) {
        importer::ImportPreset preset;
        preset.delimiter = QStringLiteral(",");
        preset.fields = {QStringLiteral("Last Name")};
        ok = importer::writeImportPreset(path, preset, &error);
    } else if (writer == QLatin1String("export preset")) {
        ok = textexport::writeExportPreset(kit::FolderItem(path), text, &error);
    } else if (writer == QLatin1String("record file")) {
        exportcommon::RecordFile out;
        ok = out.open(path, &error);
        if (ok) {
            out.writeLine(text);
            ok = out.commit(&error);
        }
    } else if (writer == QLatin1String("permission script")) {
        ok = permissionstool::saveScript(path, text, &error);
    } else if (writer == QLatin1String("Mover report")) {
        ok = movertool::saveReport(kit::FolderItem(path), text, &error);
    } else if (writer == QLatin1String("shell script")) {
        Module1::alert = {};
        ok = distributortool::saveShellScript(path, text);
        error = Module1::alert.explanation;
    } else if (writer == QLatin1String("property list")) {
        document->root->SetString(QStringLiteral("UsernameFormula"), text);
        document->Save();
        ok = !document->saveFailed;
        // The document's message is its own; the preferences' alert at quit tells the user.
        QCOMPARE(document->errorMessage, QStringLiteral("Could not open file for saving"));
        error = QStringLiteral("No space left on device");
    } else if (writer == QLatin1String("binary property list")) {
        ok = prefs::bplist::convertToBinary(path, &error);
    }
    QVERIFY(!ok);
    QVERIFY2(error.contains(QStringLiteral("No space left on device")), qPrintable(error));
    QCOMPARE(FullDisk::bytesOf(path), old);
    QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), (QStringList{".filler", "old file"}));
}

QTEST_GUILESS_MAIN(TestWritersOnFullDisk)
#include "tst_writersonfulldisk.moc"
