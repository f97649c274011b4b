/*
 * Collects what an export run refused or failed to make and words it for an alert. Each reporting
 * method turns one event into a short text and adds it to the tally of its kind, which counts on
 * but keeps only the first few texts. explanation() then builds one paragraph for each tally that
 * is not empty, and the two alert functions queue the result.
 */
#include "export/pupils/RunReport.h"

#include "accounts/Module1.h"

namespace exportpupils {

namespace {

constexpr int cautionIcon = 1;

QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// The first few texts and how many more there are of total.
QString listed(const QStringList& first, qsizetype total)
{
    QString text = first.join(QStringLiteral(", "));
    // With 8 counted and 5 kept the text ends in "and 3 more"; a total no larger than the list
    // adds nothing.
    if (total > first.size())
        text += QStringLiteral(" and %1 more").arg(total - first.size());
    return text;
}

} // namespace

void RunIssues::Tally::add(const QString& text)
{
    ++count;
    if (first.size() < NamedInReport)
        first.append(text);
}

void RunIssues::DistinctTally::add(const QString& text)
{
    // Counted before the check for a known text: three pupils turned away by two file names give a
    // count of 3 and two entries in seen.
    ++count;
    if (seen.contains(text))
        return;
    seen.insert(text);
    if (first.size() < NamedInReport)
        first.append(text);
}

void RunIssues::refuseRow(int row, const QString& name, const QString& why)
{
    // A row passed again for its next repeat may be refused again; leaving here keeps the count
    // equal to the number of different rows.
    if (m_refusedRows.contains(row))
        return;
    m_refusedRows.insert(row);
    // Name and reason go in through one arg call, so a "%3" inside a name stays as it is and is
    // not replaced by the reason.
    m_refused.add(QStringLiteral("row %1 %2 (%3)").arg(row).arg(quoted(name), why));
}

void RunIssues::refuseInnerName(const QString& name, const QString& why)
{
    m_innerNames.add(QStringLiteral("%1 (%2)").arg(quoted(name), why));
}

void RunIssues::nameRepeated(const QString& fileName)
{
    m_repeated.add(quoted(fileName));
}

void RunIssues::inTheWay(const QString& path, const QString& what)
{
    m_inTheWay.add(QStringLiteral("%1 (%2)").arg(quoted(path), what));
}

void RunIssues::folderFailed(const QString& path, const QString& reason)
{
    m_failed.add(quoted(path) + (reason.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(reason)));
}

bool RunIssues::any() const
{
    return m_refused.count + m_innerNames.count + m_repeated.count + m_inTheWay.count + m_failed.count > 0;
}

QString RunIssues::explanation() const
{
    QStringList paragraphs;
    // named is the total that the list is measured against; -1 stands for the tally's own count.
    auto add = [&](const Tally& tally, const char* one, const char* many, qsizetype named = -1) {
        if (tally.count > 0)
            paragraphs << QStringLiteral("%1 %2: %3.")
                              .arg(tally.count)
                              .arg(QString::fromUtf8(tally.count == 1 ? one : many),
                                   listed(tally.first, named < 0 ? tally.count : named));
    };
    add(m_refused, "row was skipped because a name in it cannot be used inside the chosen folder",
        "rows were skipped because a name in them cannot be used inside the chosen folder");
    add(m_innerNames, "inner folder name was left out because it cannot be a folder name",
        "inner folder names were left out because they cannot be folder names");
    add(m_failed, "folder could not be made", "folders could not be made");
    // The list holds different names while the count holds pupils. For 7 pupils over 6 names the
    // paragraph opens with 7 and ends in "and 1 more"; measured against the count it would say 2.
    add(m_repeated, "pupil file was not written because an earlier pupil of this export has the same file name",
        "pupil files were not written because an earlier pupil of this export has the same file name",
        m_repeated.seen.size());
    add(m_inTheWay, "pupil file was not written because an item that is not a pupil file stands at its name",
        "pupil files were not written because items that are not pupil files stand at their names");
    return paragraphs.join(QStringLiteral("\n\n"));
}

void alertIssues(const RunIssues& issues, const QString& message)
{
    if (!issues.any())
        return;
    Module1::Alert(message, issues.explanation(), cautionIcon, false);
}

// Unlike alertIssues, this queues its alert without any issues too, since the number written is
// news in itself.
void alertStopped(const QString& message, int count, const QString& one, const QString& many, const QString& verb,
                  const QString& folder, const RunIssues& issues)
{
    QString explanation =
        QStringLiteral("%1 %2 %3 %4 in “%5” before the stop; nothing was made for the rows after it.")
            .arg(count)
            .arg(count == 1 ? one : many, count == 1 ? QStringLiteral("was") : QStringLiteral("were"), verb, folder);
    if (issues.any())
        explanation += QStringLiteral("\n\n") + issues.explanation();
    constexpr int cautionIcon = 1;
    Module1::Alert(message, explanation, cautionIcon, false);
}

} // namespace exportpupils
