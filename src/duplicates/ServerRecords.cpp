#include "duplicates/ServerRecords.h"

#include <QStringDecoder>

#include <limits>

namespace dupcheck::server {

namespace {

struct Separators
{
    QChar record = u'\n';
    QChar escape = u'\\';
    QChar field = u':';
    QChar value = u',';
};

// A header token "0xNN" as the character it declares.
bool hexToken(QStringView token, QChar* out)
{
    if (token.size() != 4 || !token.startsWith(u"0x", Qt::CaseInsensitive))
        return false;
    bool ok = false;
    const uint code = token.mid(2).toUInt(&ok, 16);
    if (!ok)
        return false;
    *out = QChar(char16_t(code));
    return true;
}

Separators headerSeparators(QStringView header)
{
    Separators s;
    const QList<QStringView> tokens = header.split(u' ', Qt::SkipEmptyParts);
    QChar c[4];
    if (tokens.size() < 4)
        return s;
    for (int i = 0; i < 4; ++i)
        if (!hexToken(tokens[i], &c[i]))
            return s;
    // Four distinct characters, or the file could not be read as the header says.
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            if (c[i] == c[j])
                return s;
    return Separators{c[0], c[1], c[2], c[3]};
}

QString decode(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

// The first three fields of one record, as they are filled while the record is scanned.
struct RecordFields
{
    QStringList firstValues; // field 1, split at value separators
    QString current;         // the value of field 1 being read
    QStringList names;       // field 1's values once the field has ended
    QString text[3];         // fields 1 to 3, escapes undone, value separators kept
    int field = 0;
    bool any = false; // the record has at least one character

    void reset() { *this = RecordFields(); }
};

} // namespace

QString nodePath(Node node)
{
    switch (node) {
    case Node::Ldap:
        return QStringLiteral("/LDAPv3/127.0.0.1");
    case Node::Local:
        return QStringLiteral("/Local/Default");
    case Node::None:
        break;
    }
    return {};
}

std::int64_t leadingNumber(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max();
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        const int digit = text[i].unicode() - u'0';
        value = value > (limit - digit) / 10 ? limit : value * 10 + digit;
    }
    return negative ? -value : value;
}

QString foldKey(const QString& name)
{
    QString key;
    key.reserve(name.size());
    for (const char32_t c : name.toUcs4()) {
        const char32_t folded = QChar::toCaseFolded(c);
        if (QChar::requiresSurrogates(folded)) {
            key.append(QChar(QChar::highSurrogate(folded)));
            key.append(QChar(QChar::lowSurrogate(folded)));
        } else {
            key.append(QChar(char16_t(folded)));
        }
    }
    return key;
}

ServerRecords parseServerExport(const QByteArray& bytes, Node node)
{
    const QString text = decode(bytes);
    ServerRecords records;

    // The header is the first line, whatever its separators declare.
    qsizetype pos = 0;
    while (pos < text.size() && text[pos] != u'\n' && text[pos] != u'\r')
        ++pos;
    const Separators sep = headerSeparators(QStringView(text).left(pos));
    if (pos < text.size() && text[pos] == u'\r')
        ++pos;
    if (pos < text.size() && text[pos] == u'\n')
        ++pos;

    const int uidField = node == Node::Ldap ? 1 : 2;
    const int realField = node == Node::Ldap ? 2 : 1;
    RecordFields r;
    // An empty field has no value; otherwise the texts between its value separators are its values, empty ones too.
    auto finishNames = [&] {
        if (!r.text[0].isEmpty()) {
            r.names = r.firstValues;
            r.names.append(r.current);
        }
    };
    auto finishRecord = [&] {
        if (r.field == 0)
            finishNames();
        if (r.any) {
            ServerRecord record;
            record.names = r.names;
            record.namesText = record.names.join(u',');
            record.realName = r.text[realField];
            record.uid = leadingNumber(r.text[uidField]);
            records.push_back(std::move(record));
        }
        r.reset();
    };
    auto addChar = [&](QChar c) {
        if (r.field < 3)
            r.text[r.field].append(c);
        if (r.field == 0)
            r.current.append(c);
    };

    const qsizetype n = text.size();
    for (qsizetype i = pos; i < n; ++i) {
        const QChar c = text[i];
        if (c == sep.escape) {
            r.any = true;
            if (i + 1 < n)
                addChar(text[++i]);
        } else if (c == sep.record) {
            finishRecord();
        } else if (c == u'\r' && sep.record == u'\n' && i + 1 < n && text[i + 1] == u'\n') {
            // The carriage return of a CR LF pair belongs to the line end.
        } else if (c == sep.field) {
            r.any = true;
            if (r.field == 0)
                finishNames();
            ++r.field;
        } else if (c == sep.value && r.field == 0) {
            r.any = true;
            r.text[0].append(c);
            r.firstValues.append(r.current);
            r.current.clear();
        } else {
            r.any = true;
            addChar(c);
        }
    }
    finishRecord();
    return records;
}

} // namespace dupcheck::server
