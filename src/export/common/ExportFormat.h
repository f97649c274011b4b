#pragma once

#include "accounts/Module1.h"
#include "kit/AsideFile.h"
#include "kit/FolderItem.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <exception>
#include <memory>
#include <vector>

// The directory import file as the users export writes it: header lines, and values in the escape form that the
// users file and the groups file declare ("0x0A 0x5C 0x3A 0x2C": records end in a line feed, "\" escapes, ":"
// separates attributes, "," separates the values of one attribute). Every value goes through escapeValue before
// it is joined into a record, so no character of a value can end a field, add a value or end the record.
namespace exportcommon {

// The header line of the users file (47 attributes, 1466 characters) and of the groups file (7 attributes, 269
// characters), without a line end.
const QString& usersHeader();
const QString& groupsHeader();
constexpr int UsersFieldCount = 47;
constexpr int GroupsFieldCount = 7;

// A record line being built, in a buffer kept from record to record. Its appends are inline: a file of 200,000
// records makes some ten million of them, and each of QString's own is a library call with its checks.
class RecordText
{
public:
    void clear() { m_size = 0; }
    void append(QStringView text)
    {
        reserveMore(text.size());
        std::copy(text.utf16(), text.utf16() + text.size(), m_units.get() + m_size);
        m_size += text.size();
    }
    void append(QChar c)
    {
        reserveMore(1);
        m_units[std::size_t(m_size++)] = c.unicode();
    }
    // Appends a copy of the record's first n units.
    void appendHead(qsizetype n)
    {
        reserveMore(n);
        std::copy(m_units.get(), m_units.get() + n, m_units.get() + m_size);
        m_size += n;
    }
    // Room for n units in all; room that is never written costs no memory pages.
    void reserve(qsizetype n) { reserveMore(n - m_size); }
    qsizetype size() const { return m_size; }
    QStringView view() const { return QStringView(m_units.get(), m_size); }
    QString toString() const { return view().toString(); }

private:
    void reserveMore(qsizetype n)
    {
        if (m_size + n > m_capacity)
            grow(n);
    }
    // Out of line, so that the appends stay small enough to be inlined: the buffer grows a few times a file.
    void grow(qsizetype n);
    std::unique_ptr<char16_t[]> m_units;
    qsizetype m_size = 0;
    qsizetype m_capacity = 0;
};

// The characters the users file escapes below 64 (line feed, carriage return, "," and ":"), one bit each; the
// backslash is the only one above.
constexpr quint64 EscapedBelow64 =
    (quint64(1) << u'\n') | (quint64(1) << u'\r') | (quint64(1) << u',') | (quint64(1) << u':');
inline bool needsEscape(QChar c)
{
    const char16_t u = c.unicode();
    return u < 64 ? (EscapedBelow64 >> u) & 1 : u == u'\\';
}

// One value in the escaped form: a backslash before every "\", ":", ",", line feed and carriage return. A tab and
// every other character stand for themselves.
QString escapeValue(QStringView value);
// Appends the escaped value to a record being built.
void appendEscaped(QString& record, QStringView value);
void appendEscaped(RecordText& record, QStringView value);
// Several values of one attribute: each escaped, joined by ",". Empty values are kept as they stand (",ann" is an
// empty value and "ann", as the directory import tool reads it), so only an empty list gives an empty field.
void appendValues(QString& record, const QStringList& values);
void appendValues(RecordText& record, const QStringList& values);
// The same for a text split at every "," (no "\," in it), without a list of its values.
void appendSplitValues(RecordText& record, QStringView text);

// The values of a multi-valued text as the administrator writes it: split at every ",", where "\," stands for a
// comma inside a value. Before a comma two backslashes stand for one ("a\\\,b" is the one value "a\,b", "a\\,b"
// the values "a\" and "b"); a backslash anywhere else is text. The values are not trimmed, and empty ones are kept.
QStringList splitValues(const QString& text);

// The number of fields of a record: its unescaped ":" plus one. An escape at the very end counts as text.
int fieldCount(QStringView record);

// Text inserted into the XML fragments of a value (the home directory's URL and path, the mail attribute's
// forward address): "&", "<" and ">" become entities, so the inserted text cannot close or open an element.
QString xmlEscaped(const QString& text);

// Queues the alert of an export file that cannot be created: "Unable to create the file.", with the folder it was
// to be written in and, when given, the system's reason.
void alertCannotCreate(const kit::FolderItem& file, const QString& reason = {});

// The note that an export wrote nothing, naming each file it would have written: the earlier file is as it was, or
// there still is none.
QString unwrittenNote(const QList<kit::FolderItem>& files);
// Queues that note for a stopped export.
void alertStoppedUnwritten(const QList<kit::FolderItem>& files);

// A directory import file being written: UTF-8 without a byte-order mark, every line ended by a line feed. It is
// written aside and put in place of an earlier file of that name only by commit(); dropping it without commit()
// leaves the earlier file as it was.
class RecordFile
{
public:
    // mode: the file's permission bits. By default for its owner alone (the users file holds passwords); a file
    // that holds no secret passes kit::AsideFile::KeepMode, so that it keeps the bits of the file it replaces (a
    // new one gets the umask's).
    bool open(const QString& path, QString* error, int mode = 0600);
    // The line in UTF-8 as QString::toUtf8 gives it (a lone surrogate becomes "?"), and a line feed.
    void writeLine(QStringView line);
    void writeLine(const QString& line) { writeLine(QStringView(line)); }
    bool commit(QString* error);
    // commit() in two steps, for files that go in place together (AsideFile::stage, AsideFile::place).
    bool stage(QString* error);
    bool place(QString* error);
    void cancel();

private:
    // Appends line in UTF-8 to the buffer.
    void encode(QStringView line);
    void flush();

    std::unique_ptr<kit::AsideFile> m_file;
    QByteArray m_buffer;
    bool m_failed = false;
};

} // namespace exportcommon
