#pragma once

#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>

// How a value of the user table becomes a value of a directory import file. The table keeps a line break inside a
// value as itself (a quoted field's) or in its stored form, a backslash before the line feed (an escaped line break
// of the import, and an imported "<linefeed>", are kept so); the directory value is the text the stored form stands
// for, with the file's escape before every character that the file gives
// a meaning to. Every export that writes for the directory takes its values through appendDirectoryValue, so one
// table value reaches the directory as the same text whichever export wrote it.
namespace exportcommon {

class RecordText;

// The per-row tags of a value filled in for one account (repeat number 0 in single mode), with escaping off
// (Module1::preplace), so "<colon>" is a colon and "<linefeed>" a line feed. The stored form is left as it is.
QString tagsFilled(const QString& text, int row, int repeatNo);

// A value of the user table as the text it stands for. The import keeps an escaped colon of its source as the marker
// "<colon>" (in any case), which stands for ":"; nothing else in a value is read, so tag text a roster brings stays
// text in every export ("ab<tab>cd" is those eight characters).
QString tableText(const QString& value);

// The administrator's text of a setting filled for one account: its per-row tags filled (tagsFilled), once, and the
// table values they inserted taken as tableText gives them. The values are never read for tags.
QString templateText(const QString& text, int row, int repeatNo);

// The text a stored value stands for: every backslash-line feed pair becomes a plain line feed.
QString storedText(QStringView stored);

// A value with its tags filled and its stored form taken back: storedText(tagsFilled(text, row, repeatNo)). For a
// value that is not written straight into a directory file (a path inside an XML fragment, say).
QString filled(const QString& text, int row, int repeatNo);

// The characters a directory import file gives a meaning to, and the escape character put before them.
class DirectoryEscapes
{
public:
    // The escape character, before itself and every character of special.
    DirectoryEscapes(QChar escape, QStringView special);
    // The users file's, declared by its header "0x0A 0x5C 0x3A 0x2C": "\" before "\", ":", ",", line feed and
    // carriage return.
    static const DirectoryEscapes& usersFile();

    QChar escape() const { return m_escape; }
    bool escapes(QChar c) const { return c.unicode() < m_special.size() && m_special[c.unicode()]; }

private:
    QChar m_escape;
    std::array<bool, 256> m_special{};
};

// A table value as a directory value, appended to out: its stored form taken back (storedText), then escaped.
void appendDirectoryValue(QString& out, QStringView value,
                          const DirectoryEscapes& escapes = DirectoryEscapes::usersFile());
void appendDirectoryValue(RecordText& out, QStringView value);
// Several table values of one attribute in the users file's form, each as appendDirectoryValue gives it, joined by
// ","; empty values are kept as they stand.
void appendDirectoryValues(QString& out, const QStringList& values);
void appendDirectoryValues(RecordText& out, const QStringList& values);

} // namespace exportcommon
