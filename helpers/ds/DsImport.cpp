/*
 * Import works in two stages. Reading turns each line of a file into a standard-form record whose
 * text and name are views into shared buffers, and works out a layout that ties every field to an
 * attribute. Applying translates that layout into the table's own attribute ids, hands the buffers
 * to the table, and then adds, replaces, combines or refuses the records one by one in file order.
 * Entries, table records and results all point into the same buffers, so these must be kept before
 * the first record is added.
 */
#include "ds/DsImport.h"

#include "ds/DsByteStore.h"
#include "ds/DsHash.h"
#include "ds/DsReader.h"

#include <QVarLengthArray>

#include <algorithm>

namespace ds {

namespace {

// The order is that of DuplicateOption: a letter's index is cast to the enum and back, so the two
// lists must change together.
constexpr char Letters[] = {'O', 'I', 'M', 'A', 'N'};

bool isNameless(const QString& attribute)
{
    return attribute == QStringView(StandardPrefix) || attribute == QStringView(NativePrefix);
}

// Field number index of a record in the standard form.
QByteArrayView standardField(QByteArrayView text, qsizetype index)
{
    // The byte after a backslash is skipped, so an escaped colon does not end a field: field 1 of
    // "a\:b:c" is "c".
    const char* s = text.data();
    const qsizetype n = text.size();
    qsizetype start = 0;
    qsizetype field = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (s[i] == '\\') {
            ++i;
        } else if (s[i] == ':') {
            if (field == index)
                return QByteArrayView(s + start, i - start);
            ++field;
            start = i + 1;
        }
    }
    // The last field has no colon behind it and is returned here. An index that is negative or
    // past the last field gives an empty view.
    return field == index ? QByteArrayView(s + start, n - start) : QByteArrayView();
}

// Adds the new values of a field to an old field, each value once.
QByteArray appendValues(const QByteArray& oldField, QByteArrayView newField)
{
    // Values are compared decoded and escaped again only if one was added. Old "a,b" with new
    // "b,c,c" gives "a,b,c"; with new "b" the old bytes come back as they were.
    QStringList values = decodeField(oldField);
    bool changed = false;
    for (const QString& value : decodeField(newField)) {
        if (!values.contains(value)) {
            values.append(value);
            changed = true;
        }
    }
    return changed ? escapedField(values) : oldField;
}

} // namespace

std::optional<DuplicateOption> duplicateOptionFromLetter(QStringView letter)
{
    // Only a single capital letter matches: "o", "OI" and an empty argument all give no option.
    for (int i = 0; i < 5; ++i) {
        if (letter.size() == 1 && letter[0] == QLatin1Char(Letters[i]))
            return DuplicateOption(i);
    }
    return std::nullopt;
}

QChar duplicateOptionLetter(DuplicateOption option)
{
    return QLatin1Char(Letters[int(option)]);
}

QString duplicateOptionDescription(DuplicateOption option)
{
    switch (option) {
    case DuplicateOption::Overwrite:
        return QStringLiteral("Overwrite existing record");
    case DuplicateOption::Ignore:
        return QStringLiteral("Ignore new record");
    case DuplicateOption::Merge:
        return QStringLiteral("Add to empty fields");
    case DuplicateOption::Append:
        return QStringLiteral("Append to existing record");
    case DuplicateOption::NoCheck:
        break;
    }
    return QStringLiteral("Don't check for duplicates");
}

QString outcomeWord(Outcome outcome)
{
    // Indexed by the value of Outcome, so the words must stand in the order of the enum.
    static const char* const words[OutcomeCount] = {"added", "overwritten", "ignored", "merged", "appended", "failed"};
    return QString::fromLatin1(words[int(outcome)]);
}

QString reasonText(Reason reason)
{
    switch (reason) {
    case Reason::NoName:
        return QStringLiteral("the record has no name: its dsAttrTypeStandard:RecordName field is empty");
    case Reason::NameExists:
        return QStringLiteral("a record with this name exists already");
    case Reason::None:
        break;
    }
    return QString();
}

QStringList ParsedFile::values(qsizetype record, const QString& attribute) const
{
    // An attribute the file lacks gives -1, which is also the mark of a nameless column in the
    // layout. Testing u as well as field keeps such a column's values from being returned.
    const qsizetype u = attributes.indexOf(attribute);
    const qsizetype field = layout.indexOf(int(u));
    if (u < 0 || field < 0)
        return {};
    return decodeField(standardField(records[record].text, field));
}

