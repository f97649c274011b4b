#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

// What a pupil or folder export could not do, collected over the run and reported in one alert at its end: rows
// refused because a name cannot be used inside the chosen folder, pupil files not written because an earlier pupil
// of the run has the same file name or because something else stands at their name, and folders that could not be
// made.
namespace exportpupils {

class RunIssues
{
public:
    // Row (from 1) is skipped because name cannot be used ("why" as nameProblem() words it). A row is reported
    // once, with the first name refused.
    void refuseRow(int row, const QString& name, const QString& why);
    bool rowRefused(int row) const { return m_refusedRows.contains(row); }
    int refusedRowCount() const { return int(m_refusedRows.size()); }

    // A pupil file not written because an earlier pupil of this run has the same file name; the report names each
    // file name once, however many pupils it turned away.
    void nameRepeated(const QString& fileName);
    int repeatedCount() const { return m_repeated.count; }

    // A pupil file not written because something that is not a pupil file stands at its name (what: "a folder").
    void inTheWay(const QString& path, const QString& what);
    int inTheWayCount() const { return m_inTheWay.count; }

    // A name of the inner folder lists that cannot be a folder name; it is left out of every folder.
    void refuseInnerName(const QString& name, const QString& why);
    int refusedInnerNameCount() const { return m_innerNames.count; }

    // A folder (or an inner folder) that could not be made.
    void folderFailed(const QString& path, const QString& reason);
    int failedCount() const { return m_failed.count; }

    bool any() const;

    // The alert's explanation: one paragraph per kind, each naming the count and the first few.
    QString explanation() const;

private:
    struct Tally
    {
        int count = 0;
        QStringList first; // the first few, as the report names them
        void add(const QString& text);
    };
    // A tally that names each text once: count counts every call, the listing the different texts.
    struct DistinctTally : Tally
    {
        QSet<QString> seen;
        void add(const QString& text);
    };
    QSet<int> m_refusedRows;
    Tally m_refused;
    Tally m_innerNames;
    DistinctTally m_repeated;
    Tally m_inTheWay;
    Tally m_failed;
};

// How many of a kind the report names before it says "and N more".
inline constexpr int NamedInReport = 5;

// Queues the note of a run that Stop ended: what it wrote ("3 pupil files were written in “/path” before the
// stop"), that nothing of a later row was, and the run's issues after it.
void alertStopped(const QString& message, int count, const QString& one, const QString& many, const QString& verb,
                  const QString& folder, const RunIssues& issues);

// Queues the report of issues as one alert with the given message and the caution icon. Does nothing when there is
// nothing to report.
void alertIssues(const RunIssues& issues, const QString& message);

} // namespace exportpupils
