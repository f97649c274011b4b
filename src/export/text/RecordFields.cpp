#include "export/text/RecordPlan.h"

#include <algorithm>

// How a record without a directory-import header is cut into the fields of the file, and which of its fields are
// written between quotes.
namespace textexport {

bool TextRecordPlan::needsQuotes(const QString& text) const
{
    if (text.isEmpty())
        return false;
    // Outside quotes a delimited file's reader takes a backslash before a line end for an escaped line break and
    // "\:" for an escaped colon: a value that holds a backslash anywhere (at its end the record's line end or the
    // next field's colon may follow) is quoted, where a backslash is text.
    for (const QChar c : text) {
        if (c == u'"' || c == u'\n' || c == u'\r' || c == u'\\')
            return true;
    }
    return !m_format.delimiter.isEmpty() && text.contains(m_format.delimiter);
}

void TextRecordPlan::noteDelimiters(const QString& literal, qsizetype at, Fields& fields) const
{
    // A backslash of the template's text is quoted as a value's is (needsQuotes).
    for (qsizetype k = literal.indexOf(u'\\'); k >= 0; k = literal.indexOf(u'\\', k + 1))
        fields.quoted.append(at + k);
    const QString& d = m_format.delimiter;
    if (d.isEmpty())
        return;
    for (qsizetype k = literal.indexOf(d); k >= 0; k = literal.indexOf(d, k + d.size()))
        fields.cuts.append(at + k);
}

void TextRecordPlan::quoteUrlPrefixes(const QString& out, qsizetype from, Fields* fields) const
{
    if (!fields)
        return;
    for (qsizetype at = out.indexOf(QLatin1String("://"), from); at >= 0;
         at = out.indexOf(QLatin1String("://"), at + 3)) {
        if (at - 3 < from)
            continue;
        const QStringView scheme = QStringView(out).sliced(at - 3, 3);
        if (scheme.compare(u"afp", Qt::CaseInsensitive) == 0 || scheme.compare(u"smb", Qt::CaseInsensitive) == 0) {
            fields->cuts.removeOne(at);
            fields->quoted.append(at);
        }
    }
}

void TextRecordPlan::quoteFields(QString& out, qsizetype start, const Fields& fields) const
{
    QString text;
    text.reserve(out.size() - start + 8);
    const auto append = [&](qsizetype from, qsizetype to) {
        const QStringView field = QStringView(out).sliced(from, to - from);
        const bool quote = std::any_of(fields.quoted.begin(), fields.quoted.end(),
                                       [&](qsizetype at) { return at >= from && at < to; });
        if (!quote) {
            text += field;
            return;
        }
        text += u'"';
        text += field.toString().replace(u'"', QStringLiteral("\"\""));
        text += u'"';
    };
    const qsizetype length = m_format.delimiter.size();
    qsizetype from = start;
    for (const qsizetype cut : fields.cuts) {
        append(from, cut);
        text += QStringView(out).sliced(cut, length);
        from = cut + length;
    }
    append(from, out.size());
    out.truncate(start);
    out += text;
}

} // namespace textexport
