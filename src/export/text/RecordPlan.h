#pragma once

#include "export/common/DirectoryValue.h"
#include "export/text/DirectoryHeader.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// The records of the custom text export, built from the column templates in one pass. Each template is read once
// into literal text and tags (export field tags and per-row tags); a record then puts each tag's value for the
// account in its place. A value is never searched for tags again, so tag text inside the table's data stays text:
// a first name "<Kavrelund Password>" is written as those characters, a comment holding "<tab>" adds no field. Only
// what a per-row tag inserts (a replacement value among them) is searched by the later tags of the replacement, in
// its order, as Module1::RowTagValue gives it. For data without tag text every field is the text that filling the
// template tag after tag (Module1::CustomStor, then Module1::preplace on the field) gives.
namespace textexport {

// How the values go into a record.
struct RecordFormat
{
    // Written between two columns (Module1::TextDelim).
    QString delimiter;
    // The delimiter is ":". Under a directory-import header a template's "<colon>" gives "\:", and "afp://" and
    // "smb://" in a column become "afp\://" and "smb\://"; without one, the colon of either is text of its field,
    // and the field is quoted (as is one whose value holds a colon).
    bool colonEscapes = false;
    // Set when the file begins with a directory-import header: then every value taken from the table is written as
    // a directory value (exportcommon::appendDirectoryValue) with the escapes that header declares, so that no
    // character of a value can end its field, add a field or end its record, and a line break stored in the table
    // reaches the directory as the users export sends it.
    std::optional<DeclaredDelimiters> directory;

    // The format of a run over the current settings: Module1::TextDelim and the given header line.
    static RecordFormat forHeader(const QString& delimiter, const QString& header);
};

class TextRecordPlan
{
public:
    // How a value is read and escaped. The users export takes one backslash away before a colon of a weblog URI and
    // of each chat handle (Colons, MultipleColons), and splits the list fields into their values (Multiple,
    // MultipleColons); the text export reads them alike, so that a table value means the same text in every export.
    // A comment is written as the table holds it: the users export's taking "\," for a comma is a rule of its own
    // records, and a "\," of the roster stays in this file as it stands beside the same text in any other column.
    enum class Escape : quint8 { Single, Multiple, PasswordType, Colons, MultipleColons };

    TextRecordPlan(const QStringList& columnTemplates, const RecordFormat& format);

    int columnCount() const { return int(m_columns.size()); }
    // Some column writes a password (the imported or the formulated one): the file is then its owner's only.
    bool holdsPassword() const { return m_holdsPassword; }
    // One record: its columns joined by the delimiter, appended to out (no line end). repeat is 0 without repeat
    // mode, else the record's repeat number; userId fills "<Kavrelund User ID>". Without a directory-import header
    // the delimiters of a template's own text still make fields, and a field into which a value of the table brings
    // what would not read back as it stands (needsQuotes), or which holds the text of a "<linefeed>" (a line break)
    // or, under ":", of a "<colon>" or a colon of "afp://" or "smb://", is written as spreadsheets write such a
    // field: between double quotes, each quote in it doubled, so that the import and other programs read it back as
    // it was. Every other field is written as it stands; a record of one empty field is written "". fileStart: the
    // record begins the file, where a first field beginning with U+FEFF would be read as a byte-order mark; that
    // field is quoted (without a header).
    void appendRecord(QString& out, int row, int repeat, qint64 userId, bool fileStart = false) const;
    // One column of a record, as a preview cell shows it (never quoted: the text of its fields).
    QString column(int k, int row, int repeat, qint64 userId) const;
    // The same, appended to out.
    void appendColumn(QString& out, int k, int row, int repeat, qint64 userId) const;

private:
    // QuotedColon and QuotedLineBreak: a "<colon>" under ":" and a "<linefeed>" without a header, whose character
    // is text of its field.
    enum class Kind : quint8 { Literal, Field, RowValue, QuotedColon, QuotedLineBreak };
    struct Token
    {
        Kind kind = Kind::Literal;
        Escape escape = Escape::Single;
        int index = 0;                      // the export field tag, or the per-row tag
        QString text;                       // a literal's text
        const QStringList* array = nullptr; // the table's array a field tag reads as it is
    };
    struct Column
    {
        QList<Token> tokens;
        bool importedPassword = false; // a row's imported password then gives the whole column
    };

    // Where a column's text (without a header) is cut into fields by its template's own delimiters, and which
    // places must stand between quotes: positions in the record.
    struct Fields
    {
        QList<qsizetype> cuts;   // a delimiter of the template's text, in order
        QList<qsizetype> quoted; // a place whose field is quoted
    };
    // fields, when given, learns the column's cuts and quoted places (see appendRecord).
    void appendColumn(QString& out, const Column& column, int row, int repeat, qint64 userId,
                      Fields* fields = nullptr) const;
    // The delimiters of a template's literal text written at position at, and its backslashes as quoted places.
    void noteDelimiters(const QString& literal, qsizetype at, Fields& fields) const;
    // Without a header under ":": the colon of every "afp://" and "smb://" from from on is text of its field.
    void quoteUrlPrefixes(const QString& out, qsizetype from, Fields* fields) const;
    // The column from start on, each field with a quoted place between double quotes.
    void quoteFields(QString& out, qsizetype start, const Fields& fields) const;
    // A value of the table with the import's own markers made what they stand for: "<colon>" a colon, "<linefeed>" a
    // line break in the table's stored form. Every other tag in a value stays text.
    QString markersTaken(const QString& value) const;
    // A value as the users export reads its field: markersTaken, and for a comment, a weblog URI or a chat handle
    // the one backslash that field's escape takes away.
    QString valueText(const QString& value, Escape escape) const;
    void appendValue(QString& out, const QString& value, Escape escape, int row, Fields* fields) const;
    // A value's text, as written without a header, would not be read back as it stands: it holds the delimiter, a
    // double quote, a CR, an LF or a backslash (outside quotes a backslash before a line end joins the next line,
    // and "\:" is the import's escaped colon).
    bool needsQuotes(const QString& text) const;

    QList<Column> m_columns;
    RecordFormat m_format;
    bool m_holdsPassword = false;
    std::optional<exportcommon::DirectoryEscapes> m_escapes; // the escapes of a directory-import header's values
};

} // namespace textexport
