// Tree-level operations of the node: its path from the root, moving, copying and renaming an entry with
// everything below it, and a text dump for inspection.
#include "prefs/PlistDict.h"

#include "kit/CoopThread.h"
#include "prefs/PlistText.h"

using prefs::sameText;

// Climbs from ancestor through the parent links and puts ":" and each name in front of path, so
// the outermost name ends up first. With path ":c" and ancestor b, below a, below root, the text
// grows to ":b:c", then ":a:b:c", then ":root:a:b:c". A null ancestor leaves path as it came.
void plistDict::BuildPath(const plistDict* ancestor, QString& path)
{
    for (const plistDict* a = ancestor; a; a = a->parent) {
        const QString ancestorName = a->name();
        // A node named root ends the climb even if it has a parent of its own; names above it do
        // not enter the path.
        if (sameText(ancestorName, u"root")) {
            path = QStringLiteral(":root") + path;
            return;
        }
        path = u':' + ancestorName + path;
    }
}

// An element of an array has its position as its name, so the third element of "list" under the
// root gives ":root:list:2". A node without a parent gives just ":" and its own name.
QString plistDict::AbsolutePath()
{
    const QString ownName = name();
    QString path = u':' + ownName;
    // Both conditions matter: an entry that merely bears the name root still has a parent, and its
    // path has to go through BuildPath like that of other nodes.
    if (sameText(ownName, u"root") && !parent)
        return path;
    BuildPath(parent, path);
    return path;
}

// Climbs from node towards the root instead of searching downwards, so the cost is the depth of
// node and not the size of this subtree. A node contains itself, and null is contained nowhere.
bool plistDict::contains(const plistDict* node) const
{
    for (const plistDict* p = node; p; p = p->parent) {
        if (p == this)
            return true;
    }
    return false;
}

// Copies one entry into destination and calls itself for the entries below a container. Scalars
// are read with the typed getter and stored with the typed setter, so their text is formed anew.
// In an array the copy is appended and targetName is not used. The result tells Move whether it
// may remove the source, so a path that stores nothing has to return false.
bool plistDict::copyEntry(const QString& key, plistDict& destination, const QString& targetName)
{
    const QString type = types.value(key);
    const bool toArray = destination.isArray;
    plistDict* target = nullptr;
    if (sameText(type, u"string") || sameText(type, u"data")) {
        const QString text = GetString(key);
        const bool data = sameText(type, u"data");
        if (toArray) {
            data ? destination.AppendData(text) : destination.AppendString(text);
            return true;
        }
        // SetData replaces an entry of any type, so data needs no CheckType here, unlike the
        // scalars below.
        if (data) {
            destination.SetData(targetName, text);
            return true;
        }
        // CheckType gives 0 only when the name is already taken by another type; a free name (2)
        // or the same type (1) lets the copy through. SetString would refuse silently, so without
        // this test the function would report a copy that was not made.
        if (destination.CheckType(targetName, QStringLiteral("string")) == 0)
            return false;
        destination.SetString(targetName, text);
        return true;
    }
    if (sameText(type, u"boolean")) {
        const bool flag = GetBoolean(key);
        if (toArray) {
            destination.AppendBoolean(flag);
            return true;
        }
        if (destination.CheckType(targetName, QStringLiteral("boolean")) == 0)
            return false;
        destination.SetBoolean(targetName, flag);
        return true;
    }
    if (sameText(type, u"real")) {
        const double number = GetDouble(key);
        if (toArray) {
            destination.AppendDouble(number);
            return true;
        }
        if (destination.CheckType(targetName, QStringLiteral("real")) == 0)
            return false;
        destination.SetDouble(targetName, number);
        return true;
    }
    if (sameText(type, u"integer")) {
        const int number = GetInteger(key);
        if (toArray) {
            destination.AppendInteger(number);
            return true;
        }
        if (destination.CheckType(targetName, QStringLiteral("integer")) == 0)
            return false;
        destination.SetInteger(targetName, number);
        return true;
    }
    if (sameText(type, u"date")) {
        const QDateTime date = GetDate(key);
        if (toArray) {
            destination.AppendDate(date);
            return true;
        }
        if (destination.CheckType(targetName, QStringLiteral("date")) == 0)
            return false;
        destination.SetDate(targetName, date);
        return true;
    }
    const bool dict = sameText(type, u"dict");
    // A type outside the ones handled here is not copied, and the false result makes Move keep the
    // source.
    if (!dict && !sameText(type, u"array"))
        return false;
    if (toArray) {
        target = destination.appendContainer(!dict);
    } else {
        // The type has to be read before AddChild or AddArray runs: afterwards a newly made
        // container would be listed under the name and could not be told from one that was there
        // before.
        const QString existing = destination.types.value(targetName);
        const bool existingContainer = sameText(existing, u"dict") || sameText(existing, u"array");
        // An existing child under the name takes the copied entries (the refusal to add another is recorded);
        // a scalar under the name takes nothing.
        if (dict)
            destination.AddChild(targetName);
        else
            destination.AddArray(targetName);
        if (!existing.isEmpty() && !existingContainer)
            return false;
        target = destination.childNamed(targetName);
    }
    plistDict* source = childNamed(key);
    // If the source entry has no child node, there is nothing below it to copy, and the empty
    // container just made is the whole result.
    if (!target || !source)
        return target != nullptr;
    // The walk uses the source node's own cursor, so a position a caller held in that node is
    // lost; afterwards the cursor stands at 0 with eof set.
    source->MoveFirst();
    while (!source->eof) {
        const QString entry = source->CurrentKey();
        // An empty node shows its end only here: MoveFirst clears eof, and CurrentKey sets it
        // again when there is no key at the cursor.
        if (source->eof)
            break;
        source->copyEntry(entry, *target, entry);
        source->MoveNext();
        kit::YieldToNextThread();
    }
    return true;
}

