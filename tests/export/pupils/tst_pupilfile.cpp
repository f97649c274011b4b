// The pupil file of each product, byte for byte, in every password mode; the template's shape; the enciphered line.
#include "export/pupils/PupilFile.h"

#include "PupilsTestSupport.h"
#include "TestData.h"
#include "export/pupils/PupilWriter.h"
#include "kit/Cipher.h"

#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace exportpupils;
using namespace pupilstest;

// Runs the pupil export into a temporary folder and compares what it leaves with stored golden
// data, then checks the text functions beneath it directly. The export tests hand over their input
// through global state: the table rows, the kept passwords, the options that the product's profile
// points to, and the target folder in Module1::fim. All of it has to be set before
// RunPupilWriter() is called. The direct tests need no folder; they check that filling in a
// password leaves every other line of the template at its number.
Q_DECLARE_METATYPE(exportpupils::Product)

class TestPupilFile : public QObject
{
    Q_OBJECT

private slots:
    // The golden pictures record permission bits, so the mask is fixed rather than taken from
    // whoever starts the test: a file created with mode 0666 ends up as 0644.
    void initTestCase() { ::umask(022); }
    // Qt Test calls this before each data row too, so every row starts from a fresh one-row table.
    void init() { freshTable(1); }

    void writtenFileMatchesGoldenFile_data();
    void writtenFileMatchesGoldenFile();
    void wholeExportMatchesGoldenPicture_data();
    void wholeExportMatchesGoldenPicture();
    void templateShape_data();
    void templateShape();
    void encipheredLineIsOneLineThatDeciphers();
    void emptyPasswordKeepsTheLineCount();
};

void TestPupilFile::writtenFileMatchesGoldenFile_data()
{
    QTest::addColumn<Product>("product");
    QTest::addColumn<bool>("pupilChooses");
    QTest::addColumn<bool>("encrypt");
    QTest::addColumn<QString>("golden");
    QTest::addColumn<QString>("fileName");

    const Product tw = Product::Tapwright;
    const Product ld = Product::Lexidrill;
    QTest::newRow("Tapwright plain") << tw << false << false << "tapwright-plain"
                                     << "Ann Smith.twp";
    QTest::newRow("Tapwright pupil chooses") << tw << true << false << "tapwright-pupil-chooses"
                                             << "Ann Smith.twp";
    QTest::newRow("Tapwright enciphered") << tw << false << true << "tapwright-enciphered"
                                          << "Ann Smith.twp";
    // Expects the same golden file as the row with only pupilChooses set: the encrypt option must
    // change nothing once the pupil chooses.
    QTest::newRow("Tapwright both boxes: the pupil chooses") << tw << true << true << "tapwright-pupil-chooses"
                                                             << "Ann Smith.twp";
    QTest::newRow("Lexidrill plain") << ld << false << false << "lexidrill-plain"
                                     << "Ann Smith";
    QTest::newRow("Lexidrill pupil chooses") << ld << true << false << "lexidrill-pupil-chooses"
                                             << "Ann Smith";
    QTest::newRow("Lexidrill enciphered") << ld << false << true << "lexidrill-enciphered"
                                          << "Ann Smith";
    QTest::newRow("Lexidrill both boxes: the pupil chooses") << ld << true << true << "lexidrill-pupil-chooses"
                                                             << "Ann Smith";
}

// The whole writer with a one-row table, the password kept from the import as it would be.
void TestPupilFile::writtenFileMatchesGoldenFile()
{
    QFETCH(Product, product);
    QFETCH(bool, pupilChooses);
    QFETCH(bool, encrypt);
    QFETCH(QString, golden);
    QFETCH(QString, fileName);

    QTemporaryDir dir;
    setRow(1, "Ann Smith");
    // The umlaut and the sharp s take two bytes each in UTF-8, so these 8 characters become 10
    // bytes and a wrong encoding shows up in the comparison.
    UsersModule::ipassword[1] = QStringLiteral("Grüße-7a");
    // The profile holds pointers to the product's option variables. Both are written for every
    // data row, so neither keeps a value from the row before.
    const ProductProfile& p = profile(product);
    *p.pupilChoose = pupilChooses;
    *p.encrypt = encrypt;
    Module1::fim = kit::FolderItem(dir.path());

    const PupilRunResult result = RunPupilWriter(product);
    QCOMPARE(result.end, PupilRunEnd::Finished);
    QCOMPARE(result.written, 1);
    const QByteArray expected = readFile(QStringLiteral(KAV_TEST_DATA_DIR "/export/pupils/") + golden);
    // Without this check an empty golden value would let an empty output pass.
    QVERIFY(!expected.isEmpty());
    QCOMPARE(readFile(dir.filePath(fileName)), expected);
    // The listing must hold this one name, so a leftover working file or an unwanted class folder
    // fails the test.
    QCOMPARE(tree(dir.path()), QStringList{fileName});

    kit::FolderItem file(dir.filePath(fileName));
    QCOMPARE(file.macType(), "Ppil");
    QCOMPARE(file.macCreator(), product == Product::Tapwright ? "Tpwr" : "LDpl");
}

