#include "tools/mover/Pairing.h"

#include "kit/FileName.h"

namespace movertool {

QString nameKey(const QString& name)
{
    // Valid text folds each code point on its own, as Qt's case-insensitive comparison does; a name holding bytes
    // that are no text matches only the same bytes.
    return kit::fileNameKey(name);
}

PairIndex::PairIndex(const QStringList& sourceNames, const QStringList& destNames, const QStringList& destItems)
{
    for (int k = 0; k < destItems.size(); ++k)
        m_destItems[nameKey(destItems.at(k))].append(k + 1);
    m_destKeys.resize(destNames.size());
    for (int j = 1; j < sourceNames.size(); ++j)
        m_users[nameKey(sourceNames.at(j))].append(j);
    for (int j = 1; j < destNames.size(); ++j)
        m_destKeys[j] = nameKey(destNames.at(j));
}

const QList<int>& PairIndex::usersNamed(const QString& sourceItemName) const
{
    const auto it = m_users.constFind(nameKey(sourceItemName));
    return it == m_users.constEnd() ? m_none : *it;
}

const QList<int>& PairIndex::destItemsOf(int user) const
{
    if (user < 1 || user >= m_destKeys.size())
        return m_none;
    const auto it = m_destItems.constFind(m_destKeys.at(user));
    return it == m_destItems.constEnd() ? m_none : *it;
}

} // namespace movertool
