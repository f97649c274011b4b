#pragma once

#include "export/text/RecordPlan.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// What the two previews of the custom text export show: the main window's preview list (every record of the
// export, one column per export column) and the set-up window's sample (the first ten users). Both take their cells
// from the export's own record plan, so that a preview shows what the file gets.
namespace textexport {

// The main window's preview of the stored settings. Rows are the export's records in file order; cells are worked
// out when asked for, so that a model behind the list need not hold them all.
class PreviewTable
{
public:
    // From Module1::sor, ctheading, TextDelim, DelimitedTextHeader, UIDStart, urpt and the user table.
    PreviewTable();

    int columnCount() const { return m_plan.columnCount(); }
    qint64 rowCount() const { return m_rows; }
    // Heading of column c: tab-separated field c + 1 of Module1::ctheading (empty beyond its end).
    const QStringList& headings() const { return m_headings; }
    // The list's column widths: "150" for the first column and ",150" for each further one.
    QString widths() const;
    // The cell of record row (0-based) and column c.
    QString cell(qint64 row, int column) const;
    // Every cell of record row, in column order.
    QStringList row(qint64 row) const;

    // The user (1-based), repeat number (0 without repeat) and user ID of record row.
    struct Record
    {
        int user = 0;
        int repeat = 0;
        qint64 userId = 0;
    };
    Record record(qint64 row) const;
    const TextRecordPlan& plan() const { return m_plan; }

private:
    TextRecordPlan m_plan;
    QStringList m_headings;
    qint64 m_rows = 0;
    int m_repeats = 0;
    qint64 m_firstUserId = 0;
};

// The preview's cells as the list keeps them: column by column, element r of a column the cell of record r, each
// column's texts side by side in a few shared blocks rather than one heap block a cell, so that a preview of a
// district's records needs no more memory than their export.
struct PreviewColumns
{
    int rows = 0;
    std::vector<QStringList> columns;
};

// The preview's records in file order. Stop on the progress sheet is looked for while they are made
// (Module1::CancelPoll, which also lets the events through now and then, so the window stays live); a Stop ends the
// making with the records made so far, and *stopped tells so.
PreviewColumns previewColumns(const PreviewTable& table, bool* stopped = nullptr);

// The set-up window's sample: its current column rows (not yet confirmed by OK), at most the first ten users, each
// user once with the repeat number Module1::urpt and one user ID step per user; carriage returns and tabs in
// headings and cells show as blanks.
struct SampleTable
{
    QStringList headings;
    QList<QStringList> rows;
};
SampleTable sampleTable(const QStringList& columnRows, const QString& header);

} // namespace textexport

namespace Module1 {

// "Preview…" of the Accounts pane for the custom text kind: prepares the accounts as the export does, hands the
// preview to the window (textexport::ExportLink::showPreview) and lets the sheet show the appended numbers.
void PreviewText();

} // namespace Module1
