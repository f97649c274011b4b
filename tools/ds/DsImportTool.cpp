/*
 * Imports the records of one file into a directory node and keeps a log of the run. An ImportRun
 * parses the arguments, compares the given name and password with the stored administrator, parses
 * the whole file, and only then locks, loads, changes and saves the node. Each return except the
 * one for help passes through finish, which reports the error, writes the log and hands back the
 * exit status. Refused records do not stop the save, so ExitRecordsRefused can follow a changed
 * node.
 */
#include "ds/DsTools.h"

#include "ds/DsImport.h"
#include "ds/DsImportLog.h"
#include "ds/DsNodeStore.h"
#include "ds/DsSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <optional>

namespace ds {

namespace {

const QString Usage = QStringLiteral(
    "usage: dsimport FILE NODE [O|I|M|A|N] --username NAME [--password PASSWORD] [--datadir DIR]\n"
    "  Imports the records of a directory import file into a directory node.\n"
    "  O overwrites a record of the same name, I ignores the new record, M fills the old record's empty\n"
    "  attributes, A appends the new values, N adds without checking (the default; an existing name is refused).\n"
    "  Without --password the password is read from the terminal or the first line of standard input.");

struct ImportArguments
{
    QString file;
    QString node;
    DuplicateOption option = DuplicateOption::NoCheck;
    std::optional<QString> username;
    // The optional tells a password that was not given from an empty one: --password with an empty
    // value is used as it stands, and readPassword() is not called.
    std::optional<QString> password;
    QString dataDir;
    bool help = false;
};

// When this returns true without help, username is set and option holds the chosen or default
// handling. On help it returns before those checks, so username may still be unset.
bool parseArguments(const QStringList& arguments, ImportArguments* out, QString* error)
{
    QStringList positional;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            out->help = true;
            return true;
        }
        if (a == QLatin1String("--username") || a == QLatin1String("--password") || a == QLatin1String("--datadir")) {
            if (i + 1 >= arguments.size()) {
                *error = QStringLiteral("%1 needs a value").arg(a);
                return false;
            }
            const QString& value = arguments[++i];
            if (a == QLatin1String("--username"))
                out->username = value;
            else if (a == QLatin1String("--password"))
                out->password = value;
            else
                out->dataDir = value;
        } else if (a.startsWith(QLatin1String("--"))) {
            *error = QStringLiteral("unknown option %1").arg(a);
            return false;
        } else {
            positional.append(a);
        }
    }
    if (positional.size() < 2 || positional.size() > 3) {
        *error = QStringLiteral("expected a file, a node and an optional duplicate letter");
        return false;
    }
    out->file = positional[0];
    out->node = positional[1];
    if (positional.size() == 3) {
        const std::optional<DuplicateOption> option = duplicateOptionFromLetter(positional[2]);
        if (!option) {
            *error = QStringLiteral("\"%1\" is not a duplicate option; use O, I, M, A or N").arg(positional[2]);
            return false;
        }
        out->option = *option;
    }
    if (!out->username) {
        *error = QStringLiteral("--username is missing");
        return false;
    }
    return true;
}

// One run: everything it says goes to the log as well as to the caller's error output.
class ImportRun
{
public:
    explicit ImportRun(const ToolContext& context) : m_context(context) {}

    int run(const QStringList& arguments);

private:
    int finish(int status, const QString& message = {});
    int import(const ImportArguments& a);

    // Held by reference, so the context must outlive the run; runDsImport meets this by keeping
    // the run as a local.
    const ToolContext& m_context;
    ImportLog m_log;
};

// Must be the last step of a run, because lines added after the log is written would not be in it.
// An empty message prints nothing and logs only the status. A log that cannot be written is
// reported but leaves the status as it was, since the node may already have been saved.
int ImportRun::finish(int status, const QString& message)
{
    if (!message.isEmpty()) {
        m_context.printError(QStringLiteral("dsimport: ") + message);
        m_log.add(QStringLiteral("Error: ") + message);
    }
    m_log.add(QStringLiteral("Finished with exit status %1").arg(status));
    QString path;
    QString error;
    if (!m_log.write(m_context.logDir, &path, &error))
        m_context.printError(QStringLiteral("dsimport: ") + error);
    return status;
}

int ImportRun::run(const QStringList& arguments)
{
    ImportArguments a;
    QString error;
    if (!parseArguments(arguments, &a, &error)) {
        const int status = finish(ExitUsage, error);
        m_context.printError(Usage);
        return status;
    }
    // Must come before import(), which dereferences username; help may have left that unset.
    if (a.help) {
        m_context.printOutput(Usage);
        return ExitSuccess;
    }
    return import(a);
}

