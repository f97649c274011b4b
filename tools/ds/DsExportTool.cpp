/*
 * Reads a directory node's records of one type from its store and writes them to an export file.
 * The entry point wraps exportNode, which parses the arguments, resolves the record type and the
 * store path, loads the node under its lock file, and then writes the export from memory. Failures
 * on that path go through one helper that prints the message and hands back the exit status. The
 * output takes its place only with the final commit.
 */
#include "ds/DsTools.h"

#include "ds/DsArguments.h"
#include "ds/DsExport.h"
#include "ds/DsNodeStore.h"
#include "ds/DsSettings.h"
#include "kit/AsideFile.h"

#include <QFileInfo>
#include <QLockFile>

#include <memory>
#include <new>

namespace ds {

namespace {

const QString Usage = QStringLiteral(
    "usage: dsexport [-e ATTRIBUTE]... FILE NODE RECORDTYPE [--datadir DIR]\n"
    "  Writes the node's records of the type (such as dsRecTypeStandard:Users) to FILE as a directory import\n"
    "  file, leaving out every attribute given with -e (such as dsAttrTypeStandard:Password).");

struct ExportArguments
{
    QStringList excluded;
    QString file;
    QString node;
    QString recordType;
    QString dataDir;
    bool help = false;
};

// Returns true with help set as soon as -h or --help is met, so the three positional fields may
// then be empty and the caller must test help first. Errors in arguments before it still win.
bool parseArguments(const QStringList& arguments, ExportArguments* out, QString* error)
{
    QStringList positional;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            out->help = true;
            return true;
        }
        if (a == QLatin1String("-e") || a == QLatin1String("--datadir")) {
            if (i + 1 >= arguments.size()) {
                *error = QStringLiteral("%1 needs a value").arg(a);
                return false;
            }
            // The word after the option is taken as it is, even if it starts with a hyphen, and
            // ++i keeps the loop from seeing it again. A later --datadir replaces an earlier one,
            // while -e adds up.
            const QString& value = arguments[++i];
            if (a == QLatin1String("--datadir"))
                out->dataDir = value;
            else if (value.contains(u':'))
                out->excluded.append(value);
            else
                out->excluded.append(standardAttribute(value));
        } else if (a.startsWith(u'-') && a.size() > 1) {
            *error = unknownOption(a, i + 1);
            return false;
        } else {
            positional.append(a);
        }
    }
    if (positional.size() != 3) {
        *error = QStringLiteral("expected a file, a node and a record type, but found %1 arguments besides the "
                                "options")
                     .arg(positional.size());
        return false;
    }
    out->file = positional[0];
    out->node = positional[1];
    out->recordType = positional[2];
    return true;
}

int exportNode(const QStringList& arguments, const ToolContext& context)
{
    auto fail = [&](int status, const QString& message) {
        context.printError(QStringLiteral("dsexport: ") + message);
        if (status == ExitUsage)
            context.printError(Usage);
        return status;
    };
    ExportArguments a;
    QString error;
    if (!parseArguments(arguments, &a, &error))
        return fail(ExitUsage, error);
    if (a.help) {
        context.printOutput(Usage);
        return ExitSuccess;
    }
    const std::optional<RecordType> type = recordTypeFromToken(a.recordType);
    if (!type)
        return fail(ExitUsage, QStringLiteral("unknown record type (the third argument); use "
                                              "dsRecTypeStandard:Users, Groups, Computers or ComputerGroups"));
    // An empty --datadir counts as not given: the context's folder comes next, then the default.
    const QString dataDir = !a.dataDir.isEmpty()         ? a.dataDir
                            : !context.dataDir.isEmpty() ? context.dataDir
                                                         : defaultDataDir();
    QString storeFile;
    if (!nodeStoreFile(dataDir, a.node, &storeFile, &error))
        return fail(ExitUnknownNode, error);

    NodeStore node(a.node);
    {
        // A node that was never written has no folder yet, and nothing to wait for.
        std::unique_ptr<QLockFile> lock;
        if (QFileInfo::exists(QFileInfo(storeFile).absolutePath())) {
            // The importer locks the same path while it loads, changes and saves the store, so
            // holding it here keeps the load from overlapping a save. The wait is at most 30
            // seconds; leaving the block releases the lock before the export is written.
            lock = std::make_unique<QLockFile>(storeFile + QStringLiteral(".lock"));
            if (!lock->tryLock(30000))
                return fail(ExitStoreError, QStringLiteral("the node %1 is busy with an import").arg(a.node));
        }
        if (!node.load(storeFile, &error))
            return fail(ExitStoreError, error);
    }

    // The file is not named in the messages: where it cannot be written, it may be no file at all.
    // The export may hold account passwords unless they are left out: its owner alone reads it.
    kit::AsideDevice out(a.file);
    if (!out.open(0600))
        return fail(ExitStoreError, QStringLiteral("cannot write the export file: %1").arg(out.errorString()));
    // commit() runs only if exportRecords succeeded, since || stops at the first failure; a
    // half-written export is therefore never committed.
    if (!exportRecords(node, *type, a.excluded, &out) || !out.commit())
        return fail(ExitStoreError, QStringLiteral("cannot write the export file: %1").arg(out.errorString()));
    return ExitSuccess;
}

} // namespace

int runDsExport(const QStringList& arguments, const ToolContext& context)
{
    // Only std::bad_alloc is turned into an exit status here; other exceptions pass through to the
    // caller.
    try {
        return exportNode(arguments, context);
    } catch (const std::bad_alloc&) {
        // The run has unwound and freed what it held; the export file was never put in place.
        context.printError(QStringLiteral("dsexport: there is not enough memory to export the node; no file was "
                                          "written"));
        return ExitStoreError;
    }
}

} // namespace ds
