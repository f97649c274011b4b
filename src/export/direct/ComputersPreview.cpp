#include "export/direct/ComputersPreview.h"

#include "accounts/Module1.h"
#include "accounts/UsersModule.h"
#include "export/common/DirectoryValue.h"
#include "export/direct/ComputersExport.h"
#include "kit/CoopThread.h"

#include <exception>

namespace exportdirect {

namespace {

// The batch text with its tags filled, or the row's value as the file receives it: never read for tags.
QString shownBatchOrRow(const QString& batch, const QStringList& rowValues, int row)
{
    if (!batch.isEmpty())
        return exportcommon::templateText(batch, row, 0);
    return exportcommon::tableText(UsersModule::cell(rowValues, row));
}

// Adds the rows one by one, so that what was added stays when something fails on the way.
void addRows(std::vector<QStringList>& rows)
{
    using namespace UsersModule;
    rows.reserve(size_t(qMax(0, Module1::numofusers)));
    for (int row = 1; row <= Module1::numofusers; ++row) {
        rows.push_back(QStringList{exportcommon::tableText(cell(ComputerName, row)), cell(EthernetAddress, row),
                                   shownBatchOrRow(Module1::CommentBatch, ASIPComment, row),
                                   shownBatchOrRow(Module1::DORURKeywords, iKeyword, row)});
        kit::YieldToNextThread();
    }
}

} // namespace

const QStringList& previewHeadings()
{
    static const QStringList h{QStringLiteral("Computer Name"), QStringLiteral("Ethernet Address"),
                               QStringLiteral("Comment"), QStringLiteral("Keywords")};
    return h;
}

const QString& previewColumnWidths()
{
    static const QString w = QStringLiteral("200,200,200,200");
    return w;
}

std::vector<QStringList> previewRows()
{
    std::vector<QStringList> rows;
    addRows(rows);
    return rows;
}

} // namespace exportdirect

namespace Module1 {

void PreviewComputerLists(const ComputersPreviewLink& link)
{
    std::vector<QStringList> rows;
    try {
        EscapeEthernetAddresses();
        exportdirect::addRows(rows);
    } catch (const std::exception&) {
        // The preview shows what it got so far; the sheet closes as at a normal end.
    }
    if (link.fillPreviewList)
        link.fillPreviewList(exportdirect::previewHeadings(), exportdirect::previewColumnWidths(), rows);
    progress.clse = true;
}

} // namespace Module1
