/*
 * Checks the row, then changes the SetList in place, so a refused edit leaves the list as it was.
 * Edits of a set look it up with setAt, and those that the built-in set must not undergo also ask
 * isBuiltIn. Edits of lines pass through editableLines, which makes both tests through
 * linesEditable. Dragged sets and dragged lines end in the same moveWithin.
 */
#include "tools/permissions/SetEditing.h"

namespace permissionstool {

namespace {

const QString& editingUserMarker()
{
    // Found in any letter case by rebasedPath but written back in this spelling.
    static const QString marker = QStringLiteral("<username>");
    return marker;
}

// The lines of the set at setRow when they may be changed, else null.
QList<BPermissionLine>* editableLines(const SetList& sets, int setRow)
{
    BPermissionSet* set = linesEditable(sets, setRow) ? setAt(sets, setRow) : nullptr;
    return set ? &set->bpLine : nullptr;
}

template <typename T>
bool moveWithin(QList<T>& list, int from, int to)
{
    if (from < 0 || from >= list.size())
        return false;
    // Taking the item out first makes "to" the index after the move, and list.size() below the
    // largest index allowed. With A B C D, moving 0 to 2 gives B C A D; moving 0 to 9 is cut to 3
    // and gives B C D A.
    T taken = list.takeAt(from);
    list.insert(qBound(0, to, int(list.size())), std::move(taken));
    return true;
}

} // namespace

std::optional<int> newSet(SetList& sets, int selectedRow, const QString& whoami, const QString& myIP)
{
    const BPermissionSet* source = setAt(sets, selectedRow);
    if (!source)
        return std::nullopt;
    // The log, savedFile, savedText and savedBytes are not copied: with the source's saved fields,
    // writeSetFolder could take the copy for the source's file.
    auto set = std::make_shared<BPermissionSet>();
    set->ip = source->ip.isEmpty() ? myIP : source->ip;
    set->user = source->user.isEmpty() ? whoami : source->user;
    set->bpLine = source->bpLine; // lines are values: the copies are independent of the source's
    sets.append(set);
    // Named after the append, so the count includes the new set: a list of 3 gives "Permissions
    // Set 4" and returns row 3.
    set->name = QStringLiteral("Permissions Set ") + QString::number(sets.size());
    return int(sets.size()) - 1;
}

std::optional<int> removeSet(SetList& sets, int selectedRow)
{
    if (isBuiltIn(selectedRow) || !setAt(sets, selectedRow))
        return std::nullopt;
    sets.removeAt(selectedRow);
    return selectedRow - 1;
}

bool renameSet(SetList& sets, int row, const QString& name)
{
    BPermissionSet* set = isBuiltIn(row) ? nullptr : setAt(sets, row);
    if (!set)
        return false;
    set->name = name;
    return true;
}

bool moveSet(SetList& sets, int draggedRow, int newPosition)
{
    // A position of 0 or less must be refused here, since moveWithin would raise a negative one to
    // 0 and put the set before the built-in one.
    if (newPosition <= 0 || isBuiltIn(draggedRow) || !setAt(sets, draggedRow))
        return false;
    return moveWithin(sets, draggedRow, newPosition);
}

bool storeUser(SetList& sets, int selectedRow, const QString& user)
{
    BPermissionSet* set = setAt(sets, selectedRow);
    if (set)
        set->user = user;
    return set != nullptr;
}

bool storeIp(SetList& sets, int selectedRow, const QString& ip)
{
    BPermissionSet* set = setAt(sets, selectedRow);
    if (set)
        set->ip = ip;
    return set != nullptr;
}

bool storeLog(SetList& sets, int selectedRow, const QString& log)
{
    BPermissionSet* set = setAt(sets, selectedRow);
    // setFileText leaves the log out, so storing it does not make the set count as changed at the
    // next save.
    if (set)
        set->log = log;
    return set != nullptr;
}

bool linesEditable(const SetList& sets, int setRow)
{
    return !isBuiltIn(setRow) && setAt(sets, setRow) != nullptr;
}

std::optional<int> newLine(SetList& sets, int setRow)
{
    QList<BPermissionLine>* lines = editableLines(sets, setRow);
    if (!lines)
        return std::nullopt;
    lines->append(BPermissionLine());
    return int(lines->size()) - 1;
}

std::optional<int> deleteLine(SetList& sets, int setRow, int lineRow)
{
    QList<BPermissionLine>* lines = editableLines(sets, setRow);
    if (!lines || lines->size() < 2 || lineRow < 0 || lineRow >= lines->size())
        return std::nullopt;
    lines->removeAt(lineRow);
    // Of 3 lines, deleting row 2 leaves 2 and returns 1, while deleting row 0 returns 0.
    return qMin(lineRow, int(lines->size()) - 1);
}

bool moveLine(SetList& sets, int setRow, int draggedRow, int newPosition)
{
    QList<BPermissionLine>* lines = editableLines(sets, setRow);
    return lines && moveWithin(*lines, draggedRow, newPosition);
}

bool storeLine(SetList& sets, int setRow, int lineRow, const BPermissionLine& shown)
{
    QList<BPermissionLine>* lines = editableLines(sets, setRow);
    if (!lines || lineRow < 0 || lineRow >= lines->size())
        return false;
    (*lines)[lineRow] = shown;
    return true;
}

QString rebasedPath(const QString& path, const QString& base)
{
    const qsizetype first = path.indexOf(editingUserMarker(), 0, Qt::CaseInsensitive);
    if (first < 0)
        return path;
    const qsizetype afterFirst = first + editingUserMarker().size();
    const qsizetype second = path.indexOf(editingUserMarker(), afterFirst, Qt::CaseInsensitive);
    // With base "/Volumes/Data", "/Users/<username>/Docs/<username>/x" becomes
    // "/Volumes/Data/<username>/Docs/". The marker is still there, so the path can be rebased
    // again.
    const QString rest = second < 0 ? path.mid(afterFirst) : path.mid(afterFirst, second - afterFirst);
    return base + QLatin1Char('/') + editingUserMarker() + rest;
}

bool rebaseLines(SetList& sets, int setRow, const QString& base)
{
    QList<BPermissionLine>* lines = editableLines(sets, setRow);
    if (!lines)
        return false;
    for (BPermissionLine& line : *lines)
        line.path = rebasedPath(line.path, base);
    return true;
}

} // namespace permissionstool
