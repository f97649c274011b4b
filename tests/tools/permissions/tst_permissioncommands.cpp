/*
 * Checks the text that permission lines become, mostly as exact strings, because a shell or the
 * helper later reads that text as commands. A line of five fields and a folder listing go into
 * appendLineCommands, which yields an owner step and then a mode step for each accepted folder.
 * Other cases cover the parts around those steps: the listing and its names, the prefix, the login
 * command, sudo's question and the words of failure. Two cases run a real /bin/sh, so that quoting
 * and escaping are judged by the shell and ls themselves. The tool path table is shared state, so
 * it is reset before each case.
 */
#include "PermissionsTestSupport.h"

#include "TestData.h"
#include "kit/Places.h"
#include "kit/Shell.h"
#include "tools/permissions/PermissionCommands.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace permissionstool;

// The commands a permission set becomes: their exact texts, the tools they name, the folder names a listing gives
// and the names that get no commands, the login command, sudo's question and the words that mark a failure.
class TestPermissionCommands : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and each data row, so the chown path that one
    // test overrides cannot leak into the exact texts another one expects.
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

        // The marked path splits at the marker: "/Users/" becomes the root and "jdoe" the path
        // below it. The two steps differ in how the tool is given the file, by name for chown and
        // by descriptor for chmod, so the --file-as words must not be swapped.
        QTest::newRow("folder of the built-in set's first line")
            << "/Users/<username>|<Username>|staff|-R|-R 700"
            << "jdoe"
            << "admin"
            << "--root '/Users/' --path 'jdoe' --file-as name -- /usr/bin/chown -R 'jdoe':'staff'"
            << "--root '/Users/' --path 'jdoe' --file-as descriptor -- /bin/chmod -R 700";
        // The step words match the row above because the user who runs the set only affects the
        // prefix. That the prefix is empty for root in any case is compared at the end of
        // sudoAsksInTheRunsWords.
        QTest::newRow("root needs no sudo, in any case")
            << "/Users/<username>|<Username>|staff|-R|-R 700"
            << "jdoe"
            << "ROOT"
            << "--root '/Users/' --path 'jdoe' --file-as name -- /usr/bin/chown -R 'jdoe':'staff'"
            << "--root '/Users/' --path 'jdoe' --file-as descriptor -- /bin/chmod -R 700";
        // The blank before and the blank after the argument field are both written even when the
        // field is empty. The shell ignores the extra one, but the comparison is of exact text, so
        // it has to be expected here.
        QTest::newRow("empty chown arguments leave two blanks")
            << "/Users/<username>|<Username>|staff||755"
            << "jdoe"
            << "root"
            << "--root '/Users/' --path 'jdoe' --file-as name -- /usr/bin/chown  'jdoe':'staff'"
            << "--root '/Users/' --path 'jdoe' --file-as descriptor -- /bin/chmod 755";
        // The path marker is matched in any case and takes the folder's name as listed, "JDoe",
        // while <lcusername> as the owner gives "jdoe". Lowering the path as well would name
        // another folder on a case-sensitive disk.
        QTest::newRow("lower-case owner")
            << "/Users/<USERNAME>/Public|<lcusername>|staff|-R|-R 755"
            << "JDoe"
            << "root"
            << "--root '/Users/' --path 'JDoe/Public' --file-as name -- /usr/bin/chown -R 'jdoe':'staff'"
            << "--root '/Users/' --path 'JDoe/Public' --file-as descriptor -- /bin/chmod -R 755";
        // Only the owner field gives <lcusername> a meaning. The empty group also shows that the
        // colon is dropped with it, leaving 'root' alone.
        QTest::newRow("<lcusername> stays as written in a path and in arguments")
            << "/Users/<username>/<lcusername>|root||<lcusername>|<lcusername>"
            << "JDoe"
            << "root"
            << "--root '/Users/' --path 'JDoe/<lcusername>' --file-as name -- /usr/bin/chown <lcusername> 'root'"
            << "--root '/Users/' --path 'JDoe/<lcusername>' --file-as descriptor -- /bin/chmod <lcusername>";
        // The marker is replaced inside the arguments too, and the name goes in without quotes of
        // its own, since it already stands within the entry's double quotes.
        QTest::newRow("the marker in an access-control entry")
            << "/Users/<username>|<Username>||-R|+a \"<username> allow read\""
            << "jdoe"
            << "root"
            << "--root '/Users/' --path 'jdoe' --file-as name -- /usr/bin/chown -R 'jdoe'"
            << "--root '/Users/' --path 'jdoe' --file-as descriptor -- /bin/chmod +a \"jdoe allow read\"";
        // The root ends before the first marker, so the second "jdoe" belongs to the path below it
        // and "/Users/" stays the root.
        QTest::newRow("a doubled marker names the folder twice")
            << "/Users/<username>/Sites/<username>|<Username>|staff||755"
            << "jdoe"
            << "root"
            << "--root '/Users/' --path 'jdoe/Sites/jdoe' --file-as name -- /usr/bin/chown  'jdoe':'staff'"
            << "--root '/Users/' --path 'jdoe/Sites/jdoe' --file-as descriptor -- /bin/chmod 755";
        // An empty folder means no listing is passed, so there is no name to put in place of
        // <Username>. It goes through as a quoted literal word.
        QTest::newRow("direct: an owner placeholder stays as written")
            << "/Users/Shared|<Username>|wheel|-R|-R 777"
            << ""
            << "root"
            << "--root '/Users/' --path 'Shared' --file-as name -- /usr/bin/chown -R '<Username>':'wheel'"
            << "--root '/Users/' --path 'Shared' --file-as descriptor -- /bin/chmod -R 777";
        // Inside single quotes a dollar sign is not expanded, but a single quote has to close the
        // word, be escaped and open it again: o'brien becomes 'o'\''brien'. The root, the owner
        // and the group each need this separately.
        QTest::newRow("direct: quotes, blanks and a dollar sign stay one word each")
            << "/Users/o'brien/Drop Box $HOME|o'brien|it's staff|-R|-R 733"
            << ""
            << "root"
            << "--root '/Users/o'\\''brien/' --path 'Drop Box $HOME' --file-as name -- /usr/bin/chown -R "
               "'o'\\''brien':'it'\\''s staff'"
            << "--root '/Users/o'\\''brien/' --path 'Drop Box $HOME' --file-as descriptor -- /bin/chmod -R 733";
        // A line break left in place would end the typed command early. "-R\n" becomes "-R ",
        // which with the separating blank gives two blanks before 'root', and "-R\n700" becomes
        // "-R 700".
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
        // Listings are split at carriage returns, so the single name needs one at its end.
        const QString listing = folder.isEmpty() ? QString() : folder + QStringLiteral("\r");
        const QString helper = QStringLiteral("/opt/kav/kav-safeop");
        QStringList served;
        // The last argument selects the served form, which leaves out the prefix, the helper's
        // path and the word "step". The call below omits it and must give the same words with
        // those three in front.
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
        // The blank in this path is deliberate: a tool path that the shell would split must come
        // out in quotes, whereas the plain default path of ls below stays unquoted.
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
        // The rule is stricter than what a folder may be called: a name that starts like the
        // shell's prompt is dropped, so a cut-off prompt can never be taken for a folder.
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
        // The expected name is trimmed, as a listing line may carry outer blanks; a rejected line
        // gives an empty list rather than an empty name.
        QCOMPARE(folderNames(line + QStringLiteral("\r")), name ? QStringList{line.trimmed()} : QStringList());
    }

    void namesThatGetNoCommands()
    {
        const BPermissionLine line = permissionstest::line("/Users/<username>|<Username>|staff||700");
        QStringList list;
        appendLineCommands(list, line, QString(),
                           QStringLiteral("Shared\rshared\rxTemporaryx\rtemporary\rjdoe\rbob\r"));
        // Shared is left out in any case, and so is a name that holds "temporary" anywhere, as
        // "xTemporaryx" does. That leaves jdoe and bob with two commands each, in the order jdoe's
        // chown, jdoe's chmod, bob's chown, bob's chmod, so index 3 is bob's chmod.
        QCOMPARE(list.size(), 4);
        QVERIFY(list.at(0).startsWith(QLatin1String("(r=/ b=; for c in 'Users'; do ")));
        QVERIFY(list.at(0).contains(QLatin1String("; done; if cd -P -- \"$r\" && cd -P -- \"$b\"'jdoe' 2>/dev/null && ")));
        // Without a helper the step is shell text that first enters the folder and then works on
        // '.', so the tool acts on the folder entered and does not look the path up again.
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
        // The root is cut after the base's last slash, not at the base's end: "/Users/pre-" is no
        // folder, only the start of a name.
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
        // If the line break in the first name were printed raw, it would read as two entries, "x"
        // and "y", and each would get commands for a folder that does not exist.
        for (const char* name : {"x\ny", "jdoe", "Shared", "Drop Box"})
            QVERIFY(QDir().mkpath(dir.filePath(QString::fromLatin1(name))));
        const QString frame = QStringLiteral("frame-1");
        const QString output = kit::runProgram(QStringLiteral("/bin/sh"), {QStringLiteral("-c"),
                                                   listingCommand(dir.path() + "/", frame)}).output;
        QStringList skipped;
        QStringList list;
        BPermissionLine line = permissionstest::line(dir.path() + "/<username>|<Username>|||700");
        // ls ends its lines with line feeds here, while the parser expects the carriage returns of
        // terminal text. The frame must be the one given to listingCommand, as it marks where the
        // names begin and end.
        appendLineCommands(list, line, QString(), QString(output).replace(QLatin1Char('\n'), QLatin1Char('\r')),
                           frame, &skipped);
        QCOMPARE(list.size(), 2);
        QVERIFY(list.at(0).contains(QLatin1String("cd -P -- \"$b\"'jdoe'")));
        // The order ls prints depends on the locale, so the names are sorted before they are
        // compared.
        skipped.sort();
        QCOMPARE(skipped, (QStringList{"Drop\\ Box", "Shared", "x\\ny"}));
    }

    // The verdict rests on the text alone, with no exit status, so the rows hold both GNU and Mac
    // wordings; a bare prompt must not count as a failure.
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
        // Quoting does not help here: the shell removes the quotes, and ssh would still read a
        // word with a leading dash as an option.
        QVERIFY(unusableLoginWord(QStringLiteral("-oProxyCommand=x")));
        QVERIFY(!unusableLoginWord(QStringLiteral("admin")));
    }

    // sudo asks in the run's own words: the shell hands sudo exactly those words after -p, while the typed line, as
    // its echo shows it, never holds them (the token is cut in two there).
    void sudoAsksInTheRunsWords_data()
    {
        QTest::addColumn<QString>("token");
        QTest::newRow("16 digits") << "0123456789abcdef";
        // Three digits cannot be cut into equal halves, yet the two pieces must still join to the
        // whole token.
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
        // The prompt is trimmed so that the check does not hinge on its outer blanks.
        QVERIFY(!prefix.contains(prompt.trimmed()));
        QProcess shell;
        // "set --" turns the prefix into the shell's own parameters without running sudo: $1 is
        // sudo, $2 is -p and $3 is the prompt, with the cut token joined again by the shell.
        shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("set -- ") + prefix +
                                                                          QStringLiteral("; printf '%s|%s' \"$2\" \"$3\"")});
        QVERIFY(shell.waitForFinished());
        QCOMPARE(QString::fromUtf8(shell.readAllStandardOutput()), QStringLiteral("-p|") + prompt);
        QVERIFY(asksSudoPassword(QStringLiteral("\r") + prompt, token));
        QVERIFY(!asksSudoPassword(QStringLiteral("[sudo] password for admin: "), token));
        // Without a token no text counts as the run's question, so a run that has set none never
        // answers one.
        QVERIFY(!asksSudoPassword(prompt, QString()));
        // The run's words at the end of another line (a name cut between two pieces) are no question.
        QVERIFY(!asksSudoPassword("chmod: cannot access '/srv/" + prompt, token));
        // A set run as root needs no sudo, and so no question.
        QCOMPARE(commandPrefix(QStringLiteral("Root"), token), QString());
    }
};

// The tests need no window system, so the main function made here starts without a GUI. The
// include after it is needed because a class with Q_OBJECT is defined in this source file and not
// in a header.
QTEST_GUILESS_MAIN(TestPermissionCommands)
#include "tst_permissioncommands.moc"
