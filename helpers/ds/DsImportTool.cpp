/*
 * Runs the dsimport command from its arguments to its exit status. The run settles the node,
 * checks the administrator, parses the file, and only then locks, loads, changes and saves the
 * node. A failure at any of these steps goes through one closing method that reports it and writes
 * the log. Records are changed in memory and reach the disk in a single save, which divides the
 * failures that leave the node alone from those that come after the import.
 */
#include "ds/DsTools.h"

#include "ds/DsArguments.h"
#include "ds/DsFiles.h"
#include "ds/DsImport.h"
#include "ds/DsImportLog.h"
#include "ds/DsNodeStore.h"
#include "ds/DsSettings.h"

#include <QFileInfo>
#include <QLockFile>

#include <new>
#include <optional>

namespace ds {

namespace {

const QString Usage =
    QStringLiteral(
        "usage: dsimport [OPTION]... [--] FILE NODE [O|I|M|A|N] [OPTION]...\n"
        "  Imports the records of a directory import file into a directory node. The options are\n"
        "  --username NAME (required), --password PASSWORD and --datadir DIR; they stand before or after\n"
        "  the operands, never between them, and \"--\" ends them, so FILE and NODE may begin with \"-\".\n"
        "  O overwrites a record of the same name, I ignores the new record, M fills the old record's empty\n"
        "  attributes, A appends the new values, N adds without checking (the default; an existing name is refused).\n"
        "  Without --password the password is read from the terminal or the first line of standard input.\n"
        "  FILE must be a regular file of at most %1.")
        .arg(sizeText(MaxImportFileSize));

// The optional members tell an option that was not given from one given with an empty value.
struct ImportArguments
{
    QString file;
    QString node;
    DuplicateOption option = DuplicateOption::NoCheck;
    std::optional<QString> username;
    std::optional<QString> password;
    QString dataDir;
    bool help = false;
};

bool parseArguments(const QStringList& arguments, ImportArguments* out, QString* error)
{
    // Two operands are required and a third, the duplicate letter, is allowed.
    const CommandSyntax syntax{
        {QStringLiteral("--username"), QStringLiteral("--password"), QStringLiteral("--datadir")}, 2, 3, true};
    CommandLine line;
    qsizetype found = 0;
    if (!readCommandLine(arguments, syntax, &line, error, &found)) {
        // A refusal without a message means that the number of operands was wrong, and found then
        // holds that number; other refusals bring their own text.
        if (error->isEmpty())
            *error = QStringLiteral("expected a file, a node and an optional duplicate letter, but found %1 "
                                    "arguments besides the options")
                         .arg(found);
        return false;
    }
    // Help is settled before the operands are read and the user name is demanded, so it can be
    // asked for alone.
    if (line.help) {
        out->help = true;
        return true;
    }
    for (const auto& [option, value] : line.options) {
        if (option == QLatin1String("--username"))
            out->username = value;
        else if (option == QLatin1String("--password"))
            out->password = value;
        else
            out->dataDir = value;
    }
    const QStringList& positional = line.operands;
    // The syntax has already made sure that at least two operands are there.
    out->file = positional[0];
    out->node = positional[1];
    if (positional.size() == 3) {
        const std::optional<DuplicateOption> option = duplicateOptionFromLetter(positional[2]);
        if (!option) {
            *error = QStringLiteral("the argument after the node is not a duplicate option; use O, I, M, A or N");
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

// The words of the per-record lines of the log, as UTF-8.
struct LogWords
{
    // The entry for Reason::None stays empty, as a line without a reason does not use it.
    LogWords()
    {
        for (int i = 0; i < OutcomeCount; ++i)
            outcomes[i] = outcomeWord(Outcome(i)).toUtf8();
        for (const Reason reason : {Reason::NoName, Reason::NameExists})
            reasons[int(reason)] = reasonText(reason).toUtf8();
    }
    QByteArray outcomes[OutcomeCount];
    QByteArray reasons[3];
};

const LogWords& logWords()
{
    // Built at the first call, which logSize makes before the node is saved, so listing the
    // records afterwards needs no memory for the words.
    static const LogWords words;
    return words;
}

// The bytes that the per-record lines and the summary take in the log, or a little more.
qsizetype logSize(const ImportResult& result)
{
    const LogWords& w = logWords();
    constexpr qsizetype Frame = 11; // "Line ", ": ", the blank and quotes around the name, the line end
    constexpr qsizetype ReasonFrame = 2;
    // Room for the lines that are not counted one by one: the summary, a closing error and the
    // exit status.
    qsizetype bytes = 4096;
    for (const RecordResult& r : result.records) {
        qsizetype digits = 1;
        for (qsizetype n = r.line; n >= 10; n /= 10)
            ++digits;
        bytes += Frame + digits + r.name.size() + w.outcomes[int(r.outcome)].size();
        if (r.reason != Reason::None)
            bytes += ReasonFrame + w.reasons[int(r.reason)].size();
    }
    return bytes;
}

// One run: everything it says goes to the log as well as to the caller's error output. Nothing of the command
// line reaches either before it is known for what it is: the node once it names a node, the administrator once
// the password matched, the file once it was read.
class ImportRun
{
public:
    explicit ImportRun(const ToolContext& context) : m_context(context) {}

    int run(const QStringList& arguments);

private:
    int finish(int status, const QString& message = {});
    int import(const ImportArguments& a);
    int importRecords(const ImportArguments& a);
    void logRecords(const ImportResult& result);

    const ToolContext& m_context;
    ImportLog m_log;
    // The status of the run once the node is saved: from then on the import has happened, whatever else fails.
    std::optional<int> m_saved;
};

// Closes a run: the error, if there is one, goes to both outputs, then the log is written. A log
// that cannot be written is reported but does not change the status, since the outcome of the
// import is the same. Each call writes a log file, so callers return straight after it.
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
        // The status is kept so that the usage text can follow the error; that text goes to the
        // error output and not into the log.
        const int status = finish(ExitUsage, error);
        m_context.printError(Usage);
        return status;
    }
    // Asking for help ends without a log file.
    if (a.help) {
        m_context.printOutput(Usage);
        return ExitSuccess;
    }
    return import(a);
}

// Running out of memory unwinds the run, which frees what it held, so that the log can still be written. Before
// the node is saved nothing has changed; the node is saved only once the log has the room it needs.
int ImportRun::import(const ImportArguments& a)
{
    try {
        return importRecords(a);
    } catch (const std::bad_alloc&) {
        // Once the node is saved, the status set then is returned, even success, because the
        // records are in the node although the log does not list them all.
        if (m_saved)
            return finish(*m_saved, QStringLiteral("the records were imported, but there was not enough memory to "
                                                   "list them all in the import log"));
        return finish(ExitBadFile, QStringLiteral("there is not enough memory to import the file; nothing was "
                                                  "imported, the node is unchanged"));
    }
}

int ImportRun::importRecords(const ImportArguments& a)
{
    m_log.add(QStringLiteral("Duplicate handling: %1 (%2)")
                  .arg(duplicateOptionLetter(a.option), duplicateOptionDescription(a.option)));

    // A password given on the command line is used even when empty; the caller's reader is asked
    // only when the option is absent. An empty --datadir, in contrast, counts as not given and
    // falls back to the context's folder, then to the default.
    const QString password = a.password ? *a.password : m_context.readPassword();
    const QString dataDir = !a.dataDir.isEmpty()           ? a.dataDir
                            : !m_context.dataDir.isEmpty() ? m_context.dataDir
                                                           : defaultDataDir();
    QString error;
    QString storeFile;
    if (!nodeStoreFile(dataDir, a.node, &storeFile, &error))
        return finish(ExitUnknownNode, error);
    m_log.add(QStringLiteral("Node: ") + a.node);
    Administrator administrator;
    if (!loadAdministrator(dataDir, &administrator, &error))
        return finish(ExitStoreError, error);
    // Name and password are judged together, and the message does not tell which was wrong. The
    // name is logged only after this check.
    if (*a.username != administrator.name || password != administrator.password)
        return finish(ExitAuthentication,
                      QStringLiteral("authentication failed on %1: wrong administrator name or password; nothing was "
                                     "imported")
                          .arg(a.node));
    m_log.add(QStringLiteral("Administrator: ") + administrator.name);

    ParsedFile parsed;
    {
        // The block lets go of the bytes as read before the node is loaded; the parsed file keeps
        // the UTF-8 text that its entries point into.
        QByteArray bytes;
        const ReadStatus read = readRegularFile(a.file, MaxImportFileSize, &bytes, &error);
        // A missing file is described by its place on the command line instead of by the path
        // given, unlike the other read failures below.
        if (read == ReadStatus::Missing)
            return finish(ExitBadFile,
                          QStringLiteral("cannot read the import file (the first argument): %1; nothing was imported")
                              .arg(error));
        if (read != ReadStatus::Read)
            return finish(ExitBadFile, QStringLiteral("cannot read %1: %2; nothing was imported").arg(a.file, error));
        m_log.add(QStringLiteral("File: ") + a.file);
        FileError fileError;
        if (!parseDirectoryFile(toUtf8Text(bytes), &parsed, &fileError))
            return finish(
                ExitBadFile,
                QStringLiteral("%1: %2; nothing was imported, the node is unchanged").arg(a.file, fileError.text()));
    }
    const RecordType type = parsed.header.type;
    m_log.add(QStringLiteral("Record type: ") + recordTypeToken(type));

    // The lock file lies beside the store file, so the folder must exist before the lock can be
    // taken.
    if (!makePrivatePath(QFileInfo(storeFile).absolutePath(), &error))
        return finish(ExitStoreError, QStringLiteral("cannot make the node's folder: %1").arg(error));
    // Held from before the load until after the save: two imports that loaded the same state would
    // otherwise each save their own result, and the later save would lose the records of the
    // earlier. Waiting ends after 30 seconds.
    QLockFile lock(storeFile + QStringLiteral(".lock"));
    if (!lock.tryLock(30000))
        return finish(ExitStoreError, QStringLiteral("the node %1 is busy with another import").arg(a.node));
    NodeStore node(a.node);
    if (!node.load(storeFile, &error))
        return finish(ExitStoreError, error);
    // This changes the node in memory only. The names in the result point into buffers that the
    // node's table now keeps, so the node must live until the records are logged.
    const ImportResult result = applyRecords(node.table(type), std::move(parsed), a.option);
    // The log's memory is claimed before the save, while running out of it still leaves the stored
    // node unchanged.
    m_log.reserve(logSize(result));
    const qsizetype failed = result.count(Outcome::Failed);
    if (!node.save(storeFile, &error))
        return finish(ExitStoreError, error + QStringLiteral("; the node is unchanged"));
    // Set directly after the save, so that a failure in the logging below is not taken for a
    // failed import. Refused records do not hold back the others: with 2 of 5 refused, the other 3
    // are handled and saved, and the status is ExitRecordsRefused.
    m_saved = failed > 0 ? ExitRecordsRefused : ExitSuccess;
    // Logging no longer touches the store, so another import may go on. On the earlier returns the
    // lock's destructor releases it.
    lock.unlock();

    logRecords(result);
    if (failed > 0)
        return finish(ExitRecordsRefused, QStringLiteral("%1 of %2 records of %3 were refused; see the import log")
                                              .arg(failed)
                                              .arg(result.records.size())
                                              .arg(a.file));
    return finish(ExitSuccess);
}

void ImportRun::logRecords(const ImportResult& result)
{
    const auto& words = logWords().outcomes;
    const auto& reasons = logWords().reasons;
    QByteArray line;
    for (const RecordResult& r : result.records) {
        // Emptying by resize keeps the memory of the line for the next record, which matters when
        // a file holds very many.
        line.resize(0);
        line += "Line ";
        line += QByteArray::number(r.line);
        line += ": ";
        line += words[int(r.outcome)];
        line += " \"";
        line += r.name;
        line += '"';
        if (r.reason != Reason::None) {
            line += ": ";
            line += reasons[int(r.reason)];
        }
        m_log.addUtf8(line);
    }
    QStringList counts;
    // Outcomes that did not occur are listed too, with a zero, so every summary has the same form:
    // "Records: 3 read; 2 added, 0 overwritten" and so on.
    for (int i = 0; i < OutcomeCount; ++i)
        counts.append(QStringLiteral("%1 %2").arg(result.counts[i]).arg(outcomeWord(Outcome(i))));
    m_log.add(QStringLiteral("Records: %1 read; %2").arg(result.records.size()).arg(counts.join(QStringLiteral(", "))));
}

} // namespace

int runDsImport(const QStringList& arguments, const ToolContext& context)
{
    // The log starts with this object, before the arguments are parsed, so even a usage error
    // leaves a log. The context is held by reference and must outlive the run.
    ImportRun run(context);
    return run.run(arguments);
}

} // namespace ds
