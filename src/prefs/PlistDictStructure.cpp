// The node's structure: child dictionaries and arrays under keys, elements appended to arrays, removal of
// entries, the number of entries and the cursor that walks a node's keys.
#include "prefs/PlistDict.h"

#include "kit/CoopThread.h"
#include "prefs/PlistText.h"

#include <QLocale>

using prefs::sameText;
using prefs::isContainerType;

plistDict& plistDict::attachChild(const QString& key, bool array)
{
    types.insert(key, array ? QStringLiteral("array") : QStringLiteral("dict"));
    auto node = std::make_unique<plistDict>();
    plistDict* childNode = node.get();
    ++s_namesLookedAt;
    types.setChild(key, std::move(node));
    childNode->isArray = array;
    childNode->parent = this;
    childNode->rootClass = rootClass;
    return *childNode;
}

void plistDict::holdKey(const QString& key)
{
    // An array's keys are its positions. A name stored in one (a dictionary the program keeps, found in the file as
    // an array) makes it a dictionary, its elements kept under their positions: an array would write the entry as
    // one more element, and the name would neither come back at the next start nor stop the list from growing.
    if (!isArray || types.contains(key) || key == QString::number(count()))
        return;
    isArray = false;
    if (parent && m_slot >= 0)
        parent->types.insert(parent->types.keyOfSlot(m_slot), QStringLiteral("dict"));
}

void plistDict::AddChild(const QString& key)
{
    SetError(false, QString());
    if (types.contains(key)) {
        SetError(true, QStringLiteral("Child exists: ") + key + QStringLiteral(" already exists"));
        return;
    }
    holdKey(key);
    attachChild(key, false);
    searched.insert(key, false);
}

bool plistDict::AddArray(const QString& key)
{
    SetError(false, QString());
    if (types.contains(key)) {
        SetError(true, QStringLiteral("Array exists: ") + key + QStringLiteral(" already exists"));
        return false;
    }
    holdKey(key);
    attachChild(key, true);
    searched.insert(key, false);
    return true;
}

bool plistDict::CheckArray()
{
    SetError(false, QString());
    if (isArray)
        return true;
    SetError(true, name() + QStringLiteral(" is not an array"));
    return false;
}

void plistDict::appendScalar(const QString& type, const QString& text)
{
    if (!CheckArray())
        return;
    indexOf = types.size();
    const QString key = QString::number(indexOf);
    types.insert(key, type);
    values.insert(key, text);
}

plistDict* plistDict::appendContainer(bool array)
{
    if (!CheckArray())
        return nullptr;
    indexOf = types.size();
    return &attachChild(QString::number(indexOf), array);
}

void plistDict::AppendInteger(int value)
{
    appendScalar(QStringLiteral("integer"), QString::number(value));
}

void plistDict::AppendBoolean(bool value)
{
    appendScalar(QStringLiteral("boolean"), value ? QStringLiteral("true") : QStringLiteral("false"));
}

void plistDict::AppendDouble(double value)
{
    appendScalar(QStringLiteral("real"), QString::number(value, 'g', QLocale::FloatingPointShortest));
}

void plistDict::AppendString(const QString& value)
{
    appendScalar(QStringLiteral("string"), value);
}

void plistDict::AppendData(const QString& value)
{
    appendScalar(QStringLiteral("data"), value);
}

void plistDict::AppendDate(const QDateTime& value)
{
    appendScalar(QStringLiteral("date"), DateText(value));
}

void plistDict::AppendDict()
{
    appendContainer(false);
}

void plistDict::AppendArray()
{
    appendContainer(true);
}

void plistDict::Remove(const QString& which)
{
    bool numeric = false;
    const int position = which.toInt(&numeric);
    if (numeric)
        removeElement(position);
    else
        removeKey(which);
}

void plistDict::Remove(int position)
{
    removeElement(position);
}

void plistDict::removeKey(const QString& key)
{
    const bool container = isContainerType(types.value(key));
    values.remove(key);
    types.remove(key);
    // The child listed under the key goes with its entry; a scalar entry never takes a child of another key
    // with it.
    if (container)
        removeChild(key);
}

void plistDict::removeChild(const QString& key)
{
    ++s_namesLookedAt;
    types.takeChild(key);
}

void plistDict::removeElement(int position)
{
    if (!CheckArray())
        return;
    const int n = count();
    if (position < 0 || position > n - 1) {
        SetError(true, QStringLiteral("Subscript out of range"));
        return;
    }
    const QString removedKey = QString::number(position);
    if (isContainerType(types.value(removedKey)))
        removeChild(removedKey);
    for (int p = position + 1; p <= n - 1; ++p) {
        const QString from = QString::number(p);
        const QString to = QString::number(p - 1);
        const QString type = types.value(from);
        types.insert(to, type);
        if (isContainerType(type)) {
            values.remove(to);
            ++s_namesLookedAt;
            types.setChild(to, types.takeChild(from));
        } else {
            values.insert(to, values.value(from));
        }
        kit::YieldToNextThread();
    }
    const QString last = QString::number(n - 1);
    types.remove(last);
    values.remove(last);
}

int plistDict::count() const
{
    return types.size();
}

void plistDict::MoveFirst()
{
    currentIndex = 0;
    eof = false;
}

void plistDict::MoveNext()
{
    ++currentIndex;
    if (currentIndex > count() - 1) {
        currentIndex = 0;
        eof = true;
    }
}

void plistDict::MoveLast()
{
    currentIndex = count() - 1;
}

QString plistDict::CurrentKey()
{
    if (currentIndex > count() - 1 || currentIndex < 0) {
        eof = true;
        currentIndex = 0;
        return QString();
    }
    return types.keyAt(currentIndex);
}

plistDict* plistDict::childNamed(const QString& key) const
{
    ++s_namesLookedAt;
    return types.child(key);
}

void plistDict::StoreEntry(const QString& key, const QString& type, const QString& text)
{
    QString k = key;
    if (isArray && k.isEmpty())
        k = QString::number(indexOf = count());
    // A reader stores mostly new keys: only a key already there has an entry to remove.
    if (types.contains(k))
        removeKey(k);
    types.insert(k, type);
    values.insert(k, text);
}

plistDict& plistDict::StoreChild(const QString& key, bool array)
{
    QString k = key;
    if (isArray && k.isEmpty())
        k = QString::number(indexOf = count());
    if (types.contains(k))
        removeKey(k);
    return attachChild(k, array);
}
