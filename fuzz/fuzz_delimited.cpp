// libFuzzer target for the delimited reader: any bytes, in any of the import's encodings, cut into pieces at
// places the input chooses. The rows must be those of reading the whole text pass by pass, the decoding in pieces
// must equal decoding at once, and no row may hold a NUL or a line end that the reader should have split at (one
// outside a quoted field that no backslash escapes). The rows keep their double quotes (the fields are read from
// them later), so a quote in a row is no fault.
// The first input byte chooses the encoding and the delimiter the rows are split at, the second the size of the
// pieces; the text follows.

#include "import/LiteralReader.h"
#include "import/DelimitedReader.h"
#include "kit/QuotedFields.h"
#include "kit/TextEncoding.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2 || size > 1 << 16)
        return 0;
    static const kit::Encoding encodings[] = {kit::Encoding::UTF8, kit::Encoding::MacRoman,
                                              kit::Encoding::WindowsLatin1, kit::Encoding::UTF16};
    static const char16_t delimiters[] = {u',', u'\t', u';', u':'};
    const kit::Encoding encoding = encodings[data[0] % 4];
    const QChar delimiter(delimiters[(data[0] / 4) % 4]);
    const int pieceSize = 1 + data[1] % 64;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));

    const QString whole = kit::decode(bytes, encoding);
    kit::Decoder decoder(encoding);
    importer::DelimitedRowReader reader(delimiter);
    QString decoded;
    for (qsizetype at = 0; at < bytes.size(); at += pieceSize) {
        const QString piece =
            decoder.feed(QByteArrayView(bytes).sliced(at, qMin<qsizetype>(pieceSize, bytes.size() - at)));
        decoded += piece;
        reader.feed(piece);
    }
    const QString rest = decoder.finish();
    decoded += rest;
    reader.feed(rest);
    reader.finish();
    check(decoded == whole);

    const LiteralResult expected = literalRead(whole, delimiter);
    check(reader.rows() == expected.rows);
    check(reader.hints().directoryService == expected.directoryService);
    check(reader.hints().tab == expected.tab);
    check(reader.hints().semicolon == expected.semicolon);

    const QStringList& rows = reader.rows();
    check(!rows.isEmpty() && rows.first().isEmpty());
    for (qsizetype k = 1; k < rows.size(); ++k) {
        const QString& row = rows.at(k);
        check(!row.isEmpty());
        check(!row.contains(QChar(0)));
        // A line end the reader should have split at: outside the quoted fields of plain text, and anywhere in a
        // directory file's records, every CR and LF is one a backslash escapes (plain text keeps no CR there).
        const bool record = reader.hints().directoryFile && k > 1;
        QList<bool> quoted(row.size(), false);
        if (!record) {
            for (qsizetype start = 0;;) {
                const qsizetype end = kit::quotedFieldEnd(row, start, delimiter);
                const qsizetype close =
                    start < row.size() && row.at(start) == u'"' ? kit::closingQuote(row, start) : -1;
                for (qsizetype i = start; close >= 0 && i <= close; ++i)
                    quoted[i] = true;
                if (end >= row.size())
                    break;
                start = end + 1;
            }
        }
        for (qsizetype i = 0; i < row.size(); ++i) {
            const QChar c = row.at(i);
            if (quoted[i] || (c != u'\r' && c != u'\n'))
                continue;
            check(i > 0 && row.at(i - 1) == u'\\');
            check(record || c == u'\n');
        }
    }
    // The rows named for their NULs are rows there are.
    const importer::StrayNuls nuls = reader.strayNuls();
    check(nuls.rows <= rows.size() - 1 && (nuls.rows == 0) == (nuls.firstRow == 0) && nuls.firstRow < rows.size());
    return 0;
}
