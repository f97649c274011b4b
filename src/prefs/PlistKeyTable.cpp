// The entries of a node: their keys, their type names and the child nodes of dictionaries and arrays, in the
// order in which their keys were first stored.
#include "prefs/PlistKeyTable.h"

#include "prefs/PlistDict.h"

#include <QHash>

#include <limits>

namespace {

// The type names the readers and setters give, held once: every entry of those types shares its text. An entry
// keeps the number of its name here, counted from 1.
const QString* commonTypes()
{
    // The place in this list is the code of an entry: "string" is 1 and "array" is 8. The code
    // None (0) marks a removed slot and Other (255) a name not listed, so the list can't grow into
    // either.
    static const QString names[] = {QStringLiteral("string"), QStringLiteral("integer"), QStringLiteral("real"),
                                    QStringLiteral("boolean"), QStringLiteral("date"),    QStringLiteral("data"),
                                    QStringLiteral("dict"),   QStringLiteral("array")};
    return names;
}
// Must equal the length of the list in commonTypes, since codeOf walks that many names.
constexpr int CommonTypeCount = 8;

// The most entries found by looking at each of them, as in the node's other maps.
constexpr qsizetype Linear = prefs::KeyMap<QString>::Linear;

} // namespace

PlistKeyTable::PlistKeyTable() = default;

PlistKeyTable::~PlistKeyTable()
{
    if (!m_body)
        return;
    // The items hold bare pointers, so freeing the body alone would leak the children. A removed
    // slot holds nullptr, which delete ignores.
    for (const Item& item : m_body->items)
        delete item.child;
}

PlistKeyTable::PlistKeyTable(PlistKeyTable&& other) noexcept : m_body(std::move(other.m_body)) {}

PlistKeyTable& PlistKeyTable::operator=(PlistKeyTable&& other) noexcept
{
    if (this != &other) {
        // The old body moves into gone, whose destructor deletes its children at the end of this
        // block; assigning over m_body directly would free the items but not the nodes they point
        // to.
        PlistKeyTable gone(std::move(*this));
        m_body = std::move(other.m_body);
    }
    return *this;
}

// The match is exact, case included: "Dict" gets Other, and insert then keeps its text as written.
quint8 PlistKeyTable::codeOf(const QString& type)
{
    const QString* names = commonTypes();
    for (int i = 0; i < CommonTypeCount; ++i) {
        if (names[i] == type)
            return quint8(i + 1);
    }
    return Other;
}

qsizetype PlistKeyTable::positionOf(const QString& key)
{
    // Only the text QString::number gives a position: no sign, no leading zero, no blank.
    const qsizetype n = key.size();
    // Nine digits at most keep the number below the limit of the 32-bit slot numbers. "0" passes
    // and "07" does not.
    if (n == 0 || n > 9 || (n > 1 && key[0] == u'0'))
        return -1;
    qsizetype position = 0;
    for (const QChar c : key) {
        if (c < u'0' || c > u'9')
            return -1;
        position = position * 10 + (c.unicode() - u'0');
    }
    return position;
}

QString PlistKeyTable::typeName(qsizetype slot) const
{
    const quint8 code = m_body->items[size_t(slot)].type;
    if (code == None)
        return QString();
    // Odd names are filed by key and not by slot, so closing gaps need not touch them.
    if (code == Other)
        return m_body->oddTypes.value(keyOfSlot(slot));
    return commonTypes()[code - 1];
}

QString PlistKeyTable::keyOfSlot(qsizetype slot) const
{
    if (!m_body || slot < 0 || slot >= qsizetype(m_body->items.size()))
        return QString();
    return m_body->keyed ? m_body->keys[size_t(slot)] : QString::number(slot);
}

size_t PlistKeyTable::home(const QString& key) const
{
    // The size of the index is a power of two, so the mask keeps the low bits of the hash as a
    // bucket. The index must not be empty here.
    return prefs::keyHash(key) & (m_body->index.size() - 1);
}