bool parseDirectoryFile(const QByteArray& text, ParsedFile* file, FileError* error)
{
    // The text is held through a shared pointer, so the array the entries point into stays in
    // place when the result is moved to the caller.
    auto bytes = std::make_shared<QByteArray>(text);
    DirectoryFileReader reader(*bytes);
    ParsedFile out;
    out.buffers.append(bytes);
    // The work is done on a local ParsedFile, so after an error the caller's object is as it was.
    if (!reader.readHeader(&out.header, error) || !readEntries(reader, &out, error))
        return false;
    *file = std::move(out);
    return true;
}

// The result is filled in place, so after a failure it may hold part of the records. The buffers
// are not cleared with the other lists, because parseDirectoryFile has already put the file's text
// there.
bool readEntries(DirectoryFileReader& reader, ParsedFile* file, FileError* error, qsizetype limit)
{
    ParsedFile& out = *file;
    out.header = reader.header();
    out.attributes.clear();
    out.layout.clear();
    out.records.clear();

    // Each distinct attribute and the columns that carry it. A header that names an attribute twice has its
    // records rewritten with one field per attribute, the values of both columns together.
    QList<QList<int>> columnsOf;
    // For the columns RecordName, Comment, RecordName the attributes become {RecordName, Comment},
    // columnsOf {{0, 2}, {1}} and columnLayout {0, 1, 0}.
    QList<int> columnLayout;
    HashMap<QString, qsizetype> attributeIndex;
    for (qsizetype c = 0; c < out.header.attributes.size(); ++c) {
        const QString& attribute = out.header.attributes[c];
        if (isNameless(attribute)) {
            columnLayout.append(RecordTable::NoAttribute);
            continue;
        }
        const auto known = attributeIndex.find(attribute);
        qsizetype u = known == attributeIndex.end() ? -1 : known->second;
        if (u < 0) {
            u = out.attributes.size();
            attributeIndex.emplace(attribute, u);
            out.attributes.append(attribute);
            columnsOf.append(QList<int>());
        }
        columnsOf[u].append(int(c));
        columnLayout.append(int(u));
    }
    // One repeated attribute is enough to have every record of the file rebuilt. The fields then
    // follow the attribute list, so the layout is 0, 1, 2 and so on, and nameless columns drop
    // out.
    const bool merge = std::any_of(columnsOf.begin(), columnsOf.end(), [](const auto& c) { return c.size() > 1; });
    if (merge) {
        for (qsizetype u = 0; u < out.attributes.size(); ++u)
            out.layout.append(int(u));
    } else {
        out.layout = columnLayout;
    }
    const auto nameAttribute = attributeIndex.find(recordNameAttribute());
    const qsizetype nameField =
        out.layout.indexOf(int(nameAttribute == attributeIndex.end() ? -1 : nameAttribute->second));

    // Made at the first record that needs a copy; a file that needs none gets no second buffer.
    // Entries keep the views it returns, so these must stay valid while more is added.
    std::shared_ptr<ByteStore> rewritten;
    const auto store = [&](QByteArrayView bytes) {
        if (!rewritten) {
            rewritten = std::make_shared<ByteStore>();
            out.buffers.append(rewritten);
        }
        return rewritten->add(bytes);
    };
    QVarLengthArray<QByteArrayView, 64> parts;
    QByteArray merged;
    RawRecord raw;
    // A negative limit reads to the end of the file; otherwise reading stops after that many
    // records, with the reader standing behind the last one.
    while (limit < 0 || out.records.size() < limit) {
        const DirectoryFileReader::Status status = reader.readRecord(&raw, error);
        if (status == DirectoryFileReader::Status::Error)
            return false;
        if (status == DirectoryFileReader::Status::End)
            break;
        QByteArrayView text = raw.text;
        if (merge) {
            parts.clear();
            splitStandardFields(raw.text, parts);
            merged.resize(0);
            for (qsizetype u = 0; u < columnsOf.size(); ++u) {
                if (u > 0)
                    merged += ':';
                bool first = true;
                for (int c : columnsOf[u]) {
                    // Skipping empty columns avoids a stray comma, which would stand for an empty
                    // value. With columns {0, 2} and {1}, "ann:hi:bob" becomes "ann,bob:hi" and
                    // "ann:hi:" becomes "ann:hi". The index relies on one field per header column.
                    if (parts[c].isEmpty())
                        continue;
                    if (!first)
                        merged += ',';
                    merged += parts[c];
                    first = false;
                }
            }
            text = merged;
        }
        // The merge buffer is used again for the next record, so a view of it would not last; the
        // text is copied before the entry is made.
        if (merge || raw.rewritten)
            text = store(text);
        // A name that needs no unescaping is the record's own bytes.
        const QByteArrayView field = standardField(text, nameField);
        // This may stop at an escaped comma, but the part before it then ends in a backslash,
        // which sends the whole field to firstValue. "ann,bob" gives a view of "ann"; "a\,b" gives
        // an unescaped copy, "a,b".
        const qsizetype end = field.indexOf(',');
        const QByteArrayView plain = end < 0 ? field : field.first(end);
        const QByteArrayView name = plain.contains('\\') ? store(firstValue(field)) : plain;
        out.records.append(ParsedFile::Entry{raw.line, text, name});
    }
    if (limit >= 0 && out.records.size() < limit) {
        error->line = reader.line();
        error->message = QStringLiteral("the file ends after %1 of its %2 records").arg(out.records.size()).arg(limit);
        return false;
    }
    return true;
}

