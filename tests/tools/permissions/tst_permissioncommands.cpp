#include "PermissionsTestSupport.h"

#include "TestData.h"
#include "kit/Places.h"
#include "kit/Shell.h"
#include "tools/permissions/PermissionCommands.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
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

    // The words of each step as the helper that serves a run reads them, and the per-call form with the prefix
    // and the helper word before "step" that a saved script runs.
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
            << "--root '/Users/' --path 'jdoe' --file-as name -- /usr/bin/chown -R 'jdoe':'staff'"
            << "--root '/Users/' --path 'jdoe' --file-as descriptor -- /bin/chmod -R 700";
        QTest::newRow("root needs no sudo, in any case")
            << "/Users/<username>|<Username>|staff|-R|-R 700"
            << "jdoe"
            << "ROOT"
            << "--root '/Users/' --path 'jdoe' --file-as name -- /usr/bin/chown -R 'jdoe':'staff'"
            << "--root '/Users/' --path 'jdoe' --file-as descriptor -- /bin/chmod -R 700";
        QTest::newRow("empty chown arguments leave two blanks")
            << "/Users/<username>|<Username>|staff||755"
            << "jdoe"
            << "root"
            << "--root '/Users/' --path 'jdoe' --file-as name -- /usr/bin/chown  'jdoe':'staff'"
            << "--root '/Users/' --path 'jdoe' --file-as descriptor -- /bin/chmod 755";
        QTest::newRow("lower-case owner")
            << "/Users/<USERNAME>/Public|<lcusername>|staff|-R|-R 755"
            << "JDoe"
            << "root"
            << "--root '/Users/' --path 'JDoe/Public' --file-as name -- /usr/bin/chown -R 'jdoe':'staff'"
            << "--root '/Users/' --path 'JDoe/Public' --file-as descriptor -- /bin/chmod -R 755";
        QTest::newRow("<lcusername> stays as written in a path and in arguments")
            << "/Users/<username>/<lcusername>|root||<lcusername>|<lcusername>"
            << "JDoe"
            << "root"
            << "--root '/Users/' --path 'JDoe/<lcusername>' --file-as name -- /usr/bin/chown <lcusername> 'root'"
            << "--root '/Users/' --path 'JDoe/<lcusername>' --file-as descriptor -- /bin/chmod <lcusername>";
        QTest::newRow("the marker in an access-control entry")
            << "/Users/<username>|<Username>||-R|+a \"<username> allow read\""
            << "jdoe"
            << "root"
            << "--root '/Users/' --path 'jdoe' --file-as name -- /usr/bin/chown -R 'jdoe'"
            << "--root '/Users/' --path 'jdoe' --file-as descriptor -- /bin/chmod +a \"jdoe allow read\"";
        QTest::newRow("a doubled marker names the folder twice")
            << "/Users/<username>/Sites/<username>|<Username>|staff||755"
            << "jdoe"
            << "root"
            << "--root '/Users/' --path 'jdoe/Sites/jdoe' --file-as name -- /usr/bin/chown  'jdoe':'staff'"
            << "--root '/Users/' --path 'jdoe/Sites/jdoe' --file-as descriptor -- /bin/chmod 755";
        QTest::newRow("direct: an owner placeholder stays as written")
            << "/Users/Shared|<Username>|wheel|-R|-R 777"
            << ""
            << "root"
            << "--root '/Users/' --path 'Shared' --file-as name -- /usr/bin/chown -R '<Username>':'wheel'"
            << "--root '/Users/' --path 'Shared' --file-as descriptor -- /bin/chmod -R 777";
        QTest::newRow("direct: quotes, blanks and a dollar sign stay one word each")
            << "/Users/o'brien/Drop Box $HOME|o'brien|it's staff|-R|-R 733"
            << ""
            << "root"
            << "--root '/Users/o'\\''brien/' --path 'Drop Box $HOME' --file-as name -- /usr/bin/chown -R "
               "'o'\\''brien':'it'\\''s staff'"
            << "--root '/Users/o'\\''brien/' --path 'Drop Box $HOME' --file-as descriptor -- /bin/chmod -R 733";
        QTest::newRow("a line break typed into the arguments becomes a blank")
            << "/srv/x|root|wheel|-R\n|-R\n700"
            << ""
            << "root"
            << "--root '/srv/' --path 'x' --file-as name -- /usr/bin/chown -R  'root':'wheel'"
            << "--root '/srv/' --path 'x' --file-as descriptor -- /bin/chmod -R 700";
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
        const QString listing = folder.isEmpty() ? QString() : folder + QStringLiteral("\r");
        const QString helper = QStringLiteral("/opt/kav/kav-safeop");
        QStringList served;
        appendLineCommands(served, l, prefix, listing, QString(), nullptr, helper, true);
        QCOMPARE(served, (QStringList{owner, mode}));
        QStringList perCall;
        appendLineCommands(perCall, l, prefix, listing, QString(), nullptr, helper);
        const QString before = prefix + helper + QStringLiteral(" step ");
        QCOMPARE(perCall, (QStringList{before + owner, before + mode}));
        // The helper's start carries the prefix: the steps it reads need none.
        QCOMPARE(serveCommand(helper, prefix, QStringLiteral("0a1b")), prefix + helper + " serve --token 0a1b");
    }

    void theToolsComeFromTheToolPathTable()
    {
        kit::places::setToolOverride(QStringLiteral("chown"), QStringLiteral("/opt/stand ins/chown"));
        QStringList steps;
        appendLineCommands(steps, permissionstest::line("/x|root|wheel||700"), QString(), QString(), QString(), nullptr,
                           QStringLiteral("/h"), true);
        QCOMPARE(steps.first(), QStringLiteral("--root '/' --path 'x' --file-as name -- '/opt/stand ins/chown'  "
                                               "'root':'wheel'"));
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
        QVERIFY(list.at(0).startsWith(QLatin1String("(r=/ b=; for c in 'Users'; do ")));
        QVERIFY(list.at(0).contains(QLatin1String("; done; if cd -P -- \"$r\" && cd -P -- \"$b\"'jdoe' 2>/dev/null && ")));
        QVERIFY(list.at(0).contains(QLatin1String("; then /usr/bin/chown  'jdoe':'staff' '.'; elif")));
        QVERIFY(list.at(3).contains(QLatin1String("cd -P -- \"$b\"'bob'")));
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
        QVERIFY(list.at(0).contains(QLatin1String("cd -P -- \"$b\"'jdoe'")));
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
                                      << "notes.txt': No such file or directory";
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
                                 "--changes -- 711", "--reference=REF", "-R --reference=REF", "-Rv --reference REF",
                                 "-R --preserve-root 777", "--no-preserve-root -R 700", "--preserve-root -v 711"})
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
    // name, and words chmod would refuse get chmod's own refusal (with its line that points to --help): the step
    // changes nothing and its lines read as a failure.
    void theHelperRefusesOtherChmodOptions_data()
    {
        QTest::addColumn<QString>("args");
        QTest::addColumn<int>("lines");
        QTest::newRow("-Rx 777") << "-Rx 777" << 2;
        QTest::newRow("-R 777 extra") << "-R 777 extra" << 1;
        QTest::newRow("--reference=/no/such/file") << "--reference=/no/such/file" << 1;
        QTest::newRow("--reference=/etc/hostname 777") << "--reference=/etc/hostname 777" << 1;
        QTest::newRow("-R") << "-R" << 2;
        QTest::newRow("+a") << "+a \"x allow read\"" << 2;
        QTest::newRow("-R u+q") << "-R u+q" << 2;
        QTest::newRow("-q 700") << "-q 700" << 2;
        QTest::newRow("--frob 700") << "--frob 700" << 2;
        QTest::newRow("--help") << "--help" << 1;
    }
    void theHelperRefusesOtherChmodOptions()
    {
        QFETCH(QString, args);
        QFETCH(int, lines);
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("u/x"))));
        ::chmod(QFile::encodeName(dir.filePath(QStringLiteral("u"))).constData(), 0700);
        const kit::ShellResult step = kit::runProgram(
            QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral(KAV_BIN_DIR "/kav-safeop step --root ") +
                                                               kit::shellQuote(dir.path() + "/") +
                                                               " --path u --file-as descriptor -- /bin/chmod " + args});
        QCOMPARE(step.exitCode, 1);
        QVERIFY2(isFailure(step.output), qPrintable(step.output));
        QCOMPARE(step.output.count(QLatin1Char('\n')), lines);
        if (lines == 2)
            QVERIFY2(step.output.endsWith(QLatin1String("Try '/bin/chmod --help' for more information.\n")),
                     qPrintable(step.output));
        QCOMPARE(modeOf(dir.filePath(QStringLiteral("u"))), 0700);
    }

    // On this computer the helper gives owners itself, walking by descriptors (chown -R would look each entry up
    // again by name): for every owner form and option it carries out, on a folder tree holding a link and on a
    // file, the owners, what -v and -c say, the refusals and the exit status are chown's own.
    void theHelpersOwnersAreChowns_data()
    {
        QTest::addColumn<QString>("args");
        for (const char* args :
             {"root", "root:root", ":staff", "root:", "nobody:", "1234", "1234:5678", ":5678", "+0", "0:50",
              "root:+50", "1234:staff", "root.staff", "root.+50", ":", "''", "nosuch", "root:nosuch", "1234:", "a.b",
              "4294967295", "-R root:staff", "-Rv root:staff", "-Rc :staff", "-Rcf 1234", "-v nobody:",
              "-c 1234:5678", "-hv root", "-R -h -v 0:0", "--verbose --recursive 0:50", "--changes -- root",
              "--no-dereference --silent -v root", "-Rv :", "-vR root:+50", "-R -v --reference=/etc/passwd",
              "-v --reference /etc/passwd", "--reference=/no/such/file", "-v", "-R -P root:staff",
              "-RPv 0:50", "--from=1234 -Rv 0", "--from=:5678 -R root", "--from=1234:5678 -Rc :50",
              "--from=0:0 -Rv 1234", "--from 4321 -v 0", "--from=nosuch 0", "--preserve-root -R 0",
              "--no-preserve-root -Rv root:staff"})
            QTest::newRow(args) << QString::fromLatin1(args);
    }
    void theHelpersOwnersAreChowns()
    {
        QFETCH(QString, args);
        QTemporaryDir dir;
        const QString outside = dir.filePath(QStringLiteral("outside"));
        QFile(outside).open(QIODevice::WriteOnly);
        QVERIFY(::chown(QFile::encodeName(outside).constData(), 4321, 4321) == 0);
        // Two copies of each start, owned by a numeric user and group, one entry by root: one for chown, one for
        // the helper.
        const auto make = [&](const QString& top) {
            QDir().mkpath(top + "/d/e");
            QFile(top + "/d/f").open(QIODevice::WriteOnly);
            QFile(top + "/d/e/g").open(QIODevice::WriteOnly);
            QFile::link(outside, top + "/d/l");
            ::chmod(QFile::encodeName(top + "/d/f").constData(), 06755);
            QDirIterator it(top, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDirIterator::Subdirectories);
            while (it.hasNext())
                QVERIFY(::lchown(QFile::encodeName(it.next()).constData(), 1234, 5678) == 0);
            QVERIFY(::lchown(QFile::encodeName(top + "/d/e/g").constData(), 0, 0) == 0);
        };
        const auto owners = [](const QString& top) {
            QStringList found;
            QDirIterator it(top, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString entry = it.next();
                struct stat st = {};
                ::lstat(QFile::encodeName(entry).constData(), &st);
                found.append(QStringLiteral("%1 %2:%3 %4").arg(entry.mid(top.size())).arg(st.st_uid).arg(st.st_gid)
                                 .arg(st.st_mode & 07777, 0, 8));
            }
            found.sort();
            return found;
        };
        // What chown says, line by line (a folder's entries come in no set order), the two copies' paths made alike.
        const auto said = [&](const QString& output, const QString& copy) {
            QStringList lines = QString(output).replace(dir.filePath(copy) + "/", QString())
                                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            lines.sort();
            return lines;
        };
        for (const QString& operand : {QStringLiteral("d"), QStringLiteral("d/f")}) {
            const QString chownCopy = dir.filePath(QStringLiteral("chown"));
            const QString helperCopy = dir.filePath(QStringLiteral("helper"));
            QDir(chownCopy).removeRecursively();
            QDir(helperCopy).removeRecursively();
            make(chownCopy);
            make(helperCopy);
            const kit::ShellResult chown = kit::runProgram(
                QStringLiteral("/bin/sh"), {QStringLiteral("-c"), "cd " + kit::shellQuote(chownCopy) +
                                                                      " && LC_ALL=C /usr/bin/chown " + args + " " +
                                                                      operand + " 2>&1"});
            const kit::ShellResult helper = kit::runProgram(
                QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"), QStringLiteral("LC_ALL=C " KAV_BIN_DIR "/kav-safeop step --root ") +
                                           kit::shellQuote(helperCopy) + " --path " + operand +
                                           " --file-as name -- /usr/bin/chown " + args});
            QCOMPARE(said(helper.output, QStringLiteral("helper")), said(chown.output, QStringLiteral("chown")));
            QCOMPARE(owners(helperCopy), owners(chownCopy));
            QCOMPARE(helper.exitCode, chown.exitCode);
        }
        struct stat st = {};
        ::stat(QFile::encodeName(outside).constData(), &st);
        QCOMPARE(st.st_uid, 4321u);
    }

    // A chown option the helper does not carry out itself (one that follows links), a
    // further operand, or another tool than chown and chmod: the step changes nothing and its one line reads as a
    // failure.
    void theHelperRefusesOtherChownOptions_data()
    {
        QTest::addColumn<QString>("words");
        for (const char* words : {"/usr/bin/chown -L -R 0", "/usr/bin/chown -RH 0", "/usr/bin/chown --dereference 0",
                                  "/usr/bin/chown -1", "/usr/bin/chown 0 extra",
                                  "/usr/bin/chown --reference=/etc/passwd 0", "/bin/rm -rf", "/bin/chgrp 0"})
            QTest::newRow(words) << QString::fromLatin1(words);
    }
    void theHelperRefusesOtherChownOptions()
    {
        QFETCH(QString, words);
        if (::geteuid() != 0)
            QSKIP("giving owners needs root");
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("u/x"))));
        QVERIFY(::chown(QFile::encodeName(dir.filePath(QStringLiteral("u"))).constData(), 1234, 1234) == 0);
        const kit::ShellResult step = kit::runProgram(
            QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral(KAV_BIN_DIR "/kav-safeop step --root ") +
                                                               kit::shellQuote(dir.path() + "/") +
                                                               " --path u --file-as name -- " + words});
        QCOMPARE(step.exitCode, 1);
        QVERIFY2(isFailure(step.output), qPrintable(step.output));
        QCOMPARE(step.output.count(QLatin1Char('\n')), 1);
        QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("u/x"))));
        QCOMPARE(QFileInfo(dir.filePath(QStringLiteral("u"))).ownerId(), 1234u);
    }

    // One helper serves a whole run: each line it reads is a step's words, carried out and answered as the per-call
    // form answers it, then its prompt. A line that is no step (a quote left open, a shell expansion or a second
    // command, words that are no step) is one failed line and runs nothing; "exit" ends it, and what follows is not
    // read.
    void aServedHelperTakesOneStepALine()
    {
        if (::geteuid() != 0)
            QSKIP("giving owners needs root");
        QTemporaryDir dir;
        const QString root = dir.path() + "/";
        QVERIFY(QDir().mkpath(root + "jdoe/Public"));
        const QString marker = dir.filePath(QStringLiteral("ran"));
        const QString prompt = servePrompt(QStringLiteral("0a1b"));
        const QString rootWord = kit::shellQuote(root);
        // Each line, and whether it is a step.
        const QList<std::pair<QString, bool>> lines{
            {servedStepWords(rootWord, QStringLiteral("'jdoe'"), QStringLiteral("name"),
                             QStringLiteral("/usr/bin/chown -Rv '1234':'5678'")), true},
            {servedStepWords(rootWord, QStringLiteral("'jdoe/Public'"), QStringLiteral("descriptor"),
                             QStringLiteral("/bin/chmod -v 711")), true},
            {servedStepWords(rootWord, QStringLiteral("\"jdoe\""), QStringLiteral("descriptor"),
                             QStringLiteral("/bin/chmod \"g+w\"")), true},
            {servedStepWords(rootWord, QStringLiteral("'jdoe"), QStringLiteral("name"), QStringLiteral("/usr/bin/chown 0")), false},
            {servedStepWords(rootWord, QStringLiteral("jdoe"), QStringLiteral("name"),
                             "/usr/bin/chown 0; touch " + kit::shellQuote(marker)), false},
            {servedStepWords(rootWord, QStringLiteral("\"$HOME\""), QStringLiteral("name"), QStringLiteral("/usr/bin/chown 0")), false},
            {servedStepWords(rootWord, QStringLiteral("`touch ") + marker + "`", QStringLiteral("name"),
                             QStringLiteral("/usr/bin/chown 0")), false},
            {"/bin/touch " + kit::shellQuote(marker), false},
            {QStringLiteral("--root ") + rootWord + " --path jdoe -- chmod 700", false},
        };
        QString input;
        for (const auto& entry : lines)
            input += entry.first + "\n";
        input += QStringLiteral("exit\n") +
                 servedStepWords(rootWord, QStringLiteral("'jdoe'"), QStringLiteral("name"), QStringLiteral("/usr/bin/chown 0")) +
                 "\n";
        QProcess helper;
        helper.setProcessChannelMode(QProcess::MergedChannels);
        helper.start(QStringLiteral(KAV_BIN_DIR "/kav-safeop"), {"serve", "--token", "0a1b"});
        QVERIFY(helper.waitForStarted());
        helper.write(input.toUtf8());
        helper.closeWriteChannel();
        QVERIFY(helper.waitForFinished(kTestWaitMs));
        QCOMPARE(helper.exitCode(), 0);
        const QString output = QString::fromUtf8(helper.readAll());
        // A prompt first, one after each line up to "exit".
        QVERIFY2(output.startsWith(prompt), qPrintable(output));
        QVERIFY2(output.endsWith(prompt), qPrintable(output));
        const QStringList answers = output.mid(prompt.size()).split(prompt);
        QCOMPARE(answers.size(), lines.size() + 1);
        for (qsizetype i = 0; i < lines.size(); ++i)
            QVERIFY2(isFailure(answers.at(i)) != lines.at(i).second, qPrintable(lines.at(i).first + " -> " + answers.at(i)));
        QVERIFY2(answers.at(0).contains("changed ownership of '" + root + "jdoe/Public' from root:root to 1234:5678\n"),
                 qPrintable(answers.at(0)));
        QVERIFY2(answers.at(1).startsWith("mode of '" + root + "jdoe/Public' changed from 0755 (rwxr-xr-x) to 0711"),
                 qPrintable(answers.at(1)));
        // A line that is no step: its refusal, and the line that gives the run the step's status; a step that did all
        // it was asked gives none.
        for (qsizetype i = 0; i < 3; ++i)
            QVERIFY2(!answers.at(i).contains(QLatin1String("kav-safeop 0a1b status")), qPrintable(answers.at(i)));
        for (qsizetype i = 3; i < lines.size(); ++i) {
            QCOMPARE(answers.at(i).count(QLatin1Char('\n')), 2);
            QVERIFY2(answers.at(i).endsWith(QLatin1String("\nkav-safeop 0a1b status 1: 0 entries left as they were\n")),
                     qPrintable(answers.at(i)));
        }
        QVERIFY(!QFileInfo::exists(marker));
        // The line after "exit" was not carried out.
        QCOMPARE(QFileInfo(root + "jdoe").ownerId(), 1234u);
        QCOMPARE(modeOf(root + "jdoe") & 0070, 0070);
        QCOMPARE(modeOf(root + "jdoe/Public"), 0711);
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
        QTest::newRow("a file on the way") << "chmod: cannot access '/x/f/y': Not a directory" << true;
        QTest::newRow("a folder not read") << "chown: cannot read directory '/x/d': Too many open files" << true;
    }
    void failureWords()
    {
        QFETCH(QString, output);
        QFETCH(bool, failure);
        QCOMPARE(isFailure(output), failure);
    }

    void theLoginCommand()
    {
        // No escape character: nothing typed into the session acts on ssh itself ("~.").
        QCOMPARE(sshCommand(QStringLiteral("o'brien"), QStringLiteral("10.0.0.9")),
                 QStringLiteral("/usr/bin/ssh -e none 'o'\\''brien'@'10.0.0.9'"));
        QVERIFY(unusableLoginWord(QString()));
        QVERIFY(unusableLoginWord(QStringLiteral("-oProxyCommand=x")));
        QVERIFY(!unusableLoginWord(QStringLiteral("admin")));
    }

    // sudo asks in the run's own words: the shell hands sudo exactly those words after -p, while the typed line, as
    // its echo shows it, never holds them (the token is cut in two there).
    void sudoAsksInTheRunsWords_data()
    {
        QTest::addColumn<QString>("token");
        QTest::newRow("16 digits") << "0123456789abcdef";
        QTest::newRow("odd length") << "abc";
    }
    void sudoAsksInTheRunsWords()
    {
        QFETCH(QString, token);
        const QString prefix = commandPrefix(QStringLiteral("admin"), token);
        QVERIFY2(prefix.startsWith(commandPrefix(QStringLiteral("admin")) + QStringLiteral("-p ")), qPrintable(prefix));
        const QString prompt = sudoPrompt(token);
        QVERIFY(prompt.contains(token));
        QVERIFY(!prefix.contains(token));
        QVERIFY(!prefix.contains(prompt.trimmed()));
        QProcess shell;
        shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("set -- ") + prefix +
                                                                          QStringLiteral("; printf '%s|%s' \"$2\" \"$3\"")});
        QVERIFY(shell.waitForFinished());
        QCOMPARE(QString::fromUtf8(shell.readAllStandardOutput()), QStringLiteral("-p|") + prompt);
        QVERIFY(asksSudoPassword(QStringLiteral("\r") + prompt, token));
        QVERIFY(!asksSudoPassword(QStringLiteral("[sudo] password for admin: "), token));
        QVERIFY(!asksSudoPassword(prompt, QString()));
        // The run's words at the end of another line (a name cut between two pieces) are no question.
        QVERIFY(!asksSudoPassword("chmod: cannot access '/srv/" + prompt, token));
        // A set run as root needs no sudo, and so no question.
        QCOMPARE(commandPrefix(QStringLiteral("Root"), token), QString());
    }
};

QTEST_GUILESS_MAIN(TestPermissionCommands)
#include "tst_permissioncommands.moc"
