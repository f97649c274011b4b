#include "table/TableBuild.h"

#include "accounts/Module1.h"
#include "accounts/RowLoop.h"
#include "accounts/UsersModule.h"
#include "kit/KitString.h"
#include "kit/QuotedFields.h"
#include "kit/TextArena.h"
#include "table/DirectoryFields.h"
#include "table/HeadingRules.h"

#include <memory>
#include <vector>

namespace usertable {

namespace {

int busyDepth = 0;

struct BusyScope
{
    BusyScope() { ++busyDepth; }
    ~BusyScope() { --busyDepth; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
};

template <class F, class... Args> void call(const F& f, Args&&... args)
{
    if (f)
        f(std::forward<Args>(args)...);
}

// A yield of the build's own loops; false once a newer sizing has taken the table over.
bool yieldStill(quint64 sizing)
{
    Module1::YieldPoint();
    return Module1::RedimCount() == sizing;
}

const QString& ignoreText()
{
    static const QString text = QStringLiteral("<ignore>");
    return text;
}

// The fields of the table rows' source lines, read column by column in ascending order, each line scanned once
// over all columns: every row keeps where its last field read ended, and the next field is found from there. Field
// k of a line is the text between its (k - 1)-th and k-th delimiter, the empty text past its last field. Where the
// lines may hold quoted fields (Quoted), a field that opens with a quote runs to its matching quote, may hold the
// delimiter, and is read without its quotes (kit::quotedFieldValue), its text as it stands but for a backslash
// before a line feed, which is doubled (see field()). A directory import file's records (Escaped)
// keep their escapes: a backslash and the character after it are a pair, and a delimiter so escaped ends no field.
class SourceFields
{
public:
    enum class Form { Plain, Quoted, Escaped };

    SourceFields(const QStringList& tline, int offset, int rows, QChar delimiter, Form form = Form::Plain)
        : m_lines(tline), m_offset(offset), m_delimiter(delimiter), m_form(form), m_next(size_t(rows) + 1)
    {
    }

    // Field k of row r; k must not be smaller than the field last read from that row. With trim, without the white
    // space at its ends.
    QString field(int row, int k, bool trim = false)
    {
        const QString& line = lineOf(row);
        Cursor& at = m_next[size_t(row)];
        const qint32 size = qint32(line.size());
        // Skip the fields before k.
        while (at.field < k) {
            if (at.start > size)
                return QString();
            at.start = fieldEnd(line, at.start) + 1; // past the end when the line has no further field
            ++at.field;
        }
        if (at.field > k || at.start > size)
            return QString();
        const qint32 end = fieldEnd(line, at.start);
        const qint32 start = at.start;
        at.start = end + 1;
        ++at.field;
        if (end == start)
            return QString();
        const QStringView field = QStringView(line).mid(start, end - start);
        if (m_form == Form::Quoted && field.front() == u'"') {
            QString value = kit::quotedFieldValue(field);
            // Trimmed first: a line break the trimming takes away leaves the backslash before it as it is.
            if (trim)
                value = std::move(value).trimmed();
            // The table reads a backslash before a line feed as its stored line break: a backslash of the value
            // there gets a second one, so that the value keeps it.
            if (value.contains(QLatin1String("\\\n")))
                value.replace(QStringLiteral("\\\n"), QStringLiteral("\\\\\n"));
            return value.isEmpty() ? QString() : m_cells.make(value);
        }
        return m_cells.make(trim ? field.trimmed() : field);
    }

private:
    // The position of the delimiter that ends the field at start, or the line's size.
    qint32 fieldEnd(const QString& line, qint32 start) const
    {
        const QChar* text = line.constData();
        const qint32 size = qint32(line.size());
        qint32 p = start;
        if (m_form == Form::Escaped) {
            while (p < size && text[p] != m_delimiter)
                p += text[p] == u'\\' ? 2 : 1;
            return qMin(p, size);
        }
        if (m_form == Form::Quoted && start < size && text[start] == u'"') {
            // Past the closing quote of a quoted field.
            const qsizetype close = kit::closingQuote(line, start);
            if (close >= 0)
                p = qint32(close + 1);
        }
        while (p < size && text[p] != m_delimiter)
            ++p;
        return p;
    }

    struct Cursor
    {
        qint32 field = 1; // the field that begins at start
        qint32 start = 0;
    };

    const QString& lineOf(int row) const
    {
        static const QString none;
        const qsizetype index = qsizetype(row) + m_offset;
        return index < m_lines.size() ? m_lines.at(index) : none;
    }

