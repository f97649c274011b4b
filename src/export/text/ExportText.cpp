#include "export/text/ExportText.h"

#include "accounts/Module1.h"
#include "export/common/ExportPreparation.h"
#include "export/common/ExportProgress.h"
#include "export/text/TextExportRun.h"
#include "export/text/TextSettings.h"

namespace textexport {

ExportLink& exportLink()
{
    static ExportLink link;
    return link;
}

} // namespace textexport

namespace Module1 {

ThreadText* ExportText()
{
    using namespace exportcommon;
    const textexport::ExportLink& link = textexport::exportLink();
    if (prepareAccounts(true) != Preparation::Ready) {
        progress.clse = true;
        return nullptr;
    }
    // User IDs that the directory cannot keep are refused before a file is chosen.
    QString message;
    QString explanation;
    if (!textexport::runUserIdsAllowed(sor, &message, &explanation)) {
        Alert(message, explanation, 0, false);
        progress.clse = true;
        return nullptr;
    }
    postMessage(QStringLiteral("Ready to save file..."));
    // A Stop pressed after the last step that looks for it ends the export here: the worker would stop before its
    // first record and leave the chosen file holding the header alone.
    if (cncld) {
        progress.clse = true;
        return nullptr;
    }
    fim = kit::FolderItem();
    const QString path = link.askSaveFile ? link.askSaveFile(defaultExportName(ImportedFileName)) : QString();
    if (!path.isEmpty())
        fim = kit::FolderItem(path);
    return textexport::StartTextExportThread();
}

} // namespace Module1