void TestPupilFile::wholeExportMatchesGoldenPicture_data()
{
    QTest::addColumn<Product>("product");
    QTest::addColumn<bool>("pupilChooses");
    QTest::addColumn<bool>("encrypt");
    QTest::addColumn<bool>("useASIP");
    QTest::addColumn<QString>("fixedClass");
    QTest::addColumn<int>("repeats");
    QTest::addColumn<QString>("golden");

    const Product tw = Product::Tapwright;
    const Product ld = Product::Lexidrill;
    QTest::newRow("Tapwright plain, imported groups")
        << tw << false << false << true << "" << 0 << "picture-tapwright-groups";
    // With two repeats each row makes two files, and neither imported groups nor a fixed class is
    // used, so they belong directly in the chosen folder.
    QTest::newRow("Tapwright plain, repeats in the chosen folder")
        << tw << false << false << false << "" << 2 << "picture-tapwright-repeats";
    QTest::newRow("Lexidrill enciphered, a fixed class")
        << ld << false << true << false << "Year 5" << 0 << "picture-lexidrill-fixed";
    QTest::newRow("Lexidrill, the pupil chooses, imported groups")
        << ld << true << false << true << "" << 0 << "picture-lexidrill-groups";
}

// A whole export of a small table: every file and folder it leaves, with their permission bits and extended
// attributes (the type and creator codes) and every file's bytes, and a pupil file that was there before kept as
// it was.
void TestPupilFile::wholeExportMatchesGoldenPicture()
{
    QFETCH(Product, product);
    QFETCH(bool, pupilChooses);
    QFETCH(bool, encrypt);
    QFETCH(bool, useASIP);
    QFETCH(QString, fixedClass);
    QFETCH(int, repeats);
    QFETCH(QString, golden);

    QTemporaryDir dir;
    freshTable(4);
    // The tag gives each repeat its own name: "Cy<r>" becomes "Cy1", "Cy2". Without it the repeats
    // would share one name and only the first would be written.
    const QString placeholder = repeats ? "<r>" : "";
    setRow(1, "Ann Smith" + placeholder);
    setRow(2, "Bo" + placeholder, "5A");
    setRow(3, "Cy" + placeholder, "5A");
    setRow(4, "Dee" + placeholder, "5 B");
    const QStringList passwords{"Grüße-7a", "pw:2", "pw 3", "pw4"};
    // Table rows count from 1, the list from 0.
    for (int row = 1; row <= 4; ++row)
        UsersModule::ipassword[row] = passwords.at(row - 1);
    Module1::urpt = repeats;
    const ProductProfile& p = profile(product);
    *p.pupilChoose = pupilChooses;
    *p.encrypt = encrypt;
    *p.useASIP = useASIP;
    *p.group = fixedClass;
    // Cy's file is there before the run, in the folder the run puts it in.
    const QString cyFolder = useASIP ? "5A" : fixedClass;
    // mkpath() fails on an empty path, so "." stands for the chosen folder itself.
    QVERIFY(QDir(dir.path()).mkpath(cyFolder.isEmpty() ? "." : cyFolder));
    // With repeats only the first of Cy's files is put there; "Cy2" must still be written.
    const QString cy = pupilFileName(p, repeats ? "Cy1" : "Cy");
    // The content must not be empty: an empty file at a pupil's name is reported as in the way
    // instead of being kept silently.
    QVERIFY(writeFile(dir.path() + "/" + (cyFolder.isEmpty() ? cy : cyFolder + "/" + cy), "used by the pupil"));
    Module1::fim = kit::FolderItem(dir.path());

    const PupilRunResult result = RunPupilWriter(product);
    QCOMPARE(result.end, PupilRunEnd::Finished);
    QCOMPARE(result.kept, 1);
    // Zero repeats still means one file per row, and Cy's kept file is not counted: 4 * 1 - 1 = 3,
    // or 4 * 2 - 1 = 7 with two repeats.
    QCOMPARE(result.written, 4 * qMax(repeats, 1) - 1);
    QVERIFY(!Module1::alert.pending);
    QVERIFY(matchesGoldenPicture(dir.path(), golden));
}

