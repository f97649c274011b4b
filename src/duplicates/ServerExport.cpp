#include "duplicates/ServerExport.h"

#include "kit/Places.h"
#include "kit/Shell.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace dupcheck::server {

namespace {

const QString FileName = QStringLiteral("DupCheck");

// The tool's message, cut to a few lines for the alert.
QString toolMessage(const QString& output)
{
    QStringList lines = output.trimmed().split(u'\n', Qt::SkipEmptyParts);
    if (lines.size() > 3)
        lines = lines.mid(0, 3);
    return lines.join(u'\n');
}

// Whether path is a regular file of this user, changed no earlier than since (seconds since the epoch), as
// lstat sees it: a link is never followed.
bool isThisRunsFile(const QString& path, qint64 since, QString* why)
{
    struct stat st
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        *why = QStringLiteral("The export left no file.");
        return false;
    }
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        *why = QStringLiteral("The export left something other than a file of this user.");
        return false;
    }
    if (qint64(st.st_mtim.tv_sec) < since) {
        *why = QStringLiteral("The export's file was not written by this run.");
        return false;
    }
    return true;
}

// Whether the export ends with a whole record: every record line of a directory export ends with a line break, so
// a file cut short (a full disk) ends without one, or with one its last value escapes.
bool endsWithWholeRecord(const QByteArray& bytes)
{
    qsizetype end = bytes.size();
    if (end > 0 && bytes[end - 1] == '\n')
        --end;
    if (end > 0 && bytes[end - 1] == '\r')
        --end;
    if (end == bytes.size())
        return false;
    qsizetype backslashes = 0;
    while (end - backslashes > 0 && bytes[end - backslashes - 1] == '\\')
        ++backslashes;
    return backslashes % 2 == 0;
}

} // namespace

const QStringList& excludedAttributes()
{
    static const QStringList names{
        QStringLiteral("AuthenticationAuthority"),
        QStringLiteral("AltSecurityIdentities"),
        QStringLiteral("Expire"),
        QStringLiteral("Password"),
        QStringLiteral("Change"),
        QStringLiteral("GeneratedUID"),
        QStringLiteral("FirstName"),
        QStringLiteral("UserShell"),
        QStringLiteral("PrimaryGroupID"),
        QStringLiteral("LastName"),
        QStringLiteral("NFSHomeDirectory"),
        QStringLiteral("HomeDirectory"),
        QStringLiteral("EMailAddress"),
    };
    return names;
}

QStringList exportArguments(const QString& file, Node node)
{
    QStringList args;
    for (const QString& name : excludedAttributes())
        args << QStringLiteral("-e") << QStringLiteral("dsAttrTypeStandard:") + name;
    args << file << nodePath(node) << QStringLiteral("dsRecTypeStandard:Users");
    return args;
}

ExportResult exportNodeUsers(Node node)
{
    ExportResult result;
    if (node == Node::None) {
        result.error = QStringLiteral("No directory node was chosen.");
        return result;
    }
    QString error;
    if (!kit::places::ensureTemporaryFolder(&error)) {
        result.error = error;
        return result;
    }
    // A folder of this run alone: no file of an earlier run, and nobody else's, can be found in it.
    QTemporaryDir folder(QDir(kit::places::temporaryFolder()).filePath(FileName + QStringLiteral("-XXXXXX")));
    if (!folder.isValid()) {
        result.error = QStringLiteral("The folder for the export could not be created: ") + folder.errorString();
        return result;
    }
    const QString file = folder.filePath(FileName);
    // Seconds are what every file system keeps; a file older than the second before the run is not this run's.
    const qint64 started = QDateTime::currentSecsSinceEpoch() - 1;

    const QString tool = kit::places::toolPath(QStringLiteral("dsexport"));
    const kit::ShellResult run = kit::runProgram(tool, exportArguments(file, node));
    if (!run.started) {
        result.error = QStringLiteral("dsexport could not be started (%1).").arg(tool);
        return result;
    }
    if (run.exitCode != 0) {
        result.error = run.timedOut || run.exitCode < 0
                           ? QStringLiteral("dsexport did not end normally.")
                           : QStringLiteral("dsexport ended with status %1.").arg(run.exitCode);
        const QString message = toolMessage(run.output);
        if (!message.isEmpty())
            result.error += u'\n' + message;
        return result;
    }
    if (!isThisRunsFile(file, started, &result.error))
        return result;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        result.error = QStringLiteral("The export's file could not be read: ") + in.errorString();
        return result;
    }
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError) {
        result.error = QStringLiteral("The export's file could not be read: ") + in.errorString();
        return result;
    }
    in.close();
    // A directory export always begins with its header; an empty file is no export.
    if (bytes.isEmpty()) {
        result.error = QStringLiteral("The export's file is empty.");
        return result;
    }
    // A cut file would hide every name after the cut: no duplicate is reported from less than the whole node.
    if (!endsWithWholeRecord(bytes)) {
        result.error = QStringLiteral("The export's file ends inside a record: it was not written whole.");
        return result;
    }
    result.records = parseServerExport(bytes, node);
    result.ok = true;
    return result;
}

} // namespace dupcheck::server
