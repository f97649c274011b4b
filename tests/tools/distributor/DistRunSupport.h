#pragma once

#include "tools/distributor/DistributionObj.h"

#include "kit/Places.h"

#include "DistTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

#include <csignal>

#include <pwd.h>

#include <sys/stat.h>
#include <unistd.h>

// What the pane would have shown of a run, and the answers it gives.
struct PaneProbe
{
    const DistributionObj* shownJob = nullptr;
    QString logArea = QStringLiteral("(untouched)");
    QList<QPair<int, int>> bars;
    int idle = 0;
    QStringList prompts;
    QString answer;
    std::function<void()> onEvents; // runs in every wait pass, as a user's clicks would

    DistLink link()
    {
        DistLink l;
        l.isShown = [this](const DistributionObj& job) { return &job == shownJob; };
        l.setLogText = [this](const QString& text) { logArea = text; };
        l.appendLogText = [this](const QString& text) { logArea += text; };
        l.setProgress = [this](int maximum, int value) { bars.append({maximum, value}); };
        l.enableInterface = [this] {
            ++idle;
            if (shownJob)
                logArea = shownJob->Log;
        };
        l.askPassword = [this](const DistributionObj& job) {
            prompts.append(job.dName);
            return answer;
        };
        l.doEvents = [this] {
            QCoreApplication::processEvents();
            if (onEvents)
                onEvents();
        };
        return l;
    }
};

inline bool alive(qint64 pid)
{
    if (pid <= 0 || ::kill(pid_t(pid), 0) != 0)
        return false;
    const QByteArray stat = [&] {
        QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    return stat.mid(stat.lastIndexOf(')') + 2, 1) != "Z";
}


// A distribution run from start to end: the script through a stand-in sudo (reached through the tool-path table)
// in a real terminal session, on a temporary tree of users' folders, some named like accounts this system has.
// Each test class of the runs derives from it and calls setUp() and tearDown() from its init() and cleanup().
class DistRunFixture
{
protected:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_home;
    QString m_source;
    QString m_temporary;
    QString m_sudoRecord;
    QString m_chownRecord;

    QString path(const QString& relative) const { return m_dir->filePath(relative); }

    DistributionObj job(int copydelete = 0, const QString& subfolder = QStringLiteral("/Documents/")) const
    {
        DistributionObj j;
        j.dName = QStringLiteral("Welcome");
        j.sourceFolder = kit::FolderItem(m_source);
        j.destinationFolder = kit::FolderItem(m_home);
        j.copydelete = copydelete;
        j.subfolder = subfolder;
        return j;
    }

    QString header() const
    {
        return "Copying " + m_source + "\rto the following folders:\r\r";
    }

    // The script files of runs still on disk.
    QStringList scriptFolders() const
    {
        return QDir(m_temporary).entryList({QStringLiteral("distribution-*")}, QDir::Dirs | QDir::Hidden);
    }

    // The owner and group of an entry, "uid:gid", as stat gives them.
    static QString ownerOf(const QString& entry)
    {
        struct stat st = {};
        if (::lstat(QFile::encodeName(entry).constData(), &st) != 0)
            return QStringLiteral("missing");
        return QStringLiteral("%1:%2").arg(st.st_uid).arg(st.st_gid);
    }

    // The id of an account every Debian system has.
    static uint uidOf(const char* user)
    {
        const passwd* account = ::getpwnam(user);
        return account ? account->pw_uid : uint(-1);
    }

    QStringList landed() const
    {
        QStringList users;
        for (const QString& user : QDir(m_home).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
            if (QFile::exists(m_home + "/" + user + "/Documents/Welcome.txt"))
                users.append(user);
        users.sort();
        return users;
    }

    void setUp()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_home = path(QStringLiteral("home"));
        // The users' folders are named like accounts this system has, so that the owner step gives real owners.
        for (const char* user : {"bin", "daemon", "nobody", ".admin"})
            QVERIFY(QDir().mkpath(m_home + "/" + QLatin1String(user) + "/Documents"));
        QVERIFY(QDir().mkpath(path(QStringLiteral("src"))));
        m_source = path(QStringLiteral("src/Welcome.txt"));
        QVERIFY(writeFile(m_source, "Welcome to the school server.\n"));
        m_temporary = path(QStringLiteral("support/Kavrelund"));
        kit::places::setOverride(kit::places::Place::TemporaryFolder, m_temporary);

        QVERIFY(QDir().mkpath(path(QStringLiteral("bin"))));
        kit::places::setToolOverride(QStringLiteral("sudo"), installStandIn(path(QStringLiteral("bin")), "sudo"));
        // The script names a chown, which the helper never starts: a stand-in records any start.
        kit::places::setToolOverride(QStringLiteral("chown"), installStandIn(path(QStringLiteral("bin")), "chown"));
        kit::places::setToolOverride(QStringLiteral("kav-safeop"), QStringLiteral(KAV_BIN_DIR "/kav-safeop"));
        m_sudoRecord = path(QStringLiteral("sudo.txt"));
        m_chownRecord = path(QStringLiteral("chown.txt"));
        qputenv("USER", "tester");
        qputenv("KAV_SUDO_MODE", "ask");
        qputenv("KAV_SUDO_PASSWORD", "right one");
        qputenv("KAV_SUDO_RECORD", m_sudoRecord.toLocal8Bit());
        qputenv("KAV_CHOWN_RECORD", m_chownRecord.toLocal8Bit());
        qunsetenv("KAV_SUDO_SPLIT");
        qunsetenv("KAV_SUDO_OWN_PROMPT");
        qunsetenv("KAV_CP_GATE");
    }

    void tearDown()
    {
        kit::places::clearOverrides();
        m_dir.reset();
    }
};
