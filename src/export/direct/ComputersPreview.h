#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// The computers preview: what the computers export takes from each row, one row of four texts ("Computer Name",
// "Ethernet Address", "Comment", "Keywords") per table row, in table order, apart from the list they go into.
namespace exportdirect {

const QStringList& previewHeadings();
// The column widths text the preview gives the list.
const QString& previewColumnWidths();

// The rows as the table stands: the address as the table holds it, the batch comment and batch keywords (when set)
// with the row's tags filled, otherwise the row's own comment and keywords as imported.
std::vector<QStringList> previewRows();

} // namespace exportdirect

namespace Module1 {

// What the preview needs of the window: the preview list emptied and given these headings, widths and rows.
struct ComputersPreviewLink
{
    std::function<void(const QStringList& headings, const QString& widths, const std::vector<QStringList>& rows)>
        fillPreviewList;
};

// "Preview…" of the computers export: escapes the Ethernet addresses in the table, fills the preview list, and asks
// the progress sheet to close.
void PreviewComputerLists(const ComputersPreviewLink& link);

} // namespace Module1
