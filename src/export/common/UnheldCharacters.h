#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

// The characters a directory record cannot hold: the control characters but tab, line feed and carriage return
// (NUL, VT and FF among them, which some databases write for a line break inside a field), and DEL. The directory
// import file has no escape for them, and the directory's import tool refuses a whole file that holds one; so an
// export that finds one in a record writes no file and says which account and which attribute hold it.
namespace exportcommon {

inline bool heldInRecord(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x20 && u != 0x7F) || u == u'\t' || u == u'\n' || u == u'\r';
}

// The first character of a record that it cannot hold: its field (0 for the first, counted at every separator
// that the escape character does not precede) and its code. field is -1 for a record that holds none.
struct UnheldCharacter
{
    int field = -1;
    char16_t code = 0;
};
UnheldCharacter unheldCharacter(QStringView record, QChar separator = u':', QChar escape = u'\\');

// The attribute of field k of a directory import file's header line, as a message names it: "Comment" for
// "dsAttrTypeStandard:Comment", a native attribute with its prefix; "field k + 1" where the header names none.
QString headerAttribute(QStringView header, int field);

// Why a record was not written: whose (an account, a group, as the message names it) holds the character in the
// attribute, which no directory record can hold, and what to do about it.
QString unheldExplanation(const QString& whose, const UnheldCharacter& unheld, QStringView header);

} // namespace exportcommon
