#include "tools/distributor/DistScript.h"

#include "kit/Places.h"
#include "kit/Shell.h"

#include "DistTestSupport.h"
#include "support/FullDisk.h"
#include "TestData.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace distributortool;

class TestDistScript : public QObject
{
    Q_OBJECT

private:
    static ScriptValues welcome(int copydelete, bool setOwner)
    {
        ScriptValues v;
        v.parentPath = QStringLiteral("/Users");
        v.sourcePath = QStringLiteral("/Shared/Welcome Letter.txt");
        v.sourceName = QStringLiteral("Welcome Letter.txt");
        v.subfolder = QStringLiteral("/Documents/");
        v.cpoptions = QStringLiteral("-a");
        v.folders = {quotedName(QStringLiteral("alice")), quotedName(QStringLiteral("bob"))};
        v.copydelete = copydelete;
        v.setOwner = setOwner;
        v.endToken = QStringLiteral("0123456789abcdef0123456789abcdef");
        return v;
    }

private slots:
    void init()
    {
        // The helper lies beside the program's executable; the golden scripts name it where an installed copy has it.
        kit::places::setToolOverride(QStringLiteral("kav-safeop"),
                                     QStringLiteral("/opt/Kavrelund/Kavrelund.app/Contents/MacOS/kav-safeop"));
    }

    void cleanup()
    {
        kit::places::clearOverrides();
    }

    // The script other programs (sudo, bash, a saved .sh) get, byte for byte, for each mode and owner flag.
    void goldenScripts_data()
    {
        QTest::addColumn<int>("copydelete");
        QTest::addColumn<bool>("setOwner");
        QTest::addColumn<QString>("golden");
        QTest::newRow("copy to") << 0 << false << "copy.sh";
        QTest::newRow("copy to, owner") << 0 << true << "copy-owner.sh";
        QTest::newRow("delete then copy to") << 1 << false << "delete-copy.sh";
        QTest::newRow("delete then copy to, owner") << 1 << true << "delete-copy-owner.sh";
        QTest::newRow("delete from") << 2 << false << "delete.sh";
        QTest::newRow("delete from, owner") << 2 << true << "delete-owner.sh";
    }

    void goldenScripts()
    {
        QFETCH(int, copydelete);
        QFETCH(bool, setOwner);
        QFETCH(QString, golden);
        QCOMPARE(distributionScript(welcome(copydelete, setOwner)), readFixture("scripts/" + golden));
    }

    // Every value that reaches the script is quoted: names, paths and options holding the shell's own characters,
    // a sub-path without its last "/", and an item whose name holds a "/".
    void goldenScriptWithAwkwardValues()
    {
        ScriptValues v;
        v.parentPath = QStringLiteral("/srv/home \"staff\"/");
        v.sourcePath = QStringLiteral("/src/$HOME `id` \\ a.txt");
        v.sourceName = QStringLiteral("$HOME `id` \\ a/b.txt");
        v.subfolder = QStringLiteral("/My Docs");
        v.cpoptions = QStringLiteral("-a  -v it's $x");
        v.folders = {quotedName(QStringLiteral("o\"dd")), quotedName(QStringLiteral("$x `y` \\z")),
                     quotedName(QStringLiteral("-rf"))};
        v.copydelete = 1;
        v.setOwner = true;
        v.endToken = QStringLiteral("0123456789abcdef0123456789abcdef");
        QCOMPARE(distributionScript(v), readFixture("scripts/awkward.sh"));
    }

    // The tools come from the tool-path table; a path that needs quoting is quoted.
    void toolsFromTheTable()
    {
        kit::places::setToolOverride(QStringLiteral("chown"), QStringLiteral("/opt/stand ins/chown"));
        kit::places::setToolOverride(QStringLiteral("rm"), QStringLiteral("/opt/bin/rm"));
        const QString script = distributionScript(welcome(1, true));
        QVERIFY(script.contains(QLatin1String(" --chown '/opt/stand ins/chown' --")));
        QVERIFY(script.contains(QLatin1String(" --cp /bin/cp ")));
        QVERIFY(script.contains(QLatin1String("| /opt/Kavrelund/Kavrelund.app/Contents/MacOS/kav-safeop distribute ")));
    }

