#pragma once

#include "ds/DsFormat.h"
#include "ds/DsRecordTable.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>

namespace ds {

// What to do with a record whose name the node already holds: the letter of the import command line.
enum class DuplicateOption {
    Overwrite, // "O": the new record takes the old one's place whole
    Ignore,    // "I": the old record stays, the new one is dropped
    Merge,     // "M": attributes the old record has no value for are taken from the new one
    Append,    // "A": the new values are added to each attribute, those already there once only
    NoCheck,   // "N": the record is created without looking; the directory refuses a name it holds already
};
std::optional<DuplicateOption> duplicateOptionFromLetter(QStringView letter);
QChar duplicateOptionLetter(DuplicateOption option);
// The words the server dialog offers for the option.
QString duplicateOptionDescription(DuplicateOption option);

// A directory import file read whole and checked, ready to be applied to a node.
struct ParsedFile
{
    struct Entry
    {
        qsizetype line = 0;
        QByteArrayView text; // the record in the standard form, one field per entry of the layout
        // The first record name, unescaped UTF-8, empty when the record has none. Like the text, it lies in the
        // buffers: the file's own bytes, or a copy unescaped into them.
        QByteArrayView name;
    };

    Header header;
    QStringList attributes; // the header's attributes, each once, in header order
    QList<int> layout;      // for each field of an entry: its index in attributes, or -1 for no attribute
    QList<Entry> records;
    // What the entries' texts point into.
    QList<std::shared_ptr<const void>> buffers;

    // The values of one attribute of a record, for checks and tests.
    QStringList values(qsizetype record, const QString& attribute) const;
};

class DirectoryFileReader;

// Reads and checks a whole file (UTF-8). On a malformed file nothing is returned but the line and the reason.
bool parseDirectoryFile(const QByteArray& text, ParsedFile* file, FileError* error);
// Reads the records that follow a header already read, all of them or as many as the limit says. The reader's
// text must outlive the entries.
bool readEntries(DirectoryFileReader& reader, ParsedFile* file, FileError* error, qsizetype limit = -1);

enum class Outcome { Added, Overwritten, Ignored, Merged, Appended, Failed };
inline constexpr int OutcomeCount = 6;
// "added", "overwritten", ... as the log writes them.
QString outcomeWord(Outcome outcome);

// Why a record failed.
enum class Reason : quint8 { None, NoName, NameExists };
QString reasonText(Reason reason);

// What became of one record. It is small, because a file may hold millions of records; the name is a view into
// the buffers that the table now keeps.
struct RecordResult
{
    qsizetype line = 0;
    QByteArrayView name; // UTF-8
    Outcome outcome = Outcome::Added;
    Reason reason = Reason::None;
};

struct ImportResult
{
    std::array<qsizetype, OutcomeCount> counts{};
    QList<RecordResult> records;

    qsizetype count(Outcome outcome) const { return counts[int(outcome)]; }
};

// Applies a parsed file's records to a table in file order. A name the table does not hold is added whatever the
// option; a name it holds is treated by the option. A record without a name fails. The table keeps the file's
// buffers, into which its new records and the results' names point; the file's list of entries is emptied.
ImportResult applyRecords(RecordTable& table, ParsedFile&& file, DuplicateOption option);

} // namespace ds
