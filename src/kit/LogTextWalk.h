#pragma once

#include "kit/LogText.h"

#include <cstring>
#include <vector>

// Reading a LogText piece by piece and finding its line ends: the templates behind LogText::forEachPiece and
// LogText::forEachLineEnd, for the few places that walk a whole log.
namespace kit {

namespace detail {

// Calls lineEnd(base + k) for every CR of units from offset from on, in one pass over them; stops with false at the
// first LF. Eight bytes of units are tested at a time for one below U+000E, which is rare in a report apart from its
// line ends.
template <typename Unit, typename LineEnd>
bool scanLineEnds(const Unit* units, qsizetype size, qsizetype from, qsizetype base, LineEnd& lineEnd)
{
    constexpr qsizetype PerWord = qsizetype(8 / sizeof(Unit));
    constexpr quint64 lanes = sizeof(Unit) == 1 ? 0x0101010101010101ULL : 0x0001000100010001ULL;
    constexpr quint64 highBits = lanes << (8 * sizeof(Unit) - 1);
    const auto unit = [&](qsizetype k) {
        if (units[k] == Unit('\r'))
            lineEnd(base + k);
        return units[k] != Unit('\n');
    };
    qsizetype k = from;
    for (; k + PerWord <= size; k += PerWord) {
        quint64 word;
        std::memcpy(&word, units + k, sizeof word);
        // A lane below 0x0E sets its high bit (a lane above one that does may too; each lane is looked at again).
        if (((word - lanes * 0x0E) & ~word & highBits) == 0)
            continue;
        for (qsizetype j = k; j < k + PerWord; ++j)
            if (!unit(j))
                return false;
    }
    for (; k < size; ++k)
        if (!unit(k))
            return false;
    return true;
}

} // namespace detail

template <typename LineEnd> bool LogListing::forEachLineEnd(qsizetype base, qsizetype from, LineEnd& lineEnd) const
{
    const auto fromOn = [&](qsizetype k) {
        if (k >= from)
            lineEnd(k);
    };
    for (qsizetype k = entryAt(qMax<qsizetype>(from - base, 0)); k < count(); ++k) {
        const auto [first, second] = m_rows[std::size_t(k)];
        qsizetype at = base + m_starts[std::size_t(k)];
        for (const Piece& piece : m_pieces) {
            if (piece.isValue && !piece.lineBreaks) {
                at += valueAt(piece, first, second).size();
            } else if (piece.isValue || piece.lineBreaks) {
                const QString& text = piece.isValue ? valueAt(piece, first, second) : piece.fixed;
                // Only what lies at from or later counts, a LF too.
                const qsizetype skip = qMax<qsizetype>(from - at, 0);
                if (skip < text.size() && !detail::scanLineEnds(text.utf16(), text.size(), skip, at, fromOn))
                    return false;
                at += text.size();
            } else {
                for (const qsizetype end : piece.lineEnds)
                    fromOn(at + end);
                at += piece.fixed.size();
            }
        }
    }
    return true;
}

template <typename LineEnd> bool LogText::forEachLineEnd(qsizetype from, LineEnd lineEnd) const
{
    qsizetype start = 0;
    const auto block = [&](const QByteArray& latin1, const QString& utf16, bool wide) {
        const qsizetype n = wide ? utf16.size() : latin1.size();
        const qsizetype skip = qMax<qsizetype>(from - start, 0);
        const bool whole = skip >= n || (wide ? detail::scanLineEnds(utf16.utf16(), n, skip, start, lineEnd)
                                              : detail::scanLineEnds(latin1.constData(), n, skip, start, lineEnd));
        start += n;
        return whole;
    };
    for (const Part& part : m_parts) {
        if (part.listing) {
            if (from < start + part.listing->size() && !part.listing->forEachLineEnd(start, from, lineEnd))
                return false;
            start += part.listing->size();
        } else if (!block(part.latin1, part.utf16, part.wide)) {
            return false;
        }
    }
    return block(m_latin1, m_utf16, m_wide);
}

template <typename Piece> void LogText::forEachPiece(qsizetype from, Piece piece) const
{
    qsizetype start = 0;
    const auto block = [&](const QByteArray& latin1, const QString& utf16, bool wide) {
        const qsizetype n = wide ? utf16.size() : latin1.size();
        if (from < start + n) {
            const qsizetype skip = qMax<qsizetype>(from - start, 0);
            const bool more = wide ? piece(start + skip, QStringView(utf16).sliced(skip))
                                   : piece(start + skip, QLatin1StringView(latin1).sliced(skip));
            if (!more)
                return false;
        }
        start += n;
        return true;
    };
    for (const Part& part : m_parts) {
        if (!part.listing) {
            if (!block(part.latin1, part.utf16, part.wide))
                return;
            continue;
        }
        const LogListing& listing = *part.listing;
        if (from < start + listing.size()) {
            // Each entry is built in one scratch, grown to the longest met.
            std::vector<char16_t> scratch;
            for (qsizetype k = listing.entryAt(qMax<qsizetype>(from - start, 0)); k < listing.count(); ++k) {
                const qsizetype entryStart = start + listing.start(k);
                const qsizetype n = listing.start(k + 1) - listing.start(k);
                if (scratch.size() < std::size_t(n))
                    scratch.resize(std::size_t(n) * 2);
                listing.write(k, scratch.data());
                const qsizetype skip = qMax<qsizetype>(from - entryStart, 0);
                if (!piece(entryStart + skip, QStringView(scratch.data() + skip, n - skip)))
                    return;
            }
        }
        start += listing.size();
    }
    block(m_latin1, m_utf16, m_wide);
}

} // namespace kit
