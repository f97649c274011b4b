#pragma once

#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>

// The fields of a delimited row as spreadsheets write them: a field that starts with a double quote runs to the
// matching quote, "" inside it stands for one quote, and it may hold the delimiter (and the row's stored line
// breaks). A quote anywhere else is text, and so is the opening quote of a field whose matching quote never comes.
namespace kit {

// The position of the matching quote of a quoted field that opens at start (row[start] is a quote), or -1 when the
// row has none.
qsizetype closingQuote(QStringView row, qsizetype start);

// The end of the field that begins at start: the position of the delimiter that ends it, or the row's size.
qsizetype quotedFieldEnd(QStringView row, qsizetype start, QChar delimiter);

// The value of one field as quotedFieldEnd bounds it: a quoted field without its quotes, each "" one quote, and any
// text after its closing quote kept as it stands; any other field as it stands.
QString quotedFieldValue(QStringView field);

// Every field of a row, each as quotedFieldValue gives it; a row without a delimiter is one field.
QStringList splitQuoted(QStringView row, QChar delimiter);

// The fields of a row whose backslashes escape the character after each (a directory import file's record): split at
// every delimiter that no backslash escapes; the fields keep their escapes.
QStringList splitEscaped(QStringView row, QChar delimiter);

} // namespace kit
