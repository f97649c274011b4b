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
    "usage: dsexport [-e ATTRIBUTE]... [--datadir DIR] [--] FILE NODE RECORDTYPE\n"
    "  Writes the node's records of the type (such as dsRecTypeStandard:Users) to FILE as a directory import\n"
    "  file, leaving out every attribute given with -e (such as dsAttrTypeStandard:Password). The options\n"
    "  come before the operands; \"--\" ends them, so FILE and NODE may begin with \"-\".");

struct ExportArguments
{
    QStringList excluded;
    QString file;
    QString node;
    QString recordType;
    QString dataDir;
    bool help = false;
};

bool parseArguments(const QStringList& arguments, ExportArguments* out, QString* error)
{
    const CommandSyntax syntax{{QStringLiteral("-e"), QStringLiteral("--datadir")}, 3, 3, false};
    CommandLine line;
    qsizetype found = 0;
    if (!readCommandLine(arguments, syntax, &line, error, &found)) {
        if (error->isEmpty())
            *error = QStringLiteral("expected a file, a node and a record type, but found %1 arguments besides the "
                                    "options")
                         .arg(found);
        return false;
    }
    if (line.help) {
        out->help = true;
        return true;
    }
    for (const auto& [option, value] : line.options) {
        if (option == QLatin1String("--datadir"))
            out->dataDir = value;
        else if (value.contains(u':'))
            out->excluded.append(value);
        else
            out->excluded.append(standardAttribute(value));
    }
    const QStringList& positional = line.operands;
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
    const QString dataDir = !a.dataDir.isEmpty()         ? a.dataDir
                            : !context.dataDir.isEmpty() ? context.dataDir
                                                         : defaultDataDir();
    QString storeFile;
    if (!nodeStoreFile(dataDir, a.node, &storeFile, &error))
        return fail(ExitUnknownNode, error);
    // A folder that is no data folder of this directory holds no node, which is not the same as an empty one.
    if (!isDataFolder(dataDir, &error))
        return fail(ExitStoreError, error + QStringLiteral("; nothing was exported"));

    NodeStore node(a.node);
    {
        // A node that was never written has no folder yet, and nothing to wait for.
        std::unique_ptr<QLockFile> lock;
        if (QFileInfo::exists(QFileInfo(storeFile).absolutePath())) {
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
    if (!exportRecords(node, *type, a.excluded, &out) || !out.commit())
        return fail(ExitStoreError, QStringLiteral("cannot write the export file: %1").arg(out.errorString()));
    return ExitSuccess;
}

} // namespace

int runDsExport(const QStringList& arguments, const ToolContext& context)
{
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
