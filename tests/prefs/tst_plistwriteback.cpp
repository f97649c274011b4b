#include "PlistDescribe.h"
#include "TestData.h"
#include "kit/FileName.h"
#include "prefs/BinaryPlist.h"
#include "prefs/Plist.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <ctime>

// What either writer of the preferences document writes is what its reader reads: a file name's byte that is no
// UTF-8, and the dates at the edge of what the reader takes, through the XML and the binary writer, and read again
// by Python's plistlib, which reads what other programs read.
class TestPlistWriteBack : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    static QByteArray readAll(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static void writeAll(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), bytes.size());
    }

    // Runs a script of Python's plistlib on the file (sys.argv[1]); its standard error when it fails.
    static QString plistlib(const QString& script, const QString& path)
    {
        QProcess run;
        run.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path});
        if (!run.waitForFinished(60000))
            return QStringLiteral("python3 did not finish");
        if (run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0)
            return QString::fromUtf8(run.readAllStandardError()) + QStringLiteral(" (exit %1)").arg(run.exitCode());
        return QString();
    }

    static QString pupilFolder() { return kit::decodeFileName(QByteArrayLiteral("/srv/Sch\xfcler")); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // A clock with summer time and a day that ends before UTC's: a date taken through local time would show.
        qputenv("TZ", "Pacific/Kiritimati");
        ::tzset();
        if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
            QSKIP("/usr/bin/python3 is not installed: what plistlib reads cannot be checked");
    }

    // An XML list keeps a name with a byte that is no UTF-8 as the name's own bytes, in a key and in a value: this
    // reader gives the name back, and plistlib reads the file whole, those bytes included.
    void aNameThatIsNoTextComesBackFromXml()
    {
        const QString path = m_dir.filePath(QStringLiteral("xml-name.plist"));
        QFile::remove(path);
        const QString name = pupilFolder();
        {
            plist doc(path);
            doc.root->SetString(QStringLiteral("MoverSFolder"), name);
            doc.root->SetString(name, QStringLiteral("keyed by the name"));
            doc.root->SetString(QStringLiteral("After"), QStringLiteral("kept"));
            doc.Save();
            QVERIFY2(!doc.saveFailed, qPrintable(doc.saveReason));
        }
        QVERIFY(!readAll(path).contains("Sch?ler"));
        plist back(path);
        QVERIFY2(!back.error, qPrintable(back.errorMessage));
        QCOMPARE(back.root->GetString(QStringLiteral("MoverSFolder")), name);
        QCOMPARE(back.root->GetString(name), QStringLiteral("keyed by the name"));
        QCOMPARE(back.root->GetString(QStringLiteral("After")), QStringLiteral("kept"));
        const QString problem = plistlib(QStringLiteral("import plistlib, sys\n"
                                                        "d = plistlib.load(open(sys.argv[1], 'rb'))\n"
                                                        "assert d['MoverSFolder'] == b'/srv/Sch\\xfcler', d\n"
                                                        "assert d['After'] == 'kept', d\n"),
                                         path);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    // Where the form cannot give the text back, the save is refused with a reason that names the entry, and the
    // file stays byte for byte as it was: a binary list (whose strings are whole characters, and which plistlib and
    // this reader refuse whole for one lone surrogate), and in XML a text of lone surrogates that no name's decoding
    // makes (its bytes would read back as another text).
    void aTextTheFormCannotHoldIsRefusedAndTheOldFileKept_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("text");
        QTest::newRow("binary list, a name's byte")
            << QStringLiteral(KAV_TEST_DATA_DIR "/prefs/binary/dates.plist") << pupilFolder();
        QTest::newRow("xml list, surrogates that spell UTF-8")
            << QStringLiteral(KAV_TEST_DATA_DIR "/prefs/preferences/Kavrelund Preferences.plist")
            << (QStringLiteral("/srv/Sch") + QChar(char16_t(0xDCC3)) + QChar(char16_t(0xDCBC)) + QStringLiteral("ler"));
    }
    void aTextTheFormCannotHoldIsRefusedAndTheOldFileKept()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, text);
        const QString path = m_dir.filePath(QStringLiteral("refused.plist"));
        QFile::remove(path);
        const QByteArray before = readAll(fixture);
        QVERIFY(!before.isEmpty());
        writeAll(path, before);
        {
            plist doc(path);
            QVERIFY2(!doc.error, qPrintable(doc.errorMessage));
            doc.root->SetString(QStringLiteral("MoverSFolder"), text);
            doc.Save();
            QVERIFY(doc.saveFailed);
            QVERIFY2(doc.saveReason.contains(QStringLiteral("“MoverSFolder”")), qPrintable(doc.saveReason));
            QVERIFY2(doc.saveReason.contains(QStringLiteral("\\x")), qPrintable(doc.saveReason));
            doc.Cleanup();
        }
        QCOMPARE(readAll(path), before);
        const QString problem =
            plistlib(QStringLiteral("import plistlib, sys\nplistlib.load(open(sys.argv[1], 'rb'))\n"), path);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    // Binary dates up to the last second of year 9999 (a common "never") are read as they are and written back as
    // read, through the binary writer (a load and a save) and through the XML writer (its text read back and
    // written as binary again); plistlib reads the saved binary file's dates as the original's.
    void datesAtTheEndOfYear9999ComeBackAsRead()
    {
        const QString fixture = QStringLiteral(KAV_TEST_DATA_DIR "/prefs/binary/dates-year-9999.plist");
        const QString path = m_dir.filePath(QStringLiteral("Kavrelund Preferences.plist"));
        QFile::remove(path);
        writeAll(path, readAll(fixture));
        {
            plist doc(path);
            QVERIFY2(!doc.error, qPrintable(doc.errorMessage));
            QVERIFY(doc.isBinary);
            QCOMPARE(doc.root->GetDate(QStringLiteral("never")),
                     QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), QTimeZone::utc()));
            QCOMPARE(doc.root->GetDate(QStringLiteral("lastDayNoon")),
                     QDateTime(QDate(9999, 12, 31), QTime(12, 0, 0, 500), QTimeZone::utc()));
            doc.Save();
            QVERIFY2(!doc.saveFailed, qPrintable(doc.saveReason));
            doc.Cleanup();
        }
        const QString sameAsOriginal = QStringLiteral("import plistlib, sys\n"
                                                      "a = plistlib.load(open(sys.argv[1], 'rb'))\n"
                                                      "b = plistlib.load(open('%1', 'rb'))\n"
                                                      "assert a == b, (a, b)\n")
                                           .arg(fixture);
        QString problem = plistlib(sameAsOriginal, path);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));

        // The XML writer: its file reads back to the same tree, plistlib reads it whole, and the binary list
        // written from what it read holds the original's dates.
        const auto tree = prefs::bplist::read(readAll(fixture));
        QVERIFY(tree);
        const QString xml = m_dir.filePath(QStringLiteral("dates.xml.plist"));
        writeAll(xml, prefs::bplist::xmlText(*tree));
        plist text(xml);
        QVERIFY2(!text.error, qPrintable(text.errorMessage));
        QCOMPARE(describeTree(*text.root), describeTree(*tree));
        problem = plistlib(QStringLiteral("import plistlib, sys\n"
                                          "d = plistlib.load(open(sys.argv[1], 'rb'))\n"
                                          "assert d['never'] == b'9999-12-31T23:59:59+00:00', d\n"),
                           xml);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        const QString again = m_dir.filePath(QStringLiteral("dates.again.plist"));
        writeAll(again, prefs::bplist::write(*text.root));
        problem = plistlib(sameAsOriginal, again);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }
};

QTEST_GUILESS_MAIN(TestPlistWriteBack)
#include "tst_plistwriteback.moc"
