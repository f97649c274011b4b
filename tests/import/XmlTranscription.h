/*
 * Turns the text of an XML user export into one tab-joined line per user: its first quoted value,
 * the names, the password type and the password. The text goes through normalise first, because
 * the markers searched for contain exact single blanks. A Scanner then finds a record's start,
 * reads its quoted values in order and goes on to the next start. Two fields carry state between
 * these reads: limit, where the current record stops, and ended, which stops further reading once
 * a quote is left open.
 */
#pragma once

#include "import/XmlUserExport.h"

#include <QString>
#include <QStringList>

// The reader's record rules written out plainly, every search running forward through the whole rest of the text
// and then compared with the record's bound: the reference the bounded reader is compared with. A server record
// starts at the key "uid" itself, not at a longer name that ends in it, and only inside a tag, outside quoted values
// and comments.
namespace xmltranscription {

// Holds text by reference, so the string must outlive the scanner. One scanner serves one call of
// records(), since ended is not reset.
struct Scanner
{
    const QString& text;
    QString start;
    bool server;
    qsizetype limit = 0;
    bool ended = false;

    qsizetype find(const QString& marker, qsizetype from) const
    {
        return text.indexOf(marker, from, Qt::CaseInsensitive);
    }
    // Whether a value opens at i: a double quote, or an apostrophe after "=" and blanks.
    bool opens(qsizetype i) const
    {
        if (text.at(i) == u'"')
            return true;
        // Without the test for "=", the apostrophe in O'Brien would open a value. In name = 'Anna'
        // the first apostrophe opens one, the second does not, as it follows a letter.
        if (text.at(i) != u'\'')
            return false;
        qsizetype b = i - 1;
        while (b >= 0 && text.at(b) == u' ')
            --b;
        return b >= 0 && text.at(b) == u'=';
    }
    qsizetype nextOpening(qsizetype from) const
    {
        for (qsizetype i = qMax<qsizetype>(from, 0); i < text.size(); ++i)
            if (opens(i))
                return i;
        return -1;
    }
    // Whether the text before at leaves at inside a tag and outside quoted values and comments.
    bool inTagAt(qsizetype at) const
    {
        bool tag = false;
        QChar quote;
        for (qsizetype i = 0; i < at; ++i) {
            if (!quote.isNull()) {
                if (text.at(i) == quote)
                    quote = QChar();
            } else if (!tag && text.mid(i, 4) == QStringLiteral("<!--")) {
                const qsizetype close = text.indexOf(QStringLiteral("-->"), i + 4);
                // A comment left open, or one that reaches over at, hides it.
                if (close < 0 || close + 3 > at)
                    return false;
                // The loop's own step adds one more, so the scan resumes just behind "-->".
                i = close + 2;
            } else if (!tag)
                tag = text.at(i) == u'<';
            else if (opens(i))
                quote = text.at(i);
            else if (text.at(i) == u'>')
                tag = false;
        }
        return tag && quote.isNull();
    }
    qsizetype findStart(qsizetype from) const
    {
        for (;;) {
            const qsizetype at = find(start, from);
            if (at < 0 || !server)
                return at;
            const QChar c = at > 0 ? text.at(at - 1) : QChar(u' ');
            // In <a guid = "1" uid = "2"> the match inside guid is refused for the letter before
            // it, and the search goes on to the second key.
            if (at > 0 && !(c.isLetterOrNumber() || c == u'_' || c == u'-' || c == u'.' || c == u':') && inTagAt(at))
                return at;
            from = at + 1;
        }
    }
    qsizetype nextStart(qsizetype from) const
    {
        const qsizetype next = findStart(from);
        return next < 0 ? text.size() : next;
    }
    // 0 missing, 1 unterminated, 2 read.
    int quoted(qsizetype from, qsizetype bound, QString* value, qsizetype* close) const
    {
        const qsizetype open = nextOpening(from);
        if (open < 0 || open >= bound)
            return 0;
        // Only the opening has to lie before bound. The close may lie beyond it, and accept then
        // moves limit.
        const qsizetype end = text.indexOf(text.at(open), open + 1);
        if (end < 0)
            return 1;
        *value = text.mid(open + 1, end - open - 1);
        *close = end;
        return 2;
    }
    bool accept(int state, const QString& read, qsizetype close, QString* value, qsizetype* after)
    {
        if (state == 1)
            ended = true;
        if (state != 2)
            return false;
        *value = read;
        *after = close + 1;
        // The value ran over the start that limit pointed to, so the record now stops at the first
        // start behind the value. Otherwise records() would resume inside the value.
        if (close >= limit)
            limit = nextStart(close + 1);
        return true;
    }
    // Where nothing is read, value and after stay as they were, so the next search begins at the
    // same place.
    bool marked(const QString& marker, qsizetype from, qsizetype bound, QString* value, qsizetype* after)
    {
        if (ended)
            return false;
        const qsizetype at = find(marker, from);
        if (at < 0 || at >= bound)
            return false;
        QString read;
        qsizetype close = -1;
        const int state = quoted(at + marker.size(), bound, &read, &close);
        return accept(state, read, close, value, after);
    }

