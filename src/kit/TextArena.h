#pragma once

#include <QString>
#include <QStringView>

#include <cstring>

namespace kit {

// Makes many short strings without one heap block each: their texts are copied side by side into a few large
// blocks, and every string made shares the reference count of its block. The strings are ordinary QStrings to
// everyone who holds them: a copy shares the block, a change gives the changed string a block of its own (the block
// is shared, so it is never written in place while another string may read it), and a block is freed when the
// last string in it and the arena have let it go. Each text ends in a 0 like any QString's.
//
// The price: one string kept alive keeps its whole block alive. Use it for values made in bulk that live and die
// together, such as the cells of a table; copy out (QString(view)) a value that is kept on its own for long.
class TextArena
{
public:
    // blockChars: the size of a block in UTF-16 code units; a text longer than a block gets a block of its own.
    explicit TextArena(qsizetype blockChars = 32 * 1024) : m_blockChars(blockChars < 64 ? 64 : blockChars) {}

    // A string holding text; the null string for a null view, an empty one (not null) for an empty view.
    QString make(QStringView text)
    {
        if (text.isNull())
            return QString();
        const qsizetype n = text.size();
        if (n == 0)
            return QString(QLatin1String(""));
        if (m_block.isNull() || m_used + n + 1 > m_capacity)
            newBlock(n + 1);
        char16_t* at = m_start + m_used;
        std::memcpy(at, text.utf16(), size_t(n) * sizeof(char16_t));
        at[n] = u'\0';
        m_used += n + 1;
        QString::DataPointer cell(m_block.data_ptr()); // shares the block's reference count
        cell.ptr = at;
        cell.size = n;
        return QString(std::move(cell));
    }

private:
    void newBlock(qsizetype atLeast)
    {
        const qsizetype chars = atLeast > m_blockChars ? atLeast : m_blockChars;
        // The arena's own share of the block is an empty string over it; the texts are written past its end.
        QString::DataPointer block(QTypedArrayData<char16_t>::allocate(chars));
        m_start = block.ptr;
        m_capacity = block.d ? block.d->allocatedCapacity() : 0;
        m_used = 0;
        m_block = QString(std::move(block));
    }

    qsizetype m_blockChars;
    QString m_block;
    char16_t* m_start = nullptr;
    qsizetype m_used = 0;
    qsizetype m_capacity = 0;
};

} // namespace kit
