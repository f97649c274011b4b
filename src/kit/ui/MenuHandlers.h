#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace kit {

// Menu handlers bound by menu item name. Names match without regard to case;
// a handler returns true when it handled the command.
class MenuHandlerTable
{
public:
    using Handler = std::function<bool()>;

    void add(const QString& itemName, Handler handler);
    bool has(const QString& itemName) const;
    // The handler's result, or nothing when no handler is bound to the name.
    std::optional<bool> call(const QString& itemName) const;
    QStringList names() const;

private:
    struct Entry
    {
        QString name;
        Handler handler;
    };
    const Entry* find(const QString& itemName) const;
    QList<Entry> m_entries;
};

} // namespace kit
