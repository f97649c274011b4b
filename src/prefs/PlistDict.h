#pragma once

#include "prefs/ControlState.h"
#include "prefs/PlistKeyMap.h"
#include "prefs/PlistKeyTable.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class plist;

namespace kit {
class TextInputStream;
} // namespace kit

// One node of a property list held in memory: a dictionary, or an array when isArray is set. Scalar entries are
// kept as text in values (their type names in types); nested dictionaries and arrays are child nodes. The elements
// of an array are keyed by their position as decimal text ("0", "1", ...).
//
// No operation throws on a bad key or type: the outcome is recorded on the document the node belongs to (its
// error and errorMessage, through SetError) and a fallback value is returned. Getters that take a default store a
// missing key with it first, so every key that is read becomes part of the saved file.
//
// Keys are compared exactly; child names are matched exactly first and then without regard to case.
class plistDict
{
public:
    // A colour with 8-bit components: red in bits 16 to 23, green in 8 to 15, blue in 0 to 7.
    using Color = quint32;
    using LineSink = std::function<void(const QString&)>;

    plistDict();
    ~plistDict();
    plistDict(const plistDict&) = delete;
    plistDict& operator=(const plistDict&) = delete;

    prefs::KeyMap<QString> values;
    // The entries' type names and child nodes.
    PlistKeyTable types;
    prefs::KeyMap<bool> searched;
    plistDict* parent = nullptr;
    int indexOf = -1;
    int currentIndex = 0;
    bool isArray = false;
    bool eof = false;

private:
    // The place of the node's entry among its parent's (-1 for none). It stands beside the flags above, where it
    // takes no room of its own: a list of many empty dictionaries costs little more than its nodes.
    int m_slot = -1;

public:
    // The node's name: the one setName gave it, else the key of its entry in its parent (a root or a node that
    // stands in no parent's table has a name only when one was given).
    QString name() const;
    void setName(const QString& nodeName);

    // The document that receives this node's errors, or nullptr.
    plist* document() const { return rootClass; }
    // The number of child nodes.
    int childCount() const { return types.childCount(); }
    // How many names the nodes have looked at so far to find a child node or to close the gaps removed keys
    // leave: one for each lookup through a hash, one for each name a walk passes. Reading or writing a tree looks
    // at a few names per entry, whatever the number of entries beside it.
    static qint64 namesLookedAt() { return s_namesLookedAt; }
    // How many nodes have been made so far: reading a tree makes one for each dictionary and array, once.
    static qint64 nodesMade() { return s_nodesMade; }

    // Reading a tree from XML text. The deepest nesting of containers read, as the binary reader takes it.
    static constexpr int MaxDepth = 512;
    // Fills this node from the stream, which stands just after the line that opens the node; returns after the
    // node's closing tag or at the end of input. With readBody false the node is only named and bound.
    // False when the text cannot be held whole: containers nested deeper than MaxDepth below this node (the reading
    // stops there), or input that ends inside a value or before this node's closing tag (a file cut off). The
    // node then holds what was read before.
    bool Load(kit::TextInputStream* stream, const QString& nodeName, bool array, plistDict* parentNode,
              plist* documentOfNode, bool readBody);
    // The text without its leading characters whose codes are below 32.
    static QString StripAll(const QString& text);
    // The child listed under name; a missing one is added as an empty dictionary. When name holds a scalar entry
    // no child can be added: the refusal is recorded and a detached empty node is returned, whose contents are
    // never saved.
    plistDict& child(const QString& childName);
    // The child node listed under the position's decimal text, or nullptr.
    plistDict* index(int position) const;
    QString GetValue(const QString& key, const QString& defaultValue);
    QString GetValue(const QString& key);
    // The type name of key; empty when the node has no such key.
    QString GetType(const QString& key) const;

