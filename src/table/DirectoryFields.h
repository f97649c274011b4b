#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// The fields of a directory import file's records as the table keeps them. The import's reader leaves a record's
// escapes in its row (an escaped colon is "<colon>" and an escaped line break the stored form, a backslash before
// the line feed, as for every source); the table build takes them back here, so that the table holds each value as
// the directory holds it, in the form in which the exports read it back: an export that writes the table then gives
// the directory the very values it was read from.
namespace usertable {

// How the exports read a heading's values, and so how a field is kept in the table.
enum class FieldForm {
    Single,  // one value
    List,    // several values split at "," (the short names, keywords, e-mail addresses): see listText
    Comment, // one value, of which the exports take "\," as a comma: a backslash before a comma is doubled
    Colons,  // one value, of which the exports take "\:" as a colon (Weblog URI): a backslash before a colon doubled
    ListOfColons, // several values, each as Colons (IM Handle)
};

// The form of a heading's fields (Single for headings the table does not know).
FieldForm fieldFormFor(const QString& heading);

// The values of a field as the record holds them: split at every unescaped ",", each with its escapes taken back.
// An empty field is one empty value.
QStringList fieldValues(QStringView field);

// One value with its escapes taken back: "\\" a backslash, and a backslash before ",", ":", ";", TAB or CR that
// character (as the directory's import tool reads them); a backslash before a line feed stays (the stored line
// break), and so does a backslash before anything else.
QString unescapedValue(QStringView field);

// Several values as one text of a list heading, the form the exports split again: the values joined by ",", a
// comma inside a value written "\,". A run of backslashes before a comma, and at the end of a value that another
// follows, is doubled, so that "\\" there reads back as one backslash and never as the escape of the comma.
QString listText(const QStringList& values);

// A field as the table keeps it under a heading of the given form.
QString tableValue(QStringView field, FieldForm form);

} // namespace usertable