qsizetype PlistKeyTable::slotOf(const QString& key) const
{
    if (!m_body)
        return -1;
    const std::vector<Item>& items = m_body->items;
    // Without key texts there are no gaps, so each position below the count is a live slot: among
    // three entries "2" is slot 2 and "3" is not found.
    if (!m_body->keyed) {
        const qsizetype position = positionOf(key);
        return position >= 0 && position < qsizetype(items.size()) ? position : -1;
    }
    if (m_body->index.empty()) {
        for (size_t i = 0; i < items.size(); ++i) {
            // A removed slot keeps its key text until closeGaps, so the type has to be tested too.
            if (items[i].type != None && m_body->keys[i] == key)
                return qsizetype(i);
        }
        return -1;
    }
    const size_t mask = m_body->index.size() - 1;
    // The walk ends at the first free bucket. There is one, because insert and buildIndex keep at
    // least twice as many buckets as slots.
    for (size_t b = home(key); m_body->index[b] >= 0; b = (b + 1) & mask) {
        ++prefs::s_keysCompared;
        if (m_body->keys[size_t(m_body->index[b])] == key)
            return m_body->index[b];
    }
    return -1;
}

// Doesn't look for an equal key on its way to a free bucket: the callers place only a slot that
// the index does not hold yet.
void PlistKeyTable::place(qsizetype slot)
{
    const size_t mask = m_body->index.size() - 1;
    size_t b = home(m_body->keys[size_t(slot)]);
    while (m_body->index[b] >= 0)
        b = (b + 1) & mask;
    m_body->index[b] = qint32(slot);
}

void PlistKeyTable::unplace(qsizetype slot)
{
    if (m_body->index.empty())
        return;
    const size_t mask = m_body->index.size() - 1;
    size_t hole = home(m_body->keys[size_t(slot)]);
    // Compares slot numbers, not keys, and would not end for a slot missing from the index. The
    // key text of the slot must still be in keys.
    while (m_body->index[hole] != slot)
        hole = (hole + 1) & mask;
    prefs::emptyPlace(m_body->index, hole, [this](qint32 other) { return home(m_body->keys[size_t(other)]); });
}

void PlistKeyTable::buildIndex()
{
    // Swapping with a temporary gives the memory back, which clear() would not have to do.
    std::vector<qint32>().swap(m_body->index);
    const qsizetype taken = qsizetype(m_body->items.size());
    if (!m_body->keyed || taken <= Linear)
        return;
    // Nine slots need 18 buckets and get 32, which serve up to 16 slots; the 17th makes insert
    // build 64. Doubling keeps the cost of rebuilding constant per entry on average.
    size_t buckets = 16;
    while (buckets < size_t(2 * taken))
        buckets *= 2;
    m_body->index.assign(buckets, -1);
    for (qsizetype i = 0; i < taken; ++i) {
        if (m_body->items[size_t(i)].type != None)
            place(i);
    }
}

// Has to run before a slot is added or emptied: it gives each slot its own position as text, which
// is right only while the slots are still the positions.
void PlistKeyTable::giveKeys()
{
    if (m_body->keyed)
        return;
    m_body->keyed = true;
    m_body->keys.reserve(m_body->items.capacity());
    for (size_t i = 0; i < m_body->items.size(); ++i)
        m_body->keys.push_back(QString::number(qsizetype(i)));
    buildIndex();
}

QString PlistKeyTable::value(const QString& key) const
{
    const qsizetype slot = slotOf(key);
    return slot < 0 ? QString() : typeName(slot);
}

void PlistKeyTable::insert(const QString& key, const QString& type)
{
    const quint8 code = codeOf(type);
    qsizetype slot = slotOf(key);
    if (slot < 0) {
        if (!m_body)
            m_body = std::make_unique<Body>();
        Body& body = *m_body;
        slot = qsizetype(body.items.size());
        // With "0" to "2" stored, "3" goes on without texts, while "5" or "left" gives all entries
        // theirs first.
        if (!body.keyed && positionOf(key) != slot)
            giveKeys();
        // The entry has its type before the table of places is built anew, which leaves out removed slots.
        body.items.push_back(Item{nullptr, code});
        ++body.live;
        if (body.keyed) {
            body.keys.push_back(key);
            if (!body.index.empty() && qsizetype(body.index.size()) >= 2 * qsizetype(body.items.size()))
                place(slot);
            else
                buildIndex();
        }
    }
    Item& item = m_body->items[size_t(slot)];
    // An entry that turns from an odd name to a common one drops its text, so oddTypes holds only
    // keys whose entry has the code Other.
    if (item.type == Other && code != Other)
        m_body->oddTypes.remove(key);
    item.type = code;
    if (code == Other)
        m_body->oddTypes.insert(key, type);
}

