#pragma once

#include "import/DelimitedReader.h"

#include <QString>
#include <QStringList>

#include <functional>

// The import hand-over: what the import command and its readers leave in the Module1 globals for the import window
// and the table builder, and the seams through which the neighbouring parts of the import plug in.
namespace importer {

// The common start of every file source, once its file has been opened: Module1::ImportedFileName and
// ImportedShellPath name the file, Module1::numofusers is 0 and Module1::hasusers false. The user table and the
// grid are left as they are.
void beginFileSource(const QString& path);

// The first line of an XML user export, compared ignoring case and nothing else: <?xml version="1.0"?>, or the
// same declaration naming its encoding (<?xml version="1.0" encoding="ISO-8859-1"?>), with no other blank.
bool isXmlMarker(const QString& firstLine);

// Hands a delimited source over: Module1::IsXML false, Module1::tline the rows (element 0 empty),
// Module1::numofusers their number, and the delimiter and header option as the layout hints tell (a
// directory-service file ":" with its first row a header, else TAB, else ";", else both unchanged).
void handOverDelimited(const LayoutHints& hints, QStringList rows);

// The rows of the same source read again under the delimiter chosen: Module1::tline and numofusers (and whether the
// rows are a directory import file's) as the new reading gives them; the delimiter and header option are left alone.
void replaceDelimitedRows(const LayoutHints& hints, QStringList rows);

// The row viewer of the import window: which source line it shows and its fields.
struct RowView
{
    int minimum = 1; // the scroll bar's range
    int maximum = 0;
    int value = 0;      // the scroll bar's value after it has been clamped to the range
    int line = 0;       // the element of Module1::tline shown; 0 when there is no line
    QStringList fields; // one entry per field of that line, an escaped colon shown as "\:"
    QString label;      // "Row: 3 of 57"
};

// The view for the scroll bar's value over the current source lines, delimiter and header option; the lines may
// hold quoted fields unless they are a directory import file's records (Module1::DirectoryFileRows).
RowView rowView(const QStringList& tline, const QString& delim, bool ignoreFirstLine, int scrollValue);

// The fields of a line as the viewer shows them: split at every delim, consecutive delimiters giving empty fields;
// with quoted, a quoted field is one field without its quotes (kit::splitQuoted), as the table build reads it; with
// escaped, a delimiter after a backslash ends no field (kit::splitEscaped), as the table build reads a directory
// import file's records; every "<colon>" shown as a backslash and a colon.
QStringList viewerFields(const QString& line, const QString& delim, bool quoted = false, bool escaped = false);

// ---- Seams to the neighbouring parts -----------------------------------------------------------------------------

// The table build that the import window's Import button starts, given the rows of the importing list (one heading
// per source column, "<ignore>" for a skipped one). It reads the hand-over globals and returns true when the table
// it built holds users. Until the table builder installs itself, the default only records the hand-over (see
// lastHandOver()) and returns true.
using TableBuilder = std::function<bool(const QStringList& importingFields)>;
void setTableBuilder(TableBuilder builder);
bool buildTable(const QStringList& importingFields);

// What the import handed to the table build the last time it was asked for one.
struct HandOverRecord
{
    int builds = 0;
    QStringList importingFields;
    QStringList tline;
    int numofusers = 0;
    QString delim;
    bool ignoreFirstLine = false;
    bool IsXML = false;
    QString ImportedFileName;
    QString ImportedShellPath;
};
const HandOverRecord& lastHandOver();
// The default table build: records the hand-over and reports success.
bool recordHandOver(const QStringList& importingFields);

// The other sources of the import command. Each is empty until its reader installs it; an empty one ends the
// command quietly.
struct SourceReaders
{
    // Reads an XML user export (its first line is the XML marker) and builds the table from it.
    std::function<void(const QString& path)> readXml;
    // Exports the users of the directory node into a temporary file and gives its path ("" when nothing was
    // written); the import command reads it like a chosen file and deletes it afterwards.
    std::function<QString()> exportDirectoryNode;
    // Imports a folder tree: 3 user folders, 4 group folders holding user folders.
    std::function<void(int ich)> importFolderTree;
};
SourceReaders& sourceReaders();

} // namespace importer