    void escaping_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("plain") << "alice" << "alice";
        QTest::newRow("blank") << "Carol Smith" << "Carol Smith";
        QTest::newRow("double quote") << "o\"dd" << "o\\\"dd";
        QTest::newRow("dollar") << "$HOME" << "\\$HOME";
        QTest::newRow("backquote") << "`id`" << "\\`id\\`";
        QTest::newRow("backslash") << "a\\b" << "a\\\\b";
        QTest::newRow("single quote and bang kept") << "it's!" << "it's!";
    }

    void escaping()
    {
        QFETCH(QString, text);
        QFETCH(QString, escaped);
        QCOMPARE(escapedForDoubleQuotes(text), escaped);
        QCOMPARE(quotedName(text), "\"" + escaped + "\"");
    }

    void optionWords_data()
    {
        QTest::addColumn<QString>("options");
        QTest::addColumn<QString>("words");
        QTest::newRow("default") << "-a" << "-a";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("two options") << "-a -v" << "-a -v";
        QTest::newRow("blanks collapse") << "  -a   -v " << "-a -v";
        QTest::newRow("long option") << "--preserve=mode,timestamps" << "--preserve=mode,timestamps";
        QTest::newRow("variable") << "-a $x" << "-a '$x'";
        QTest::newRow("single quote") << "it's" << "'it'\\''s'";
        QTest::newRow("separator") << "-a;rm" << "'-a;rm'";
    }

    void optionWords()
    {
        QFETCH(QString, options);
        QFETCH(QString, words);
        QCOMPARE(distributortool::optionWords(options), words);
    }

    // Options that would send cp's copy to a target of its own, or follow a user's link to a folder, refuse the job;
    // an argument that only looks like one (a backup suffix, a word after "--") does not.
    void copyOptionRefusal_data()
    {
        QTest::addColumn<QString>("options");
        QTest::addColumn<QString>("refused");
        QTest::newRow("default") << "-a" << "";
        QTest::newRow("-t in a cluster") << "-at /tmp" << "-t";
        QTest::newRow("-T") << "-a -T" << "-T";
        QTest::newRow("long target") << "--target-directory=/tmp" << "--target-directory=/tmp";
        QTest::newRow("abbreviated no-target") << "--no-target" << "--no-target";
        QTest::newRow("suffix -T") << "-a -S -T" << "";
        QTest::newRow("suffix in the cluster") << "-aSt" << "";
        QTest::newRow("long suffix word") << "--suffix -t" << "";
        QTest::newRow("after --") << "-a -- -t" << "";
        QTest::newRow("following a user's link to a folder") << "-a --keep-directory-symlink"
                                                             << "--keep-directory-symlink";
        QTest::newRow("abbreviated keep-directory-symlink") << "-a --keep" << "--keep";
    }
    void copyOptionRefusal()
    {
        QFETCH(QString, options);
        QFETCH(QString, refused);
        const QString message = distributortool::copyOptionRefusal(options);
        if (refused.isEmpty())
            QCOMPARE(message, QString());
        else
            QVERIFY2(message.startsWith("The copy option " + refused + " cannot be used"), qPrintable(message));
    }

    // A job that links instead of copying and gives the copies away would make the source every user's file: -l
    // alone, in a cluster or as --link (abbreviated as cp takes it) refuses it with "Set owner" on; a value that only
    // holds an "l" (a backup suffix, a sparse mode, a word after "--") does not, and neither does -l without it.
    void linkOwnerRefusal_data()
    {
        QTest::addColumn<QString>("options");
        QTest::addColumn<bool>("setOwner");
        QTest::addColumn<QString>("refused");
        QTest::newRow("default") << "-a" << true << "";
        QTest::newRow("-l") << "-l" << true << "-l";
        QTest::newRow("-l in a cluster") << "-alR" << true << "-alR";
        QTest::newRow("--link") << "-a --link" << true << "--link";
        QTest::newRow("abbreviated --link") << "-a --li" << true << "--li";
        QTest::newRow("-l without Set owner") << "-al" << false << "";
        QTest::newRow("suffix l") << "-a -S l" << true << "";
        QTest::newRow("suffix in the cluster") << "-aSl" << true << "";
        QTest::newRow("long suffix word") << "--suffix -l" << true << "";
        QTest::newRow("sparse mode word") << "-a --sparse always" << true << "";
        QTest::newRow("after --") << "-a -- -l" << true << "";
        QTest::newRow("symbolic links") << "-s" << true << "";
    }
    void linkOwnerRefusal()
    {
        QFETCH(QString, options);
        QFETCH(bool, setOwner);
        QFETCH(QString, refused);
        const QString message = distributortool::linkOwnerRefusal(options, setOwner);
        if (refused.isEmpty()) {
            QCOMPARE(message, QString());
        } else {
            QCOMPARE(message, "The copy option " + refused +
                                  " cannot be used together with \"Set owner to destination user folder name\": with "
                                  "it every user's copy is the source's own file, which would be taken from its owner "
                                  "and given to each user in turn. Nothing was changed.");
        }
    }

    // The job's refusal before it runs, from one reading of the copy options: an option that cannot be used refuses
    // it before linking with "Set owner" is considered, wherever each stands, and a word one option takes as its
    // value is neither.
    void jobRefusal_data()
    {
        QTest::addColumn<QString>("options");
        QTest::addColumn<bool>("setOwner");
        QTest::addColumn<QString>("refused");
        QTest::addColumn<bool>("linking");
        QTest::newRow("default") << "-a" << true << "" << false;
        QTest::newRow("a target after a link") << "-l -T" << true << "-T" << false;
        QTest::newRow("a target in the link's cluster") << "-lt /tmp" << true << "-t" << false;
        QTest::newRow("a link after a suffix that looks like a target") << "-S -t -l" << true << "-l" << true;
        QTest::newRow("an abbreviated link after a long suffix") << "--suffix -t --li" << true << "--li" << true;
        QTest::newRow("a link followed by a link-following option") << "--link --keep" << false << "--keep" << false;
        QTest::newRow("a link without Set owner") << "-al" << false << "" << false;
    }
    void jobRefusal()
    {
        QFETCH(QString, options);
        QFETCH(bool, setOwner);
        QFETCH(QString, refused);
        QFETCH(bool, linking);
        const QString message = distributortool::jobRefusal(options, setOwner);
        if (refused.isEmpty()) {
            QCOMPARE(message, QString());
            return;
        }
        QVERIFY2(message.startsWith("The copy option " + refused + " cannot be used"), qPrintable(message));
        QCOMPARE(message.contains(QLatin1String("Set owner")), linking);
    }

    // What each cp mode does to an item that exists already in two users' folders, copied as root's staged copy:
    // it is replaced, kept (-n, and -i, which nobody can answer here), kept when newer (-u) or moved to its backup
    // name first (-b, --backup, -S); -t and -T refuse the whole job before any folder.
    void copyModesOntoAnExistingItem_data()
    {
        QTest::addColumn<QString>("options");
        QTest::addColumn<bool>("existingNewer");
        QTest::addColumn<QString>("content");  // of the item afterwards
        QTest::addColumn<QString>("backup");   // the name the old item is kept under, if any
        QTest::addColumn<QString>("message");  // a line the output has exactly once
        QTest::newRow("replaced") << "-a" << false << "new\n" << "" << "";
        QTest::newRow("-n keeps it") << "-a -n" << false << "old\n" << "" << "";
        QTest::newRow("abbreviated --no-clobber") << "-a --no-clob" << false << "old\n" << "" << "";
        QTest::newRow("-i keeps it and says so") << "-ai" << false << "old\n" << ""
                                                 << "The copy option -i cannot ask in this run: an item that exists "
                                                    "already is kept, as with -n";
        QTest::newRow("-u replaces an older one") << "-a -u" << false << "new\n" << "" << "";
        QTest::newRow("-u keeps a newer one") << "-a -u" << true << "old\n" << "" << "";
        QTest::newRow("-u keeps a newer one, times not kept") << "-u" << true << "old\n" << "" << "";
        QTest::newRow("-u replaces an older one, times not kept") << "-u" << false << "new\n" << "" << "";
        QTest::newRow("-b") << "-a -b" << false << "new\n" << "Welcome.txt~" << "";
        QTest::newRow("-b, a numbered one exists") << "-ab" << false << "new\n" << "Welcome.txt.~3~" << "";
        QTest::newRow("--backup=numbered") << "-a --backup=numbered" << false << "new\n" << "Welcome.txt.~1~" << "";
        QTest::newRow("-S suffix") << "-a -S .bak" << false << "new\n" << "Welcome.txt.bak" << "";
        QTest::newRow("--backup=none") << "-a --backup=none" << false << "new\n" << "" << "";
        QTest::newRow("-t refuses") << "-a -t /tmp" << false << "old\n" << ""
                                    << "Refused: the copy option -t cannot be used, each copy goes into the folder "
                                       "the distribution names";
    }
    void copyModesOntoAnExistingItem()
    {
        QFETCH(QString, options);
        QFETCH(bool, existingNewer);
        QFETCH(QString, content);
        QFETCH(QString, backup);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("Welcome.txt"));
        QVERIFY(writeFile(source, "new\n"));
        QFile sourceFile(source);
        QVERIFY(sourceFile.open(QIODevice::ReadOnly));
        QVERIFY(sourceFile.setFileTime(QDateTime(QDate(2010, 1, 1), QTime(0, 0)), QFileDevice::FileModificationTime));
        sourceFile.close();
        const QStringList users = {QStringLiteral("alice"), QStringLiteral("bob")};
        for (const QString& user : users) {
            const QString documents = dir.filePath("home/" + user + "/Documents");
            QVERIFY(QDir().mkpath(documents));
            QFile old(documents + "/Welcome.txt");
            QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old\n") == 4 && old.flush());
            QVERIFY(old.setFileTime(QDateTime(QDate(existingNewer ? 2020 : 2000, 1, 1), QTime(0, 0)),
                                    QFileDevice::FileModificationTime));
            if (QTest::currentDataTag() == QLatin1String("-b, a numbered one exists")) {
                QVERIFY(writeFile(documents + "/Welcome.txt.~2~", "older\n"));
                QVERIFY(writeFile(documents + "/Welcome.txt.~1~", "oldest\n"));
            }
        }
        ScriptValues v = welcome(0, false);
        v.parentPath = dir.filePath(QStringLiteral("home"));
        v.sourcePath = source;
        v.sourceName = QStringLiteral("Welcome.txt");
        v.cpoptions = options;
        v.folders = {quotedName(users.at(0)), quotedName(users.at(1))};
        kit::places::setToolOverride(QStringLiteral("kav-safeop"), QStringLiteral(KAV_BIN_DIR "/kav-safeop"));
        const kit::ShellResult run =
            kit::runProgram(QStringLiteral("/bin/bash"), {QStringLiteral("-c"), distributionScript(v)});
        const bool refused = message.startsWith(QLatin1String("Refused"));
        QCOMPARE(run.output.endsWith(QLatin1String("---Finished--- 0123456789abcdef0123456789abcdef\n")), !refused);
        QCOMPARE(run.output.contains(QLatin1String("\npp")), !refused);
        if (!message.isEmpty())
            QCOMPARE(run.output.count(message), 1);
        for (const QString& user : users) {
            const QString documents = dir.filePath("home/" + user + "/Documents/");
            QCOMPARE(readText(documents + "Welcome.txt"), content);
            // Nothing else is there: no staging folder left behind, no backup unasked for.
            QStringList expected{QStringLiteral("Welcome.txt")};
            if (QTest::currentDataTag() == QLatin1String("-b, a numbered one exists"))
                expected << QStringLiteral("Welcome.txt.~1~") << QStringLiteral("Welcome.txt.~2~");
            if (!backup.isEmpty()) {
                expected.append(backup);
                QCOMPARE(readText(documents + backup), QStringLiteral("old\n"));
            }
            expected.sort();
            QCOMPARE(QDir(documents).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
                     expected);
        }
    }

    // The awkward script run by bash on a real tree: every name and path arrives unchanged, the item lands inside
    // the sub-path typed without its last "/", and each folder's name reaches the owner step as it stands: none is
    // a user, so each folder fails with what chown itself says of that name, and the chown the script names is never
    // started.
    void awkwardValuesSurviveBash()
    {
        QTemporaryDir dir;
        const QString home = dir.filePath(QStringLiteral("home \"staff\""));
        const QStringList users = {QStringLiteral("o\"dd"), QStringLiteral("$x `y` \\z"), QStringLiteral("-rf")};
        for (const QString& user : users)
            QVERIFY(QDir().mkpath(home + "/" + user + "/My Docs"));
        const QString source = dir.filePath(QStringLiteral("$HOME `id` \\ a.txt"));
        QVERIFY(writeFile(source, "hello\n"));
        const QString record = dir.filePath(QStringLiteral("chown.txt"));
        qputenv("KAV_CHOWN_RECORD", record.toLocal8Bit());
        kit::places::setToolOverride(QStringLiteral("chown"), installStandIn(dir.path(), "chown"));

        ScriptValues v;
        v.parentPath = home;
        v.sourcePath = source;
        v.sourceName = QStringLiteral("$HOME `id` \\ a.txt");
        v.subfolder = QStringLiteral("/My Docs");
        v.cpoptions = QStringLiteral("-p");
        for (const QString& user : users)
            v.folders.append(quotedName(user));
        v.copydelete = 1;
        v.setOwner = true;
        v.endToken = QStringLiteral("f00d");
        kit::places::setToolOverride(QStringLiteral("kav-safeop"), QStringLiteral(KAV_BIN_DIR "/kav-safeop"));
        const kit::ShellResult run = kit::runProgram(QStringLiteral("/bin/bash"), {QStringLiteral("-c"),
                                                                                    distributionScript(v)});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.output.endsWith(QLatin1String("pp3\nNot served whole: 3 of 3 folders\n---Failed--- f00d\n")),
                 qPrintable(run.output));
        for (const QString& user : users) {
            const QString item = home + "/" + user + "/My Docs/$HOME `id` \\ a.txt";
            QVERIFY2(QFile::exists(item), qPrintable(item));
            // What chown says of the name, word for word.
            const kit::ShellResult chown =
                kit::runProgram(QStringLiteral("/usr/bin/chown"), {QStringLiteral("-R"), QStringLiteral("-h"),
                                                                   QStringLiteral("--"), user, item});
            QCOMPARE(chown.exitCode, 1);
            const QString said =
                QString(chown.output).replace(QLatin1String("/usr/bin/chown:"), QLatin1String("chown:"));
            QVERIFY2(run.output.contains(QLatin1Char('\n') + said), qPrintable(run.output));
        }
        QVERIFY2(!QFile::exists(record), qPrintable(readText(record)));
    }

    // The script ends as its helper did: the end line only when every folder was served whole, the failed line when
    // a step failed somewhere, neither when the helper refused the job or could not start; its exit status is the
    // helper's, so a saved script run by hand says the same.
    void theScriptEndsAsItsHelperDid_data()
    {
        QTest::addColumn<QString>("helper"); // empty: the helper that was built
        QTest::addColumn<QString>("options");
        QTest::addColumn<bool>("bobHasDocuments");
        QTest::addColumn<QString>("ending"); // the output's last line
        QTest::addColumn<int>("status");
        QTest::newRow("every folder served") << ""
                                             << "-a" << true << "---Finished--- f00d" << 0;
        QTest::newRow("a step failed") << ""
                                       << "-a" << false << "---Failed--- f00d" << 1;
        QTest::newRow("the job refused") << ""
                                         << "-a -T" << true
                                         << "Refused: the copy option -T cannot be used, each copy goes into the "
                                            "folder the distribution names"
                                         << 2;
        QTest::newRow("the helper cannot start") << "/nonexistent/kav-safeop"
                                                 << "-a" << true << "" << 127;
    }
    void theScriptEndsAsItsHelperDid()
    {
        QFETCH(QString, helper);
        QFETCH(QString, options);
        QFETCH(bool, bobHasDocuments);
        QFETCH(QString, ending);
        QFETCH(int, status);
        QTemporaryDir dir;
        for (const char* user : {"alice", "bob"})
            QVERIFY(QDir().mkpath(dir.filePath("home/" + QLatin1String(user))));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("home/alice/Documents"))));
        if (bobHasDocuments)
            QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("home/bob/Documents"))));
        const QString source = dir.filePath(QStringLiteral("Welcome.txt"));
        QVERIFY(writeFile(source, "new\n"));
        ScriptValues v = welcome(0, false);
        v.parentPath = dir.filePath(QStringLiteral("home"));
        v.sourcePath = source;
        v.sourceName = QStringLiteral("Welcome.txt");
        v.cpoptions = options;
        v.endToken = QStringLiteral("f00d");
        kit::places::setToolOverride(QStringLiteral("kav-safeop"),
                                     helper.isEmpty() ? QStringLiteral(KAV_BIN_DIR "/kav-safeop") : helper);
        const kit::ShellResult run =
            kit::runProgram(QStringLiteral("/bin/bash"), {QStringLiteral("-c"), distributionScript(v)});
        QCOMPARE(run.exitCode, status);
        const QStringList lines = run.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (ending.isEmpty())
            QVERIFY2(!run.output.contains(QLatin1String("---")), qPrintable(run.output));
        else
            QCOMPARE(lines.last(), ending);
        QCOMPARE(run.output.count(QLatin1String("---Finished---")), status == 0 ? 1 : 0);
        QCOMPARE(run.output.count(QLatin1String("---Failed---")), status == 1 ? 1 : 0);
        if (status == 1)
            QCOMPARE(lines.at(lines.size() - 2), QStringLiteral("Not served whole: 1 of 2 folders"));
        QCOMPARE(QFile::exists(dir.filePath(QStringLiteral("home/alice/Documents/Welcome.txt"))), status < 2);
    }

    // 100,000 users' folders, whose names together pass the system's limit on a command line, are all served by the
    // one helper: every folder counted, every item removed, and the run's end line at the end.
    void aHundredThousandFoldersAreServed()
    {
        constexpr int Folders = 100000;
        // On a file system in memory where one can be mounted (as root): 200,000 entries made and removed on a busy
        // disk would take minutes.
        const FullDisk memory("256m");
        QTemporaryDir dir;
        const QString base = memory.ready() ? memory.path() : dir.path();
        const QByteArray home = QFile::encodeName(base + QStringLiteral("/home"));
        QCOMPARE(::mkdir(home.constData(), 0755), 0);
        ScriptValues v = welcome(2, false);
        v.parentPath = QFile::decodeName(home);
        v.subfolder = QStringLiteral("/");
        v.sourceName = QStringLiteral("Welcome.txt");
        v.folders.clear();
        v.endToken = QStringLiteral("f00d");
        qsizetype listBytes = 0;
        for (int i = 0; i < Folders; ++i) {
            const QByteArray name = QByteArray("pupil-of-the-district-") + QByteArray::number(i).rightJustified(6, '0');
            const QByteArray folder = home + '/' + name;
            QVERIFY(::mkdir(folder.constData(), 0755) == 0);
            QVERIFY(writeFile(QFile::decodeName(folder + "/Welcome.txt"), QByteArray())); // empty: no memory
            v.folders.append(quotedName(QString::fromLatin1(name)));
            listBytes += name.size() + 1 + qsizetype(sizeof(char*));
        }
        QVERIFY2(listBytes > ::sysconf(_SC_ARG_MAX), "the list would fit on one command line");
        const QString script = base + QStringLiteral("/script.sh");
        kit::places::setToolOverride(QStringLiteral("kav-safeop"), QStringLiteral(KAV_BIN_DIR "/kav-safeop"));
        QVERIFY(writeFile(script, distributionScript(v).toUtf8()));
        const kit::ShellResult run = kit::runProgram(QStringLiteral("/bin/bash"), {script});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.output.endsWith(QLatin1String("\npp100000\n---Finished--- f00d\n")),
                 qPrintable(run.output.right(300)));
        QCOMPARE(run.output.count(QLatin1String("\npp")), Folders);
        int left = 0;
        for (int i = 0; i < Folders; ++i)
            left += QFile::exists(QFile::decodeName(home + "/pupil-of-the-district-" +
                                                    QByteArray::number(i).rightJustified(6, '0') + "/Welcome.txt"));
        QCOMPARE(left, 0);
    }
};

QTEST_GUILESS_MAIN(TestDistScript)
#include "tst_distscript.moc"
