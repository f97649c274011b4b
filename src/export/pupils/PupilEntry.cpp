/*
 * Takes one pupil export or preview through its stages and builds the rows that a preview shows.
 * ExportPupils() goes from one stage to the next only while none asks to stop, and ends in
 * PreviewPupils() or in the product's writer. The Module1 functions at the end just fix the
 * product; PreviewTW() and PreviewLD() go straight to the preview, so they show the names the
 * table already holds, without formulating or checking them.
 */
#include "export/pupils/PupilEntry.h"

#include "accounts/Module1.h"
#include "accounts/PasswordDerivation.h"
#include "accounts/UserNameTemplate.h"
#include "accounts/UsersModule.h"
#include "export/pupils/PupilWriter.h"
#include "export/common/ExportProgress.h"

namespace exportpupils {

void ExportPupils(Product product, bool preview, const ExportLink& link)
{
    using namespace entry;
    using exportcommon::postMessage;
    const ProductProfile& p = profile(product);
    openSheet();
    postMessage(QStringLiteral("Assembling Names"));
    if (!concatenation())
        return;
    resetNumbers(UsersModule::anrn);
    postMessage(QStringLiteral("Checking for name duplicates internally..."));
    if (dupCheckStops())
        return;
    if (dupNetInfoStops()) {
        Module1::progress.clse = true;
        return;
    }
    if (preview) {
        PreviewPupils(product, link);
        return;
    }
    postMessage(QStringLiteral("Ready to save pupil files..."));
    chooseTarget(link, p.folderPrompt, p.folderTitle);
    // Started also without a folder: the writer then closes the sheet and writes nothing.
    StartPupilWriter(product);
}

const QStringList& pupilPreviewHeadings()
{
    static const QStringList headings{QStringLiteral("Pupil"), QStringLiteral("Password"), QStringLiteral("Class")};
    return headings;
}

std::vector<QStringList> pupilPreviewRows(Product product)
{
    using namespace UsersModule;
    const ProductProfile& p = profile(product);
    const int repeats = Module1::urpt;
    std::vector<QStringList> rows;
    // Each count is clamped before the multiplication, so that a negative one can't become a huge
    // size_t: 25 users with 3 repeats reserve 75 rows, with 0 repeats 25.
    rows.reserve(size_t(qMax(0, Module1::numofusers)) * size_t(qMax(1, repeats)));
    for (int row = 1; row <= Module1::numofusers; ++row) {
        const QString name = cell(username, row);
        const QString className = *p.useASIP ? cell(ASIPGroupI, row) : *p.group;
        // With 0 repeats j takes only the value 0 and gives one row under the bare name; with 3 it
        // runs 1, 2, 3 and each name comes from DisplayRepeat().
        for (int j = repeats != 0 ? 1 : 0; j <= repeats; ++j) {
            const QString pupil = j == 0 ? name : Module1::DisplayRepeat(name, j);
            rows.push_back(QStringList{pupil, Module1::makepassword(pupil, row), className});
        }
    }
    return rows;
}

void PreviewPupils(Product product, const ExportLink& link)
{
    try {
        // The rows are built in full before fillPreview() is entered, so an exception while
        // formulating them can't leave the list half filled.
        entry::fillPreview(link, pupilPreviewHeadings(), pupilPreviewRows(product));
    } catch (const std::exception& e) {
        // The list keeps what it had; the sheet closes below in any case.
        entry::previewFailed(e);
    }
    Module1::progress.clse = true;
}

} // namespace exportpupils

namespace Module1 {

void ExportTW(bool preview, const exportpupils::ExportLink& link)
{
    exportpupils::ExportPupils(exportpupils::Product::Tapwright, preview, link);
}

void ExportLD(bool preview, const exportpupils::ExportLink& link)
{
    exportpupils::ExportPupils(exportpupils::Product::Lexidrill, preview, link);
}

void PreviewTW(const exportpupils::ExportLink& link)
{
    exportpupils::PreviewPupils(exportpupils::Product::Tapwright, link);
}

void PreviewLD(const exportpupils::ExportLink& link)
{
    exportpupils::PreviewPupils(exportpupils::Product::Lexidrill, link);
}

} // namespace Module1
