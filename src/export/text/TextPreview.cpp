/*
 * Works out preview cells from the export's record plan. A PreviewTable fixes its plan, row count,
 * repeat count and first user ID when it is made; record() turns a row number into a user, a
 * repeat and a user ID, and the cell makers pass these to the plan. previewColumns() walks the
 * whole table that way, while sampleTable() builds a plan of its own from rows that need not be
 * stored yet. PreviewText() checks the accounts and the user ID range before it makes a table.
 */
#include "export/text/TextPreview.h"

#include "accounts/Module1.h"
#include "accounts/RowLoop.h"
#include "export/common/ExportPreparation.h"
#include "export/text/DirectoryHeader.h"
#include "export/text/ExportText.h"
#include "export/text/TextExportRun.h"
#include "export/text/TextSettings.h"
#include "kit/TextArena.h"

#include <climits>

namespace textexport {

namespace {

// Each character is swapped for one blank, so the text keeps its length.
QString blanksForBreaks(QString text)
{
    text.replace(u'\r', u' ');
    text.replace(u'\t', u' ');
    return text;
}

// The delimiter is always the stored one; only the header varies by caller.
RecordFormat currentFormat(const QString& header)
{
    return RecordFormat::forHeader(Module1::TextDelim, singleLineHeader(header));
}

} // namespace

PreviewTable::PreviewTable()
    : m_plan(Module1::sor, currentFormat(Module1::DelimitedTextHeader)), m_rows(recordCount()),
      m_repeats(Module1::urpt), m_firstUserId(firstUserId())
{
    // The plan sets the number of headings: value() gives an empty string for a missing field, and
    // surplus fields are dropped.
    const QStringList fields = Module1::ctheading.split(u'\t');
    for (int c = 0; c < m_plan.columnCount(); ++c)
        m_headings.append(fields.value(c));
}

QString PreviewTable::widths() const
{
    QStringList w;
    for (int c = 0; c < columnCount(); ++c)
        w.append(QStringLiteral("150"));
    return w.join(u',');
}

// Repeats of one user stand next to each other, and every record takes a user ID of its own. With
// 3 repeats, row 7 is user 7 / 3 + 1 = 3, repeat 7 % 3 + 1 = 2, and its ID is the first one plus
// 7.
PreviewTable::Record PreviewTable::record(qint64 row) const
{
    Record r;
    r.userId = m_firstUserId + row;
    if (m_repeats > 0) {
        r.user = int(row / m_repeats) + 1;
        r.repeat = int(row % m_repeats) + 1;
    } else {
        r.user = int(row) + 1;
    }
    return r;
}

QString PreviewTable::cell(qint64 row, int column) const
{
    const Record r = record(row);
    return m_plan.column(column, r.user, r.repeat, r.userId);
}

QStringList PreviewTable::row(qint64 row) const
{
    const Record r = record(row);
    QStringList cells;
    cells.reserve(columnCount());
    for (int c = 0; c < columnCount(); ++c)
        cells.append(m_plan.column(c, r.user, r.repeat, r.userId));
    return cells;
}

PreviewColumns previewColumns(const PreviewTable& table, bool* stopped)
{
    PreviewColumns out;
    const int columns = table.columnCount();
    // The row count of the result is an int, so the records are capped at what it can hold.
    const qint64 records = qMin<qint64>(table.rowCount(), INT_MAX);
    out.columns.resize(size_t(columns));
    for (QStringList& c : out.columns)
        c.reserve(records);
    std::vector<kit::TextArena> texts;
    texts.resize(size_t(columns));
    QString scratch; // one cell at a time, its room kept from cell to cell
    Module1::CancelPoll poll;
    bool stop = false;
    for (qint64 r = 0; r < records; ++r) {
        // Asked between records, never within one, so that after a Stop all columns still have the
        // same length, equal to out.rows.
        if (poll.cancelled()) {
            stop = true;
            break;
        }
        const PreviewTable::Record record = table.record(r);
        for (int c = 0; c < columns; ++c) {
            // appendColumn() adds to the text it is given, so the previous cell must be cleared
            // first.
            scratch.resize(0);
            table.plan().appendColumn(scratch, c, record.user, record.repeat, record.userId);
            const QStringView cell = scratch.isEmpty() ? QStringView() : QStringView(scratch);
            out.columns[size_t(c)].append(texts[size_t(c)].make(cell));
        }
        ++out.rows;
    }
    if (stopped)
        *stopped = stop;
    return out;
}

SampleTable sampleTable(const QStringList& columnRows, const QString& header)
{
    SampleTable sample;
    const TextRecordPlan plan(columnRows, currentFormat(header));
    for (const QString& row : columnRows)
        sample.headings.append(blanksForBreaks(row));
    // A user count of zero or less gives a sample with headings and no rows.
    const int users = qMin(Module1::numofusers, 10);
    qint64 userId = firstUserId();
    // User and ID advance together: from a first ID of 1025, the tenth user shows 1034.
    for (int u = 1; u <= users; ++u, ++userId) {
        QStringList cells;
        for (int j = 0; j < plan.columnCount(); ++j)
            cells.append(blanksForBreaks(plan.column(j, u, Module1::urpt, userId)));
        sample.rows.append(cells);
    }
    return sample;
}

} // namespace textexport

namespace Module1 {

void PreviewText()
{
    const textexport::ExportLink& link = textexport::exportLink();
    // Each early return sets progress.clse, as the normal end does; a new way out has to set it
    // too.
    if (exportcommon::prepareAccounts(false) != exportcommon::Preparation::Ready) {
        progress.clse = true;
        return;
    }
    // The preview shows what "Export…" would write, so it refuses the user IDs that the export refuses.
    QString message;
    QString explanation;
    if (!textexport::runUserIdsAllowed(sor, &message, &explanation)) {
        Alert(message, explanation, 0, false);
        progress.clse = true;
        return;
    }
    // Without a receiver no table is built, but the progress flags below are still set.
    if (link.showPreview)
        link.showPreview(textexport::PreviewTable());
    // The sheet's timer shows the numbers this run's checks appended, when "Append number for duplicates" is ticked.
    progress.doAReport = true;
    progress.clse = true;
}

} // namespace Module1
