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
// a first name "<Kavrelund Password>" is written as those characters, a comment holding "<tab>" adds no field. For
// data without tag text every field is the text that filling the template tag after tag (Module1::CustomStor, then
// Module1::preplace on the field) gives.
namespace textexport {

// How the values go into a record.
struct RecordFormat
{
    // Written between two columns (Module1::TextDelim).
    QString delimiter;
    // The delimiter is ":": a template's "<colon>" gives "\:", and "afp://" and "smb://" in a field become "afp\://"
    // and "smb\://", unless the field is quoted (without a header, a value holding a colon is).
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
    // How a value is read and escaped. The users export takes one backslash away before a comma of a comment
    // (Comment) and before a colon of a weblog URI and of each chat handle (Colons, MultipleColons), and splits the
    // list fields into their values (Multiple, MultipleColons); the text export reads them alike, so that a table
    // value means the same text in every export.
    enum class Escape : quint8 { Single, Multiple, PasswordType, Comment, Colons, MultipleColons };

    TextRecordPlan(const QStringList& columnTemplates, const RecordFormat& format);

    int columnCount() const { return int(m_columns.size()); }
    // Some column writes a password (the imported or the formulated one): the file is then its owner's only.
    bool holdsPassword() const { return m_holdsPassword; }
    // One record: its columns joined by the delimiter, appended to out (no line end). repeat is 0 without repeat
    // mode, else the record's repeat number; userId fills "<Kavrelund User ID>". Without a directory-import header a
    // column into which a value of the table brings what would not read back as it stands (needsQuotes) is written
    // as spreadsheets write such a field: between double quotes, each quote in it doubled, so that the import and
    // other programs read the value back as it was. Every other column is written as it stands, so that a
    // template's own delimiters still make fields.
    void appendRecord(QString& out, int row, int repeat, qint64 userId) const;
    // One column of a record, as a preview cell shows it (never quoted).
    QString column(int k, int row, int repeat, qint64 userId) const;
    // The same, appended to out.
    void appendColumn(QString& out, int k, int row, int repeat, qint64 userId) const;

private:
    enum class Kind : quint8 { Literal, Field, RowValue, ColonTag };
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

    // *quote, when given, is set when a value the column takes needs the column quoted (see appendRecord); a quoted
    // column's "<colon>" tags are plain colons, and its schemes are not escaped.
    void appendColumn(QString& out, const Column& column, int row, int repeat, qint64 userId,
                      bool* quote = nullptr) const;
    // A value of the table with the import's own markers made what they stand for: "<colon>" a colon, "<linefeed>" a
    // line break in the table's stored form. Every other tag in a value stays text.
    QString markersTaken(const QString& value) const;
    // A value as the users export reads its field: markersTaken, and for a comment, a weblog URI or a chat handle
    // the one backslash that field's escape takes away.
    QString valueText(const QString& value, Escape escape) const;
    void appendValue(QString& out, const QString& value, Escape escape, int row, bool* quote) const;
    // A value's text, as written without a header, would not be read back as it stands: it holds the delimiter, a
    // double quote, a CR or an LF, or "\:" (the import's escaped colon), or it ends in a backslash (which would
    // escape what follows it).
    bool needsQuotes(const QString& text) const;

    QList<Column> m_columns;
    RecordFormat m_format;
    bool m_holdsPassword = false;
    std::optional<exportcommon::DirectoryEscapes> m_escapes; // the escapes of a directory-import header's values
};

} // namespace textexport
