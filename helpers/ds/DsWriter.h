#pragma once

#include "ds/DsFormat.h"
#include "ds/DsRecordTable.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

class QIODevice;

namespace ds {

// Gathers UTF-8 text and hands it to a device in large blocks, remembering whether every write succeeded.
class TextSink
{
public:
    explicit TextSink(QIODevice* device);

    void append(QByteArrayView text)
    {
        m_buffer.append(text);
        if (m_buffer.size() >= FlushSize)
            flush();
    }
    void append(char c) { m_buffer.append(c); }
    bool flush();
    bool ok() const { return m_ok; }

private:
    static constexpr qsizetype FlushSize = 1 << 20;

    QIODevice* m_device;
    QByteArray m_buffer;
    bool m_ok = true;
};

// Writes a table as a directory import file in the standard form: the header naming these attributes, then one
// line per record in the table's order. columns[i] is the table's id of attributes[i], or -1 when no record of the
// table can have it (its field stays empty).
void writeTable(const RecordTable& table, RecordType type, const QStringList& attributes, const QList<int>& columns,
                TextSink& sink);

} // namespace ds
