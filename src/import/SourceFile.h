#pragma once

#include "import/DelimitedReader.h"
#include "kit/TextEncoding.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Opening a source file of the import: which text encoding it is read in, whether it is text at all, its first
// line, and the reading of a delimited source in blocks. A file the user chose can be unreadable, not text, or too
// large; each case comes back as a problem with the message the user sees.
namespace importer {

enum class SourceProblem {
    None,
    CannotOpen,  // missing, a folder, or no read permission: the import ends without a message
    NotText,     // binary data
    TooLarge,    // beyond the largest size the import reads
    ReadFailed,  // the system reported an error part way through
    OutOfMemory, // the rows and table would not fit into the memory available, or did not
};

struct SourceMessage
{
    QString message;
    QString explanation;
};

// The encoding a source is read in for the name that the source sheet stores: "MacRoman" Mac Roman,
// "WindowsANSI" code page 1252, anything else (also "UTF-8" and the empty name) UTF-8. Names compare ignoring case.
kit::Encoding encodingForName(const QString& importfileencoding);

// The largest source file the import reads, in bytes (1 GiB unless set); tests lower it.
void setMaximumSourceSize(qint64 bytes);

struct SourceProbe
{
    SourceProblem problem = SourceProblem::None;
    SourceMessage text; // for NotText, TooLarge and OutOfMemory
    // The encoding the file is read in: the one chosen, unless the file names its own. A UTF-8 byte-order mark
    // means UTF-8 and a UTF-16 one UTF-16 in its byte order; a start without a mark that reads as UTF-16 text in
    // one byte order, whatever its script (kit::utf16ByContent), means UTF-16LE or UTF-16BE. Only a mark at the
    // very start of the file is one: a U+FEFF after it is text. A start that, read so, holds more than a tenth of
    // stray control characters (NULs among them) is not text, and its message names the encodings tried; a few
    // stray NULs are left out of the rows when the file is read.
    kit::Encoding encoding = kit::Encoding::UTF8;
    bool encodingFromFile = false;
    QString firstLine; // up to the first line end, without it
    qint64 size = 0;
    // The bytes of memory its rows and table will take at most, told from its size and its first block (see
    // SourceCostMeter); 0 for an XML user export, which its own reader reads.
    qint64 cost = 0;
};

// Opens the file and reads its beginning. The file is not kept open. A delimited source whose rows and table would
// take more memory than is available (kit::availableMemory()) is refused as OutOfMemory, before it is read.
SourceProbe probeSource(const QString& path, const QString& importfileencoding);

struct DelimitedSource
{
    SourceProblem problem = SourceProblem::None;
    SourceMessage text; // for NotText, ReadFailed and OutOfMemory
    QStringList rows;   // element 0 empty, then one element per source row
    LayoutHints hints;
    bool invalidBytes = false; // bytes the encoding does not allow were read as U+FFFD
    QuotedJoins joins;         // the rows that quoted fields made of several lines
    StrayNuls nuls;            // the rows that held a NUL, left out of them
    // A quote may open a field in the text (it is no directory import file): read under another delimiter, its rows
    // may differ.
    bool dependsOnDelimiter = false;
};

// Reads a delimited source whole, in blocks, and makes its rows. Between blocks the cooperative workers get a turn.
// The reading stops as OutOfMemory, leaving no rows, once the rows read show that the rows and table of the whole
// file would take more memory than is available.
// A quote opens a field only under the delimiter the rows will be split at: the one the text names
// (importer::delimiterFor), else currentDelimiter, the one in use.
// A text whose stray control characters (a NUL among them) are more than a tenth of it is refused as not text
// (NotText); fewer NULs are left out of the rows, and counted.
DelimitedSource readDelimitedSource(const QString& path, kit::Encoding encoding,
                                    const QString& currentDelimiter = QStringLiteral(","));

// Reads a delimited source again under the delimiter the administrator chose, whatever its text names; it stops as
// OutOfMemory as readDelimitedSource() does.
DelimitedSource readDelimitedSourceUnder(const QString& path, kit::Encoding encoding, QChar delimiter);

// The warning shown when quoted fields joined lines of a source into rows: the row that took the most lines, how
// many, and how many rows were so made; the import goes on.
SourceMessage quotedJoinsMessage(const QString& fileName, const QuotedJoins& joins);

// The warning shown when NULs were left out of rows of a source: the first such row, and how many there were; the
// import goes on.
SourceMessage strayNulsMessage(const QString& fileName, const StrayNuls& nuls);

// The warning shown when a source held bytes that its encoding does not allow; the import goes on.
SourceMessage invalidBytesMessage(const QString& fileName, kit::Encoding encoding);

// The first line of a text: everything before its first CR or LF.
QString firstLineOf(const QString& text);

} // namespace importer

namespace Module1 {

// The whole text of a source file, converted from the encoding that Module1::importfileencoding names (see
// importer::encodingForName). *invalidBytes, when given, tells whether some bytes were not valid in it; they are read
// as U+FFFD, so the text is always valid.
QString ChangeFileEncoding(const QByteArray& text, bool* invalidBytes = nullptr);

} // namespace Module1
