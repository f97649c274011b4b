/*
 * Drives the reading, writing, naming and listing of import presets through the functions of
 * ImportPreset.h. Fixtures are read in place, while whatever a test writes goes into a temporary
 * folder of its own, so the fixtures stay as they are and the tests can run in any order. A preset
 * is checked twice over: as the values read into an ImportPreset and as the bytes written back to
 * disk. Failures must return false and also fill the error text.
 */
#include "TestData.h"
#include "import/ImportPreset.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString fixture(const QString& name)
{
    return QStringLiteral(KAV_TEST_DATA_DIR "/import/presets/") + name;
}

// An unreadable file gives the same empty array as an empty one, so the tests first verify that
// the files they compare were read, copied or written.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QVERIFY returns from this helper alone: the failure is recorded, but the calling test goes on to
// its next line. The file is closed when the QFile goes out of scope.
void touch(const QString& path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

} // namespace

class TestImportPreset : public QObject
{
    Q_OBJECT
private slots:
    // The seven-line preset reads as TAB, header on and four fields, and writing it unchanged gives the same bytes.
    void roundTrip()
    {
        importer::ImportPreset preset;
        QVERIFY(importer::readImportPreset(fixture("roster-tab"), &preset));
        QCOMPARE(preset.delimiter, QStringLiteral("\t"));
        QVERIFY(preset.ignoreFirstLine);
        // The list stands in parentheses because the preprocessor would otherwise split the
        // macro's arguments at the commas inside the braces.
        QCOMPARE(preset.fields, (QStringList{"First Name", "Last Name", "<ignore>", "Password"}));

        QTemporaryDir dir;
        const QString copy = dir.filePath("roster-tab");
        QVERIFY(importer::writeImportPreset(copy, preset));
        QCOMPARE(bytesOf(copy), bytesOf(fixture("roster-tab")));
    }

    void damagedFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<bool>("ignoreFirstLine");
        QTest::addColumn<QStringList>("fields");
        // CR line ends, a header option in capitals, text on line 3, a blank field line, a repeated heading and
        // one that the window does not offer: all read as written.
        QTest::newRow("CR line ends and odd lines")
            << "damaged-cr"
            << "," << true << QStringList{"First Name", "User ID", "User ID", "No Such Heading"};
        // A file that ends before its field lines is still a valid preset with an empty field
        // list, and a delimiter that is not known comes back as written, here "|".
        QTest::newRow("three lines, unknown delimiter") << "three-lines"
                                                        << "|" << false << QStringList{};
    }
    void damagedFiles()
    {
        QFETCH(QString, file);
        QFETCH(QString, delimiter);
        QFETCH(bool, ignoreFirstLine);
        QFETCH(QStringList, fields);
        importer::ImportPreset preset;
        QVERIFY(importer::readImportPreset(fixture(file), &preset));
        QCOMPARE(preset.delimiter, delimiter);
        QCOMPARE(preset.ignoreFirstLine, ignoreFirstLine);
        QCOMPARE(preset.fields, fields);
    }

    void missingFile()
    {
        importer::ImportPreset preset;
        QString error;
        QVERIFY(!importer::readImportPreset(fixture("no-such-preset"), &preset, &error));
        QVERIFY(!error.isEmpty());
    }

    // A save that cannot finish leaves the preset that was there untouched.
    void failedWriteKeepsOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("kept");
        QVERIFY(QFile::copy(fixture("roster-tab"), path));
        // Without the write right on the folder, no new file can be created in it and no name
        // replaced.
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        importer::ImportPreset preset;
        preset.delimiter = ",";
        preset.fields = {"Username"};
        QString error;
        const bool written = importer::writeImportPreset(path, preset, &error);
        // The right to write comes back before the first check, since QSKIP and QVERIFY leave the
        // function at once and QTemporaryDir could then not remove the copy inside the folder.
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (written)
            QSKIP("the folder stays writable for this user (running as root)");
        QVERIFY(!error.isEmpty());
        QCOMPARE(bytesOf(path), bytesOf(fixture("roster-tab")));
    }

    void names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("plain") << "Class 5 roster" << true;
        QTest::newRow("blanks only") << "   " << true;
        QTest::newRow("None") << "None" << true;
        QTest::newRow("letters outside ASCII") << QString::fromUtf8("Årskurs 7ä") << true;
        QTest::newRow("a dot inside") << "roster.2026" << true;
        QTest::newRow("slash") << "a/b" << false;
        QTest::newRow("climbs out") << "../evil" << false;
        QTest::newRow("dot dot") << ".." << false;
        QTest::newRow("dot") << "." << false;
        QTest::newRow("hidden") << ".hidden" << false;
        QTest::newRow("line break") << "a\nb" << false;
        QTest::newRow("TAB") << "a\tb" << false;
        // The NUL is added as a QChar because a literal "a\0b" would end at the NUL and test the
        // plain name "a".
        QTest::newRow("NUL") << QString("a") + QChar(0) + "b" << false;
        QTest::newRow("escape") << QString("a") + QChar(0x1b) << false;
    }
    void names()
    {
        QFETCH(QString, name);
        QFETCH(bool, allowed);
        QString message;
        QString explanation;
        QCOMPARE(importer::presetNameAllowed(name, &message, &explanation), allowed);
        // Both texts are filled exactly when the name is refused; an allowed name must leave them
        // empty.
        QCOMPARE(message.isEmpty(), allowed);
        QCOMPARE(explanation.isEmpty(), allowed);
    }

    // Menus list the visible items in folder order; a name is in use when any item, hidden ones too, has it in any
    // letter case.
    void folderListing()
    {
        QTemporaryDir dir;
        touch(dir.filePath("Staff"));
        touch(dir.filePath("Class 5"));
        touch(dir.filePath(".Secret"));
        QVERIFY(QDir(dir.path()).mkdir("Archive"));
        // "Archive" is a folder, made last, yet it is listed like a preset and comes first by
        // name; ".Secret" is left out.
        QCOMPARE(importer::presetNames(dir.path()), (QStringList{"Archive", "Class 5", "Staff"}));
        QCOMPARE(importer::presetNameUses(dir.path(), "staff"), 1);
        QCOMPARE(importer::presetNameUses(dir.path(), ".secret"), 1);
        // The whole name has to match: "Class" is not a use of "Class 5". A folder that does not
        // exist, as in the next check, counts as holding no names.
        QCOMPARE(importer::presetNameUses(dir.path(), "Class"), 0);
        QCOMPARE(importer::presetNameUses(dir.filePath("missing"), "Staff"), 0);
    }
};

QTEST_GUILESS_MAIN(TestImportPreset)
#include "tst_importpreset.moc"
