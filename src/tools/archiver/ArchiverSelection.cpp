/*
 * Turns a folder listing and menu positions into the plain values the pane shows.
 * listSourceFolders makes the rows; checkUncheck reads them with two menu indexes and a name
 * source, and answers with one check per row in the same order. Names are case-folded on both
 * sides of a comparison, and a name source formulates before its lists are read. Nothing is kept
 * here between calls.
 */
#include "tools/archiver/ArchiverSelection.h"

#include "accounts/Module1.h"
#include "accounts/ShortNameTemplate.h"
#include "accounts/UserNameAssembly.h"
#include "accounts/UsersModule.h"
#include "kit/CoopThread.h"

#include <QSet>

#include <algorithm>

namespace archivertool {

namespace {

// The label numbers of the eight label items that both label menus share, in menu order: "None", "Red", "Orange",
// "Yellow", "Green", "Blue", "Purple", "Gray".
constexpr int kMenuLabels[8] = {0, 6, 7, 5, 2, 4, 3, 1};

// The label of the shared item at position index - 1 of a menu whose item 0 is "Don't change" or "any".
std::optional<int> menuLabel(int index)
{
    // Index 2 ("Red") reads kMenuLabels[1] and gives 6; indexes 0 and 9 give nothing, which also
    // keeps the array read in bounds.
    if (index < 1 || index > 8)
        return std::nullopt;
    return kMenuLabels[index - 1];
}

// Rows 1 to Module1::numofusers of a user-table array.
QStringList tableRows(const QStringList& array)
{
    QStringList names;
    for (int row = 1; row <= Module1::numofusers; ++row)
        names.append(UsersModule::cell(array, row));
    return names;
}

QSet<QString> foldedSet(const QStringList& names)
{
    QSet<QString> set;
    set.reserve(names.size());
    for (const QString& name : names)
        set.insert(name.toCaseFolded());
    return set;
}

} // namespace

Selection selectionForIndex(int index)
{
    // The bound relies on NotInShortNames staying the last item of the enum: 5 converts, 6 becomes
    // All.
    return index >= 0 && index <= int(Selection::NotInShortNames) ? Selection(index) : Selection::All;
}

int labelToSet(int setLabelMenuIndex)
{
    // Label 0 is a real choice ("None"), so "leave the label alone" needs a value outside the
    // labels.
    return menuLabel(setLabelMenuIndex).value_or(-1);
}

std::optional<int> labelFilter(int selectLabelMenuIndex)
{
    return menuLabel(selectLabelMenuIndex);
}

QList<FolderRow> listSourceFolders(const kit::FolderItem& source)
{
    QList<FolderRow> rows;
    for (const kit::FolderItem& entry : source.children()) {
        // The tests and the row's name use the resolved folder, but the row also keeps the link's
        // own name, by which the archiving run picks the item out of the source folder.
        const kit::FolderItem folder = entry.isSymlink() ? entry.resolved() : entry;
        if (folder.isValid() && folder.isFolder() && !folder.name().startsWith(QLatin1Char('.')))
            rows.append({folder.name(), folder.finderLabel(), false, entry.name()});
        kit::YieldToNextThread();
    }
    std::stable_sort(rows.begin(), rows.end(), [](const FolderRow& a, const FolderRow& b) {
        // "bob", "adam", "Adam" become "Adam", "adam", "bob"; rows of identical names stay in
        // listing order.
        const int byCase = a.name.compare(b.name, Qt::CaseInsensitive);
        return byCase != 0 ? byCase < 0 : a.name < b.name;
    });
    return rows;
}

kit::FolderItem folderForDrop(const kit::FolderItem& dropped)
{
    const kit::FolderItem item = dropped.isSymlink() ? dropped.resolved() : dropped;
    if (item.isValid() && item.isFolder())
        return item;
    // For a link to a file this is the folder that holds the link, not the one that holds the
    // file.
    return dropped.parent();
}

NameSource NameSource::userTable()
{
    return {[] { return Module1::Concatenation(); }, [] { return Module1::ConcatenationShort(); },
            [] { return tableRows(UsersModule::username); }, [] { return tableRows(UsersModule::ASIPShort); }};
}

CheckResult checkUncheck(const QList<FolderRow>& rows, int selectMenuIndex, int selectLabelMenuIndex,
                         const NameSource& names)
{
    CheckResult result;
    const Selection selection = selectionForIndex(selectMenuIndex);
    if (selection == Selection::None) {
        result.applied = true;
        result.labelFilterEnabled = false;
        result.startDisabled = true;
        result.checks = QList<bool>(rows.size(), false);
        return result;
    }

    const std::optional<int> wanted = labelFilter(selectLabelMenuIndex);
    const auto passesLabel = [&wanted](const FolderRow& row) { return !wanted || row.label == *wanted; };
    if (selection == Selection::All) {
        result.applied = true;
        for (const FolderRow& row : rows)
            result.checks.append(passesLabel(row));
        return result;
    }

    const bool shortNames = selection == Selection::ShortNames || selection == Selection::NotInShortNames;
    const std::function<bool()>& formulate = shortNames ? names.formulateShortNames : names.formulateUserNames;
    // The lists are read only after the formulation, since it may change them. A cancelled one
    // returns the default result, with applied false and no checks; an empty function is skipped.
    if (formulate && !formulate())
        return result;
    const std::function<QStringList()>& list = shortNames ? names.shortNames : names.userNames;
    const QSet<QString> known = foldedSet(list ? list() : QStringList());

    const bool inverted = selection == Selection::NotInUsernames || selection == Selection::NotInShortNames;
    result.applied = true;
    for (const FolderRow& row : rows) {
        const bool named = known.contains(row.name.toCaseFolded());
        // For a "not in" item inverted is true, so a known name gives true != true and stays
        // unchecked, while an unknown one goes on to the label filter.
        result.checks.append(named != inverted && passesLabel(row));
        kit::YieldToNextThread();
    }
    return result;
}

bool startEnabled(const PaneState& state)
{
    if (!state.destinationFolder.isValid())
        return false;
    return std::any_of(state.rows.begin(), state.rows.end(), [](const FolderRow& row) { return row.checked; });
}

} // namespace archivertool