    QStringList records()
    {
        QStringList out;
        qsizetype pos = 0;
        while (!ended) {
            const qsizetype at = findStart(pos);
            if (at < 0)
                break;
            QString first;
            qsizetype close = -1;
            // The first value may lie anywhere in the rest of the text. If it is missing or
            // unterminated, reading stops with the records gathered so far.
            if (quoted(at + start.size(), text.size(), &first, &close) != 2)
                break;
            limit = nextStart(close + 1);
            QStringList fields{first};
            qsizetype after = close + 1;
            const qsizetype password = find(QStringLiteral("<pass"), after);
            // Names are sought only before the password element, so a missing name is not filled
            // from the password's own text.
            const qsizetype namesBound = password >= 0 && password < limit ? password : limit;
            QString value;
            if (server) {
                for (int i = 0; i < 2; ++i) {
                    value.clear();
                    marked(QStringLiteral("name text ="), after, namesBound, &value, &after);
                    fields.append(value);
                }
            } else {
                value.clear();
                if (!ended) {
                    QString read;
                    qsizetype c = -1;
                    const int state = quoted(after, namesBound, &read, &c);
                    accept(state, read, c, &value, &after);
                }
                fields.append(value);
            }
            QString type = QStringLiteral("clearText");
            QString secret;
            const qsizetype pass = ended ? -1 : find(QStringLiteral("<pass"), after);
            if (pass >= 0 && pass < limit) {
                const qsizetype open = nextOpening(pass + 5);
                if (open >= 0 && open < limit) {
                    type = importer::xmlPasswordType(text.mid(open + 1, 5));
                    marked(QStringLiteral("text ="), open + 1, limit, &secret, &after);
                }
            }
            // A record cut short by an open quote is still added, with empty strings for what was
            // not read.
            fields << type << secret;
            out.append(fields.join(u'\t'));
            pos = limit;
        }
        return out;
    }
};

// The normalisation as its steps are stated, each a replacement over the whole text.
inline QString normalise(QString text)
{
    text.replace(QStringLiteral("\\:"), QStringLiteral(":"));
    text.replace(QChar(0x2019), QChar(u'\''));
    text.remove(u'\r');
    text.remove(u'\n');
    text.replace(u'\t', u' ');
    // Two passes bring a run of up to four blanks down to one; five become three, then two. Tabs
    // are already blanks here and count in the run.
    for (int pass = 0; pass < 2; ++pass)
        text.replace(QStringLiteral("  "), QStringLiteral(" "));
    return text;
}

inline QStringList records(const QString& normalised, bool server)
{
    Scanner scanner{normalised, server ? QStringLiteral("uid = ") : QStringLiteral("<user name"), server};
    return scanner.records();
}

} // namespace xmltranscription
