#pragma once

#include "export/text/DirectoryHeader.h"
#include "kit/FolderItem.h"

#include <QString>
#include <QStringList>

class QIODevice;

#include <optional>

// An export preset: one whole custom text export set-up as a small text file in "Export Presets", named by the
// preset. Its lines, UTF-8, each ended by a line feed:
//   1  the field delimiter (a tab, ",", ":" or ";") and the line-ending letter: "C" carriage returns, "L" line
//      feeds, "B" both
//   2  the first user ID, a whole number ("" for 0)
//   3, 4  empty
//   5  the header line ("" for none)
//   6… one column per line, in column order ("<First Name>", "<empty>", a template)
// The reader takes what a file holds, also one edited by hand: lines may end in LF, CRLF or a bare CR, missing lines
// count as empty, and empty column lines are skipped.
namespace textexport {

struct ExportPreset
{
    // The delimiter radio line 1's first character ticks: Tab, Colon, Comma, Semicolon; None leaves the radios.
    FieldDelimiter delimiter = FieldDelimiter::None;
    // Line 1's last character: "B" Both, "L" Line Feeds (any letter case), anything else Carriage Returns.
    LineEnding ending = LineEnding::CarriageReturns;
    // Line 2's numeric value, when it is greater than 0.
    std::optional<double> firstUserId;
    QString header;
    QStringList columns;
    // How many lines were read, and whether the file was read to its end. A read that failed part-way gives only
    // the lines before the failure; the lines it never reached leave the window's values as they are.
    int linesRead = 0;
    bool readThrough = false;
};

// The file's text for a set-up: the stored delimiter, the ticked line-ending radio, the first user ID, the header
// field and the column rows. A header is written on one line and a column without line breaks or tabs, so that
// neither can spill into the lines that follow.
QString exportPresetText(const QString& delimiter, LineEnding ending, double firstUserId, const QString& header,
                         const QStringList& columns);

// Writes the preset aside and puts it in place whole, so a failure leaves the old file as it was.
bool writeExportPreset(const kit::FolderItem& file, const QString& text, QString* error = nullptr);
// Reads a preset file; false when it cannot be opened or read through (what was read before stays in *preset). A
// link another account made at its name is not read (kit/OwnFile.h): *refusal (when given) receives the words.
bool readExportPreset(const kit::FolderItem& file, ExportPreset* preset, QString* refusal = nullptr);
// The same from a device the caller keeps open.
bool readExportPreset(QIODevice* device, ExportPreset* preset);

// The file of a named preset in the preset folder: an invalid item for "None" (in any letter case) and for a name
// that cannot be a file directly inside that folder (one holding "/" or a control character, or beginning with
// "."), so that no preset name leads out of the folder.
kit::FolderItem exportPresetFile(const kit::FolderItem& folder, const QString& name);
bool isNoneChoice(const QString& menuText);

} // namespace textexport