// The general form behind moving, copying and renaming. It returns nothing: a caller learns of a
// refusal from the error state, which is cleared first so that an old message is not taken for a
// new one.
void plistDict::Move(const QString& key, plistDict* destination, bool removeSource, const QString& newName)
{
    SetError(false, QString());
    if (!destination) {
        SetError(true, QStringLiteral("Destination is nil"));
        return;
    }
    if (!Exists(key)) {
        SetError(true, QStringLiteral("Source does not exist."));
        return;
    }
    const QString targetName = newName.isEmpty() ? key : newName;
    // Moving an entry onto itself changes nothing.
    if (destination == this && !isArray && targetName == key)
        return;
    // A child node cannot be copied into itself or into a node below it: the copy would never end.
    if (const plistDict* source = childNamed(key); source && source->contains(destination)) {
        SetError(true, QStringLiteral("Destination lies inside the source."));
        return;
    }
    const bool copied = copyEntry(key, *destination, targetName);
    // The source goes only when its copy was made, so that a refused move loses nothing.
    if (!removeSource || !copied)
        return;
    // An element leaves an array through removeElement, which renumbers the ones after it;
    // removeKey would leave a gap in the positions. It also makes a move within one array work:
    // moving "0" of a, b, c to the same array first appends a as "3", then removes position 0 and
    // leaves b, c, a.
    if (isArray) {
        bool numeric = false;
        const int position = key.toInt(&numeric);
        if (numeric)
            removeElement(position);
        else
            removeKey(key);
    } else {
        removeKey(key);
    }
}

void plistDict::Move(const QString& key, plistDict* destination)
{
    Move(key, destination, true, QString());
}

void plistDict::Copy(const QString& key, plistDict* destination)
{
    Move(key, destination, false, QString());
}

// The entry is copied under newKey and then removed under oldKey. A renamed container is therefore
// a new node, and a pointer to the old child must not be used afterwards. Renaming a key to itself
// is refused as already existing.
void plistDict::Rename(const QString& oldKey, const QString& newKey)
{
    SetError(false, QString());
    if (Exists(newKey)) {
        SetError(true, QStringLiteral("Key ") + newKey + QStringLiteral(" already exists."));
        return;
    }
    Move(oldKey, this, true, newKey);
}

// Builds the text depth first, with level tabs before each line; a negative level counts as no
// indent. Elements of an array get no key lines, since their keys are only positions.
QString plistDict::DumpText(int level) const
{
    const QString indent(level > 0 ? level : 0, u'\t');
    QString text;
    const auto line = [&](const QString& content) { text += indent + content + u'\r'; };
    for (int position = 0; position < count(); ++position) {
        const QString key = types.keyAt(position);
        const QString type = types.value(key);
        const bool dict = sameText(type, u"dict");
        const bool array = sameText(type, u"array");
        if (!isArray) {
            line(QStringLiteral("<key>") + key + QStringLiteral("</key>"));
            line(searched.contains(key) ? QStringLiteral("<search/>") : QStringLiteral("<nosearch/>"));
        }
        if (dict || array) {
            const QString element = dict ? QStringLiteral("dict") : QStringLiteral("array");
            const plistDict* node = childNamed(key);
            // A missing child node is written like an empty one, as a single "<dict/>" or
            // "<array/>".
            if (!node || node->count() < 1) {
                line(u'<' + element + QStringLiteral("/>"));
            } else {
                line(u'<' + element + u'>');
                // The child's text already carries its own indent and line ends, so it is added
                // directly; passing it through line would indent its first line twice.
                text += node->DumpText(level + 1);
                line(QStringLiteral("</") + element + u'>');
            }
            continue;
        }
        // Escaping also turns line breaks within the value into references, so a value cannot
        // break up the line structure of the dump.
        const QString value = BracketsToCode(values.value(key));
        if (sameText(type, u"data")) {
            line(QStringLiteral("<data>"));
            line(value);
            line(QStringLiteral("</data>"));
        } else if (sameText(type, u"boolean")) {
            line(sameText(value, u"true") ? QStringLiteral("<true/>") : QStringLiteral("<false/>"));
        } else {
            line(u'<' + type + u'>' + value + QStringLiteral("</") + type + u'>');
        }
    }
    return text;
}

// Adds to the text already on the clipboard, so the dumps of several nodes can be collected one
// after another.
void plistDict::Dump(int level) const
{
    prefs::TextClipboard& board = prefs::clipboard();
    board.setText(board.text() + DumpText(level));
}
