// Storing user-interface state in a node and putting it back: a colour, a window's title and bounds, the rows
// of a list box or pop-up menu, a list of strings, and the value of an edit field, check box, static text or
// radio button. The restore operations first store the current state where their key is missing, so that the
// read gives that state back unchanged.
#include "prefs/PlistDict.h"

#include "kit/CoopThread.h"
#include "prefs/PlistText.h"

using prefs::sameText;

namespace {

// Only the low byte of the argument counts, so callers may pass a shifted colour without masking
// it. The field is padded to two digits: 5 gives "05", which keeps each component at a fixed place
// in the text.
QString hexPair(uint component)
{
    return QStringLiteral("%1").arg(component & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}

// Digits that don't parse as hexadecimal, an empty view included, count as 0, so a damaged colour
// text still gives a colour and raises no error.
uint hexValue(QStringView digits)
{
    bool ok = false;
    const uint value = digits.toUInt(&ok, 16);
    return ok ? value & 0xFF : 0;
}

} // namespace

QString plistDict::ColorText(Color color)
{
    return hexPair(color >> 16) + hexPair(color >> 8) + hexPair(color);
}

// Red and green are taken by position from the left, blue from the last two characters. "FF8000"
// splits into FF, 80 and 00, that is 255, 128 and 0, and is put together again as 0xFF8000.
plistDict::Color plistDict::ColorFromText(const QString& text)
{
    const QStringView t(text);
    const uint red = hexValue(t.left(2));
    const uint green = hexValue(t.mid(2, 2));
    const uint blue = hexValue(t.right(2));
    return (red << 16) | (green << 8) | blue;
}

void plistDict::SetColor(const QString& key, Color color)
{
    SetString(key, ColorText(color));
}

plistDict::Color plistDict::GetColor(const QString& key)
{
    return GetColor(key, 0);
}

plistDict::Color plistDict::GetColor(const QString& key, Color defaultColor)
{
    // Storing the default first gives the type check below an entry to look at; without it a
    // missing key would have no type to compare.
    if (!Exists(key))
        SetColor(key, defaultColor);
    const QString type = types.value(key);
    if (!sameText(type, u"string")) {
        SetError(true, QStringLiteral("Type Mismatch: ") + key + QStringLiteral(" is a ") + type);
        return 0;
    }
    return ColorFromText(GetValue(key));
}

void plistDict::AppendColor(Color color)
{
    if (CheckArray())
        AppendString(ColorText(color));
}

namespace {

void storeBounds(plistDict& position, const prefs::WindowState& window)
{
    position.SetInteger(QStringLiteral("left"), window.left());
    position.SetInteger(QStringLiteral("top"), window.top());
    position.SetInteger(QStringLiteral("width"), window.width());
    position.SetInteger(QStringLiteral("height"), window.height());
}

} // namespace

// An entry already under the key is kept and its title and bounds are overwritten in place. If the
// key holds a scalar, child() hands back a detached node, so the writes don't reach the tree and
// the scalar stays.
void plistDict::SetWindow(const QString& key, const prefs::WindowState& window)
{
    if (!Exists(key))
        AddChild(key);
    searched.insert(key, false);
    plistDict& entry = child(key);
    entry.SetString(QStringLiteral("windowName"), window.title());
    if (!entry.Exists(QStringLiteral("WindowPos")))
        entry.AddChild(QStringLiteral("WindowPos"));
    storeBounds(entry.child(QStringLiteral("WindowPos")), window);
}

void plistDict::GetWindow(const QString& key, prefs::WindowState& window)
{
    if (!Exists(key))
        SetWindow(key, window);
    plistDict& entry = child(key);
    window.setTitle(entry.GetString(QStringLiteral("windowName")));
    // child() adds a node that is absent, so even this read can add a "WindowPos" to an entry
    // stored without one.
    plistDict& position = entry.child(QStringLiteral("WindowPos"));
    window.setLeft(position.GetInteger(QStringLiteral("left")));
    window.setTop(position.GetInteger(QStringLiteral("top")));
    window.setWidth(position.GetInteger(QStringLiteral("width")));
    window.setHeight(position.GetInteger(QStringLiteral("height")));
}

void plistDict::AppendWindow(const prefs::WindowState& window)
{
    if (!CheckArray())
        return;
    // The new container is filled through the returned pointer, since an array entry has no key
    // chosen by the caller to look it up by.
    plistDict* entry = appendContainer(false);
    entry->SetString(QStringLiteral("windowName"), window.title());
    entry->AddChild(QStringLiteral("WindowPos"));
    storeBounds(entry->child(QStringLiteral("WindowPos")), window);
}

// The index keeps apart controls that share a name: "List" with index 2 is stored under "List.2".
QString plistDict::ControlKey(const prefs::ListState& control)
{
    return control.name() + u'.' + QString::number(control.index());
}

// Builds the entry anew: the selected text under "default" and the rows under "elements", where a
// row is a plain string for one column and a nested array of cells for several. getListControl
// relies on this same layout.
void plistDict::setListControl(const prefs::ListState& control, bool popup)
{
    const QString key = ControlKey(control);
    // The old entry goes first, so that rows of a longer earlier list can't remain behind the new
    // ones.
    if (Exists(key))
        removeKey(key);
    AddChild(key);
    searched.insert(key, false);
    plistDict& entry = child(key);
    entry.SetString(QStringLiteral("default"), control.text());
    if (!entry.AddArray(QStringLiteral("elements")))
        return;
    plistDict& elements = entry.child(QStringLiteral("elements"));
    const int columns = popup ? 1 : control.columnCount();
    for (int row = 0; row < control.rowCount(); ++row) {
        if (columns < 2) {
            elements.AppendString(control.cell(row, 0));
        } else {
            plistDict* cells = elements.appendContainer(true);
            for (int column = 0; column < columns; ++column) {
                cells->AppendString(control.cell(row, column));
                kit::YieldToNextThread();
            }
        }
        // Other threads may run here while the entry is only partly filled.
        kit::YieldToNextThread();
    }
}

void plistDict::getListControl(prefs::ListState& control, bool selectDefault, bool popup)
{
    const QString key = ControlKey(control);
    if (!Exists(key))
        setListControl(control, popup);
    plistDict& entry = child(key);
    const QString defaultText = entry.GetString(QStringLiteral("default"));
    plistDict& elements = entry.child(QStringLiteral("elements"));
    // The layout expected of the rows follows the control being filled, not what was stored; a
    // pop-up menu is taken as one column.
    const int columns = popup ? 1 : control.columnCount();
    const int rows = elements.count();
    for (int row = 0; row < rows; ++row) {
        if (columns < 2) {
            const QString text = elements.GetString(QString::number(row));
            control.addRow(text);
            // The loop goes on after a match, so with duplicates the last one is set last: for
            // rows A, B, A and default A, index 0 is set and then 2.
            if (selectDefault && sameText(text, defaultText))
                control.setListIndex(row);
        } else {
            control.addRow(QString());
            // A stored row that is no array gives an empty row.
            if (plistDict* stored = elements.index(row)) {
                for (int column = 0; column < stored->count(); ++column) {
                    // Stored cells beyond the control's columns are passed over: with four stored
                    // and three columns, the cell at 3 is dropped.
                    if (column < columns)
                        control.setCell(row, column, stored->GetString(QString::number(column)));
                    kit::YieldToNextThread();
                }
                // Rows of several columns are matched by their first cell alone.
                if (selectDefault && sameText(control.cell(row, 0), defaultText))
                    control.setListIndex(row);
            }
        }
        kit::YieldToNextThread();
    }
}

void plistDict::SetListbox(const prefs::ListState& listbox)
{
    setListControl(listbox, false);
}

void plistDict::SetPopup(const prefs::ListState& menu)
{
    setListControl(menu, true);
}

void plistDict::GetListbox(prefs::ListState& listbox, bool selectDefault)
{
    getListControl(listbox, selectDefault, false);
}

void plistDict::GetPopup(prefs::ListState& menu, bool selectDefault)
{
    getListControl(menu, selectDefault, true);
}

void plistDict::AppendListbox(const prefs::ListState& listbox)
{
    if (CheckArray())
        setListControl(listbox, false);
}

void plistDict::AppendPopup(const prefs::ListState& menu)
{
    if (CheckArray())
        setListControl(menu, true);
}

// Appends the items from first to last, both included. A last past the end is cut to the final
// item, and a first past the end falls back to 0: with five items, 2 to 9 appends items 2, 3 and
// 4. An empty list appends nothing. Callers must refuse a negative first beforehand, as it would
// reach list.at() unchanged.
void plistDict::appendListItems(plistDict& target, const QStringList& list, int first, int last)
{
    const int lastIndex = int(list.size()) - 1;
    const int start = first > lastIndex ? 0 : first;
    const int end = last > lastIndex ? lastIndex : last;
    for (int i = start; i <= end; ++i) {
        target.AppendString(list.at(i));
        kit::YieldToNextThread();
    }
}

void plistDict::SetList(const QString& key, const QStringList& list, int first, int last)
{
    // A negative first is refused before anything is removed, so that the stored list is not lost.
    if (first < 0) {
        SetError(true, QStringLiteral("Subscript out of range"));
        return;
    }
    if (Exists(key))
        removeKey(key);
    if (!AddArray(key))
        return;
    searched.insert(key, false);
    appendListItems(child(key), list, first, last);
}

// A nonzero oneBased puts an empty string at position 0, so that stored item 0 lands at index 1.
void plistDict::GetList(const QString& key, QStringList& list, int oneBased)
{
    QStringList result;
    if (oneBased != 0)
        result.append(QString());
    plistDict& stored = child(key);
    for (int i = 0; i < stored.count(); ++i) {
        result.append(stored.GetString(QString::number(i)));
        kit::YieldToNextThread();
    }
    // The caller's list is replaced only now, so it keeps its former contents while the loop
    // yields to other threads.
    list = result;
}

void plistDict::AppendList(const QStringList& list, int first, int last)
{
    if (!CheckArray())
        return;
    // Checked before the container is appended, so a refused call leaves no empty array behind.
    if (first < 0) {
        SetError(true, QStringLiteral("Subscript out of range"));
        return;
    }
    // The strings go into a nested array of their own, which takes one position in this node.
    appendListItems(*appendContainer(true), list, first, last);
}

// The key is the bare name, without the index ControlKey adds, so fields of the same name share
// one entry. The check box, static text and radio button methods do likewise.
void plistDict::SetEditField(const prefs::TextState& field)
{
    SetString(field.name(), field.text());
}

void plistDict::GetEditField(prefs::TextState& field)
{
    field.setText(GetString(field.name(), field.text()));
}

void plistDict::SetCheckbox(const prefs::FlagState& box)
{
    SetBoolean(box.name(), box.value());
}

void plistDict::GetCheckbox(prefs::FlagState& box)
{
    // The box's present value serves as the default for a missing key.
    box.setValue(GetBoolean(box.name(), box.value()));
}

void plistDict::SetStaticText(const prefs::TextState& label)
{
    SetString(label.name(), label.text());
}

void plistDict::GetStaticText(prefs::TextState& label)
{
    label.setText(GetString(label.name(), label.text()));
}

// Each button is stored as its own boolean; nothing here ties the buttons of a group together.
void plistDict::SetRadio(const prefs::FlagState& button)
{
    SetBoolean(button.name(), button.value());
}

void plistDict::GetRadio(prefs::FlagState& button)
{
    button.setValue(GetBoolean(button.name(), button.value()));
}
