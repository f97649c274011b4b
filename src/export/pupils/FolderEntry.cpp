// The entry and the preview of the folders export.
#include "export/pupils/FolderTreeExport.h"

#include "accounts/Module1.h"
#include "accounts/UserNameTemplate.h"
#include "accounts/UsersModule.h"
#include "duplicates/InternalChecks.h"
#include "export/pupils/PupilSettings.h"

namespace exportpupils {

namespace {

constexpr int folderStopIcon = 0;

// After the checks: the preview, or the root folder and the worker.
void previewOrStart(bool preview, const ExportLink& link)
{
    if (preview) {
        Module1::PreviewFolders(link);
        return;
    }
    Module1::fim = kit::FolderItem();
    entry::chooseTarget(link, QString(), QString());
    if (!Module1::fim.isValid()) {
        Module1::progress.clse = true;
        return;
    }
    if (!Module1::fim.isWriteable()) {
        Module1::Alert(notWriteableMessage(Module1::fim.posixPath()), QString(), folderStopIcon, false);
        Module1::progress.clse = true;
        return;
    }
    StartFolderTree();
}

// The steps after the names are formulated; false when the run ended in the user-name check (which skips the
// append report).
bool checkAndGo(bool preview, const ExportLink& link)
{
    using namespace entry;
    const bool shortNames = Module1::CFUseShortName;
    resetNumbers(UsersModule::anrn);
    show(QStringLiteral("Checking for name duplicates internally..."));
    if (!shortNames && dupCheckStops())
        return false;
    resetNumbers(UsersModule::ansn);
    show(QStringLiteral("Checking for short name duplicates internally..."));
    if (shortNames && dupCheckShortStops())
        return true;
    // The directory check starts with no short-name numbers recorded, also after the check above numbered some.
    resetNumbers(UsersModule::ansn);
    if (dupNetInfoStops()) {
        Module1::progress.clse = true;
        return true;
    }
    previewOrStart(preview, link);
    return true;
}

} // namespace

namespace {

PreviewFaultInjector& previewFault()
{
    static PreviewFaultInjector injector;
    return injector;
}

} // namespace

void setPreviewFaultInjector(PreviewFaultInjector injector)
{
    previewFault() = std::move(injector);
}

void folderPreviewRows(FolderPreview* preview)
{
    using namespace Module1;
    preview->heading = CFUseShortName ? QStringLiteral("Short Name") : QStringLiteral("Real Name/Username");
    const QStringList& names = CFUseShortName ? UsersModule::ASIPShort : UsersModule::username;
    const int repeats = urpt;
    preview->rows.reserve(size_t(qMax(0, numofusers)) * size_t(qMax(1, repeats)));
    for (int row = 1; row <= numofusers; ++row) {
        pbscaler(row);
        if (cncld) {
            preview->stopped = true;
            break;
        }
        if (previewFault())
            previewFault()(row);
        const QString name = UsersModule::cell(names, row);
        if (repeats == 0)
            preview->rows.push_back(QStringList{name});
        for (int j = 1; j <= repeats; ++j) {
            preview->rows.push_back(QStringList{DisplayRepeat(name, j)});
            kit::YieldToNextThread();
        }
        kit::YieldToNextThread();
    }
}

FolderPreview folderPreviewRows()
{
    FolderPreview preview;
    folderPreviewRows(&preview);
    return preview;
}

} // namespace exportpupils

namespace Module1 {

void ExportFolders(bool preview, const exportpupils::ExportLink& link)
{
    using namespace exportpupils::entry;
    openSheet();
    // The entry never lets the event loop run itself: the sheet shows each text when a step lets events through.
    show(QStringLiteral("Assembling Names"));
    if (!concatenation())
        return;
    if (CFUseShortName) {
        show(QStringLiteral("Assembling Short Names"));
        if (!concatenationShort())
            return;
    }
    if (!exportpupils::checkAndGo(preview, link))
        return;
    if (DupNumberBox.value)
        DoAppendReport();
}

void PreviewFolders(const exportpupils::ExportLink& link)
{
    exportpupils::FolderPreview preview;
    bool filled = false;
    try {
        progress.max = int(double(numofusers) / 10.0);
        progress.message = exportpupils::folderCountText(QStringLiteral("Previewing"));
        exportpupils::folderPreviewRows(&preview);
        filled = true;
        exportpupils::entry::fillPreview(link, QStringList{preview.heading}, std::move(preview.rows));
        if (!preview.stopped)
            progress.doAReport = true;
    } catch (const std::exception& e) {
        // The rows made before the error go to the list all the same; the sheet closes below and the append
        // report is not refreshed.
        if (!filled) {
            try {
                exportpupils::entry::fillPreview(link, QStringList{preview.heading}, std::move(preview.rows));
            } catch (const std::exception&) {
            }
        }
        exportpupils::entry::previewFailed(e);
    }
    progress.clse = true;
}

} // namespace Module1
