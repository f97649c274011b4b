#pragma once

#include "ArchiverRunHarness.h"
#include "ArchiverTestSupport.h"

#include "tools/archiver/FolderWalk.h"
#include "tools/archiver/ZipModule.h"
#include "tools/archiver/ZipWriter.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace ArchiverTest {

// What the archiving run's tests share: a users' folder and a destination in a fresh temporary folder for each test,
// the pane stand-in pointed at them, the trees the tests archive, and readers of what the archives hold. A test
// class calls pinZone() from its initTestCase(), setUp() from its init() and tearDown() from its cleanup().
class ZipRunFixture
{
protected:
    // DOS times are local times: pin the zone so that the golden listing holds everywhere.
    static void pinZone()
    {
        qputenv("TZ", "UTC");
        ::tzset();
    }

    void setUp()
    {
        m_temp = std::make_unique<QTemporaryDir>();
        m_users = m_temp->path() + QStringLiteral("/Users");
        m_archives = m_temp->path() + QStringLiteral("/Archives");
        QVERIFY(QDir().mkpath(m_users));
        QVERIFY(QDir().mkpath(m_archives));
        m_pane = RunHarness();
        m_pane.source = kit::FolderItem(m_users);
        m_pane.destination = kit::FolderItem(m_archives);
    }

    void tearDown()
    {
        archivertool::setFaultInjector({});
        kit::FolderItem::setFailureInjector({});
        ZipModule::wantsAbort = false;
        m_temp.reset();
    }

    std::unique_ptr<QTemporaryDir> m_temp;
    QString m_users;
    QString m_archives;
    RunHarness m_pane;

    QString archive(const QString& name) const { return m_archives + QLatin1Char('/') + name + QStringLiteral(".zip"); }
    QString user(const QString& name) const { return m_users + QLatin1Char('/') + name; }

    // alice: hidden, empty and non-ASCII files, a file of three chunks, an empty folder, an empty folder inside
    // another, a folder holding only a link, a link and a pipe; each folder with a mode of its own.
    void makeAlice()
    {
        const QString a = user(QStringLiteral("alice"));
        writeFile(a + QStringLiteral("/.hidden"), "secret\n");
        writeFile(a + QStringLiteral("/Documents/notes.txt"), QByteArray("Notes of Alice.\n").repeated(20));
        writeFile(a + QStringLiteral("/Documents/empty.txt"), QByteArray());
        writeFile(a + QStringLiteral("/Documents/Zoë résumé.txt"), "non-ASCII name\n");
        writeFile(a + QStringLiteral("/Documents/big.bin"), noise(250000, 7));
        QVERIFY(QDir().mkpath(a + QStringLiteral("/Empty Folder")));
        QVERIFY(QDir().mkpath(a + QStringLiteral("/Documents/Drafts")));
        QVERIFY(QDir().mkpath(a + QStringLiteral("/Links")));
        makeLink(QStringLiteral("../Documents/notes.txt"), a + QStringLiteral("/Links/to-notes"));
        makeLink(QStringLiteral("/etc/passwd"), a + QStringLiteral("/link-to-passwd"));
        makeFifo(a + QStringLiteral("/pipe"));
        // Modes of their own whatever the umask; the folders last, since every item made in a folder changes its time.
        for (const auto& [file, mode] : {std::pair<QString, mode_t>{"/.hidden", 0600},
                                         {"/Documents/notes.txt", 0644},
                                         {"/Documents/empty.txt", 0640},
                                         {"/Documents/Zoë résumé.txt", 0644},
                                         {"/Documents/big.bin", 0664}})
            QCOMPARE(::chmod(QFile::encodeName(a + file).constData(), mode), 0);
        for (const auto& [folder, mode] : {std::pair<QString, mode_t>{"/Documents/Drafts", 0700},
                                           {"/Documents", 0755},
                                           {"/Empty Folder", 0750},
                                           {"/Links", 0755},
                                           {"", 0700}}) {
            QCOMPARE(::chmod(QFile::encodeName(a + folder).constData(), mode), 0);
            setTime(a + folder);
        }
    }

    // A user folder holding one file.
    void makeUser(const QString& name, const QByteArray& data = "data\n", const QString& file = "a.txt")
    {
        writeFile(user(name) + QLatin1Char('/') + file, data);
    }

    QStringList temporaryFiles() const { return namesIn(m_archives).filter(QStringLiteral(".part")); }

    static QByteArray entryData(const ZipListing& zip, const QByteArray& name)
    {
        for (const ZipEntry& e : zip.entries) {
            if (e.name == name)
                return e.data;
        }
        return QByteArray("<no entry ") + name + '>';
    }

    static QStringList entryNamesInOrder(const ZipListing& zip)
    {
        QStringList names;
        for (const ZipEntry& e : zip.entries)
            names.append(QString::fromUtf8(e.name));
        return names;
    }

    static QStringList entryNames(const ZipListing& zip)
    {
        QStringList names = entryNamesInOrder(zip);
        names.sort();
        return names;
    }

    // Every item of the tree at root/name, sorted, one line each: its path, its kind, and for a file its mode, time
    // and bytes' hash, for a link its text, for a folder its mode and time.
    static QStringList treeOf(const QString& root, const QString& name)
    {
        QStringList lines;
        QList<QString> pending{name};
        while (!pending.isEmpty()) {
            const QString relative = pending.takeFirst();
            const QString path = root + QLatin1Char('/') + relative;
            struct stat st;
            if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
                lines.append(relative + QStringLiteral("\tmissing"));
                continue;
            }
            if (S_ISDIR(st.st_mode)) {
                lines.append(QStringLiteral("%1/\tfolder %2 %3")
                                 .arg(relative)
                                 .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'))
                                 .arg(qint64(st.st_mtim.tv_sec)));
                for (const QString& child : namesIn(path))
                    pending.append(relative + QLatin1Char('/') + child);
            } else if (S_ISLNK(st.st_mode)) {
                char target[4096];
                const ssize_t n = ::readlink(QFile::encodeName(path).constData(), target, sizeof target);
                lines.append(relative + QStringLiteral("\tlink ") + QString::fromUtf8(target, n < 0 ? 0 : int(n)));
            } else if (S_ISREG(st.st_mode)) {
                lines.append(
                    relative +
                    QStringLiteral("\tfile %1 %2 ")
                        .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'))
                        .arg(qint64(st.st_mtim.tv_sec)) +
                    QString::fromLatin1(QCryptographicHash::hash(readFile(path), QCryptographicHash::Sha256).toHex()));
            } else {
                lines.append(relative + QStringLiteral("\tother"));
            }
        }
        lines.sort();
        return lines;
    }

    static int labelOf(const QString& path) { return kit::FolderItem(path).finderLabel(); }
};

} // namespace ArchiverTest
