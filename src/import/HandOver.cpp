/*
 * Moves an opened source into the Module1 globals, shows its lines in the row viewer and passes
 * the import on to the table build. A file source starts with beginFileSource; handOverDelimited
 * or handOverXml then stores the lines in tline, where element 0 is an empty placeholder and the
 * first line has index 1. replaceDelimitedRows swaps in a new reading of the same delimited
 * source. The table builder, the last hand-over record and the source readers are function-local
 * statics, shared across the process.
 */
#include "import/HandOver.h"

#include "accounts/Module1.h"
#include "import/XmlUserExport.h"
#include "kit/CoopThread.h"
#include "kit/KitString.h"
#include "kit/QuotedFields.h"

#include <QFileInfo>

namespace importer {

namespace {

TableBuilder& builder()
{
    // Starts as an empty function, which buildTable takes as the sign to use recordHandOver.
    static TableBuilder b;
    return b;
}

HandOverRecord& record()
{
    static HandOverRecord r;
    return r;
}

} // namespace

void beginFileSource(const QString& path)
{
    const QFileInfo info(path);
    Module1::ImportedFileName = info.fileName();
    Module1::ImportedShellPath = info.absoluteFilePath();
    Module1::numofusers = 0;
    Module1::hasusers = false;
}

bool isXmlMarker(const QString& firstLine)
{
    static const QString marker = QStringLiteral("<?XML version=\"1.0\"?>");
    if (kit::Same(firstLine, marker))
        return true;
    // The same declaration naming its encoding: <?xml version="1.0" encoding="ISO-8859-1"?>.
    static const QString head = QStringLiteral("<?XML version=\"1.0\" encoding=");
    // The 4 stands for two quotation marks and "?>". It leaves name at least two characters long,
    // so front and back below are valid; an empty encoding passes here and is refused by the size
    // test that follows.
    if (firstLine.size() < head.size() + 4 || !kit::Same(firstLine.left(head.size()), head) ||
        !firstLine.endsWith(QLatin1String("?>")))
        return false;
    // Cuts off the head and the closing "?>". For encoding="ISO-8859-1"?> the 12 characters
    // "ISO-8859-1" remain, quotation marks included. A blank before "?>" would become the last
    // character and fail the quote comparison.
    const QStringView name = QStringView(firstLine).sliced(head.size(), firstLine.size() - head.size() - 2);
    const QChar quote = name.front();
    if ((quote != u'"' && quote != u'\'') || name.back() != quote || name.size() < 3)
        return false;
    // isLetterOrNumber accepts letters of other scripts too, so the bound 0x80 narrows it to
    // ASCII.
    for (const QChar c : name.sliced(1, name.size() - 2)) {
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != u'-' && c != u'_' && c != u'.')
            return false;
    }
    return true;
}

void handOverDelimited(const LayoutHints& hints, QStringList rows)
{
    // The present delimiter goes in as the fallback for hints that settle none.
    Module1::delim = delimiterFor(hints, Module1::delim);
    if (hints.directoryService)
        Module1::ignoreFirstLine = true;
    replaceDelimitedRows(hints, std::move(rows));
}

void replaceDelimitedRows(const LayoutHints& hints, QStringList rows)
{
    Module1::IsXML = false;
    Module1::DirectoryFileRows = hints.directoryFile;
    // The caller's element 0 is overwritten, so its first line must already stand at index 1. A
    // list of 4 elements gives 3 users; an empty list becomes the lone placeholder and gives 0.
    // hasusers is left as it was.
    if (rows.isEmpty())
        rows.append(QString());
    rows[0] = QString();
    Module1::tline = std::move(rows);
    Module1::numofusers = int(Module1::tline.size() - 1);
}

