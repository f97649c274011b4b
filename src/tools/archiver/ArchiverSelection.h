#pragma once

#include "tools/archiver/ArchiverPaneState.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <optional>

// What the Archiver pane's handlers compute, apart from its controls: the folder list of a source folder, the
// folder a drop stands for, the labels behind the pop-up menus, the checks that the selection menu and the label
// filter give, and whether Start may be pressed. The menus are read by item index, never by their text, so that
// renamed or translated items cannot change what they mean.
namespace archivertool {

// zipSelectMenu's items, in menu order.
enum class Selection { All, None, Usernames, ShortNames, NotInUsernames, NotInShortNames };
// The item at a menu index; an index outside the menu counts as "all".
Selection selectionForIndex(int index);

// zipSetLabelMenu ("Don't change", "None", "Red", "Orange", "Yellow", "Green", "Blue", "Purple", "Gray"): the label
// number to set for the item at index, -1 for "Don't change" and for an index outside the menu.
int labelToSet(int setLabelMenuIndex);
// zipSelectLabelMenu ("any", then the same eight names): the label number that rows must carry, nothing for "any"
// and for an index outside the menu.
std::optional<int> labelFilter(int selectLabelMenuIndex);

// The rows for a new source folder (zipRefreshWell): one per visible folder in it, a link to a folder counting as
// that folder under the folder's own name, each with its Finder label, unchecked, sorted by name (ignoring case,
// then exactly). Files, hidden folders (names beginning with ".") and links to anything else are left out.
// Yields to the cooperative threads once per entry.
QList<FolderRow> listSourceFolders(const kit::FolderItem& source);

// The folder a dropped item stands for: the item itself when it is a folder (or a link to one), else the folder
// that holds it.
kit::FolderItem folderForDrop(const kit::FolderItem& dropped);

// The user table's names as the selection reads them. The default formulates them afresh (Module1::Concatenation,
// Module1::ConcatenationShort) and takes rows 1 to Module1::numofusers of UsersModule::username and
// UsersModule::ASIPShort; the scratch row 0 takes no part. A formulation returns false when it was cancelled.
struct NameSource
{
    std::function<bool()> formulateUserNames;
    std::function<bool()> formulateShortNames;
    std::function<QStringList()> userNames;
    std::function<QStringList()> shortNames;

    static NameSource userTable();
};

// What zipCheckUncheck does to the pane.
struct CheckResult
{
    bool applied = false;           // false: a formulation was cancelled; the checks stay, zipReady is not called
    bool labelFilterEnabled = true; // zipSelectLabelMenu enabled ("none" disables it)
    bool startDisabled = false;     // "none": Start disabled at once, zipReady not called
    QList<bool> checks;             // when applied: the new check box of every row, in row order
};

// The checks of the rows from the selection menu and the label filter. "all" checks the rows that pass the label
// filter; "usernames" and "short names" the rows named like a formulated name (a whole name, ignoring case) that
// pass it; the "those not in" items the rows named like none of them that pass it; "none" clears every row.
// Yields once per row while it matches names.
CheckResult checkUncheck(const QList<FolderRow>& rows, int selectMenuIndex, int selectLabelMenuIndex,
                         const NameSource& names = NameSource::userTable());

// zipReady: Start may be pressed when a destination is set and at least one row is checked.
bool startEnabled(const PaneState& state);

} // namespace archivertool