    // Writing.
    // Writes the node's entries (not its own opening and closing element) as lines indented by depth tabs, each
    // line handed to writeLine.
    void Write(const LineSink& writeLine, int depth) const;
    QStringList WriteLines(int depth) const;
    // The characters, line ends counted, that Write gives an entry at that depth: the key line of a dictionary's
    // entry, and the lines of its value (for a dictionary or an array its opening and closing lines, the most it
    // takes: an empty one takes one line, and its entries count on their own).
    static qint64 KeyLineLength(const QString& key, int depth);
    static qint64 ValueLinesLength(const QString& type, const QString& value, int depth);
    // "&" to "&amp;", "<" to "&lt;", ">" to "&gt;", and carriage return and line feed to character references,
    // so that every value stays on its line and reads back unchanged in any XML reader.
    static QString BracketsToCode(const QString& text);
    // The reverse: the named entities lt, gt, amp, quot and apos (letter case ignored) and numeric character
    // references are decoded in one pass; any other "&" stays as it is.
    static QString CodeToBrackets(const QString& text);

    // Typed values.
    QString GetString(const QString& key, const QString& defaultValue);
    QString GetString(const QString& key);
    QString GetData(const QString& key, const QString& defaultValue);
    QString GetData(const QString& key);
    int GetInteger(const QString& key, int defaultValue);
    int GetInteger(const QString& key);
    double GetDouble(const QString& key, double defaultValue);
    double GetDouble(const QString& key);
    double GetReal(const QString& key, double defaultValue);
    double GetReal(const QString& key);
    bool GetBoolean(const QString& key, bool defaultValue);
    bool GetBoolean(const QString& key);
    // An invalid date stands for "no date" (the key holds a dictionary or an array).
    QDateTime GetDate(const QString& key, const QDateTime& defaultValue);
    QDateTime GetDate(const QString& key);
    void SetString(const QString& key, const QString& text);
    void SetInteger(const QString& key, double number);
    void SetDouble(const QString& key, double number);
    void SetReal(const QString& key, double number);
    void SetBoolean(const QString& key, bool flag);
    void SetDate(const QString& key, const QDateTime& date);
    void SetData(const QString& key, const QString& text);
    bool Exists(const QString& key) const;
    // 2 when key is absent, 1 when it holds typeName (letter case ignored), 0 (recorded) for another type.
    int CheckType(const QString& key, const QString& typeName);
    // False (recorded) when key holds a dictionary or an array.
    bool TypeOK(const QString& key);
    static QString MakeTwo(int number);
    void SetError(bool flag, const QString& message) const;
    // The text a date is stored as: local wall-clock fields, "YYYY-MM-DDTHH:MM:SSZ", the year at least four digits
    // wide (as every property-list reader requires).
    static QString DateText(const QDateTime& date);
    // Reads a date text: the date part, optionally "T" and a time part, a trailing "Z" dropped; local time. An
    // exact date text (below) is the moment it names. An invalid date when the text cannot be read.
    static QDateTime ParseDateText(const QString& text);
    // The exact date text of a moment given as whole seconds since 1970-01-01 UTC and a fraction of a second
    // (0 <= fraction < 1): "YYYY-MM-DDTHH:MM:SS[.digits]+00:00", the fields in UTC and the fraction in the fewest
    // digits that give it back. A binary date read into the tree takes this form, so that neither the local clock's
    // changes nor a fraction of a second change it on its way back to the binary file.
    static QString ExactDateText(qint64 epochSeconds, double fraction);
    // The moment an exact date text names (any offset "+HH:MM" or "-HH:MM"); false for any other text.
    static bool ParseExactDateText(const QString& text, qint64* epochSeconds, double* fraction);
    // Whether a date text is one that every property-list reader takes in a <date> element.
    static bool IsPlainDateText(const QString& text);

