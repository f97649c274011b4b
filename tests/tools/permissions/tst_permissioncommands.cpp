#include "PermissionsTestSupport.h"

#include "TestData.h"
#include "kit/Places.h"
#include "kit/Shell.h"
#include "tools/permissions/PermissionCommands.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace permissionstool;

namespace {

int modeOf(const QString& path)
{
    struct stat st = {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

} // namespace

// The commands a permission set becomes: their exact texts, the folder names a listing gives, the guard against
// links (run in a real shell on a tree with planted links), and the words that mark a failure.
class TestPermissionCommands : public QObject
{
    Q_OBJECT

private slots:
    void init() { kit::places::clearOverrides(); }

    void commandTexts_data()
    {
        QTest::addColumn<QString>("line");   // path|owner|group|chownArgs|chmodArgs
        QTest::addColumn<QString>("folder"); // the listed name for a marked line, empty for a direct one
        QTest::addColumn<QString>("setUser");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("mode");

        QTest::newRow("folder of the built-in set's first line")
            << "/Users/<username>|<Username>|staff|-R|-R 700"
            << "jdoe"
            << "admin"
            << "/usr/bin/sudo /usr/bin/chown -R 'jdoe':'staff' '/Users/jdoe'"
            << "/usr/bin/sudo /bin/chmod -R 700 '/Users/jdoe'";
        QTest::newRow("root needs no sudo, in any case") << "/Users/<username>|<Username>|staff|-R|-R 700"
                                                         << "jdoe"
                                                         << "ROOT"
                                                         << "/usr/bin/chown -R 'jdoe':'staff' '/Users/jdoe'"
                                                         << "/bin/chmod -R 700 '/Users/jdoe'";
        QTest::newRow("empty chown arguments leave two blanks") << "/Users/<username>|<Username>|staff||755"
                                                                << "jdoe"
                                                                << "root"
                                                                << "/usr/bin/chown  'jdoe':'staff' '/Users/jdoe'"
                                                                << "/bin/chmod 755 '/Users/jdoe'";
        QTest::newRow("lower-case owner") << "/Users/<USERNAME>/Public|<lcusername>|staff|-R|-R 755"
                                          << "JDoe"
                                          << "root"
                                          << "/usr/bin/chown -R 'jdoe':'staff' '/Users/JDoe/Public'"
                                          << "/bin/chmod -R 755 '/Users/JDoe/Public'";
        QTest::newRow("<lcusername> stays as written in a path and in arguments")
            << "/Users/<username>/<lcusername>|root||<lcusername>|<lcusername>"
            << "JDoe"
            << "root"
            << "/usr/bin/chown <lcusername> 'root' '/Users/JDoe/<lcusername>'"
            << "/bin/chmod <lcusername> '/Users/JDoe/<lcusername>'";
        QTest::newRow("the marker in an access-control entry")
            << "/Users/<username>|<Username>||-R|+a \"<username> allow read\""
            << "jdoe"
            << "root"
            << "/usr/bin/chown -R 'jdoe' '/Users/jdoe'"
            << "/bin/chmod +a \"jdoe allow read\" '/Users/jdoe'";
        QTest::newRow("a doubled marker names the folder twice")
            << "/Users/<username>/Sites/<username>|<Username>|staff||755"
            << "jdoe"
            << "root"
            << "/usr/bin/chown  'jdoe':'staff' '/Users/jdoe/Sites/jdoe'"
            << "/bin/chmod 755 '/Users/jdoe/Sites/jdoe'";
        QTest::newRow("direct: an owner placeholder stays as written")
            << "/Users/Shared|<Username>|wheel|-R|-R 777"
            << ""
            << "root"
            << "/usr/bin/chown -R '<Username>':'wheel' '/Users/Shared'"
            << "/bin/chmod -R 777 '/Users/Shared'";
        QTest::newRow("direct: quotes, blanks and a dollar sign stay one word each")
            << "/Users/o'brien/Drop Box $HOME|o'brien|it's staff|-R|-R 733"
            << ""
            << "root"
            << "/usr/bin/chown -R 'o'\\''brien':'it'\\''s staff' '/Users/o'\\''brien/Drop Box $HOME'"
            << "/bin/chmod -R 733 '/Users/o'\\''brien/Drop Box $HOME'";
        QTest::newRow("a line break typed into the arguments becomes a blank")
            << "/srv/x|root|wheel|-R\n|-R\n700"
            << ""
            << "root"
            << "/usr/bin/chown -R  'root':'wheel' '/srv/x'"
            << "/bin/chmod -R 700 '/srv/x'";
    }
    void commandTexts()
    {
        QFETCH(QString, line);
        QFETCH(QString, folder);
        QFETCH(QString, setUser);
        QFETCH(QString, owner);
        QFETCH(QString, mode);
        const BPermissionLine l = permissionstest::line(line);
        const QString prefix = commandPrefix(setUser);
        const LineCommands commands = folder.isEmpty() ? directCommands(l, prefix) : folderCommands(l, folder, prefix);
        QCOMPARE(commands.owner, owner);
        QCOMPARE(commands.mode, mode);
    }

    void theToolsComeFromTheToolPathTable()
    {
        kit::places::setToolOverride(QStringLiteral("chown"), QStringLiteral("/opt/stand ins/chown"));
        const LineCommands commands = directCommands(permissionstest::line("/x|root|wheel||700"), QString());
        QCOMPARE(commands.owner, QStringLiteral("'/opt/stand ins/chown'  'root':'wheel' '/x'"));
        QCOMPARE(listingCommand(QStringLiteral("/Users/")), QStringLiteral("/bin/ls -1b -- '/Users/'"));
    }

    void folderNamesOfAListing_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("name");
        QTest::newRow("a plain name") << "jdoe" << true;
        QTest::newRow("trimmed") << "  jdoe.smith_2-b " << true;
        QTest::newRow("the echoed listing") << "/bin/ls -1 '/Users/'" << false;
        QTest::newRow("the Mac's echoed listing") << "ls -1 '/Users/'" << false;
        QTest::newRow("the prompt, cut off") << "bash-5.2$" << false;
        QTest::newRow("a name like the prompt") << "bash-users" << false;
        QTest::newRow("hidden") << ".Trash" << false;
        QTest::newRow("an option") << "-rf" << false;
        QTest::newRow("a blank") << "Drop Box" << false;
        QTest::newRow("a colon") << "ls: cannot" << false;
        QTest::newRow("quoted by ls") << "'a b'" << false;
        QTest::newRow("not ASCII") << QString::fromUtf8("élève") << false;
        QTest::newRow("a dollar sign") << "a$b" << false;
        QTest::newRow("empty") << "" << false;
    }
    void folderNamesOfAListing()
    {
        QFETCH(QString, line);
        QFETCH(bool, name);
        QCOMPARE(folderNames(line + QStringLiteral("\r")), name ? QStringList{line.trimmed()} : QStringList());
    }

    void namesThatGetNoCommands()
    {
        const BPermissionLine line = permissionstest::line("/Users/<username>|<Username>|staff||700");
        QStringList list;
        appendLineCommands(list, line, QString(),
                           QStringLiteral("Shared\rshared\rxTemporaryx\rtemporary\rjdoe\rbob\r"));
        QCOMPARE(list.size(), 4);
        QVERIFY(list.at(0).startsWith(QLatin1String("(r=; if cd -P -- '/Users/' && r=`/bin/pwd -P` && cd -P -- 'jdoe' 2>/dev/null && ")));
        QVERIFY(list.at(0).contains(QLatin1String("; then /usr/bin/chown  'jdoe':'staff' '.'; elif")));
        QVERIFY(list.at(3).contains(QLatin1String("cd -P -- 'bob'")));
        QVERIFY(list.at(3).contains(QLatin1String("; then /bin/chmod 700 '.'; elif")));
    }

    // The folder a step is entered from: the base's folder for a marked line, the path's parent for a direct one.
    void theStepIsAnchoredAboveTheUsersFolders_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("root");
        QTest::newRow("the user's folder") << "/Users/jdoe" << "/Users/" << "/Users/";
        QTest::newRow("two levels below") << "/Users/jdoe/Public/Drop Box" << "/Users/" << "/Users/";
        QTest::newRow("a name prefix in the base") << "/Users/pre-jdoe/x" << "/Users/pre-" << "/Users/";
        QTest::newRow("a direct line: the path's parent") << "/Users/Shared/x" << "" << "/Users/Shared/";
        QTest::newRow("a direct line with a trailing slash") << "/Users/Shared/" << "" << "/Users/";
    }
    void theStepIsAnchoredAboveTheUsersFolders()
    {
        QFETCH(QString, path);
        QFETCH(QString, base);
        QFETCH(QString, root);
        QCOMPARE(anchorRoot(path, base), root);
    }