    const QStringList m_lines; // a shared copy: a newer import may replace Module1::tline during a yield
    // The fields' texts, side by side in a few large blocks rather than one heap block each: a table's cells live
    // and go together.
    kit::TextArena m_cells;
    const int m_offset;
    const QChar m_delimiter;
    const Form m_form;
    std::vector<Cursor> m_next;
};

// A field of the source lines; trimmed where the rule stores it trimmed, so that its cell is made once.
class FieldColumn : public ValueSource
{
public:
    FieldColumn(SourceFields& fields, int field, bool trim) : m_fields(fields), m_field(field), m_trim(trim) {}
    QString value(int row) const override { return m_fields.field(row, m_field, m_trim); }

private:
    SourceFields& m_fields;
    int m_field;
    bool m_trim;
};

// A field of a directory import file's records, with the record's escapes taken back as the heading's values are
// kept (DirectoryFields.h).
class DirectoryFieldColumn : public ValueSource
{
public:
    DirectoryFieldColumn(SourceFields& fields, int field, FieldForm form)
        : m_fields(fields), m_field(field), m_form(form)
    {
    }
    QString value(int row) const override
    {
        // A field without an escape is its value in every form.
        QString field = m_fields.field(row, m_field);
        return field.contains(u'\\') ? tableValue(field, m_form) : field;
    }

private:
    SourceFields& m_fields;
    int m_field;
    FieldForm m_form;
};

class GridColumn : public ValueSource
{
public:
    GridColumn(const GridSource& grid, int column) : m_grid(grid), m_column(column) {}
    QString value(int row) const override { return m_grid.cell(row - 1, m_column); }

private:
    const GridSource& m_grid;
    int m_column;
};

// Fills the table and the grid model from the XML records: one record per row, its fields joined by TAB.
bool xmlRecords(int rows, quint64 sizing)
{
    using namespace UsersModule;
    Module1::sor.clear();
    const bool server = Module1::isXxML;
    const QStringList headings = server ? serverExportHeadings() : userListHeadings();
    const int columns = int(headings.size());
    Module1::ImportMatrix.redim(rows, columns);
    Module1::icols = columns;
    Module1::ImportedFields.append(headings);
    QStringList* const serverArrays[] = {nullptr, &ishortname, &iusername, &passwordtype, &ipassword};
    QStringList* const listArrays[] = {&iusername, &ishortname, &passwordtype, &ipassword};
    SourceFields records(Module1::tline, 0, rows, QChar(u'\t'));
    for (int r = 1; r <= rows; ++r) {
        for (int n = 1; n <= columns; ++n) {
            if (server && n == 1) {
                const QString id = records.field(r, 1);
                uid[r] = numberInRange(id) ? numberAtStart(id) : 0;
                if (!numberInRange(id))
                    refuseId(r, id);
                Module1::ImportMatrix.set(r, 1, idText(uid[r]));
                continue;
            }
            QStringList& array = *(server ? serverArrays[n - 1] : listArrays[n - 1]);
            array[r] = records.field(r, n);
            Module1::ImportMatrix.set(r, n, array[r]);
        }
        if (!yieldStill(sizing))
            return false;
    }
    return true;
}

bool namesSomeone(int r)
{
    using namespace UsersModule;
    return !firstname.at(r).isEmpty() || !lastname.at(r).isEmpty() || !fullname.at(r).isEmpty() ||
           !iusername.at(r).isEmpty() || !ComputerName.at(r).isEmpty() || !ishortname.at(r).isEmpty();
}

// Gives every row from first to last without a password type the type "ClearText", one yield per row.
bool defaultPasswordTypes(int first, int last, quint64 sizing)
{
    for (int r = first; r <= last; ++r) {
        QString& type = UsersModule::passwordtype[r];
        if (type.isEmpty())
            type = QStringLiteral("ClearText");
        if (!yieldStill(sizing))
            return false;
    }
    return true;
}

} // namespace

QStringList serverExportHeadings()
{
    return {QStringLiteral("User ID"), QStringLiteral("Short Name"), QStringLiteral("Username"),
            QStringLiteral("Password Type"), QStringLiteral("Password")};
}

QStringList userListHeadings()
{
    return {QStringLiteral("Username"), QStringLiteral("Short Name"), QStringLiteral("Password Type"),
            QStringLiteral("Password")};
}

bool busy()
{
    return busyDepth > 0;
}

bool build(const QStringList& importingFields, const WindowLink& window)
{
    const BusyScope working;
    clearRefusedIds();
    const bool xml = Module1::IsXML;
    const int offset = !xml && Module1::ignoreFirstLine ? 1 : 0;
    // A source without lines whose first line is a header would give -1 rows; it has none.
    const int rows = qMax(0, int(Module1::tline.size()) - 1 - offset);
    Module1::numofusers = rows;
    call(window.showRowCount, rows);

    Module1::RedimReset();
    const quint64 sizing = Module1::RedimCount();
    Module1::RedimImport(rows);
    if (Module1::RedimCount() != sizing)
        return Module1::hasusers;

    Module1::icols = 0;
    const int fieldCount = xml ? 0 : int(importingFields.size());
    QChar delimiter(u'\t');
    if (!xml) {
        delimiter = Module1::delim.isEmpty() ? QChar() : Module1::delim.at(0);
        for (int l = 1; l <= fieldCount; ++l) {
            if (!kit::Same(importingFields.at(l - 1), ignoreText()))
                ++Module1::icols;
            if (!yieldStill(sizing))
                return Module1::hasusers;
        }
    }
    call(window.clearGridRows);
    Module1::ImportedFields = QStringList{QString()};
    // Cells of an earlier build are not kept, not even under headings that no rule writes.
    Module1::ImportMatrix.redim(0, 0);
    Module1::ImportMatrix.redim(rows, Module1::icols);
    Module1::icols = 0;

    if (xml) {
        if (!xmlRecords(rows, sizing))
            return Module1::hasusers;
    } else {
        SourceFields lines(Module1::tline, offset, rows, delimiter,
                           Module1::DirectoryFileRows ? SourceFields::Form::Escaped : SourceFields::Form::Quoted);
        // Module1::tline may be replaced during a yield; the rows read are those of this build.
        const bool directoryRows = Module1::DirectoryFileRows;
        for (int l = 1; l <= fieldCount; ++l) {
            const QString& heading = importingFields.at(l - 1);
            if (!kit::Same(heading, ignoreText())) {
                Module1::ImportedFields.append(heading);
                ++Module1::icols;
                if (const HeadingRule* rule = ruleFor(heading)) {
                    const bool applied = directoryRows
                                             ? applyRule(*rule, Module1::icols, Pass::DirectoryBuild,
                                                         DirectoryFieldColumn(lines, l, fieldFormFor(heading)), 1, rows)
                                             : applyRule(*rule, Module1::icols, Pass::Build,
                                                         FieldColumn(lines, l, trimsInBuild(*rule)), 1, rows);
                    if (!applied)
                        return Module1::hasusers;
                }
            }
            if (!yieldStill(sizing))
                return Module1::hasusers;
        }
        if (!defaultPasswordTypes(1, rows, sizing))
            return Module1::hasusers;
    }
    reportRefusedIds();

    for (int r = 1; r <= rows; ++r) {
        if (namesSomeone(r)) {
            call(window.showStatus, Module1::ImportedShellPath);
            Module1::hasusers = true;
            call(window.resetButtons);
            Module1::sor.clear();
            break;
        }
        if (!yieldStill(sizing))
            return Module1::hasusers;
    }
    if (!Module1::hasusers)
        return false;
    call(window.viewData);
    return true;
}

bool rebuild(const GridSource& grid, const WindowLink& window)
{
    const BusyScope working;
    clearRefusedIds();
    Module1::RedimReset();
    const quint64 sizing = Module1::RedimCount();
    const int columns = qMax(0, grid.columnCount() - 1);
    const int rows = qMax(0, grid.rowCount());
    Module1::numofusers = rows;
    Module1::RedimImport(rows);
    if (Module1::RedimCount() != sizing)
        return false;
    Module1::ImportMatrix.redim(0, 0);
    Module1::ImportMatrix.redim(rows, columns);
    for (int c = 1; c <= columns; ++c) {
        if (const HeadingRule* rule = rebuildRuleFor(grid.heading(c)))
            if (!applyRule(*rule, c, Pass::Rebuild, GridColumn(grid, c), 1, rows))
                return false;
        if (!yieldStill(sizing))
            return false;
    }
    if (!defaultPasswordTypes(1, rows, sizing))
        return false;
    reportRefusedIds();
    call(window.showRowCount, rows);
    return true;
}

bool rebuildRow(const GridSource& grid, int gridRow, const WindowLink& window)
{
    const int columns = qMax(0, grid.columnCount() - 1);
    const int rows = grid.rowCount();
    if (gridRow < 0 || gridRow >= rows || rows != Module1::numofusers || !UsersModule::tableInStep() ||
        Module1::ImportMatrix.ubound(1) != rows || Module1::ImportMatrix.ubound(2) != columns)
        return false;
    const BusyScope working;
    clearRefusedIds();
    const quint64 sizing = Module1::RedimCount();
    const int r = gridRow + 1;
    // The row as the sizing leaves it: every attribute empty and a new record. An array whose element is empty
    // already is not written, so that arrays sharing their empty elements stay shared.
    for (QStringList* array : UsersModule::stringArrays()) {
        if (!array->at(r).isNull())
            (*array)[r] = QString();
    }
    for (QList<int>* array : UsersModule::integerArrays())
        (*array)[r] = 0;
    Module1::Users[r] = std::make_shared<UClass>();
    // A rebuild also drops what the formulation and the duplicate checks stored in every row.
    for (int k = 1; k <= rows; ++k) {
        UsersModule::username[k].clear();
        UsersModule::ASIPShort[k].clear();
        UsersModule::anrn[k] = 0;
        UsersModule::ansn[k] = 0;
    }
    for (int c = 1; c <= columns; ++c)
        Module1::ImportMatrix.set(r, c, QString());
    for (int c = 1; c <= columns; ++c) {
        if (const HeadingRule* rule = rebuildRuleFor(grid.heading(c)))
            if (!applyRule(*rule, c, Pass::Rebuild, GridColumn(grid, c), r, r))
                return false;
        if (!yieldStill(sizing))
            return false;
    }
    if (!defaultPasswordTypes(r, r, sizing))
        return false;
    reportRefusedIds();
    call(window.showRowCount, rows);
    return true;
}

} // namespace usertable