    // Children, arrays and iteration.
    void AddChild(const QString& key);
    bool AddArray(const QString& key);
    void AppendInteger(int value);
    void AppendBoolean(bool value);
    void AppendDouble(double value);
    void AppendString(const QString& value);
    void AppendData(const QString& value);
    void AppendDate(const QDateTime& value);
    void AppendDict();
    void AppendArray();
    bool CheckArray();
    // A text that reads as a whole number removes the element at that position of an array; any other text
    // removes the entry under that key.
    void Remove(const QString& which);
    void Remove(int position);
    int count() const;
    void MoveFirst();
    void MoveNext();
    void MoveLast();
    QString CurrentKey();
    // Raw stores for readers of other formats: the entry under key becomes a scalar of that type, or a new empty
    // child, whatever it held before. On an array node an empty key stands for the next position.
    void StoreEntry(const QString& key, const QString& type, const QString& text);
    plistDict& StoreChild(const QString& key, bool array);
    // The child node listed under exactly this key, or nullptr.
    plistDict* childNamed(const QString& key) const;

    // Tree paths, moves and the dump.
    QString AbsolutePath();
    void Move(const QString& key, plistDict* destination, bool removeSource, const QString& newName);
    void Move(const QString& key, plistDict* destination);
    void Copy(const QString& key, plistDict* destination);
    void Rename(const QString& oldKey, const QString& newKey);
    // Appends this node's entries, as lines ended by carriage returns, to the clipboard's text.
    void Dump(int level) const;
    QString DumpText(int level) const;

    // Window and control values.
    static QString ColorText(Color color);
    static Color ColorFromText(const QString& text);
    void SetColor(const QString& key, Color color);
    Color GetColor(const QString& key);
    Color GetColor(const QString& key, Color defaultColor);
    void AppendColor(Color color);
    void SetWindow(const QString& key, const prefs::WindowState& window);
    void GetWindow(const QString& key, prefs::WindowState& window);
    void AppendWindow(const prefs::WindowState& window);
    // The key a list box or pop-up menu is stored under: its name, ".", its control-array index.
    static QString ControlKey(const prefs::ListState& control);
    void SetListbox(const prefs::ListState& listbox);
    void SetPopup(const prefs::ListState& menu);
    void GetListbox(prefs::ListState& listbox, bool selectDefault);
    void GetPopup(prefs::ListState& menu, bool selectDefault);
    void AppendListbox(const prefs::ListState& listbox);
    void AppendPopup(const prefs::ListState& menu);
    void SetList(const QString& key, const QStringList& list, int first, int last);
    void GetList(const QString& key, QStringList& list, int oneBased);
    void AppendList(const QStringList& list, int first, int last);
    void SetEditField(const prefs::TextState& field);
    void GetEditField(prefs::TextState& field);
    void SetCheckbox(const prefs::FlagState& box);
    void GetCheckbox(prefs::FlagState& box);
    void SetStaticText(const prefs::TextState& label);
    void GetStaticText(prefs::TextState& label);
    void SetRadio(const prefs::FlagState& button);
    void GetRadio(prefs::FlagState& button);

protected:
    plist* rootClass = nullptr;

private:
    class Reader;
    friend class plist;
    friend class PlistKeyTable;

    void loadBody(Reader& reader, int depth);
    plistDict* childListedAs(const QString& key) const;
    void removeChild(const QString& key);
    plistDict& attachChild(const QString& key, bool array);
    void storeScalar(const QString& key, const QString& type, const QString& text);
    void holdKey(const QString& key);
    void appendScalar(const QString& type, const QString& text);
    plistDict* appendContainer(bool array);
    void removeElement(int position);
    void removeKey(const QString& key);
    bool copyEntry(const QString& key, plistDict& destination, const QString& targetName);
    bool contains(const plistDict* node) const;
    static void BuildPath(const plistDict* ancestor, QString& path);
    void setListControl(const prefs::ListState& control, bool popup);
    void getListControl(prefs::ListState& control, bool selectDefault, bool popup);
    void appendListItems(plistDict& target, const QStringList& list, int first, int last);

    static inline qint64 s_namesLookedAt = 0;
    static inline qint64 s_nodesMade = 0;

    // The name given by setName, which the key of the node's entry yields to.
    std::unique_ptr<QString> m_ownName;
    // Nodes handed out by child() where no child could be added; they live as long as this node.
    std::unique_ptr<std::vector<std::unique_ptr<plistDict>>> m_detached;
};
