#pragma once

#include "ds/DsFormat.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QVarLengthArray>

namespace ds {

// One record as read: the line it starts on and its text in the standard form (fields joined by unescaped
// colons, values by unescaped commas, standard escapes), with exactly one field per header attribute. When the
// file is in the standard form already, the text is a view of the file's own bytes; otherwise it was rewritten and
// stays valid until the next read.
struct RawRecord
{
    qsizetype line = 0;
    QByteArrayView text;
    bool rewritten = false;
};

// Reads a directory import file (UTF-8 bytes held in memory) record by record, and checks it as it goes: the
// header, the number of fields of every record and every escape. Line ends follow the header; a carriage return
// and line feed pair counts as one line end in either kind of file, so that files written with both line ends
// read as intended.
class DirectoryFileReader
{
public:
    enum class Status { Record, End, Error };

    explicit DirectoryFileReader(QByteArrayView text);

    // Reads a line up to the next line feed, for the bookkeeping lines of the directory's own store.
    bool readPlainLine(QByteArrayView* line);
    bool readHeader(Header* header, FileError* error);
    // Reads the next record. Empty lines are skipped. Needs a header read first.
    Status readRecord(RawRecord* record, FileError* error);

    const Header& header() const { return m_header; }
    qsizetype line() const { return m_line; }

private:
    struct Span
    {
        qsizetype start;
        qsizetype end;
        bool rewrite;
    };

    Status fail(FileError* error, qsizetype line, QString message);

    QByteArrayView m_text;
    qsizetype m_pos = 0;
    qsizetype m_line = 1;
    Header m_header;
    bool m_standard = true;
    QByteArray m_scratch;
    QVarLengthArray<Span, 64> m_spans;
};

} // namespace ds
