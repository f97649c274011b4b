/*
 * Binds handlers to menu item names in a small list that is searched from the front for each call.
 */
#include "kit/ui/MenuHandlers.h"

#include <QStringList>

namespace kit {

// Adding a name again, in whatever case, swaps the handler but keeps the entry's first spelling
// and place.
void MenuHandlerTable::add(const QString& itemName, Handler handler)
{
    for (auto& e : m_entries) {
        if (e.name.compare(itemName, Qt::CaseInsensitive) == 0) {
            e.handler = std::move(handler);
            return;
        }
    }
    m_entries.append({itemName, std::move(handler)});
}

const MenuHandlerTable::Entry* MenuHandlerTable::find(const QString& itemName) const
{
    for (const auto& e : m_entries) {
        if (e.name.compare(itemName, Qt::CaseInsensitive) == 0)
            return &e;
    }
    return nullptr;
}

bool MenuHandlerTable::has(const QString& itemName) const
{
    return find(itemName) != nullptr;
}

// An empty result means no usable handler, unlike false, which a handler itself returned.
std::optional<bool> MenuHandlerTable::call(const QString& itemName) const
{
    const Entry* e = find(itemName);
    if (!e || !e->handler)
        return std::nullopt;
    return e->handler();
}

QStringList MenuHandlerTable::names() const
{
    QStringList out;
    for (const auto& e : m_entries)
        out << e.name;
    return out;
}

} // namespace kit
