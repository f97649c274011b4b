#pragma once

#include <QStringList>

#include <vector>

// The rows of the users export preview, apart from the list they go into: what an export started now would write
// for every account, one row of eight texts ("User ID", "Short Name", "Real Name", "Password Format", "Password",
// "Comment", "Keywords", "Groups") per account, accounts in file order. The decisions are the record builder's.
namespace exportusers::preview {

const QStringList& headings();
// The column widths text the preview gives the list.
const QString& columnWidths();

std::vector<QStringList> previewRows();

} // namespace exportusers::preview
