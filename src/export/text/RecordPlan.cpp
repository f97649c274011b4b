#include "export/text/RecordPlan.h"

#include "accounts/RowTags.h"
#include "accounts/TagText.h"
#include "accounts/TextFields.h"
#include "accounts/UsersModule.h"
#include "export/common/ExportFormat.h"

#include <QHash>

#include <climits>
#include <utility>

namespace textexport {

namespace {

// A tag found in a template: an export field tag (first) or a per-row tag.
struct TagRef
{
    bool field = false;
    int index = -1;
};

// Every tag by its text in lower case. Where a text is both ("<building>", "<company>"), the export field tag comes
// first, as the template is filled before the per-row tags: the column writes the row's value as given. The
// replacement values are the exception: they are there to be inserted by their per-row tag, so "<replacetag1>" is
// that tag, and its value receives the later tags of the replacement ("<uname>@school.org" the user name) as in the
// users export's records.
const QHash<QString, TagRef>& tagIndex()
{
    static const QHash<QString, TagRef> index = [] {
        QHash<QString, TagRef> h;
        const QStringList& fields = Module1::ExportFieldTags();
        for (int k = 0; k < fields.size(); ++k)
            h.insert(fields[k].toLower(), TagRef{true, k});
        const QStringList& rowTags = Module1::RowTagNames();
        for (int k = 0; k < rowTags.size(); ++k) {
            if (!h.contains(rowTags[k]) || rowTags[k].startsWith(u"<replacetag"))
                h.insert(rowTags[k], TagRef{false, k});
        }
        return h;
    }();
    return index;
}

int fieldTag(QStringView name)
{
    return int(Module1::ExportFieldTags().indexOf(name.toString()));
}

// The tags whose value holds several values separated by ",": the short names, the groups, the keywords and the
// e-mail addresses (the chat handles are multiValuedColons).
bool multiValued(int fieldIndex)
{
    static const QList<int> tags{fieldTag(u"<Imported Short Name>"), fieldTag(u"<Kavrelund Short Name>"),
                                 fieldTag(u"<Group(s)>"), fieldTag(u"<Keywords separated by ,>"),
                                 fieldTag(u"<Email Address>")};
    return tags.contains(fieldIndex);
}

// The password tags: a column holding one writes a password.
bool passwordTag(int fieldIndex)
{
    static const QList<int> tags{fieldTag(u"<Imported Password>"), fieldTag(u"<Kavrelund Password>")};
    return tags.contains(fieldIndex);
}

int passwordTypeTag()
{
    static const int tag = fieldTag(u"<Password Type>");
    return tag;
}

using Escape = TextRecordPlan::Escape;

// How a field tag's value is read and escaped.
Escape escapeFor(int fieldIndex)
{
    static const int weblog = fieldTag(u"<Weblog URI>");
    static const int chat = fieldTag(u"<IM Handle>");
    if (multiValued(fieldIndex))
        return Escape::Multiple;
    if (fieldIndex == passwordTypeTag())
        return Escape::PasswordType;
    if (fieldIndex == weblog)
        return Escape::Colons;
    if (fieldIndex == chat)
        return Escape::MultipleColons;
    return Escape::Single;
}

int colonTag()
{
    static const int tag = int(Module1::RowTagNames().indexOf(QStringLiteral("<colon>")));
    return tag;
}

int linefeedTag()
{
    static const int tag = int(Module1::RowTagNames().indexOf(QStringLiteral("<linefeed>")));
    return tag;
}

int importedPasswordTag()
{
    static const int tag = fieldTag(u"<Imported Password>");
    return tag;
}

// "afp://" and "smb://" (in any letter case) from position from on become "afp\://" and "smb\://".
void escapeUrlPrefixes(QString& text, qsizetype from)
{
    for (qsizetype at = text.indexOf(QLatin1String("://"), from); at >= 0;
         at = text.indexOf(QLatin1String("://"), at + 3)) {
        if (at - 3 < from)
            continue;
        const QStringView scheme = QStringView(text).sliced(at - 3, 3);
        if (scheme.compare(u"afp", Qt::CaseInsensitive) == 0 || scheme.compare(u"smb", Qt::CaseInsensitive) == 0) {
            text.replace(at - 3, 3, scheme.toString().toLower() + u'\\');
            at += 1;
        }
    }
}

} // namespace

RecordFormat RecordFormat::forHeader(const QString& delimiter, const QString& header)
{
    RecordFormat f;
    f.delimiter = delimiter;
    f.colonEscapes = delimiter == u":";
    f.directory = declaredDelimiters(header);
    return f;
}

TextRecordPlan::TextRecordPlan(const QStringList& columnTemplates, const RecordFormat& format) : m_format(format)
{
    if (m_format.directory) {
        const DeclaredDelimiters& d = *m_format.directory;
        QString special = format.delimiter;
        for (const QChar c : {d.field, d.value, QChar(u'\r'), QChar(u'\n')})
            special += c;
        m_escapes.emplace(d.escape, special);
    }

    const QHash<QString, TagRef>& tags = tagIndex();
    // Without a header a colon under ":" and a line break of the import's "<linefeed>" are text of their field, which
    // is quoted to keep them there.
    const bool plain = !m_format.directory;
    const bool quotedColon = m_format.colonEscapes && plain;
    m_columns.reserve(columnTemplates.size());
    for (const QString& columnTemplate : columnTemplates) {
        QString text = columnTemplate;
        Module1::tags::replaceCi(text, u"<empty>", u"");
        Column column;
        QString literal;
        auto flush = [&] {
            if (!literal.isEmpty())
                column.tokens.append(Token{Kind::Literal, Escape::Single, 0, std::exchange(literal, QString())});
        };
        qsizetype i = 0;
        while (i < text.size()) {
            const qsizetype open = text.indexOf(u'<', i);
            if (open < 0) {
                literal += QStringView(text).sliced(i);
                break;
            }
            literal += QStringView(text).sliced(i, open - i);
            const qsizetype close = text.indexOf(u'>', open + 1);
            const qsizetype nextOpen = text.indexOf(u'<', open + 1);
            const auto found = close < 0 || (nextOpen >= 0 && nextOpen < close)
                                   ? tags.constEnd()
                                   : tags.constFind(text.sliced(open, close - open + 1).toCaseFolded());
            if (found == tags.constEnd()) {
                literal += u'<';
                i = open + 1;
                continue;
            }
            const TagRef ref = found.value();
            const bool characterTag = !ref.field && !Module1::IsRowValueTag(ref.index);
            if (characterTag && quotedColon && ref.index == colonTag()) {
                flush();
                column.tokens.append(Token{Kind::QuotedColon, Escape::Single, 0, {}, nullptr});
            } else if (characterTag && plain && ref.index == linefeedTag()) {
                flush();
                column.tokens.append(Token{Kind::QuotedLineBreak, Escape::Single, 0, {}, nullptr});
            } else if (characterTag) {
                // A character tag is the same for every row.
                literal += Module1::RowTagValue(ref.index, 0, 0, m_format.colonEscapes);
            } else {
                flush();
                Token t{ref.field ? Kind::Field : Kind::RowValue,
                        Escape::Single,
                        ref.index,
                        {},
                        ref.field ? Module1::ExportFieldArray(ref.index) : nullptr};
                if (ref.field)
                    t.escape = escapeFor(ref.index);
                m_holdsPassword = m_holdsPassword || (ref.field && passwordTag(ref.index));
                column.importedPassword = column.importedPassword || (ref.field && ref.index == importedPasswordTag());
                column.tokens.append(t);
            }
            i = close + 1;
        }
        flush();
        m_columns.append(std::move(column));
    }
}

QString TextRecordPlan::markersTaken(const QString& value) const
{
    // The markers hold "<", which case folding leaves alone: a value without "<" holds none.
    if (!value.contains(u'<'))
        return value;
    QString text = value;
    Module1::tags::replaceCi(text, u"<colon>", u":");
    Module1::tags::replaceCi(text, u"<linefeed>", u"\\\n");
    return text;
}

QString TextRecordPlan::valueText(const QString& value, Escape escape) const
{
    switch (escape) {
    case Escape::Colons:
    case Escape::MultipleColons: {
        // "\<colon>" and "\:" both stand for a colon, as the users export reads them after its tags are filled.
        if (!value.contains(u'\\'))
            return markersTaken(value);
        QString text = value;
        Module1::tags::replaceCi(text, u"\\<colon>", u"<colon>");
        text.replace(QStringLiteral("\\:"), QStringLiteral(":"));
        return markersTaken(text);
    }
    case Escape::Single:
    case Escape::Multiple:
    case Escape::PasswordType:
        break;
    }
    return markersTaken(value);
}

void TextRecordPlan::appendValue(QString& out, const QString& value, Escape escape, int row, Fields* fields) const
{
    if (!m_format.directory || value.isEmpty()) {
        // Without a header a list stays the one text the table holds; a chat handle's colons are read as one. A
        // line break kept in the table's stored form is written as the line break it stands for.
        QString text = valueText(value, escape);
        if (!m_format.directory && text.contains(u'\n'))
            text = exportcommon::storedText(text);
        if (fields && !m_format.directory && needsQuotes(text))
            fields->quoted.append(out.size());
        out += text;
        return;
    }
    // The default password type is the format's own text, already written with its colon escaped.
    if (escape == Escape::PasswordType && UsersModule::cell(UsersModule::passwordtype, row).isEmpty()) {
        out += value;
        return;
    }
    if (escape != Escape::Multiple && escape != Escape::MultipleColons) {
        exportcommon::appendDirectoryValue(out, valueText(value, escape), *m_escapes);
        return;
    }
    // Several values (exportcommon::splitValues), each escaped, joined by the header's value separator; where
    // that separator also separates the fields, the values cannot be told apart in the file and go in as the one
    // value they make joined by it, its separators escaped, so that the record keeps its fields.
    const Escape each = escape == Escape::MultipleColons ? Escape::Colons : Escape::Single;
    const DeclaredDelimiters& d = *m_format.directory;
    const bool severalValues = d.value != d.field && !m_format.delimiter.contains(d.value);
    const QStringList values = exportcommon::splitValues(value);
    if (!severalValues) {
        QStringList taken;
        taken.reserve(values.size());
        for (const QString& v : values)
            taken.append(valueText(v, each));
        exportcommon::appendDirectoryValue(out, taken.join(d.value), *m_escapes);
        return;
    }
    for (qsizetype k = 0; k < values.size(); ++k) {
        if (k > 0)
            out += d.value;
        exportcommon::appendDirectoryValue(out, valueText(values.at(k), each), *m_escapes);
    }
}

void TextRecordPlan::appendColumn(QString& out, const Column& column, int row, int repeat, qint64 userId,
                                  Fields* fields) const
{
    const qsizetype start = out.size();
    const bool plain = !m_format.directory;
    const QString imported = column.importedPassword ? UsersModule::cell(UsersModule::ipassword, row) : QString();
    if (!imported.isEmpty()) {
        appendValue(out, imported, Escape::Single, row, fields);
    } else {
        // A user ID past what the directory keeps is no ID (empty), never one capped onto the limit.
        const int id = userId >= 0 && userId <= qint64(INT_MAX) ? int(userId) : 0;
        for (const Token& t : column.tokens) {
            switch (t.kind) {
            case Kind::Literal:
                if (fields && plain)
                    noteDelimiters(t.text, out.size(), *fields);
                out += t.text;
                break;
            case Kind::QuotedColon:
            case Kind::QuotedLineBreak:
                if (fields)
                    fields->quoted.append(out.size());
                out += t.kind == Kind::QuotedColon ? u':' : u'\n';
                break;
            case Kind::Field:
                if (t.array && row >= 0 && row < t.array->size())
                    appendValue(out, t.array->at(row), t.escape, row, fields);
                else if (!t.array)
                    appendValue(out, Module1::ExportFieldValue(t.index, row, repeat, id), t.escape, row, fields);
                break;
            case Kind::RowValue:
                appendValue(out, Module1::RowTagValue(t.index, row, repeat, m_format.colonEscapes), t.escape, row,
                            fields);
                break;
            }
        }
    }
    if (m_format.colonEscapes && plain)
        quoteUrlPrefixes(out, start, fields);
    else if (m_format.colonEscapes)
        escapeUrlPrefixes(out, start);
}

void TextRecordPlan::appendRecord(QString& out, int row, int repeat, qint64 userId, bool fileStart) const
{
    const qsizetype recordStart = out.size();
    for (qsizetype k = 0; k < m_columns.size(); ++k) {
        if (k > 0)
            out += m_format.delimiter;
        const qsizetype start = out.size();
        Fields fields;
        appendColumn(out, m_columns[k], row, repeat, userId, m_format.directory ? nullptr : &fields);
        // A U+FEFF of the data that would begin the file stands between quotes, so that no reader takes it for a
        // byte-order mark.
        if (fileStart && k == 0 && !m_format.directory && out.size() > start && out.at(start) == QChar(0xFEFF))
            fields.quoted.append(start);
        if (!fields.quoted.isEmpty())
            quoteFields(out, start, fields);
    }
    // A record of one empty field would be an empty line, which readers pass over: it is written as a quoted empty
    // field, as spreadsheets and Python's csv module write it.
    if (!m_format.directory && out.size() == recordStart)
        out += QStringLiteral("\"\"");
}

QString TextRecordPlan::column(int k, int row, int repeat, qint64 userId) const
{
    QString out;
    appendColumn(out, k, row, repeat, userId);
    return out;
}

void TextRecordPlan::appendColumn(QString& out, int k, int row, int repeat, qint64 userId) const
{
    if (k >= 0 && k < m_columns.size())
        appendColumn(out, m_columns[k], row, repeat, userId);
}

} // namespace textexport
