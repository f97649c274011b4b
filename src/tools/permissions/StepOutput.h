#pragma once

#include <QString>
#include <QStringList>

// What a step of a permission run said, read as the administrator reads it: the lines of its output without what
// only the run's own wiring puts there (the echo of the line typed, the prompt that ends the step, the helper's
// signs that it is still working, the line that carries a step's status and its word that it reads long lines), and
// what that wiring told the run.
namespace permissionstool {

struct StepReport
{
    QString said;   // the step's own output, lines separated by carriage returns, each ended by one
    int status = 0; // the served helper's status of the step; 0 when it gave none
    long left = -1; // the entries the helper says the step left as they were; -1 when it did not say
};

// output is the shell's output from the step's line being typed up to the prompt that ends it (lines separated by
// carriage returns), typed the line the run typed, token the served helper's token (empty: none serves the run).
StepReport readStep(const QString& output, const QString& typed, const QString& token);

// The line the served helper says before its first prompt where it reads the lines typed whole, however long (a
// terminal by itself gathers a line of at most 4,095 characters): "kav-safeop TOKEN reads long lines".
QString longLinesWords(const QString& token);

// output ends with the served helper's prompt on a line of its own, as the helper writes it: its words at the end of
// another line (a name in a step's output, cut there between two pieces) end no step, whoever read the token in the
// list of processes.
bool atServePrompt(const QString& output, const QString& token);

// Takes the served helper's working signs ("kav-safeop TOKEN working: N entries", each a whole line) out of output,
// looking from from on; the count of the last one taken, or -1 when there was none.
long takeWorkingSigns(QString& output, const QString& token, qsizetype from = 0);

// The entries a failed step left as they were: the helper's count where it gave one, else its failure lines, and at
// least one.
long entriesLeftBy(const StepReport& report);

// The login's output as the log shows it: the whole lines of pending and piece (the rest stays in pending for the
// next piece), without the shell prompts, the echo of the run's own commands (lines ending in one of wiring) and any
// line holding the run's frame. A question that waits at the end (it ends in ":" or "?") shows at once; told keeps
// how much of pending is shown already, so that none of it shows twice.
QString shownLoginLines(QString& pending, qsizetype& told, const QString& piece, const QStringList& wiring,
                        const QString& frame);

} // namespace permissionstool
