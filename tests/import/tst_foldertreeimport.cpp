#include "import/FolderTree.h"
#include "kit/FileName.h"
#include "support/ForkedChild.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstring>

#include <ftw.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// The folder-tree walk: the chosen folder is what it names, a link too, and nothing it cannot take is left out
// without a word: folders it cannot read and folders whose names are no valid text are named in one alert.
class TestFolderTreeImport : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // The walk as a user who is not root, so that a folder's permissions count: where the test runs as root, it
    // walks in a child process that has given root up.
    static importer::FolderTreeUsers walkAsAUser(const QString& folder, bool groups)
    {
        if (::geteuid() != 0)
            return importer::walkFolderTree(folder, groups);
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0)
            return {};
        ForkedChild child;
        if (child.inChild()) {
            ::close(pipeEnds[0]);
            if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)
                ::_exit(2);
            child.bindToParent();
            const importer::FolderTreeUsers found = importer::walkFolderTree(folder, groups);
            const QByteArray out =
                (found.users.join('\n') + "\f" + found.unreadable.join('\n') + "\f" + found.notText.join('\n'))
                    .toUtf8();
            ::write(pipeEnds[1], out.constData(), size_t(out.size()));
            ::_exit(0);
        }
        ::close(pipeEnds[1]);
        QByteArray all;
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0)
            all.append(buffer, n);
        ::close(pipeEnds[0]);
        child.wait();
        const QStringList parts = QString::fromUtf8(all).split('\f');
        importer::FolderTreeUsers found;
        auto listOf = [](const QString& text) { return text.isEmpty() ? QStringList() : text.split('\n'); };
        found.users = listOf(parts.value(0));
        found.unreadable = listOf(parts.value(1));
        found.notText = listOf(parts.value(2));
        return found;
    }

private slots:
    // The temporary folder holds names that are no text, which Qt cannot remove.
    void cleanupTestCase()
    {
        ::nftw(
            kit::encodeFileName(m_dir.path()).constData(),
            [](const char* path, const struct stat*, int, FTW*) { return ::remove(path); }, 16, FTW_DEPTH | FTW_PHYS);
    }

    // A link to the folder of users' folders imports those users, in either mode.
    void aChosenLinkIsItsFolder()
    {
        const QString real = m_dir.filePath("real");
        QVERIFY(QDir().mkpath(real + "/7a/anna"));
        QVERIFY(QDir().mkpath(real + "/7a/ben"));
        QVERIFY(QDir().mkpath(real + "/7b/carl"));
        QVERIFY(QFile::link(real, m_dir.filePath("chosen")));
        QCOMPARE(importer::walkFolderTree(m_dir.filePath("chosen"), false).users, (QStringList{"7a", "7b"}));
        const importer::FolderTreeUsers grouped = importer::walkFolderTree(m_dir.filePath("chosen"), true);
        QCOMPARE(grouped.users, (QStringList{"anna", "ben", "carl"}));
        QCOMPARE(grouped.groups, (QStringList{"7a", "7a", "7b"}));
        QVERIFY(grouped.unreadable.isEmpty() && grouped.notText.isEmpty());
        QVERIFY(importer::folderTreeAlert(grouped).message.isEmpty());
    }

    // A user or group folder whose name is no text names no account: it is named in the alert by its bytes.
    void namesThatAreNotTextAreNamed()
    {
        const QString root = m_dir.filePath("bytes");
        QVERIFY(QDir().mkpath(root + "/7a/anna"));
        const QByteArray bytes = kit::encodeFileName(root);
        QCOMPARE(::mkdir(bytes + "/caf\xe9", 0755), 0);
        QCOMPARE(::mkdir(bytes + "/7a/J\xf6rg", 0755), 0);
        QCOMPARE(::mkdir(bytes + "/caf\xe9/lee", 0755), 0);

        const importer::FolderTreeUsers users = importer::walkFolderTree(root, false);
        QCOMPARE(users.users, QStringList{"7a"});
        QCOMPARE(users.notText, QStringList{root + "/caf\\xE9"});
        const importer::FolderTreeUsers grouped = importer::walkFolderTree(root, true);
        QCOMPARE(grouped.users, QStringList{"anna"});
        QCOMPARE(grouped.notText, (QStringList{root + "/7a/J\\xF6rg", root + "/caf\\xE9"}));
        const importer::FolderTreeAlert alert = importer::folderTreeAlert(grouped);
        QCOMPARE(alert.message, QString("Some folders could not be imported."));
        QCOMPARE(alert.explanation, "These folder names are not valid text and name no user: " + root +
                                        "/7a/J\\xF6rg, " + root + "/caf\\xE9.");
    }

    // A group folder the walk cannot read, and a chosen folder it cannot read, are named with the reason.
    void unreadableFoldersAreNamed()
    {
        QTemporaryDir dir;
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
        const QString root = dir.filePath("tree");
        QVERIFY(QDir().mkpath(root + "/7a/anna"));
        QVERIFY(QDir().mkpath(root + "/7b/ben"));
        QVERIFY(::chmod(QFile::encodeName(root + "/7b").constData(), 0700) == 0);
        const importer::FolderTreeUsers grouped = walkAsAUser(root, true);
        QCOMPARE(grouped.users, QStringList{"anna"});
        QCOMPARE(grouped.unreadable, QStringList{root + "/7b (Permission denied)"});
        QVERIFY(::chmod(QFile::encodeName(root).constData(), 0700) == 0);
        const importer::FolderTreeUsers none = walkAsAUser(root, false);
        QVERIFY(none.users.isEmpty());
        QCOMPARE(none.unreadable, QStringList{root + " (Permission denied)"});
        QCOMPARE(importer::folderTreeAlert(none).explanation,
                 "These folders could not be read: " + root + " (Permission denied).");
    }
};

QTEST_GUILESS_MAIN(TestFolderTreeImport)
#include "tst_foldertreeimport.moc"