QStringList viewerFields(const QString& line, const QString& delim, bool quoted, bool escaped)
{
    // The order of the cases matters: without a delimiter the line is one field, and one longer
    // than a character gets the plain split, because the other two splitters are given a single
    // character. When both flags are set, escaped wins over quoted.
    QStringList fields = delim.isEmpty()     ? QStringList{line}
                         : delim.size() != 1 ? kit::Split(line, delim)
                         : escaped           ? kit::splitEscaped(line, delim.at(0))
                         : quoted            ? kit::splitQuoted(line, delim.at(0))
                                             : kit::Split(line, delim);
    for (QString& field : fields) {
        if (field.contains(colonTag(), Qt::CaseInsensitive))
            field = kit::ReplaceAll(field, colonTag(), QStringLiteral("\\:"));
        kit::YieldToNextThread();
    }
    return fields;
}

RowView rowView(const QStringList& tline, const QString& delim, bool ignoreFirstLine, int scrollValue)
{
    RowView view;
    // Element 0 is no source line, so the last index is also the number of lines.
    const int last = int(tline.size()) - 1;
    view.maximum = last;
    view.minimum = ignoreFirstLine ? 2 : 1;
    if (last < 1) {
        // No source line at all: an empty viewer.
        view.minimum = view.maximum = view.value = 0;
        view.label = QStringLiteral("Row: 0 of 0");
        return view;
    }
    // One line with the header option on gives minimum 2 and maximum 1, a range qBound must not
    // get. The maximum is raised to 2 and value becomes 2, while line and label fall back to the
    // single line, "Row: 1 of 1".
    if (view.maximum < view.minimum)
        view.maximum = view.minimum;
    // With 57 lines and the header option on, a scroll value of 0 becomes 2 and the label reads
    // "Row: 2 of 57".
    view.value = qBound(view.minimum, scrollValue, view.maximum);
    view.line = last >= 2 ? view.value : 1;
    // A directory import file's header is plain text; its records keep their escapes.
    const bool record = Module1::DirectoryFileRows && view.line >= 2;
    view.fields = viewerFields(tline.at(view.line), delim, !Module1::DirectoryFileRows, record);
    const int shownValue = last >= 2 ? view.value : 1;
    const int shownMaximum = last >= 2 ? view.maximum : 1;
    view.label = QStringLiteral("Row: %1 of %2").arg(shownValue).arg(shownMaximum);
    return view;
}

void setTableBuilder(TableBuilder b)
{
    builder() = std::move(b);
}

bool buildTable(const QStringList& importingFields)
{
    // An installed builder replaces the recording, so lastHandOver stays unchanged unless that
    // builder calls recordHandOver itself.
    if (builder())
        return builder()(importingFields);
    return recordHandOver(importingFields);
}

const HandOverRecord& lastHandOver()
{
    return record();
}

bool recordHandOver(const QStringList& importingFields)
{
    // The values are copied, so later changes to the globals do not alter the record. builds goes
    // up by one per call and tells two equal hand-overs apart.
    HandOverRecord& r = record();
    ++r.builds;
    r.importingFields = importingFields;
    r.tline = Module1::tline;
    r.numofusers = Module1::numofusers;
    r.delim = Module1::delim;
    r.ignoreFirstLine = Module1::ignoreFirstLine;
    r.IsXML = Module1::IsXML;
    r.ImportedFileName = Module1::ImportedFileName;
    r.ImportedShellPath = Module1::ImportedShellPath;
    return true;
}

SourceReaders& sourceReaders()
{
    static SourceReaders readers;
    return readers;
}

void handOverXml(const XmlUserExport& source)
{
    Module1::IsXML = true;
    Module1::isXxML = source.serverLayout;
    Module1::DirectoryFileRows = false;
    // An XML export has no header record; a header option left over from an earlier source would drop a user.
    Module1::ignoreFirstLine = false;
    // Takes the same shape as delimited rows: two records give three elements and numofusers 2.
    // Unlike replaceDelimitedRows, this also settles hasusers.
    QStringList tline;
    tline.reserve(source.records.size() + 1);
    tline.append(QString());
    tline.append(source.records);
    Module1::tline = std::move(tline);
    Module1::numofusers = int(source.records.size());
    Module1::hasusers = !source.records.isEmpty();
}

QString noXmlUsersMessage()
{
    return QStringLiteral("Unable to find any user data in this XML file.");
}

} // namespace importer
