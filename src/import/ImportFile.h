#pragma once

#include <QString>

#include <functional>

// The road of one chosen or exported file through the import command, from opening it to the hand-over; the
// command around it does the window work.
namespace importer {

enum class FileRoad {
    Ended,     // nothing to show: the file could not be opened, or a problem was alerted
    Xml,       // the XML reader took the file over
    Delimited, // the hand-over globals hold the delimited source; the import window comes next
};

// Reads the file at path in the encoding that Module1::importfileencoding names:
//   - a file that cannot be opened ends the road silently, with nothing of the previous import changed;
//   - a file that is not text or is too large ends it with an alert, also with nothing changed;
//   - otherwise the common start runs (importer::beginFileSource, then commonStartShown for the window's part),
//     the XML marker on the first line sends the file to the XML reader, and any other file is read as a
//     delimited source and handed over. Rows joined by quoted fields, NULs left out of rows and bytes not valid in
//     the encoding are alerted as one caution; the rows stay.
FileRoad importFile(const QString& path, const std::function<void()>& commonStartShown);

// Reads the delimited source last handed over again under the delimiter chosen in the import window (",", TAB, ";"
// or ":"), quotes and all, when its rows may depend on it (it is no directory import file and holds a quote that
// may open a field): Module1::tline and numofusers get the new rows, the delimiter and the header option stay as
// chosen. Its quoted joins and NULs are alerted again; a file that can no longer be read is alerted and its rows are
// left as they were. True when the rows were replaced.
bool rereadDelimited(const QString& delimiter);

// Nothing is to be read again: the source was a temporary file, or another source followed.
void forgetDelimitedSource();

} // namespace importer
