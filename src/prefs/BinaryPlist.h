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

// What a binary list of that many bytes, that many of its objects read, may cost once read, so that the memory and
// the time its reading takes stay a small multiple of its size: the bytes its node tree may hold, and the characters
// of the XML text the document keeps beside it. Each object read may cost what an entry of its own costs; a list
// whose shared objects would make more (a reference costs a byte or two in the file, an entry of the tree some
// hundred bytes, a line of its text as many tabs as it is deep) is refused as damaged. The bounds hold the reader and
// the writer alike: the writer writes no list that the reader would refuse.
qint64 treeBound(qint64 fileBytes, qint64 objects = 0);
qint64 textBound(qint64 fileBytes, qint64 objects = 0);

// What the reader counted as it read: the bytes of the tree (what the node keeps, or more where a dictionary gave a
// key twice), the characters of its XML text, line ends and the document's header and closing lines included (at
// least the length of xmlText of it: a dictionary or an array is counted with an opening and a closing line), and
// the deepest level a container stands at (the top 0), and the objects read, each place of the file once.
struct Counted
{
    qint64 treeBytes = 0;
    qint64 textCharacters = 0;
    int deepest = 0;
    qint64 objects = 0;
};

// Whether a list of fileBytes bytes that reads to what was counted is within the bounds: nested no deeper than
// plistDict::MaxDepth, its tree and its text within treeBound and textBound of its size and the objects read.
bool holds(const Counted& counted, qint64 fileBytes);

// What the reader counts for a tree, as it counts it when it reads the tree from a file that shares nothing (the
// objects those the writer writes).
Counted countOf(const plistDict& top);

// The bytes a node tree holds in memory, as the reader counts them against treeBound: each node its own size, each
// entry its place in the node's tables and the texts of its key and value.
qint64 treeBytes(const plistDict& top);

// Reads a binary property list into a new node tree whose root is the top object (a dictionary or an array,
// named "root"). nullptr, with the reason in error, when the bytes are no binary property list this reader takes,
// or when its tree or its text would hold more than their bounds. counted receives what was counted as far as the
// list was read.
std::unique_ptr<plistDict> read(const QByteArray& bytes, QString* error = nullptr, Counted* counted = nullptr);
// The binary property list of a tree: its root node is the top object. Empty, with the reason in error, when the
// list would not be read back whole: nested deeper than plistDict::MaxDepth, or its tree or text past the bounds of
// the size it is written in.
QByteArray write(const plistDict& top, QString* error = nullptr);
// The first key or text of the tree that a list of the form named could not give back, in the words of a refused
// save ("" when every one comes back). A text holding a byte of a file name that is no UTF-8 (a lone surrogate,
// kit/FileName.h) cannot stand in a binary list, whose strings are whole characters (plistlib and this reader refuse
// such a file); XML keeps it as the name's bytes, all but a text whose lone surrogates no name's decoding makes.
QString unwritableText(const plistDict& top, bool binary);
// The XML property-list text of a tree, as the document saves it (UTF-8, lines ended by line feeds).
QByteArray xmlText(const plistDict& top);

} // namespace prefs::bplist
