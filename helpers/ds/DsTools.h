#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The two directory programs as functions of their arguments, so that the executables stay thin and tests and
// benchmarks can run them in the same process.
namespace ds {

enum ExitStatus {
    ExitSuccess = 0,
    ExitUsage = 1,          // the command line is not one the tool accepts
    ExitAuthentication = 2, // wrong administrator name or password
    ExitBadFile = 3,        // the import file cannot be read or is malformed; nothing was changed
    ExitUnknownNode = 4,    // the node path names no node of this directory
    ExitStoreError = 5,     // the node's records cannot be read or written, or the export file cannot be written
    ExitRecordsRefused = 6, // the file was imported, but some of its records were refused
};

// What a run takes from outside its arguments. The executables fill it from their process.
struct ToolContext
{
    QString dataDir; // the data folder from the environment; empty for the default one
    QString logDir;  // where dsimport writes its import logs
    std::function<QString()> readPassword;
    std::function<void(const QString&)> printError;
    std::function<void(const QString&)> printOutput;
};

// The context of a program: KAVRELUND_DIRECTORY_DATA, ~/Library/Logs/ImportExport, the password from the terminal
// (asked without echo) or from the first line of standard input, messages to standard error and output.
ToolContext processToolContext();

// dsimport [OPTION]... [--] FILE NODE [O|I|M|A|N] [OPTION]... with --username NAME, --password PASSWORD and
// --datadir DIR as options
int runDsImport(const QStringList& arguments, const ToolContext& context);
// dsexport [-e ATTRIBUTE]... [--datadir DIR] [--] FILE NODE RECORDTYPE
int runDsExport(const QStringList& arguments, const ToolContext& context);

} // namespace ds
