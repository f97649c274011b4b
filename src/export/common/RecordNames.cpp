#include "export/common/RecordNames.h"

#include <QVarLengthArray>

namespace exportcommon {

namespace {

// The values of a record's first field, each unescaped: "\" keeps the character after it ("\," and "\:" are
// text), a lone "," ends a value and a lone ":" the field. A backslash at the very end stands for itself.
template <typename Each> void eachFirstValue(QStringView record, Each each)
{
    QVarLengthArray<char16_t, 64> value;
    const qsizetype n = record.size();
    for (qsizetype i = 0;; ++i) {
        const char16_t c = i < n ? record[i].unicode() : u':';
        if (c == u'\\' && i + 1 < n) {
            value.append(record[++i].unicode());
        } else if (c == u',' || c == u':') {
            each(QStringView(value.data(), value.size()));
            value.clear();
            if (c == u':')
                return;
        } else {
            value.append(c);
        }
    }
}

} // namespace

QString RecordNames::directoryKey(QStringView name)
{
    for (const QChar c : name) {
        if (c.unicode() >= 128)
            return QString::fromUtf8(name.toUtf8()).toCaseFolded();
    }
    return name.toString().toLower();
}

bool RecordNames::admit(QStringView record, Place place, QString* name, Place* earlier)
{
    QVarLengthArray<QString, 4> keys;
    bool refused = false;
    eachFirstValue(record, [&](QStringView value) {
        if (refused || value.isEmpty())
            return;
        QString key = directoryKey(value);
        const auto held = m_names.constFind(key);
        if (held != m_names.cend()) {
            refused = true;
            if (name)
                *name = value.toString();
            if (earlier)
                *earlier = held.value();
            return;
        }
        keys.append(std::move(key));
    });
    if (refused)
        return false;
    for (QString& key : keys)
        m_names.insert(std::move(key), place);
    return true;
}

} // namespace exportcommon
