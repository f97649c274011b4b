/*
 * Turns table values and settings text into the text an export writes. templateText and filled
 * both start from tagsFilled, then treat the result in their own way. The append functions for
 * QString and RecordText share one set of templates, which take back the stored form of a line
 * break before they escape.
 */
#include "export/common/DirectoryValue.h"

#include "accounts/Module1.h"
#include "accounts/RowTags.h"
#include "accounts/TagGuard.h"
#include "accounts/TagText.h"
#include "export/common/ExportFormat.h"

namespace exportcommon {

namespace {

bool holdsStoredBreak(QStringView text)
{
    // A loop of its own: the values are short, and a library search costs more than the walk.
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (text[i] == u'\n' && text[i - 1] == u'\\')
            return true;
    }
    return false;
}

template <typename Record> void appendValueTo(Record& out, QStringView value, const DirectoryEscapes& escapes)
{
    QString text;
    // The order matters: a stored backslash and line feed become a bare line feed, which then gets
    // one escape. Escaping first would double the stored backslash. text is declared outside this
    // block because value becomes a view of it.
    if (holdsStoredBreak(value)) {
        text = storedText(value);
        value = text;
    }
    // The test is by address, so only the shared usersFile() object takes this path; an equal set
    // built elsewhere goes through the loop below.
    if (&escapes == &DirectoryEscapes::usersFile()) {
        appendEscaped(out, value);
        return;
    }
    qsizetype plain = 0; // the start of the characters not yet appended
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (!escapes.escapes(value[i]))
            continue;
        out.append(value.sliced(plain, i - plain));
        out.append(escapes.escape());
        // The special character itself opens the next run: with ":" special and "\" as escape,
        // "a:b" is appended as "a", "\" and ":b".
        plain = i;
    }
    out.append(value.sliced(plain));
}

template <typename Record> void appendValuesTo(Record& out, const QStringList& values)
{
    bool first = true;
    for (const QString& v : values) {
        // The separator goes out unescaped while commas inside values are escaped, so "a,b" and
        // "c" give "a\,b,c".
        if (!first)
            out.append(QChar(u','));
        appendValueTo(out, v, DirectoryEscapes::usersFile());
        first = false;
    }
}

} // namespace

QString tagsFilled(const QString& text, int row, int repeatNo)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Text with neither character is returned as it is, without a call to preplace.
        if (u == u'<' || u == Module1::TagGuardMark)
            return Module1::preplace(text, row, repeatNo, false);
    }
    return text;
}

QString tableText(const QString& value)
{
    // The marker holds "<", which case folding leaves alone: a value without "<" holds none.
    if (!value.contains(u'<'))
        return value;
    QString text = value;
    Module1::tags::replaceCi(text, u"<colon>", u":");
    return text;
}

QString templateText(const QString& text, int row, int repeatNo)
{
    // Tags are filled first so that a "<colon>" inside an inserted table value is turned into ":"
    // as well.
    return tableText(tagsFilled(text, row, repeatNo));
}

QString storedText(QStringView stored)
{
    QString t = stored.toString();
    if (holdsStoredBreak(stored))
        t.replace(QStringLiteral("\\\n"), QStringLiteral("\n"));
    return t;
}

QString filled(const QString& text, int row, int repeatNo)
{
    QString t = tagsFilled(text, row, repeatNo);
    return holdsStoredBreak(t) ? storedText(t) : t;
}

DirectoryEscapes::DirectoryEscapes(QChar escape, QStringView special) : m_escape(escape)
{
    // The table covers codes 0 to 255; a character beyond that is not recorded, and escapes()
    // answers false for it.
    if (escape.unicode() < m_special.size())
        m_special[escape.unicode()] = true;
    for (const QChar c : special) {
        if (c.unicode() < m_special.size())
            m_special[c.unicode()] = true;
    }
}

const DirectoryEscapes& DirectoryEscapes::usersFile()
{
    static const DirectoryEscapes escapes(u'\\', u":,\n\r");
    return escapes;
}

void appendDirectoryValue(QString& out, QStringView value, const DirectoryEscapes& escapes)
{
    appendValueTo(out, value, escapes);
}

void appendDirectoryValue(RecordText& out, QStringView value)
{
    appendValueTo(out, value, DirectoryEscapes::usersFile());
}

void appendDirectoryValues(QString& out, const QStringList& values)
{
    appendValuesTo(out, values);
}

void appendDirectoryValues(RecordText& out, const QStringList& values)
{
    appendValuesTo(out, values);
}

} // namespace exportcommon
