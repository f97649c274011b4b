/*
 * Runs one dsimport process to its end and turns what it leaves into values for the caller. The
 * argument list is built separately from the run, which takes the password as its own parameter.
 * While the tool works, its output is gathered into a bounded tail that toolMessage can later
 * shorten for an alert. Module1::cncld is only read here, so the caller must clear it before a
 * run. The log search goes by file times and knows nothing of a particular run.
 */
#include "export/direct/ImportTool.h"

#include "accounts/Module1.h"
#include "accounts/RowLoop.h"
#include "kit/CoopThread.h"
#include "kit/FolderItem.h"
#include "kit/Places.h"

#include <QFile>
#include <QProcess>
#include <QStringDecoder>

#include <sys/stat.h>

namespace exportdirect {

namespace {

constexpr int PassMs = 50;
constexpr int StopGraceMs = 2000;
constexpr qsizetype OutputKept = 16 * 1024;

// With 16000 bytes kept and 1000 more, the first 616 of the 17000 are dropped and 16384 stay.
void keepTail(QByteArray& kept, const QByteArray& more)
{
    kept += more;
    if (kept.size() > OutputKept)
        kept.remove(0, kept.size() - OutputKept);
}

// The bytes are overwritten first, because clearing alone would give the memory back with its
// content.
void wipe(QByteArray& secret)
{
    secret.fill('\0');
    secret.clear();
}

// The modification time of a file in nanoseconds, following links; false when it is not a file.
bool fileTime(const QString& path, qint64* ns)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    *ns = qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    return true;
}

QString decoded(const QByteArray& bytes)
{
    // Stateless makes a sequence cut off at the end count as an error. The result must be stored
    // in a QString before hasError is asked, since that is when the decoding happens. One bad byte
    // turns the whole text to Latin 1.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError())
        return QString::fromLatin1(bytes);
    return text;
}

} // namespace

QString duplicateOptionLetter(int duplicateHandling)
{
    static const char* const letters[] = {"O", "I", "M", "A", "N"};
    if (duplicateHandling < 0 || duplicateHandling > 4)
        return {};
    return QString::fromLatin1(letters[duplicateHandling]);
}

QStringList dsimportArguments(const QString& file, const QString& nodePath, int duplicateHandling,
                              const QString& username)
{
    QStringList args{file, nodePath};
    // An empty element would still reach the tool as an argument of its own, so a missing letter
    // adds none.
    const QString letter = duplicateOptionLetter(duplicateHandling);
    if (!letter.isEmpty())
        args << letter;
    args << QStringLiteral("--username") << username;
    return args;
}

ToolRun runImportTool(const QStringList& arguments, const QString& password)
{
    ToolRun run;
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(kit::places::toolPath(QStringLiteral("dsimport")), arguments);
    if (!tool.waitForStarted()) {
        run.output = tool.errorString();
        return run;
    }
    {
        QByteArray secret = password.toUtf8();
        secret += '\n';
        tool.write(secret);
        wipe(secret);
    }
    // Gives the tool the end of its input once the password has been written.
    tool.closeWriteChannel();

    QByteArray output;
    bool stopped = false;
    for (;;) {
        tool.waitForFinished(PassMs);
        // Read before the state is tested, so the last output of a tool that has just ended is
        // kept.
        keepTail(output, tool.readAll());
        if (tool.state() == QProcess::NotRunning)
            break;
        Module1::PumpEvents();
        // Tested after the end of the tool, so a run that finished in the same pass keeps its own
        // status.
        if (Module1::cncld) {
            stopped = true;
            tool.terminate();
            if (!tool.waitForFinished(StopGraceMs)) {
                tool.kill();
                tool.waitForFinished(StopGraceMs);
            }
            keepTail(output, tool.readAll());
            break;
        }
        kit::YieldToNextThread();
    }
    run.output = QString::fromUtf8(output);
    // The exit code means nothing after a crash, hence -1.
    run.exitCode = tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    // The stop is tested first: a tool that answers it by ending with status 0 still counts as
    // stopped.
    if (stopped)
        run.outcome = ToolRun::Outcome::Stopped;
    else if (tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0)
        run.outcome = ToolRun::Outcome::Succeeded;
    else
        run.outcome = ToolRun::Outcome::Failed;
    return run;
}

QString toolMessage(const QString& output)
{
    QStringList lines = output.split(u'\n', Qt::SkipEmptyParts);
    for (QString& l : lines)
        l = l.trimmed();
    // Lines of spaces alone pass the split and become empty only by trimming. Of eight lines left,
    // the first three are then dropped.
    lines.removeAll(QString());
    if (lines.size() > 5)
        lines = lines.mid(lines.size() - 5);
    return lines.join(u'\n');
}

ImportLog newestImportLog(const QString& folder)
{
    ImportLog newest;
    qint64 newestNs = 0;
    // The log folder is listed through a link at its path; anything but a folder lists nothing.
    const kit::FolderItem dir(folder);
    for (const kit::FolderItem& entry : dir.children()) {
        if (!entry.name().contains(QLatin1String(".log"), Qt::CaseInsensitive))
            continue;
        qint64 ns = 0;
        if (!fileTime(entry.path(), &ns))
            continue;
        // The empty path lets the first file in whatever its time; the strict comparison keeps the
        // earlier entry on a tie.
        if (newest.path.isEmpty() || ns > newestNs) {
            newest.path = entry.path();
            newestNs = ns;
        }
    }
    if (newest.path.isEmpty())
        return newest;
    QFile file(newest.path);
    // A log that cannot be opened is reported as none, with the path empty too.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    newest.text = decoded(file.readAll());
    return newest;
}

} // namespace exportdirect
