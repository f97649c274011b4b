#pragma once

#include "kit/Shell.h"

#include "DistTestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

// The folders the staging tests work in: the teacher's item, pupils' folders of other owners, and the helper's
// distribution into them, run to its end or held at a gate of the helper's test seam.
class StagingFolders : public QObject
{
    Q_OBJECT

protected:
    static constexpr uid_t Pupil = 54321;
    static constexpr uid_t Teacher = 4321;

    std::unique_ptr<QTemporaryDir> m_dir;

    QString path(const QString& relative) const { return m_dir->filePath(relative); }
    static QString helper() { return QStringLiteral(KAV_BIN_DIR "/kav-safeop"); }

    static void own(const QString& entry, uid_t owner, mode_t mode)
    {
        QVERIFY(::lchown(QFile::encodeName(entry).constData(), owner, owner) == 0);
        QVERIFY(::chmod(QFile::encodeName(entry).constData(), mode) == 0);
    }
    static void oldTime(const QString& entry)
    {
        const struct timespec times[2] = {{1577836800, 0}, {1577836800, 0}}; // 2020-01-01
        QVERIFY(utimensat(AT_FDCWD, QFile::encodeName(entry).constData(), times, AT_SYMLINK_NOFOLLOW) == 0);
    }

    // The teacher's item: a folder with a file, a subfolder and a file in it, all of 2020.
    void makeSource()
    {
        const QString kit = path(QStringLiteral("src/Kit"));
        QVERIFY(QDir().mkpath(kit + "/sub"));
        QVERIFY(writeFile(kit + "/Welcome.txt", "new text\n"));
        QVERIFY(writeFile(kit + "/sub/x", "x\n"));
        own(kit + "/Welcome.txt", Teacher, 0640);
        own(kit + "/sub/x", Teacher, 0600);
        own(kit + "/sub", Teacher, 0750);
        own(kit, Teacher, 0755);
        for (const char* entry : {"/Welcome.txt", "/sub/x", "/sub", ""})
            oldTime(kit + QLatin1String(entry));
    }

    // A pupil's Documents folder that already holds the item, as the pupil keeps it: their own, other modes.
    void makePupil(const QString& documents, bool existing)
    {
        QVERIFY(QDir().mkpath(documents));
        own(documents, Pupil, 0755);
        own(QFileInfo(documents).path(), Pupil, 0755);
        if (!existing)
            return;
        QVERIFY(QDir().mkpath(documents + "/Kit/sub"));
        QVERIFY(writeFile(documents + "/Kit/Welcome.txt", "the pupil's own\n"));
        QVERIFY(writeFile(documents + "/Kit/mine.txt", "mine\n"));
        own(documents + "/Kit/Welcome.txt", Pupil, 0664);
        own(documents + "/Kit/mine.txt", Pupil, 0600);
        own(documents + "/Kit/sub", Pupil, 0775);
        own(documents + "/Kit", Pupil, 0777);
    }

    // Every entry below folder: kind, owner, group, mode, whether its time is 2020's, and a file's data.
    static QStringList snapshot(const QString& folder)
    {
        QStringList entries;
        QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString entry = it.next();
            struct stat st = {};
            ::lstat(QFile::encodeName(entry).constData(), &st);
            const QString kind = S_ISDIR(st.st_mode) ? "folder" : S_ISLNK(st.st_mode) ? "link" : "file";
            entries.append(QStringLiteral("%1 %2 %3:%4 %5 %6 %7")
                               .arg(entry.mid(folder.size()), kind)
                               .arg(st.st_uid)
                               .arg(st.st_gid)
                               .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'))
                               .arg(st.st_mtim.tv_sec == 1577836800 ? "of 2020" : "new")
                               .arg(S_ISREG(st.st_mode) ? readText(entry).trimmed() : QString()));
        }
        entries.sort();
        return entries;
    }

    // The record the running helper pid holds open, or an empty path.
    static QString heldRecord(qint64 pid)
    {
        const QStringList held = heldStagingRecords(pid);
        return held.isEmpty() ? QString() : held.first();
    }
    // Starts the helper's distribution of the teacher's item (-a) into the Documents of the folders given, to wait at
    // the gate of kind until the test answers on the ".go" fifo; gives the gate's fifo, which the helper opens there.
    QString startHeld(QProcess& run, const char* kind, const QStringList& folders)
    {
        const QString gate = path(QStringLiteral("gate"));
        QFile::remove(gate);
        QFile::remove(gate + ".go");
        if (mkfifo(QFile::encodeName(gate).constData(), 0600) != 0 ||
            mkfifo(QFile::encodeName(gate + ".go").constData(), 0600) != 0)
            return QString();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KAV_SAFEOP_GATE"), QLatin1String(kind) + ":" + gate);
        run.setProcessEnvironment(environment);
        run.start(helper(), QStringList{QStringLiteral("distribute"), QStringLiteral("--parent"),
                                        path(QStringLiteral("helper")), QStringLiteral("--sub"),
                                        QStringLiteral("/Documents/"), QStringLiteral("--item"), QStringLiteral("Kit"),
                                        QStringLiteral("--copy"), path(QStringLiteral("src/Kit")),
                                        QStringLiteral("--cp"), QStringLiteral("/bin/cp"),
                                        QStringLiteral("--cp-option"), QStringLiteral("-a"), QStringLiteral("--")} +
                                folders);
        return run.waitForStarted() ? gate : QString();
    }

    // The helper's distribution of the teacher's item into the pupil's Documents, with the copy options given.
    kit::ShellResult distribute(const QStringList& options, const QStringList& more = {},
                                const QString& sub = QStringLiteral("/Documents/"))
    {
        QStringList args{QStringLiteral("distribute"),
                         QStringLiteral("--parent"),
                         path(QStringLiteral("helper")),
                         QStringLiteral("--sub"),
                         sub,
                         QStringLiteral("--item"),
                         QStringLiteral("Kit"),
                         QStringLiteral("--copy"),
                         path(QStringLiteral("src/Kit")),
                         QStringLiteral("--cp"),
                         QStringLiteral("/bin/cp")};
        for (const QString& option : options)
            args << QStringLiteral("--cp-option") << option;
        args << more << QStringLiteral("--") << QString::number(Pupil);
        return kit::runProgram(helper(), args);
    }

private slots:
    void initTestCase() { std::signal(SIGPIPE, SIG_IGN); }
    // A new folder with the teacher's item in it, for each test.
    void init()
    {
        if (::geteuid() != 0)
            QSKIP("pupils' folders of other owners need root");
        m_dir = std::make_unique<QTemporaryDir>();
        makeSource();
    }
    void cleanup()
    {
        // Names that are no text are beyond QDir's removal.
        if (m_dir)
            kit::runProgram(QStringLiteral("/bin/rm"), {QStringLiteral("-rf"), QStringLiteral("--"), m_dir->path()});
        m_dir.reset();
    }
};
