#include "kit/Shell.h"

#include "DistTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The helper's owner step beside chown itself: the same item copied into twin users' folders, once by cp followed by
// chown -R -h -- FOLDER ITEM run in the folder, once by the helper's distribution with the owner set, leaves the same
// owners, groups and modes on every entry (links changed themselves, what they lead to never), prints the same lines
// and fails where chown fails; and the chown the script names is never started.
class TestDistOwner : public QObject
{
    Q_OBJECT

    static constexpr uid_t Pupil = 54321;
    static constexpr uid_t Teacher = 4321;

    std::unique_ptr<QTemporaryDir> m_dir;
    QByteArray m_top;

    QByteArray at(const QByteArray& relative) const { return m_top + '/' + relative; }
    static QString helper() { return QStringLiteral(KAV_BIN_DIR "/kav-safeop"); }

    // A file written by its path's bytes, whatever they hold.
    static void put(const QByteArray& file, const QByteArray& data)
    {
        const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, data.constData(), size_t(data.size())), ssize_t(data.size()));
        QCOMPARE(::close(fd), 0);
    }
    static QByteArray contentOf(const QByteArray& file)
    {
        QByteArray data;
        const int fd = ::open(file.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        char block[4096];
        ssize_t got = 0;
        while (fd >= 0 && (got = ::read(fd, block, sizeof block)) > 0)
            data.append(block, int(got));
        if (fd >= 0)
            ::close(fd);
        return data;
    }

    static void own(const QByteArray& entry, uid_t owner, mode_t mode)
    {
        QVERIFY(::lchown(entry.constData(), owner, owner) == 0);
        QVERIFY(::chmod(entry.constData(), mode) == 0);
    }

    // A name as a shell script makes it whatever its bytes: printf's octal escapes, and an X taken off again.
    static QByteArray nameWord(const QByteArray& name)
    {
        QByteArray octal;
        for (const char c : name)
            octal += "\\" + QByteArray::number(uchar(c), 8).rightJustified(3, '0');
        return "\"$(printf '" + octal + "X')\"";
    }

    // The teacher's items, all of the teacher's: a folder with a file, a set-user-ID program, a subfolder, a second
    // name of a file in it, a link that leads to a file of root's outside, a FIFO and a name that is no UTF-8; a file;
    // and a link to the folder.
    void makeSources()
    {
        const QByteArray kit = at("src/Kit");
        QVERIFY(QDir().mkpath(QFile::decodeName(kit + "/sub")));
        put(kit + "/Welcome.txt", "welcome\n");
        put(kit + "/tool", "#!/bin/sh\n");
        put(kit + "/sub/x", "x\n");
        QVERIFY(::link((kit + "/sub/x").constData(), (kit + "/x again").constData()) == 0);
        QVERIFY(::symlink(at("rootfile").constData(), (kit + "/shortcut").constData()) == 0);
        QVERIFY(::mkfifo((kit + "/pipe").constData(), 0640) == 0);
        put(kit + "/caf\xe9", "a name\n");
        for (const char* entry : {"/Welcome.txt", "/sub/x", "/pipe", "/caf\xe9"})
            own(kit + entry, Teacher, 0644);
        own(kit + "/tool", Teacher, 06755);
        own(kit + "/sub", Teacher, 0755);
        own(kit, Teacher, 0755);
        QVERIFY(::lchown((kit + "/shortcut").constData(), Teacher, Teacher) == 0);
        put(at("src/Welcome.txt"), "welcome\n");
        own(at("src/Welcome.txt"), Teacher, 0644);
        QVERIFY(::symlink("Kit", at("src/Link").constData()) == 0);
        QVERIFY(::lchown(at("src/Link").constData(), Teacher, Teacher) == 0);
        put(at("rootfile"), "root's\n");
        own(at("rootfile"), 0, 0644);
    }

    // A user's folder with its Documents, the pupil's; with existing, holding the pupil's own item of that name.
    void makeFolder(const QByteArray& folder, const QByteArray& item, bool existing)
    {
        const QByteArray documents = folder + "/Documents";
        QCOMPARE(::mkdir(folder.constData(), 0755), 0);
        QCOMPARE(::mkdir(documents.constData(), 0755), 0);
        own(folder, Pupil, 0755);
        own(documents, Pupil, 0755);
        if (!existing)
            return;
        if (item == "Kit") {
            QVERIFY(QDir().mkpath(QFile::decodeName(documents + "/Kit/sub")));
            put(documents + "/Kit/mine.txt", "mine\n");
            own(documents + "/Kit/mine.txt", Teacher, 0600);
            // Older files of the names of the copy's two names of one file.
            for (const char* older : {"/Kit/sub/x", "/Kit/x again"}) {
                put(documents + older, "older\n");
                own(documents + older, Teacher, 0600);
            }
            own(documents + "/Kit/sub", Pupil, 0775);
            own(documents + "/Kit", Pupil, 0777);
        } else {
            put(documents + '/' + item, "the pupil's own\n");
            own(documents + '/' + item, Teacher, 0664);
        }
    }

    // Every entry below folder by its bytes: kind, owner, group, mode, a link's text, a file's data.
    static void entries(const QByteArray& top, const QByteArray& below, QStringList* lines)
    {
        DIR* dir = ::opendir((top + below).constData());
        if (!dir)
            return;
        QList<QByteArray> names;
        while (const dirent* entry = ::readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.append(QByteArray(entry->d_name));
        }
        ::closedir(dir);
        for (const QByteArray& name : names) {
            const QByteArray relative = below + '/' + name;
            struct stat st = {};
            ::lstat((top + relative).constData(), &st);
            QString line = QStringLiteral("%1 %2:%3 %4")
                               .arg(QString::fromLatin1(relative.toPercentEncoding("/")))
                               .arg(st.st_uid)
                               .arg(st.st_gid)
                               .arg(st.st_mode, 0, 8);
            if (S_ISLNK(st.st_mode)) {
                char target[512] = {};
                const ssize_t got = ::readlink((top + relative).constData(), target, sizeof target);
                line += QStringLiteral(" -> ") + QString::fromLatin1(QByteArray(target, int(qMax<ssize_t>(0, got))));
            } else if (S_ISREG(st.st_mode)) {
                line += QLatin1Char(' ') + QString::fromLatin1(contentOf(top + relative).toPercentEncoding());
            }
            lines->append(line);
            if (S_ISDIR(st.st_mode))
                entries(top, relative, lines);
        }
    }
    static QStringList snapshot(const QByteArray& folder)
    {
        QStringList lines;
        entries(folder, QByteArray(), &lines);
        lines.sort();
        return lines;
    }

    // The twin of a distribution: cp with the options, then chown -R -h -- FOLDER ITEM itself (through PATH, so that
    // it names itself as the helper names it), in chown/FOLDER/Documents; what it says, then "rc" and chown's status.
    kit::ShellResult copyAndChown(const QByteArray& folder, const QByteArray& item, const QString& options,
                                  const QByteArray& setLocale = QByteArray()) const
    {
        const QByteArray theirs = setLocale + "n=" + nameWord(folder) + "; n=${n%X}; cd \"" + at("chown") +
                                  "/$n/Documents\" && /bin/cp " + options.toLatin1() + " -- '" + at("src/" + item) +
                                  "' . </dev/null && chown -R -h -- \"$n\" " + item + " 2>&1\necho \"rc $?\"\n";
        return kit::runProgram(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QString::fromLatin1(theirs)});
    }

    // The helper's distribution of src/ITEM into helper/FOLDER/Documents with the owner set, the cp options given,
    // run by sh after setLocale; its output with "rc" and its exit status last. A recording stand-in stands where
    // the script names chown, which the helper must never start.
    kit::ShellResult distribute(const QByteArray& folder, const QByteArray& item, const QString& options,
                                const QByteArray& setLocale = QByteArray()) const
    {
        const QString record = m_dir->filePath(QStringLiteral("chown.txt"));
        qputenv("KAV_CHOWN_RECORD", QFile::encodeName(record));
        const QString standIn = installStandIn(m_dir->path(), QStringLiteral("chown"));
        QByteArray ours = setLocale + "n=" + nameWord(folder) + "; n=${n%X}; printf '%s\\0' \"$n\" | '" +
                          QFile::encodeName(helper()) + "' distribute --parent '" + at("helper") +
                          "' --sub /Documents/ --item " + item + " --copy '" + at("src/" + item) +
                          "' --cp /bin/cp --chown '" + QFile::encodeName(standIn) + "'";
        for (const QString& option : options.split(QLatin1Char(' ')))
            ours += " --cp-option " + option.toLatin1();
        ours += " --folders-from-input -- 2>&1\necho \"rc $?\"\n";
        const kit::ShellResult helped =
            kit::runProgram(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QString::fromLatin1(ours)});
        qunsetenv("KAV_CHOWN_RECORD");
        return helped;
    }

