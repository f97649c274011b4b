/*
 * Hands the import a table builder that ignores its fields and returns false.
 */
#include "table/TableBuilder.h"

#include "import/HandOver.h"

namespace Module1 {

bool FormatData(const QStringList&)
{
    return false;
}

void ReformatData() {}

} // namespace Module1

namespace Table {

void install()
{
    // The lambda captures nothing, so it can outlive this call.
    Import::setTableBuilder([](const QStringList& fields) { return Module1::FormatData(fields); });
}

} // namespace Table
