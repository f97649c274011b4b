#include "export/server/UsersExport.h"

namespace Module1 {

void ExportDORUR() {}
void PreviewDORUR() {}

} // namespace Module1
