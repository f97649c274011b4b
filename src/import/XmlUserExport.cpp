#include "import/XmlUserExport.h"

#include "kit/CoopThread.h"

#include <QFile>
#include <QStringDecoder>

namespace importer {

namespace {

const QString ServerRecordStart = QStringLiteral("uid = ");
const QString PlainRecordStart = QStringLiteral("<user name");
const QString NameMarker = QStringLiteral("name text =");
const QString PasswordMarker = QStringLiteral("<pass");
const QString PasswordTextMarker = QStringLiteral("text =");
const QChar Quote = u'"';

qsizetype find(const QString& text, const QString& marker, qsizetype from)
{
    return text.indexOf(marker, from, Qt::CaseInsensitive);
}

// The end of the line that begins at from: the index of its line break (or the text's length), and in *next the
// start of the following line.
qsizetype lineEnd(const QString& text, qsizetype from, qsizetype* next)
{
    qsizetype i = from;
    while (i < text.size() && text.at(i) != u'\n' && text.at(i) != u'\r')
        ++i;
    qsizetype after = i;
    if (after < text.size()) {
        ++after;
        if (text.at(i) == u'\r' && after < text.size() && text.at(after) == u'\n')
            ++after;
    }
    *next = after;
    return i;
}

struct Quoted
{
    enum State { Missing, Unterminated, Read } state = Missing;
    QString value;
    qsizetype close = -1; // index of the closing quote
};

// The quoted value whose opening quote is the first one at or after from, if that quote stands before limit.
Quoted quotedValue(const QString& text, qsizetype from, qsizetype limit)
{
    Quoted q;
    const qsizetype open = text.indexOf(Quote, from);
    if (open < 0 || open >= limit)
        return q;
    const qsizetype close = text.indexOf(Quote, open + 1);
    if (close < 0) {
        q.state = Quoted::Unterminated;
        return q;
    }
    q.state = Quoted::Read;
    q.value = text.mid(open + 1, close - open - 1);
    q.close = close;
    return q;
}

// Reads the records of one layout. The start of the next record bounds every search of the current one; a value
// that runs past that start (the marker stood inside the value) moves the bound on.
class RecordScanner
{
public:
    RecordScanner(const QString& text, bool serverLayout)
        : m_text(text), m_start(serverLayout ? ServerRecordStart : PlainRecordStart), m_server(serverLayout)
    {
    }

    QStringList records()
    {
        QStringList out;
        qsizetype pos = 0;
        while (!m_ended) {
            const qsizetype start = find(m_text, m_start, pos);
            if (start < 0)
                break;
            const Quoted first = quotedValue(m_text, start + m_start.size(), m_text.size());
            if (first.state != Quoted::Read)
                break;
            m_limit = nextStart(first.close + 1);
            out.append(readRest(first));
            pos = m_limit;
            kit::YieldToNextThread();
        }
        return out;
    }

private:
    qsizetype nextStart(qsizetype from) const
    {
        const qsizetype next = find(m_text, m_start, from);
        return next < 0 ? m_text.size() : next;
    }

    // A value read inside the record; the bound moves past it when the value held the record-start marker.
    bool accept(const Quoted& q, QString* value, qsizetype* after)
    {
        if (q.state == Quoted::Unterminated)
            m_ended = true;
        if (q.state != Quoted::Read)
            return false;
        *value = q.value;
        *after = q.close + 1;
        if (q.close >= m_limit)
            m_limit = nextStart(q.close + 1);
        return true;
    }

    // The value after a marker searched from from, both before limit.
    bool markedValue(const QString& marker, qsizetype from, qsizetype limit, QString* value, qsizetype* after)
    {
        if (m_ended)
            return false;
        const qsizetype at = find(m_text, marker, from);
        if (at < 0 || at >= limit)
            return false;
        return accept(quotedValue(m_text, at + marker.size(), limit), value, after);
    }

    QString readRest(const Quoted& first)
    {
        QStringList fields{first.value};
        qsizetype after = first.close + 1;
        // The names stand before the password element of the same record.
        const qsizetype password = find(m_text, PasswordMarker, after);
        const qsizetype namesLimit = password >= 0 && password < m_limit ? password : m_limit;
        QString value;
        if (m_server) {
            for (int i = 0; i < 2; ++i) {
                value.clear();
                markedValue(NameMarker, after, namesLimit, &value, &after);
                fields.append(value);
            }
        } else {
            value.clear();
            if (!m_ended)
                accept(quotedValue(m_text, after, namesLimit), &value, &after);
            fields.append(value);
        }
        QString type = QStringLiteral("clearText");
        QString secret;
        const qsizetype pass = m_ended ? -1 : find(m_text, PasswordMarker, after);
        if (pass >= 0 && pass < m_limit) {
            const qsizetype open = m_text.indexOf(Quote, pass + PasswordMarker.size());
            if (open >= 0 && open < m_limit) {
                type = xmlPasswordType(m_text.mid(open + 1, 5));
                markedValue(PasswordTextMarker, open + 1, m_limit, &secret, &after);
            }
        }
        fields << type << secret;
        return fields.join(u'\t');
    }

    const QString& m_text;
    const QString m_start;
    const bool m_server;
    qsizetype m_limit = 0;
    bool m_ended = false;
};

} // namespace

QString normaliseXmlText(QString text)
{
    text.replace(QStringLiteral("\\:"), QStringLiteral(":"));
    text.replace(QChar(0x2019), QChar(u'\''));
    text.remove(u'\r');
    text.remove(u'\n');
    text.replace(u'\t', u' ');
    for (int pass = 0; pass < 2; ++pass)
        text.replace(QStringLiteral("  "), QStringLiteral(" "));
    return text;
}

QString xmlPasswordType(const QString& typeValue)
{
    const QString head = typeValue.left(5);
    if (head.compare(QLatin1String("encry"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("encrypted");
    if (head.compare(QLatin1String("crypt"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("crypt");
    return QStringLiteral("clearText");
}

QStringList xmlRecords(const QString& normalised, bool serverLayout)
{
    return RecordScanner(normalised, serverLayout).records();
}

XmlUserExport readXmlUserExport(const QString& text)
{
    XmlUserExport result;
    qsizetype pos = 0;
    QString line3;
    for (int line = 1; line <= 3; ++line) {
        if (pos >= text.size())
            return result; // fewer than four lines: no users
        qsizetype next = 0;
        const qsizetype end = lineEnd(text, pos, &next);
        if (line == 3)
            line3 = text.mid(pos, end - pos);
        pos = next;
    }
    result.serverLayout = line3.contains(QLatin1String("MacOSXServer"), Qt::CaseInsensitive);
    if (pos >= text.size())
        return result;
    result.records = xmlRecords(normaliseXmlText(text.mid(pos)), result.serverLayout);
    return result;
}

bool readXmlUserExportFile(const QString& path, XmlUserExport* result, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return false;
    }
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decode(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    *result = readXmlUserExport(text);
    return true;
}

} // namespace importer