private slots:
    void init()
    {
        if (::geteuid() != 0)
            QSKIP("giving items to other users needs root");
        m_dir = std::make_unique<QTemporaryDir>();
        m_top = QFile::encodeName(m_dir->path());
        for (const char* side : {"chown", "helper"})
            QCOMPARE(::mkdir(at(side).constData(), 0755), 0);
        makeSources();
    }
    void cleanup()
    {
        // Names that are no text are beyond QDir's removal.
        if (m_dir)
            kit::runProgram(QStringLiteral("/bin/rm"), {QStringLiteral("-rf"), QStringLiteral("--"), m_dir->path()});
        m_dir.reset();
    }

    // cp -l makes each folder's copy the source's own file; with the owner set the helper would give the teacher's
    // file to every pupil in turn. The job is refused before any folder: the source keeps its owner, mode and single
    // name, and no folder gets the item. Without the owner step, -l links as cp links.
    void linkingWithTheOwnerIsRefused_data()
    {
        QTest::addColumn<QString>("options");
        QTest::addColumn<QByteArray>("item");
        QTest::newRow("-l, a file") << "-l" << QByteArray("Welcome.txt");
        QTest::newRow("-al, a folder") << "-al" << QByteArray("Kit");
        QTest::newRow("--link, a folder") << "-R --link" << QByteArray("Kit");
    }
    void linkingWithTheOwnerIsRefused()
    {
        QFETCH(QString, options);
        QFETCH(QByteArray, item);
        makeFolder(at("helper/daemon"), item, false);
        const kit::ShellResult helped = distribute("daemon", item, options);
        QVERIFY2(helped.output.contains(QLatin1String("Refused: the copy option -l cannot be used with --chown")),
                 qPrintable(helped.output));
        QVERIFY2(helped.output.endsWith(QLatin1String("rc 2\n")), qPrintable(helped.output));
        struct stat st = {};
        const QByteArray source = at("src/" + item) + (item == "Kit" ? "/Welcome.txt" : "");
        QVERIFY(::lstat(source.constData(), &st) == 0);
        QCOMPARE(st.st_uid, Teacher);
        QCOMPARE(st.st_mode & 07777, mode_t(0644));
        QCOMPARE(st.st_nlink, nlink_t(1));
        QVERIFY(::lstat((at("helper/daemon/Documents/") + item).constData(), &st) != 0);
    }

    // Folder names that are accounts of every Debian system, numbers, owner words with a group, and names no user
    // has; items of every kind; copies placed fresh, merged into the pupil's own folder, kept beside the pupil's own
    // file, and replacing it.
    void ownersAreChownsOwners_data()
    {
        QTest::addColumn<QByteArray>("folder");
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<QString>("options");
        QTest::addColumn<bool>("existing");
        QTest::addColumn<QByteArray>("locale"); // empty: the test's own, a UTF-8 one
        QTest::newRow("daemon, every kind of entry")
            << QByteArray("daemon") << QByteArray("Kit") << "-a" << false << QByteArray();
        QTest::newRow("bin, root's copy") << QByteArray("bin") << QByteArray("Kit") << "-R" << false << QByteArray();
        QTest::newRow("nobody, merged into the pupil's own folder")
            << QByteArray("nobody") << QByteArray("Kit") << "-a" << true << QByteArray();
        QTest::newRow("nobody, a file of two names copied over the pupil's own files")
            << QByteArray("nobody") << QByteArray("Kit") << "-R --preserve=links" << true << QByteArray();
        QTest::newRow("nobody, the pupil's own folder kept")
            << QByteArray("nobody") << QByteArray("Kit") << "-an" << true << QByteArray();
        QTest::newRow("a number no user has")
            << QByteArray("54322") << QByteArray("Kit") << "-a" << false << QByteArray();
        QTest::newRow("a number after a blank")
            << QByteArray(" 7") << QByteArray("Kit") << "-a" << false << QByteArray();
        QTest::newRow("a number after a plus")
            << QByteArray("+3") << QByteArray("Kit") << "-a" << false << QByteArray();
        QTest::newRow("the old user.group")
            << QByteArray("daemon.bin") << QByteArray("Kit") << "-a" << false << QByteArray();
        QTest::newRow("user:group") << QByteArray("bin:daemon") << QByteArray("Kit") << "-a" << false << QByteArray();
        QTest::newRow("user: and the login group")
            << QByteArray("nobody:") << QByteArray("Kit") << "-a" << false << QByteArray();
        QTest::newRow("a file") << QByteArray("daemon") << QByteArray("Welcome.txt") << "-a" << false << QByteArray();
        QTest::newRow("a file replacing the pupil's own")
            << QByteArray("bin") << QByteArray("Welcome.txt") << "-R" << true << QByteArray();
        QTest::newRow("a file, the pupil's own kept")
            << QByteArray("bin") << QByteArray("Welcome.txt") << "-an" << true << QByteArray();
        QTest::newRow("an item that is itself a link")
            << QByteArray("daemon") << QByteArray("Link") << "-a" << false << QByteArray();
        QTest::newRow("no such user") << QByteArray("Carol Smith") << QByteArray("Kit") << "-a" << false
                                      << QByteArray();
        QTest::newRow("no such user, a name that is no UTF-8")
            << QByteArray("caf\xe9") << QByteArray("Kit") << "-a" << false << QByteArray();
        QTest::newRow("no such user, a leading dash")
            << QByteArray("-rf") << QByteArray("Kit") << "-a" << false << QByteArray();
        QTest::newRow("no such id") << QByteArray("4294967295") << QByteArray("Kit") << "-a" << false << QByteArray();
        QTest::newRow("no such group") << QByteArray("bin:no-such-group") << QByteArray("Kit") << "-a" << false
                                       << QByteArray();
        QTest::newRow("no login group for a number")
            << QByteArray("54322:") << QByteArray("Kit") << "-a" << false << QByteArray();
        // Owner words that are no user's and need quoting, in the C locale, as a run's terminal session has it (the
        // quotation marks and escapes are ASCII, a quotation mark inside escaped), and in the test's own UTF-8 one
        // (curly marks, the closing one escaped inside, what is no text in octal escapes).
        const QList<QByteArray> quoted{"Carol Smith", "caf\xe9",      "it's",        "it\xe2\x80\x99s",
                                       "back\\slash", "tab\there",   "line\nbreak", "\xe2\x80\x98quoted\xe2\x80\x99",
                                       "daemon.bin"};
        for (const QByteArray& locale : {QByteArray("C"), QByteArray("C.UTF-8")}) {
            for (const QByteArray& name : quoted)
                QTest::addRow("%s, in %s", name.toPercentEncoding(" '\\").constData(), locale.constData())
                    << name << QByteArray("Kit") << "-a" << false << locale;
        }
    }
    void ownersAreChownsOwners()
    {
        QFETCH(QByteArray, folder);
        QFETCH(QByteArray, item);
        QFETCH(QString, options);
        QFETCH(bool, existing);
        QFETCH(QByteArray, locale);
        const QByteArray setLocale = locale.isEmpty() ? QByteArray() : "export LC_ALL=" + locale + "; ";
        makeFolder(at("chown/") + folder, item, existing);
        makeFolder(at("helper/") + folder, item, existing);
        const kit::ShellResult chown = copyAndChown(folder, item, options, setLocale);
        const kit::ShellResult helped = distribute(folder, item, options, setLocale);

        QCOMPARE(snapshot(at("helper/") + folder), snapshot(at("chown/") + folder));
        // What chown printed is what the helper printed for the folder: its lines between the folder's path and the
        // progress line.
        QStringList said = helped.output.split(QLatin1Char('\n'));
        QVERIFY2(said.size() > 2, qPrintable(helped.output));
        const qsizetype progress = said.indexOf(QStringLiteral("pp1"));
        QVERIFY2(progress > 0, qPrintable(helped.output));
        const QStringList helperLines = said.mid(1, progress - 1);
        QStringList chownLines = chown.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const QString status = chownLines.takeLast();
        QCOMPARE(helperLines, chownLines);
        QCOMPARE(helped.output.endsWith(QLatin1String("rc 0\n")), status == QLatin1String("rc 0"));
        // Nothing outside the item changed, and no chown was started.
        struct stat outside = {};
        QVERIFY(::stat(at("rootfile").constData(), &outside) == 0);
        QCOMPARE(outside.st_uid, uid_t(0));
        const QString record = m_dir->filePath(QStringLiteral("chown.txt"));
        QVERIFY2(!QFile::exists(record), qPrintable(readText(record)));
        if (qEnvironmentVariableIsSet("KAV_SHOW_TOOL_LINES"))
            qInfo().noquote() << chown.output << helped.output;
    }

    // A pupil's account that only systemd's user database knows, by a record of its own that its whole table does not
    // list (nor do the files): chown finds it by name and so does the helper, on the copy of a single file and of a
    // folder alike. Run with a private /run, where the record is.
    void anAccountKnownOnlyByNameIsFound_data()
    {
        QTest::addColumn<QByteArray>("item");
        QTest::newRow("a single file") << QByteArray("Welcome.txt");
        QTest::newRow("a folder") << QByteArray("Kit");
    }
    void anAccountKnownOnlyByNameIsFound()
    {
        QFETCH(QByteArray, item);
        const QByteArray name = "kavrecorded";
        makeFolder(at("chown/") + name, item, false);
        makeFolder(at("helper/") + name, item, false);
        const QByteArray record = "{\"userName\":\"" + name + "\",\"uid\":54398,\"gid\":54398}";
        const QByteArrayList lines{
            "mount -t tmpfs tmpfs /run && mkdir /run/userdb || exit 99",
            "echo '" + record + "' > /run/userdb/" + name + ".user || exit 99",
            "getent passwd " + name + " >/dev/null && ! getent passwd | grep -q '^" + name + ":' || exit 98",
            "cd '" + at("chown/") + name + "/Documents' || exit 97",
            "/bin/cp -a -- '" + at("src/") + item + "' . && chown -R -h -- " + name + " " + item + " || exit 97",
            "printf '%s\\0' " + name + " | '" + QFile::encodeName(helper()) + "' distribute --parent '" + at("helper") +
                "' --sub /Documents/ --item " + item + " --copy '" + at("src/") + item +
                "' --cp /bin/cp --chown chown --cp-option -a --folders-from-input -- 2>&1"};
        const QByteArray script = lines.join('\n') + '\n';
        const kit::ShellResult run =
            kit::runProgram(QStringLiteral("/usr/bin/unshare"), {QStringLiteral("-m"), QStringLiteral("/bin/sh"),
                                                                 QStringLiteral("-c"), QString::fromLatin1(script)});
        if (run.exitCode == 99 || run.exitCode == 98)
            QSKIP("no private /run here, or no user database that answers for a record it does not list");
        QVERIFY2(run.exitCode == 0, qPrintable(run.output));
        QCOMPARE(snapshot(at("helper/") + name), snapshot(at("chown/") + name));
        struct stat st = {};
        QVERIFY(::lstat((at("helper/") + name + "/Documents/" + item).constData(), &st) == 0);
        QCOMPARE(st.st_uid, uid_t(54398));
    }

    // The pupil's own item, which the copy merges into and which the owner step then walks in his folder, holds a
    // second name of a file of root's: whatever the owner words, that file keeps its owner and group, is named, and
    // the folder is not served whole; everything else ends as chown leaves it in a twin folder without the link. A
    // file of two names that is the user's own already is given its group as chown gives it.
    void filesLinkedIntoThePupilsItemAreSpared_data()
    {
        QTest::addColumn<QByteArray>("folder");
        QTest::addColumn<uint>("linkedOwner"); // of the file the pupil linked in, and its group
        QTest::addColumn<QString>("said");     // empty: the file is given away as chown gives it
        const QString user = QStringLiteral(
            "Kit/linked: not given to the user: another owner's file that has other names too (a hard link), which "
            "root gives to no user");
        const QString group = QStringLiteral(
            "Kit/linked: not given to the group: a file that has other names too (a hard link), which root gives to "
            "no group");
        QTest::newRow("a user") << QByteArray("daemon") << 0u << user;
        QTest::newRow("a user id") << QByteArray("54322") << 0u << user;
        QTest::newRow("user:group") << QByteArray("bin:daemon") << 0u << user;
        QTest::newRow("a group alone") << QByteArray(":daemon") << 0u << group;
        QTest::newRow("a group alone, the file's group already") << QByteArray(":daemon") << 1u << QString();
        QTest::newRow("another user's file") << QByteArray("daemon") << 2u << user;
        QTest::newRow("the user's own file") << QByteArray("daemon:bin") << 1u << QString();
    }
    void filesLinkedIntoThePupilsItemAreSpared()
    {
        QFETCH(QByteArray, folder);
        QFETCH(uint, linkedOwner);
        QFETCH(QString, said);
        makeFolder(at("chown/") + folder, "Kit", true);
        makeFolder(at("helper/") + folder, "Kit", true);
        const QByteArray linked = at("helper/") + folder + "/Documents/Kit/linked";
        put(at("secret"), "root's secret\n");
        own(at("secret"), linkedOwner, 0640);
        QVERIFY(::link(at("secret").constData(), linked.constData()) == 0);
        const kit::ShellResult chown = copyAndChown(folder, "Kit", QStringLiteral("-a"));
        const kit::ShellResult helped = distribute(folder, "Kit", QStringLiteral("-a"));

        const QStringList lines = helped.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        struct stat st = {};
        QVERIFY(::lstat(at("secret").constData(), &st) == 0);
        QCOMPARE(st.st_mode & 07777, mode_t(0640));
        if (!said.isEmpty()) {
            QCOMPARE(st.st_uid, uid_t(linkedOwner));
            QCOMPARE(st.st_gid, gid_t(linkedOwner));
            QVERIFY2(lines.contains(said), qPrintable(helped.output));
            QCOMPARE(lines.last(), QStringLiteral("rc 1"));
        } else {
            // As chown gives the twin folder's Kit (its owner too, unless the words name only a group).
            struct stat twin = {};
            QVERIFY(::lstat((at("chown/") + folder + "/Documents/Kit").constData(), &twin) == 0);
            QCOMPARE(st.st_uid, folder.startsWith(':') ? uid_t(linkedOwner) : twin.st_uid);
            QCOMPARE(st.st_gid, twin.st_gid);
            QCOMPARE(lines.last(), QStringLiteral("rc 0"));
        }
        QCOMPARE(chown.output, QStringLiteral("rc 0\n"));
        QStringList helperSide = snapshot(at("helper/") + folder);
        helperSide.removeIf(
            [](const QString& line) { return line.startsWith(QLatin1String("/Documents/Kit/linked ")); });
        QCOMPARE(helperSide, snapshot(at("chown/") + folder));
    }
};

QTEST_GUILESS_MAIN(TestDistOwner)
#include "tst_distowner.moc"
