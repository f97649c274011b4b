/*
 * Maps an export kind and a button's request to an entry point, its guard and its preview flag
 * through constant tables indexed by kind, then carries the request out. runExportRequest does the
 * preparatory resets, asks route for the row's cell, settles whether the guard calls for a
 * password check, and only then runs the entry. The lookups hold no changing state; whatever a
 * request changes goes through the services handed in.
 */
#include "accounts/ExportDispatch.h"

#include "accounts/TagText.h"

#include <array>

namespace accountsrules {

namespace {

constexpr std::array<const char*, ExportKindCount> kKindLabels = {
    "OS X Server Users:", "OS X Server Computers:", "Custom Text:", "Folders:", "Tapwright:", "Lexidrill:"};

struct KindRoutes
{
    Route preview;
    Route exportFile;
    Route send;
};

// One row per export kind. The pupil previews show what the export would write without the master-password check;
// only the export itself, which writes the files, checks it.
const std::array<KindRoutes, ExportKindCount>& table()
{
    // Rows stand in ExportKind's order, since the kind is the index. An empty last cell is a
    // default Route, so Send for kinds 3 to 5 has no entry; their preview and export share one
    // entry and differ by the flag.
    static const std::array<KindRoutes, ExportKindCount> rows = {{
        {{Guard::MasterPassword, Entry::PreviewDORUR},
         {Guard::MasterPassword, Entry::ExportDORUR},
         {Guard::MasterPassword, Entry::ExportDORURDirect}},
        {{Guard::None, Entry::PreviewComputerLists},
         {Guard::None, Entry::ExportComputerLists},
         {Guard::None, Entry::ExportComputerListsDirect}},
        {{Guard::PasswordColumns, Entry::PreviewText},
         {Guard::PasswordColumns, Entry::ExportText},
         {Guard::PasswordColumns, Entry::ExportTextDirect}},
        {{Guard::None, Entry::ExportFolders, true}, {Guard::None, Entry::ExportFolders, false}, {}},
        {{Guard::None, Entry::ExportTW, true}, {Guard::MasterPassword, Entry::ExportTW, false}, {}},
        {{Guard::None, Entry::ExportLD, true}, {Guard::MasterPassword, Entry::ExportLD, false}, {}},
    }};
    return rows;
}

constexpr std::array<SetupRoute, ExportKindCount> kSetups = {{
    {SetupWindow::MacOSXSSetup, true},
    {SetupWindow::MacOSXSComputerSetup, true},
    {SetupWindow::TextSetup, false},
    {SetupWindow::CFSetup, true},
    {SetupWindow::TWSetup, true},
    {SetupWindow::LDSetup, true},
}};

// Has to pass before a kind is cast to size_t: -1 would otherwise become a huge index.
bool validKind(int kind)
{
    return kind >= 0 && kind < ExportKindCount;
}

} // namespace

QString exportKindLabel(int kind)
{
    return validKind(kind) ? QString::fromLatin1(kKindLabels[size_t(kind)]) : QString();
}

Route route(int kind, ExportRequest request)
{
    if (!validKind(kind))
        return {};
    const KindRoutes& r = table()[size_t(kind)];
    switch (request) {
    case ExportRequest::Preview:
        return r.preview;
    case ExportRequest::Export:
        return r.exportFile;
    case ExportRequest::Send:
        return r.send;
    }
    return {};
}

SetupRoute setupRoute(int kind)
{
    return validKind(kind) ? kSetups[size_t(kind)] : SetupRoute{};
}

bool textColumnsNeedMasterPassword(const QStringList& columns)
{
    for (const QString& column : columns)
        if (Module1::tags::containsCi(column, u"<kavrelund password>") ||
            Module1::tags::containsCi(column, u"<imported password>"))
            return true;
    return false;
}

RequestOutcome runExportRequest(int kind, ExportRequest request, const ExportServices& s)
{
    if (s.readCustomWordList)
        s.readCustomWordList();
    if (s.resetDuplicateReport)
        s.resetDuplicateReport();
    if (request != ExportRequest::Preview && s.clearGroupsFile)
        s.clearGroupsFile();

    // Looked up after the resets, so a request that ends in NoRoute or Refused has made them too:
    // kind 3 with Send clears the groups file, then finds no entry.
    const Route r = route(kind, request);
    if (r.entry == Entry::None)
        return RequestOutcome::NoRoute;
    bool needsCheck = r.guard == Guard::MasterPassword;
    // Without a textColumns service the list is empty and no check is asked for.
    if (r.guard == Guard::PasswordColumns)
        needsCheck = textColumnsNeedMasterPassword(s.textColumns ? s.textColumns() : QStringList());
    // A needed check with no checkPassword service counts as failed.
    if (needsCheck && !(s.checkPassword && s.checkPassword()))
        return RequestOutcome::Refused;

    if (s.run)
        s.run(r.entry, r.preview);
    return RequestOutcome::Ran;
}

} // namespace accountsrules
