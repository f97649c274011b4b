#include "import/XmlValueText.h"

#include <utility>

namespace importer {

namespace {

// The character a reference's body names ("amp", "#233", "#xE9"), or none: a name XML does not define (names are
// compared as XML compares them, with case), a number past U+10FFFF, a surrogate and U+0000 name none.
char32_t referencedCharacter(QStringView body)
{
    static const std::pair<QStringView, char32_t> named[] = {
        {u"amp", U'&'}, {u"lt", U'<'}, {u"gt", U'>'}, {u"quot", U'"'}, {u"apos", U'\''}};
    for (const auto& [name, c] : named)
        if (body == name)
            return c;
    if (body.size() < 2 || body.at(0) != u'#')
        return 0;
    const bool hex = body.at(1) == u'x';
    const QStringView digits = body.sliced(hex ? 2 : 1);
    if (digits.isEmpty())
        return 0;
    char32_t code = 0;
    for (const QChar d : digits) {
        const char16_t u = d.unicode();
        const int value = u >= u'0' && u <= u'9'          ? u - u'0'
                          : hex && u >= u'a' && u <= u'f' ? u - u'a' + 10
                          : hex && u >= u'A' && u <= u'F' ? u - u'A' + 10
                                                          : -1;
        if (value < 0)
            return 0;
        code = code * (hex ? 16 : 10) + char32_t(value);
        if (code > 0x10FFFF)
            return 0;
    }
    if (code >= 0xD800 && code <= 0xDFFF)
        return 0;
    return code;
}

} // namespace

QString xmlValueText(const QString& value)
{
    if (!value.contains(u'&'))
        return value;
    QString out;
    out.reserve(value.size());
    qsizetype i = 0;
    while (i < value.size()) {
        // A reference is short: the longest, "&#x10FFFF;", has eight characters between "&" and ";". Its ";" is
        // looked for only that far, so that a value of many "&" costs what its characters cost.
        const qsizetype reach = qMin<qsizetype>(13, value.size() - i);
        const qsizetype semi = value.at(i) == u'&' ? QStringView(value).sliced(i, reach).indexOf(u';', 1) : -1;
        const char32_t c = semi > 1 ? referencedCharacter(QStringView(value).sliced(i + 1, semi - 1)) : 0;
        if (c == 0) {
            out += value.at(i++);
            continue;
        }
        if (c == U'\t' || c == U'\n' || c == U'\r')
            out += u' ';
        else
            out += QStringView(QChar::fromUcs4(c));
        i += semi + 1;
    }
    return out;
}

} // namespace importer
