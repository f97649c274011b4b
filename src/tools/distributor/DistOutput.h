#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace distributortool {

// The script's output as a run reads it, piece by piece in whatever amounts the terminal gives: split into lines
// (a line cut between two reads is joined again), a progress line "pp" and a number taken as the count of folders
// done, and the other lines kept in the job's log, each followed by a line feed. Empty lines, the end markers, the
// shell's own lines (beginning with "bash") and, under the start-line rule, the script's first line ("executing
// as user") are not kept. Comparisons ignore case; the end line is looked for exactly, as a whole line: the
// script escapes every name it prints, so no name can make a line of its own, and none holds the run's token.
class DistOutput
{
public:
    DistOutput(QString& log, int& progress);

    // The run's token: only the line "---Finished---" or "---Failed---", a blank and this token is the end.
    void setEndToken(const QString& token);

    // Before the script has started, the shell's own complaints ("bash: ...: No such file or directory") are what
    // the session said about it, and are kept; its prompt lines are not.
    void keepShellWords(bool keep) { m_keepShellWords = keep; }

    // Takes the text read. The start-line rule applies to the text read together with the script's first line.
    void handle(const QString& text, bool startLineRule);
    // Takes the unfinished last line as a line of its own, at the end of the run.
    void finish();
    // The end line, with the run's token, has come: the helper reached its end.
    bool finished() const { return m_finished; }
    // That end line said that a step failed in some folder.
    bool failed() const { return m_failed; }

private:
    void line(QStringView piece);

    QString& m_log;
    int& m_progress;
    QString m_pending;
    QString m_endToken;
    // The end lines of the run's token, as read with and without the terminal's carriage return.
    QString m_endLine, m_endLineCr, m_failedLine, m_failedLineCr;
    bool m_startLine = false;
    bool m_finished = false;
    bool m_failed = false;
    bool m_keepShellWords = false;
};

// What the log says of a run that ended in the middle of its folders (folders: each a path and a carriage return, in
// the order the script serves them; done: how many it finished): how many and which were served, and which were not,
// or not whole (the one being served when the run ended among them), the first and last of each named. Empty when
// every folder was done.
QString cutFolders(const QStringList& folders, int done);

} // namespace distributortool