    // A listing names every entry on one line, escaped by ls; the names no step gets, and the lines that are no
    // plain name, are handed back to be named in the log.
    void aListingCannotSplitOrJoinNames()
    {
        QTemporaryDir dir;
        for (const char* name : {"x\ny", "jdoe", "Shared", "Drop Box"})
            QVERIFY(QDir().mkpath(dir.filePath(QString::fromLatin1(name))));
        const QString frame = QStringLiteral("frame-1");
        const QString output = kit::runProgram(QStringLiteral("/bin/sh"), {QStringLiteral("-c"),
                                                   listingCommand(dir.path() + "/", frame)}).output;
        QStringList skipped;
        QStringList list;
        BPermissionLine line = permissionstest::line(dir.path() + "/<username>|<Username>|||700");
        appendLineCommands(list, line, QString(), QString(output).replace(QLatin1Char('\n'), QLatin1Char('\r')),
                           frame, &skipped);
        QCOMPARE(list.size(), 2);
        QVERIFY(list.at(0).contains(QLatin1String("cd -P -- 'jdoe'")));
        skipped.sort();
        QCOMPARE(skipped, (QStringList{"Drop\\ Box", "Shared", "x\\ny"}));
    }

    void theGuardKeepsRootOffLinks_data()
    {
        QTest::addColumn<bool>("throughSudo");
        QTest::newRow("root's own shell") << false;
        QTest::newRow("through sudo") << true;
    }
    void theGuardKeepsRootOffLinks()
    {
        QFETCH(bool, throughSudo);
        QTemporaryDir dir;
        const QString users = dir.filePath(QStringLiteral("Users"));
        const QString victim = dir.filePath(QStringLiteral("victim"));
        QDir().mkpath(users + "/jdoe/Public");
        QDir().mkpath(users + "/bob");
        QDir().mkpath(victim + "/Drop Box");
        ::chmod(QFile::encodeName(victim).constData(), 0700);
        ::chmod(QFile::encodeName(victim + "/Drop Box").constData(), 0700);
        QVERIFY(QFile::link(victim, users + "/bob/Public"));
        QString prefix;
        if (throughSudo) {
            kit::places::setToolOverride(QStringLiteral("sudo"),
                                         QStringLiteral(KAV_TEST_DATA_DIR "/tools/permissions/stand-ins/sudo"));
            const QString cache = dir.filePath(QStringLiteral("cache"));
            QFile(cache).open(QIODevice::WriteOnly);
            qputenv("KAV_SUDO_CACHE", cache.toUtf8());
            prefix = commandPrefix(QStringLiteral("admin"));
            QVERIFY(prefix.endsWith(QLatin1String("stand-ins/sudo ")));
        }
        const BPermissionLine line = permissionstest::line(users + "/<username>/Public/Drop Box|root|root||777");
        QStringList list;
        appendLineCommands(list, line, prefix, QStringLiteral("jdoe\rbob\r"));
        QDir().mkpath(users + "/jdoe/Public/Drop Box");
        QString output;
        for (const QString& command : list) {
            QVERIFY(!isFailure(command)); // the echo of a guarded command is no failure
            output += kit::runProgram(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command}).output;
        }
        qunsetenv("KAV_SUDO_CACHE");
        QCOMPARE(modeOf(users + "/jdoe/Public/Drop Box"), 0777);
        QCOMPARE(modeOf(victim + "/Drop Box"), 0700);
        QCOMPARE(modeOf(victim), 0700);
        QVERIFY(isFailure(output));
        QCOMPARE(output.count(QLatin1String("bob/Public/Drop Box: not changed, a symbolic link is on its way or it is no "
                                            "folder or file: Operation not permitted")),
                 2);
    }

    // A line whose path ends at a file: on this computer the helper changes the file through the descriptor it
    // opened, the owner step uses chown -h on the bare name; without the helper (another computer, a saved
    // script) only a chmod that can leave a link alone is used, an older one refuses. A link in the file's place
    // or on the way, and a missing path, are refused and read as failures, and what they lead to stays as it was.
    void aLineEndingAtAFile_data()
    {
        QTest::addColumn<QString>("kind");   // the file, a link to another file, a missing file, a linked folder
        QTest::addColumn<QString>("chmod");  // helper, newer (has --no-dereference), older
        QTest::addColumn<int>("mode");       // of the file afterwards, or of the file a link leads to
        QTest::addColumn<QString>("record"); // what the chmod stand-in was given
        QTest::addColumn<QString>("said");   // a line of the output
        QTest::newRow("the helper") << "file" << "helper" << 0604 << "" << "";
        QTest::newRow("a newer chmod") << "file" << "newer" << 0600 << "[--no-dereference][o+r][./notes.txt]\n"
                                       << "";
        QTest::newRow("an older chmod") << "file" << "older" << 0600 << ""
                                        << "notes.txt: not changed, the chmod here would follow a symbolic link put "
                                           "in its place: Operation not permitted";
        QTest::newRow("a link in the file's place, the helper")
            << "link" << "helper" << 0600 << ""
            << "notes.txt: not changed, a symbolic link is on its way or it is no folder or file: Operation not "
               "permitted";
        QTest::newRow("a link in the file's place, a newer chmod")
            << "link" << "newer" << 0600 << ""
            << "notes.txt: not changed, a symbolic link is on its way or it is no folder or file: Operation not "
               "permitted";
        QTest::newRow("a linked folder on the way")
            << "linked folder" << "helper" << 0600 << ""
            << "notes.txt: not changed, a symbolic link is on its way or it is no folder or file: Operation not "
               "permitted";
        QTest::newRow("no such file") << "missing" << "helper" << 0600 << ""
                                      << "notes.txt: not changed, a symbolic link is on its way or it is no folder "
                                         "or file: Operation not permitted";
    }
    void aLineEndingAtAFile()
    {
        QFETCH(QString, kind);
        QFETCH(QString, chmod);
        QFETCH(int, mode);
        QFETCH(QString, record);
        QFETCH(QString, said);
        QTemporaryDir dir;
        const QString users = dir.filePath(QStringLiteral("Users"));
        const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(users + "/jdoe/Documents"));
        QVERIFY(QDir().mkpath(elsewhere));
        const QString other = elsewhere + "/notes.txt";
        QFile(other).open(QIODevice::WriteOnly);
        ::chmod(QFile::encodeName(other).constData(), 0600);
        const QString file = users + "/jdoe/Documents/notes.txt";
        if (kind == QLatin1String("file")) {
            QFile(file).open(QIODevice::WriteOnly);
            ::chmod(QFile::encodeName(file).constData(), 0600);
        } else if (kind == QLatin1String("link")) {
            QVERIFY(QFile::link(other, file));
        } else if (kind == QLatin1String("linked folder")) {
            QVERIFY(QDir(users + "/jdoe/Documents").removeRecursively());
            QVERIFY(QFile::link(elsewhere, users + "/jdoe/Documents"));
        }
        const QString recordFile = dir.filePath(QStringLiteral("chmod.txt"));
        qputenv("KAV_CHMOD_RECORD", recordFile.toLocal8Bit());
        if (chmod == QLatin1String("newer"))
            qputenv("KAV_CHMOD_NODEREF", "1");
        else
            qunsetenv("KAV_CHMOD_NODEREF");
        if (chmod != QLatin1String("helper"))
            kit::places::setToolOverride(QStringLiteral("chmod"),
                                         QStringLiteral(KAV_TEST_DATA_DIR "/tools/permissions/stand-ins/chmod"));
        const QString helper = chmod == QLatin1String("helper") ? QStringLiteral(KAV_BIN_DIR "/kav-safeop") : QString();
        const uid_t owner = ::geteuid();
        const BPermissionLine line = permissionstest::line(users + "/<username>/Documents/notes.txt|" +
                                                           QString::number(owner) + "|||o+r");
        QStringList steps;
        appendLineCommands(steps, line, QString(), QStringLiteral("jdoe\r"), QString(), nullptr, helper);
        QCOMPARE(steps.size(), 2);
        QString output;
        for (const QString& step : steps)
            output += kit::runProgram(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), step}).output;
        qunsetenv("KAV_CHMOD_NODEREF");
        qunsetenv("KAV_CHMOD_RECORD");
        QFile recorded(recordFile);
        QCOMPARE(recorded.open(QIODevice::ReadOnly) ? QString::fromUtf8(recorded.readAll()) : QString(), record);
        QCOMPARE(modeOf(kind == QLatin1String("file") ? file : other), mode);
        if (kind == QLatin1String("missing"))
            QVERIFY(!QFile::exists(file));
        if (said.isEmpty()) {
            QVERIFY2(!isFailure(output), qPrintable(output));
        } else {
            QVERIFY2(isFailure(output), qPrintable(output));
            QVERIFY2(output.contains(users + "/jdoe/Documents/" + said), qPrintable(output));
        }
    }

    // On this computer the helper changes modes itself, walking by descriptors (chmod -R would look each entry up
    // again by name): for every mode form, on files and folders with special bits, with and without -R over a
    // tree holding links, the result is the one chmod gives.
    void theHelpersModesAreChmods_data()
    {
        QTest::addColumn<QString>("args");
        for (const char* args : {"700", "0755", "00755", "2755", "1777", "u+x", "go-w", "a=r", "u=rwx,go=rx", "a+X",
                                 "o+t", "g+s", "u-s", "=r", "+w", "-x", "g=u", "o=g", "u+rw-x,g=o", "ug+rwX,o-rwx",
                                 "a=", "-R 700", "-R go-rwx", "-R u=rwX,go=rX", "-Rf 733", "-v 700", "-c 644",
                                 "-R -v go-w", "-Rc u=rwX,go=", "--verbose --recursive 2755", "-Rvf a+X",
                                 "--changes -- 711", "--reference=REF", "-R --reference=REF", "-Rv --reference REF"})
            QTest::newRow(args) << QString::fromLatin1(args);
    }
    void theHelpersModesAreChmods()
    {
        QFETCH(QString, args);
        QTemporaryDir dir;
        const QString reference = dir.filePath(QStringLiteral("reference"));
        QFile(reference).open(QIODevice::WriteOnly);
        ::chmod(QFile::encodeName(reference).constData(), 02751);
        args.replace(QLatin1String("REF"), kit::shellQuote(reference));
        const QString outside = dir.filePath(QStringLiteral("outside"));
        QFile(outside).open(QIODevice::WriteOnly);
        ::chmod(QFile::encodeName(outside).constData(), 0644);
        // Two copies of each start: one for chmod, one for the helper.
        const auto make = [&](const QString& top, bool folder, int mode) {
            if (folder) {
                QDir().mkpath(top + "/x/y");
                QFile(top + "/f").open(QIODevice::WriteOnly);
                QFile(top + "/x/y/h").open(QIODevice::WriteOnly);
                QFile::link(outside, top + "/x/link");
            } else {
                QFile(top).open(QIODevice::WriteOnly);
            }
            ::chmod(QFile::encodeName(top).constData(), mode_t(mode));
        };
        const auto modes = [](const QString& top) {
            QStringList found{QString::number(modeOf(top), 8)};
            QDirIterator it(top, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString entry = it.next();
                found.append(entry.mid(top.size()) + " " + QString::number(modeOf(entry), 8));
            }
            found.sort();
            return found;
        };
        QStringList theirs;
        QStringList ours;
        // What -v and -c print, line by line (a folder's entries come in no set order), with the paths of the two
        // copies made alike.
        const auto said = [&](const QString& output, const QString& copy) {
            QStringList lines = QString(output).replace(dir.filePath(copy), QStringLiteral("<top>"))
                                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            lines.sort();
            return lines;
        };
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("chmod"))) && QDir().mkpath(dir.filePath(QStringLiteral("helper"))));
        int n = 0;
        for (const int start : {0644, 0755, 02755, 06711, 01700, 0}) {
            for (const bool folder : {false, true}) {
                const QString name = QStringLiteral("e%1").arg(n++);
                make(dir.filePath("chmod/" + name), folder, start);
                make(dir.filePath("helper/" + name), folder, start);
                const kit::ShellResult chmod = kit::runProgram(
                    QStringLiteral("/bin/sh"),
                    {QStringLiteral("-c"), "/bin/chmod " + args + " " + kit::shellQuote(dir.filePath("chmod/" + name))});
                const kit::ShellResult helper = kit::runProgram(QStringLiteral("/bin/sh"),
                                {QStringLiteral("-c"), QStringLiteral(KAV_BIN_DIR "/kav-safeop step --root ") +
                                                           kit::shellQuote(dir.filePath(QStringLiteral("helper/"))) +
                                                           " --path " + name + " --file-as descriptor -- /bin/chmod " +
                                                           args});
                theirs += modes(dir.filePath("chmod/" + name)) + said(chmod.output, QStringLiteral("chmod"));
                ours += modes(dir.filePath("helper/" + name)) + said(helper.output, QStringLiteral("helper"));
                QCOMPARE(helper.exitCode, chmod.exitCode);
            }
        }
        QCOMPARE(ours, theirs);
        QCOMPARE(modeOf(outside), 0644);
    }

    // A chmod option the helper does not carry out itself is never handed to a chmod -R that looks entries up by
    // name, and words chmod would refuse get chmod's own refusal: the step changes nothing and its one line reads as
    // a failure.
    void theHelperRefusesOtherChmodOptions_data()
    {
        QTest::addColumn<QString>("args");
        for (const char* args : {"--no-preserve-root -R 777", "-R --preserve-root 777", "-Rx 777", "-R 777 extra",
                                 "--reference=/no/such/file", "--reference=/etc/hostname 777", "-R",
                                 "+a \"x allow read\"", "-R u+q"})
            QTest::newRow(args) << QString::fromLatin1(args);
    }
    void theHelperRefusesOtherChmodOptions()
    {
        QFETCH(QString, args);
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("u/x"))));
        ::chmod(QFile::encodeName(dir.filePath(QStringLiteral("u"))).constData(), 0700);
        const kit::ShellResult step = kit::runProgram(
            QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral(KAV_BIN_DIR "/kav-safeop step --root ") +
                                                               kit::shellQuote(dir.path() + "/") +
                                                               " --path u --file-as descriptor -- /bin/chmod " + args});
        QCOMPARE(step.exitCode, 1);
        QVERIFY2(isFailure(step.output), qPrintable(step.output));
        QCOMPARE(step.output.count(QLatin1Char('\n')), 1);
        QCOMPARE(modeOf(dir.filePath(QStringLiteral("u"))), 0700);
    }

    void failureWords_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<bool>("failure");
        QTest::newRow("quiet") << "bash-5.2# " << false;
        QTest::newRow("no such file") << "chmod: cannot access 'x': No such file or directory" << true;
        QTest::newRow("not permitted") << "chown: changing ownership of 'x': Operation not permitted" << true;
        QTest::newRow("denied, any case") << "ls: cannot open directory 'x': Permission denied" << true;
        QTest::newRow("the Mac's invalid argument") << "chmod: Invalid argument" << true;
        QTest::newRow("GNU chmod refuses a Mac entry") << "/bin/chmod: invalid mode: '+a'" << true;
        QTest::newRow("unknown user") << "/usr/bin/chown: invalid user: 'jdoe:staff'" << true;
        QTest::newRow("unknown group") << "/usr/bin/chown: invalid group: 'root:wheel'" << true;
        QTest::newRow("usage") << "chmod: invalid option -- 'X'" << true;
        QTest::newRow("no mode") << "chmod: missing operand after '/x'" << true;
        QTest::newRow("sudo gave up") << "sudo: 3 incorrect password attempts" << true;
    }
    void failureWords()
    {
        QFETCH(QString, output);
        QFETCH(bool, failure);
        QCOMPARE(isFailure(output), failure);
    }

    void theLoginCommand()
    {
        QCOMPARE(sshCommand(QStringLiteral("o'brien"), QStringLiteral("10.0.0.9")),
                 QStringLiteral("/usr/bin/ssh 'o'\\''brien'@'10.0.0.9'"));
        QVERIFY(unusableLoginWord(QString()));
        QVERIFY(unusableLoginWord(QStringLiteral("-oProxyCommand=x")));
        QVERIFY(!unusableLoginWord(QStringLiteral("admin")));
    }
};

QTEST_GUILESS_MAIN(TestPermissionCommands)
#include "tst_permissioncommands.moc"
