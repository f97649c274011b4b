#pragma once

#include "prefs/PlistDict.h"

#include <QByteArray>
#include <QString>

#include <memory>

// Binary property lists ("bplist00") converted in process, in both directions, to and from the XML form that the
// property-list document reads and writes. Values keep the node's text forms: dates are written as the node's
// local date text, data as Base64, reals in their shortest decimal form.
namespace prefs::bplist {

// The bytes begin with "bplist" (letter case ignored), the mark of a binary property list.
bool isBinary(const QByteArray& head);

// The most characters of text the tree of a binary list of that many bytes may hold, keys and a part for each entry
// counted; the reader refuses as damaged a list whose shared objects would make more.
qint64 textBound(qint64 fileBytes);

// Reads a binary property list into a new node tree whose root is the top object (a dictionary or an array,
// named "root"). nullptr, with the reason in error, when the bytes are no binary property list this reader takes.
std::unique_ptr<plistDict> read(const QByteArray& bytes, QString* error = nullptr);
// The binary property list of a tree: its root node is the top object.
QByteArray write(const plistDict& top);
// The XML property-list text of a tree, as the document saves it (UTF-8, lines ended by line feeds).
QByteArray xmlText(const plistDict& top);

// Convert the file at path in place, each written aside and put in place whole. A file already in the target
// form is left as it is. False, with the reason in error, when the file cannot be read, converted or written.
bool convertToXml(const QString& path, QString* error = nullptr);
bool convertToBinary(const QString& path, QString* error = nullptr);

} // namespace prefs::bplist
