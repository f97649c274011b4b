#include "kit/LogText.h"

#include "kit/Heap.h"

#include <cstring>

namespace kit {

LogText LogText::fromLatin1(const QByteArray& latin1)
{
    LogText t;
    t.m_latin1 = latin1;
    return t;
}

LogText& LogText::operator=(const QString& text)
{
    clear();
    return *this += QStringView(text);
}

LogText& LogText::operator=(QLatin1StringView text)
{
    clear();
    return *this += text;
}

LogText& LogText::operator+=(QStringView text)
{
    if (!m_wide) {
        const qsizetype before = m_latin1.size();
        if (!(narrow(text.utf16(), text.size(), extend(text.size())) & 0xFF00))
            return *this;
        m_latin1.truncate(before);
        widen();
    }
    m_utf16 += text;
    return *this;
}

LogText& LogText::operator+=(QLatin1StringView text)
{
    if (m_wide)
        m_utf16 += text;
    else if (!text.isEmpty())
        std::memcpy(extend(text.size()), text.data(), size_t(text.size()));
    return *this;
}

namespace {

// A block from this size on is mapped on its own and written from start to end: it asks for large pages, so that
// its first touch costs a few faults instead of one per 4 KB.
constexpr qsizetype LargeBlock = qsizetype(8) << 20;

void adviseLarge(const QByteArray& block)
{
    if (block.capacity() >= LargeBlock)
        kit::adviseLargePages(block.constData(), size_t(block.capacity()));
}

} // namespace

char* LogText::extend(qsizetype n)
{
    const qsizetype before = m_latin1.size();
    const qsizetype room = m_latin1.capacity();
    m_latin1.resize(before + n);
    if (m_latin1.capacity() != room)
        adviseLarge(m_latin1);
    return m_latin1.data() + before;
}

void LogText::widen()
{
    m_utf16 = QString::fromLatin1(m_latin1);
    m_latin1.clear();
    m_latin1.squeeze();
    m_wide = true;
}

void LogText::reserveMore(qsizetype characters)
{
    if (m_wide)
        m_utf16.reserve(m_utf16.size() + characters);
    else if (m_latin1.capacity() - m_latin1.size() < characters) {
        m_latin1.reserve(m_latin1.size() + characters);
        adviseLarge(m_latin1);
    }
}

void LogText::clear()
{
    m_latin1.clear();
    m_utf16.clear();
    m_wide = false;
}

QString LogText::mid(qsizetype position, qsizetype n) const
{
    return m_wide ? m_utf16.mid(position, n) : QString::fromLatin1(m_latin1.mid(position, n));
}

qsizetype LogText::indexOf(QChar c, qsizetype from) const
{
    if (m_wide)
        return m_utf16.indexOf(c, from);
    if (c.unicode() > 0xFF)
        return -1;
    return m_latin1.indexOf(char(c.unicode()), from);
}

namespace {

// text as Latin-1 bytes in out; false when a character of it has none.
bool toLatin1(QStringView text, QByteArray& out)
{
    out.resize(text.size());
    char16_t bits = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        bits |= text.utf16()[i];
        out[i] = char(text.utf16()[i]);
    }
    return !(bits & 0xFF00);
}

} // namespace

qsizetype LogText::indexOf(QStringView text, qsizetype from) const
{
    if (m_wide)
        return QStringView(m_utf16).indexOf(text, from);
    QByteArray needle;
    if (!toLatin1(text, needle))
        return -1;
    return m_latin1.indexOf(needle, from);
}

bool LogText::startsWith(QStringView text) const
{
    if (m_wide)
        return m_utf16.startsWith(text);
    QByteArray head;
    return toLatin1(text, head) && m_latin1.startsWith(head);
}

bool LogText::endsWith(QStringView text) const
{
    if (m_wide)
        return m_utf16.endsWith(text);
    QByteArray tail;
    return toLatin1(text, tail) && m_latin1.endsWith(tail);
}

qsizetype LogText::count(QStringView text) const
{
    if (m_wide)
        return QStringView(m_utf16).count(text);
    QByteArray needle;
    if (!toLatin1(text, needle))
        return 0;
    return m_latin1.count(needle);
}

bool operator==(const LogText& a, const LogText& b)
{
    if (a.m_wide != b.m_wide)
        return a.m_wide ? b == QStringView(a.m_utf16) : a == QStringView(b.m_utf16);
    return a.m_wide ? a.m_utf16 == b.m_utf16 : a.m_latin1 == b.m_latin1;
}

bool operator==(const LogText& a, QStringView b)
{
    return a.m_wide ? QStringView(a.m_utf16) == b : QLatin1StringView(a.m_latin1) == b;
}

char* toString(const LogText& text)
{
    // Long texts are cut, as QString's are in a failure message.
    constexpr qsizetype Shown = 512;
    const QString t = text.mid(0, Shown);
    QByteArray out = "\"";
    for (const QChar c : t) {
        const char16_t u = c.unicode();
        if (u == u'"' || u == u'\\') {
            out += '\\';
            out += char(u);
        } else if (u == u'\r') {
            out += "\\r";
        } else if (u == u'\n') {
            out += "\\n";
        } else if (u == u'\t') {
            out += "\\t";
        } else if (u >= 0x20 && u < 0x7F) {
            out += char(u);
        } else {
            out += "\\u" + QByteArray::number(u, 16).rightJustified(4, '0');
        }
    }
    out += '"';
    if (text.size() > Shown)
        out += "...";
    return qstrdup(out.constData());
}

} // namespace kit
