#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Where "Setup…", "Preview…", "Export…" and "Send to Server…" of the Accounts pane's Export tab lead for each
// export kind, and the request routine that runs before every entry point. No widgets: the window hands in the
// services, so that a test can run every route with spies.
namespace accountsrules {

// The items of the export kind menu, in menu order.
enum class ExportKind { Users = 0, Computers, CustomText, Folders, Tapwright, Lexidrill };
inline constexpr int ExportKindCount = 6;
// The menu's item text of a kind; empty outside 0 to 5.
QString exportKindLabel(int kind);

enum class ExportRequest { Preview, Export, Send };

// The entry points the buttons call.
enum class Entry {
    None,
    PreviewDORUR,
    ExportDORUR,
    ExportDORURDirect,
    PreviewComputerLists,
    ExportComputerLists,
    ExportComputerListsDirect,
    PreviewText,
    ExportText,
    ExportTextDirect,
    ExportFolders,
    ExportTW,
    ExportLD,
};

// What has to pass before the entry point runs.
enum class Guard {
    None,
    MasterPassword,  // Module1::CheckPassword must answer true
    PasswordColumns, // the master-password check, when a column of the text export uses formulated passwords
};

struct Route
{
    Guard guard = Guard::None;
    Entry entry = Entry::None;
    bool preview = false;
};
// The route of one button for one kind; an index outside 0 to 5 has no route (Entry::None).
Route route(int kind, ExportRequest request);

// The set-up window of each kind and whether "Setup…" shows it modally.
enum class SetupWindow { None, MacOSXSSetup, MacOSXSComputerSetup, TextSetup, CFSetup, TWSetup, LDSetup };
struct SetupRoute
{
    SetupWindow window = SetupWindow::None;
    bool modal = false;
};
SetupRoute setupRoute(int kind);

// Whether the text export's columns put formulated passwords into the file, so that the master password has to be
// checked: a column template holds "<Kavrelund Password>" or "<Imported Password>" (which gives the formulated
// password for a row without an imported one), anywhere and in any letter case.
bool textColumnsNeedMasterPassword(const QStringList& columns);

// What the request routine needs of the program.
struct ExportServices
{
    std::function<void()> readCustomWordList;   // Module1::ReadSourceTextCustom
    std::function<void()> resetDuplicateReport; // the appended-number report starts empty, its passes from 1
    std::function<void()> clearGroupsFile;      // Module1::fimg = none
    std::function<bool()> checkPassword;        // Module1::CheckPassword on the master password fields
    std::function<QStringList()> textColumns;   // Module1::sor
    std::function<void(Entry, bool preview)> run;
};

// What a request did, for the caller and for tests.
enum class RequestOutcome { NoRoute, Refused, Ran };

// The request routine of the three buttons: reloads the custom word list, resets the duplicate report, clears the
// groups file for "Export…" and "Send to Server…", then takes the kind's route: its entry point runs once its guard
// passes.
RequestOutcome runExportRequest(int kind, ExportRequest request, const ExportServices& services);

} // namespace accountsrules
