/*
 * Turns a record table into import file text, moving each record's fields from their place in its
 * layout to the columns asked for. The text collects in a TextSink, which passes it on in blocks.
 * writeTable() does not flush at its end, so its caller must call flush() to send the rest and
 * learn whether every write succeeded.
 */
#include "ds/DsWriter.h"

#include <QIODevice>
#include <QVarLengthArray>

namespace ds {

TextSink::TextSink(QIODevice* device) : m_device(device)
{
    // Room for a block and the piece that takes it past FlushSize, since the size is checked only
    // after appending.
    m_buffer.reserve(FlushSize + 64 * 1024);
}

bool TextSink::flush()
{
    if (!m_buffer.isEmpty()) {
        if (m_device->write(m_buffer) != m_buffer.size())
            m_ok = false;
        m_buffer.resize(0);
    }
    return m_ok;
}

void writeTable(const RecordTable& table, RecordType type, const QStringList& attributes, const QList<int>& columns,
                TextSink& sink)
{
    Header header;
    header.type = type;
    header.attributes = attributes;
    sink.append(headerLine(header).toUtf8());
    sink.append('\n');

    // Where each attribute of the table goes in the output, and from that where each field of each layout goes.
    QList<int> columnOf(table.attributes().size(), -1);
    // With two attributes in the table and columns {1, -1, 0}, columnOf becomes {2, 0}, so a
    // record a:b laid out as 0, 1 is written as b::a.
    for (qsizetype c = 0; c < columns.size(); ++c) {
        if (columns[c] >= 0)
            columnOf[columns[c]] = int(c);
    }
    QList<QList<int>> layoutColumns(table.layoutCount());
    QList<bool> layoutReady(table.layoutCount(), false);

    const qsizetype width = columns.size();
    QVarLengthArray<QByteArrayView, 64> parts;
    QVarLengthArray<QByteArrayView, 64> row(width);
    for (qsizetype i = 0; i < table.size(); ++i) {
        const RecordTable::Record& record = table.record(i);
        if (!layoutReady[record.layout]) {
            for (int id : table.layout(record.layout))
                layoutColumns[record.layout].append(id == RecordTable::NoAttribute ? -1 : columnOf[id]);
            layoutReady[record.layout] = true;
        }
        const QList<int>& targets = layoutColumns[record.layout];
        parts.clear();
        splitStandardFields(record.text(), parts);
        // Emptied for each record, or a field this one lacks would show the previous record's
        // value.
        for (qsizetype c = 0; c < width; ++c)
            row[c] = QByteArrayView();
        for (qsizetype k = 0; k < parts.size() && k < targets.size(); ++k) {
            if (targets[k] >= 0)
                row[targets[k]] = parts[k];
        }
        for (qsizetype c = 0; c < width; ++c) {
            if (c > 0)
                sink.append(':');
            sink.append(row[c]);
        }
        sink.append('\n');
    }
}

} // namespace ds
