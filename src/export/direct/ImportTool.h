#pragma once

#include <QString>
#include <QStringList>

// The directory import tool as the direct sends run it: its command line, one run with Stop, and the newest log
// it left.
namespace exportdirect {

// The tool's duplicate option for the server dialog's duplicate handling: 0 "O" (overwrite), 1 "I" (ignore the new
// record), 2 "M" (add to empty fields), 3 "A" (append), 4 "N" (do not check); empty for any other index, which the
// dialog never stores.
QString duplicateOptionLetter(int duplicateHandling);

// The arguments of one run, one list element per value, each value exactly as given: the import file, the node
// path, the duplicate option letter (left out when there is none), "--username" and the administrator's name. The
// password is not among them: it goes to the tool's standard input, where no other user of the machine can read
// it, as a command line can be read in the process table.
QStringList dsimportArguments(const QString& file, const QString& nodePath, int duplicateHandling,
                              const QString& username);

// How one run ended.
struct ToolRun
{
    enum class Outcome {
        Succeeded,  // the tool ended with status 0
        Failed,     // the tool ended with another status, or crashed
        Stopped,    // Stop was pressed: the tool was ended
        NotStarted, // the tool could not be started
    };
    Outcome outcome = Outcome::NotStarted;
    int exitCode = -1;
    // What the tool wrote on its standard output and error (its last 16 KB), or why it could not start.
    QString output;
};

// Runs the tool (kit::places::toolPath("dsimport")) with the arguments, without a shell, and writes the password
// and a line feed to its standard input; the copy of the password made for it is wiped once it has been handed
// over. Until the tool ends, each pass waits up to 50 ms for it, lets the events through (Module1::PumpEvents) and
// looks at Module1::cncld: on Stop the tool is asked to end, and killed when it has not after 2 seconds.
ToolRun runImportTool(const QStringList& arguments, const QString& password);

// A short form of what the tool said: its last non-empty lines (at most five), for an alert.
QString toolMessage(const QString& output);

// The newest import log: among the entries of the folder whose name holds ".log" (in any letter case) and that are
// files (a link to a file counts as that file), the one changed last; on equal times, the first in folder order.
struct ImportLog
{
    QString path; // empty when there is none
    QString text; // read as UTF-8, or as ISO Latin 1 when it is not valid UTF-8
};
ImportLog newestImportLog(const QString& folder);

} // namespace exportdirect
