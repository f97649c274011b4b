#pragma once

#include "prefs/PlistDict.h"

#include <QByteArray>
#include <QString>

#include <memory>

// Binary property lists ("bplist00") converted in process, in both directions, to and from the node tree that the
// property-list document holds. Values keep the node's text forms: dates are written as the node's local date text,
// data as Base64, reals in their shortest decimal form.
namespace prefs::bplist {

// The bytes begin with "bplist" (letter case ignored), the mark of a binary property list.
bool isBinary(const QByteArray& head);

// What a binary list of that many bytes may cost once read, so that the memory and the time its reading takes stay
// a small multiple of its size: the bytes its node tree may hold, and the characters of the XML text the document
// keeps beside it. A list whose shared objects would make more (a reference costs a byte or two in the file, an
// entry of the tree some hundred bytes, a line of its text as many tabs as it is deep) is refused as damaged.
qint64 treeBound(qint64 fileBytes);
qint64 textBound(qint64 fileBytes);

// The bytes a node tree holds in memory, as the reader counts them against treeBound: each node its own size and the
// first storage of its tables, each entry its place in them and the texts of its key and value.
qint64 treeBytes(const plistDict& top);

// What the reader counted as it read: the bytes of the tree (treeBytes of it, or more where a dictionary gave a key
// twice) and the characters of its XML text, line ends and the document's header and closing lines included (at
// least the length of xmlText of it: a dictionary or an array is counted with an opening and a closing line).
struct Counted
{
    qint64 treeBytes = 0;
    qint64 textCharacters = 0;
};

// Reads a binary property list into a new node tree whose root is the top object (a dictionary or an array,
// named "root"). nullptr, with the reason in error, when the bytes are no binary property list this reader takes,
// or when its tree or its text would hold more than their bounds. counted receives what was counted as far as the
// list was read.
std::unique_ptr<plistDict> read(const QByteArray& bytes, QString* error = nullptr, Counted* counted = nullptr);
// The binary property list of a tree: its root node is the top object.
QByteArray write(const plistDict& top);
// The XML property-list text of a tree, as the document saves it (UTF-8, lines ended by line feeds).
QByteArray xmlText(const plistDict& top);

} // namespace prefs::bplist