int ImportRun::import(const ImportArguments& a)
{
    m_log.add(QStringLiteral("File: ") + a.file);
    m_log.add(QStringLiteral("Node: ") + a.node);
    m_log.add(QStringLiteral("Duplicate handling: %1 (%2)")
                  .arg(duplicateOptionLetter(a.option), duplicateOptionDescription(a.option)));
    m_log.add(QStringLiteral("Administrator: ") + *a.username);

    const QString password = a.password ? *a.password : m_context.readPassword();
    const QString dataDir = !a.dataDir.isEmpty()           ? a.dataDir
                            : !m_context.dataDir.isEmpty() ? m_context.dataDir
                                                           : defaultDataDir();
    QString error;
    QString storeFile;
    if (!nodeStoreFile(dataDir, a.node, &storeFile, &error))
        return finish(ExitUnknownNode, error);
    Administrator administrator;
    if (!loadAdministrator(dataDir, &administrator, &error))
        return finish(ExitStoreError, error);
    // Checked before the import file is opened, so a wrong name or password gives
    // ExitAuthentication whether or not that file exists.
    if (*a.username != administrator.name || password != administrator.password)
        return finish(ExitAuthentication,
                      QStringLiteral("authentication failed for \"%1\" on %2: wrong name or password; nothing was "
                                     "imported")
                          .arg(*a.username, a.node));

    QFile file(a.file);
    if (!file.open(QIODevice::ReadOnly))
        return finish(ExitBadFile,
                      QStringLiteral("cannot read %1: %2; nothing was imported").arg(a.file, file.errorString()));
    // The whole file is parsed before the lock is taken and the node loaded: a malformed file ends
    // the run with the store untouched, and other runs do not wait on the parsing.
    ParsedFile parsed;
    FileError fileError;
    if (!parseDirectoryFile(toUtf8Text(file.readAll()), &parsed, &fileError))
        return finish(
            ExitBadFile,
            QStringLiteral("%1: %2; nothing was imported, the node is unchanged").arg(a.file, fileError.text()));
    // Copied out now because parsed is moved into applyRecords below.
    const RecordType type = parsed.header.type;
    m_log.add(QStringLiteral("Record type: ") + recordTypeToken(type));

    // The lock file lies beside the store, so their folder must exist before tryLock.
    QDir().mkpath(QFileInfo(storeFile).absolutePath());
    QLockFile lock(storeFile + QStringLiteral(".lock"));
    if (!lock.tryLock(30000))
        return finish(ExitStoreError, QStringLiteral("the node %1 is busy with another import").arg(a.node));
    // Load, change and save stay under one lock. If two runs both loaded before either saved, the
    // later save would drop the earlier run's records.
    NodeStore node(a.node);
    if (!node.load(storeFile, &error))
        return finish(ExitStoreError, error);
    const ImportResult result = applyRecords(node.table(type), std::move(parsed), a.option);
    if (!node.save(storeFile, &error))
        return finish(ExitStoreError, error + QStringLiteral("; the node is unchanged"));
    // The store is saved, so others need not wait while the log is built; on the early returns
    // above, the lock's destructor releases it.
    lock.unlock();

    // Each outcome word is converted once and then looked up by number, which needs Outcome's
    // values to run from 0 to OutcomeCount - 1.
    QByteArray words[OutcomeCount];
    for (int i = 0; i < OutcomeCount; ++i)
        words[i] = outcomeWord(Outcome(i)).toUtf8();
    QByteArray line;
    for (const RecordResult& r : result.records) {
        line.resize(0);
        line += "Line ";
        line += QByteArray::number(r.line);
        line += ": ";
        line += words[int(r.outcome)];
        line += " \"";
        line += r.name;
        line += '"';
        if (!r.reason.isEmpty()) {
            line += ": ";
            line += r.reason.toUtf8();
        }
        m_log.addUtf8(line);
    }
    QStringList counts;
    for (int i = 0; i < OutcomeCount; ++i)
        counts.append(QStringLiteral("%1 %2").arg(result.counts[i]).arg(outcomeWord(Outcome(i))));
    m_log.add(QStringLiteral("Records: %1 read; %2").arg(result.records.size()).arg(counts.join(QStringLiteral(", "))));
    const qsizetype failed = result.count(Outcome::Failed);
    // With 3 refusals among 40 records the message begins "3 of 40 records". The file name is
    // filled in last, so a "%1" within it is not taken for a placeholder.
    if (failed > 0)
        return finish(ExitRecordsRefused, QStringLiteral("%1 of %2 records of %3 were refused; see the import log")
                                              .arg(failed)
                                              .arg(result.records.size())
                                              .arg(a.file));
    return finish(ExitSuccess);
}

} // namespace

int runDsImport(const QStringList& arguments, const ToolContext& context)
{
    ImportRun run(context);
    return run.run(arguments);
}

} // namespace ds