void TestPupilFile::templateShape_data()
{
    QTest::addColumn<Product>("product");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("passwordLine");
    QTest::newRow("Tapwright") << Product::Tapwright << 201 << 3;
    QTest::newRow("Lexidrill") << Product::Lexidrill << 61 << 5;
}

// The placeholder is the whole password line and the only "password" of the template in any letter case, so that
// the line filled is that line and no other.
void TestPupilFile::templateShape()
{
    QFETCH(Product, product);
    QFETCH(int, lines);
    QFETCH(int, passwordLine);
    const QString& text = templateText(product);
    // Carriage returns separate the lines and none follows the last, so 201 lines hold 200 of
    // them.
    QCOMPARE(text.count(QLatin1Char('\r')), lines - 1);
    QVERIFY(!text.contains(QLatin1Char('\n')));
    QVERIFY(!text.endsWith(QLatin1Char('\r')));
    const QStringList split = text.split(QLatin1Char('\r'));
    QCOMPARE(split.at(passwordLine - 1), "Password");
    QCOMPARE(text.count(QStringLiteral("password"), Qt::CaseInsensitive), 1);
    QCOMPARE(profile(product).passwordLine, passwordLine);

    const QByteArray bytes = pupilFileBytes(product, QStringLiteral("pässword"));
    // The template has no ending after its last line, so pupilFileBytes() has to add it.
    QVERIFY(bytes.endsWith(QByteArray(TextFileLineEnding)));
    QCOMPARE(QString::fromUtf8(bytes).split(QLatin1Char('\r')).at(passwordLine - 1), "pässword");
}

void TestPupilFile::encipheredLineIsOneLineThatDeciphers()
{
    // The 200 characters give 268 characters of Base64, long enough to expose an encoder that
    // wraps its output. A wrapped password would push all later lines of the file down.
    for (const QString& password : {QStringLiteral("a"), QStringLiteral("Grüße-7a"), QString(200, QLatin1Char('x'))}) {
        const QString line = encipheredPassword(password);
        QVERIFY(line.startsWith("EncryptedB:"));
        // Skips the 11 characters of the "EncryptedB:" prefix.
        const QString base64 = line.mid(11);
        QVERIFY(!base64.contains('\n') && !base64.contains('\r'));
        // The enciphered bytes are as many as the password's UTF-8 bytes, with no padding or
        // header. The abort option returns an empty array on an invalid character, so bad Base64
        // fails here as well.
        QCOMPARE(QByteArray::fromBase64(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors).size(),
                 password.toUtf8().size());
        // Deciphers with a literal key, which matches only while the key setting has its standard
        // value; the setting is therefore changed after this loop.
        QCOMPARE(QString::fromUtf8(kit::Decrypt(kit::Base64Decode(base64), "quarnibel", 0)), password);
    }
    // The key is a setting: a changed key gives another line.
    const QString standard = encipheredPassword("Grüße-7a");
    Module1::PupilCipherKey = QStringLiteral("another key");
    QVERIFY(encipheredPassword("Grüße-7a") != standard);
}

void TestPupilFile::emptyPasswordKeepsTheLineCount()
{
    for (Product product : {Product::Tapwright, Product::Lexidrill}) {
        const QString text = QString::fromUtf8(pupilFileBytes(product, passwordLineText(PasswordMode::Plain, "")));
        // This also requires that the ending added to the file holds no carriage return.
        QCOMPARE(text.count('\r'), templateText(product).count('\r'));
        // split() keeps empty parts, so the emptied password line still has its own index.
        QCOMPARE(text.split('\r').at(profile(product).passwordLine - 1), "");
    }
}

// Starts the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestPupilFile)
#include "tst_pupilfile.moc"
