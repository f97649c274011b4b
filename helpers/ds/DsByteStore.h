#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

namespace ds {

// An append-only store of bytes whose views stay valid as long as the store: it is filled in chunks that are
// given their capacity up front and never grow, so their bytes never move.
class ByteStore
{
public:
    QByteArrayView add(QByteArrayView bytes)
    {
        if (m_chunks.isEmpty() || m_chunks.last().capacity() - m_chunks.last().size() < bytes.size()) {
            m_chunks.append(QByteArray());
            m_chunks.last().reserve(qMax(ChunkSize, bytes.size()));
        }
        QByteArray& chunk = m_chunks.last();
        const qsizetype offset = chunk.size();
        chunk.append(bytes);
        return QByteArrayView(chunk.constData() + offset, bytes.size());
    }

private:
    static constexpr qsizetype ChunkSize = 1 << 20;
    QList<QByteArray> m_chunks;
};

} // namespace ds