void PlistKeyTable::remove(const QString& key)
{
    ++plistDict::s_namesLookedAt;
    const qsizetype slot = slotOf(key);
    if (slot < 0)
        return;
    Body& body = *m_body;
    const qsizetype last = qsizetype(body.items.size()) - 1;
    // Removing any entry but the last of positions leaves a gap: the keys are kept as text from then on.
    if (!body.keyed && slot != last)
        giveKeys();
    Item& item = body.items[size_t(slot)];
    if (item.type == Other)
        body.oddTypes.remove(key);
    if (item.child) {
        delete item.child;
        --body.children;
    }
    // The slot stays as a gap with type None, so the slots after it, their index places and their
    // children's m_slot remain right.
    item = Item{};
    --body.live;
    if (!body.keyed) {
        body.items.pop_back();
    } else {
        unplace(slot);
        body.gaps = true;
    }
    // With the last entry gone the body goes too, along with its gaps and texts, and the table can
    // start again with bare positions.
    if (body.live == 0)
        m_body.reset();
}

// Changes the body though const, as the order and the contents callers see stay the same. With
// slot 1 of three removed, slot 2 moves to 1.
void PlistKeyTable::closeGaps() const
{
    if (!m_body || !m_body->gaps)
        return;
    Body& body = *m_body;
    size_t kept = 0;
    for (size_t i = 0; i < body.items.size(); ++i) {
        ++plistDict::s_namesLookedAt;
        if (body.items[i].type == None)
            continue;
        if (kept != i) {
            body.items[kept] = body.items[i];
            body.keys[kept] = std::move(body.keys[i]);
        }
        // A child knows its slot in this table, so it must follow the move.
        if (body.items[kept].child)
            body.items[kept].child->m_slot = int(kept);
        ++kept;
    }
    body.items.resize(kept);
    body.keys.resize(kept);
    body.gaps = false;
    // The index still holds the old slot numbers, so it is built anew; eight entries or fewer are
    // left without one.
    const_cast<PlistKeyTable*>(this)->buildIndex();
}

int PlistKeyTable::size() const
{
    return m_body ? int(m_body->live) : 0;
}

QString PlistKeyTable::keyAt(int position) const
{
    closeGaps();
    // With the gaps closed, live equals the number of slots, so a position is a slot.
    return position >= 0 && position < size() ? keyOfSlot(position) : QString();
}

QString PlistKeyTable::typeAt(int position) const
{
    closeGaps();
    return position >= 0 && position < size() ? typeName(position) : QString();
}

plistDict* PlistKeyTable::childAt(int position) const
{
    closeGaps();
    return position >= 0 && position < size() ? m_body->items[size_t(position)].child : nullptr;
}

QStringList PlistKeyTable::keys() const
{
    closeGaps();
    QStringList all;
    all.reserve(size());
    for (int position = 0; position < size(); ++position)
        all.append(keyOfSlot(position));
    return all;
}

void PlistKeyTable::reserve(qsizetype entries)
{
    if (entries <= 0)
        return;
    if (!m_body)
        m_body = std::make_unique<Body>();
    // Only the items get room; giveKeys takes their capacity over for the texts if it comes to
    // that. size() stays 0 until an entry is stored.
    m_body->items.reserve(size_t(entries));
}

plistDict* PlistKeyTable::child(const QString& key) const
{
    const qsizetype slot = slotOf(key);
    return slot < 0 ? nullptr : m_body->items[size_t(slot)].child;
}

// When the key is missing, node is destroyed on return. A null node just removes the child held so
// far.
void PlistKeyTable::setChild(const QString& key, std::unique_ptr<plistDict> node)
{
    const qsizetype slot = slotOf(key);
    if (slot < 0)
        return;
    Item& item = m_body->items[size_t(slot)];
    if (item.child) {
        delete item.child;
        --m_body->children;
    }
    item.child = node.release();
    if (item.child) {
        ++m_body->children;
        item.child->m_slot = int(slot);
    }
}

std::unique_ptr<plistDict> PlistKeyTable::takeChild(const QString& key)
{
    const qsizetype slot = slotOf(key);
    if (slot < 0)
        return nullptr;
    Item& item = m_body->items[size_t(slot)];
    std::unique_ptr<plistDict> node(item.child);
    if (item.child) {
        item.child = nullptr;
        --m_body->children;
        // The node belongs to the caller now and no longer has a slot here.
        node->m_slot = -1;
    }
    return node;
}

int PlistKeyTable::childCount() const
{
    return m_body ? int(m_body->children) : 0;
}