ImportResult applyRecords(RecordTable& table, ParsedFile&& file, DuplicateOption option)
{
    ImportResult result;
    QList<int> ids;
    {
        QList<int> attributeIds;
        for (const QString& attribute : file.attributes)
            attributeIds.append(table.attributeId(attribute));
        // Attribute ids are fetched once per distinct attribute and then spread over the fields:
        // ids {7, 9} with the layout {1, -1, 0} give {9, NoAttribute, 7}.
        for (int u : file.layout)
            ids.append(u < 0 ? RecordTable::NoAttribute : attributeIds[u]);
    }
    const quint32 layout = table.layoutId(ids);
    // Table records hold bare pointers into these buffers. The entries read below stay valid too,
    // since the table now owns what they point into.
    for (auto& buffer : file.buffers)
        table.keep(std::move(buffer));
    table.reserve(table.size() + file.records.size());
    result.records.reserve(file.records.size());

    QVarLengthArray<QByteArrayView, 64> parts;
    for (const ParsedFile::Entry& entry : file.records) {
        RecordResult r{entry.line, entry.name, Outcome::Added, Reason::None};
        const RecordTable::Record record{entry.text.data(), quint32(entry.text.size()), layout};
        // Looked up afresh for every record, so a name added earlier from the same file counts as
        // existing: of two new records "ann", the second is overwritten, ignored, combined or
        // refused by the option.
        const qsizetype existing = entry.name.isEmpty() ? -1 : table.indexOf(entry.name);
        if (entry.name.isEmpty()) {
            r.outcome = Outcome::Failed;
            r.reason = Reason::NoName;
        } else if (existing < 0) {
            table.append(record, entry.name);
        } else if (option == DuplicateOption::Overwrite) {
            table.replace(existing, record);
            r.outcome = Outcome::Overwritten;
        } else if (option == DuplicateOption::Ignore) {
            r.outcome = Outcome::Ignored;
        } else if (option == DuplicateOption::NoCheck) {
            r.outcome = Outcome::Failed;
            r.reason = Reason::NameExists;
        } else {
            QList<RecordTable::Field> fields = table.fields(existing);
            parts.clear();
            splitStandardFields(entry.text, parts);
            for (qsizetype k = 0; k < ids.size() && k < parts.size(); ++k) {
                if (ids[k] == RecordTable::NoAttribute || parts[k].isEmpty())
                    continue;
                // An attribute missing from the old fields is added under both options. For one
                // already there, old "a" and new "b,a" give "a,b" under Append, while Merge leaves
                // "a".
                auto it = std::find_if(fields.begin(), fields.end(), [&](const auto& f) { return f.first == ids[k]; });
                if (it == fields.end())
                    fields.append({ids[k], parts[k].toByteArray()});
                else if (option == DuplicateOption::Append)
                    it->second = appendValues(it->second, parts[k]);
            }
            table.replace(existing, table.makeRecord(fields));
            r.outcome = option == DuplicateOption::Merge ? Outcome::Merged : Outcome::Appended;
        }
        // Each record is counted under exactly one outcome, so the counts add up to the number of
        // results. Merged and Appended are counted even when no field changed.
        ++result.counts[int(r.outcome)];
        result.records.append(r);
    }
    file.records = {};
    return result;
}

} // namespace ds
