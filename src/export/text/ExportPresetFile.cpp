/*
 * Turns a custom text export set-up into the numbered lines of a preset and back, and moves that
 * text to and from disk. exportPresetText composes what writeExportPreset stores; both
 * readExportPreset overloads pass through readLines, which hands each line to takeLine with its
 * number. A line's position alone gives its meaning, so exportPresetText and takeLine must change
 * together.
 */
#include "export/text/ExportPresetFile.h"

#include "export/text/TextSettings.h"
#include "import/ImportPreset.h"
#include "kit/KitString.h"
#include "kit/OwnFile.h"
#include "kit/TextStream.h"

#include <QFile>

namespace textexport {

namespace {

QChar endingLetter(LineEnding ending)
{
    if (ending == LineEnding::CarriageReturns)
        return u'C';
    if (ending == LineEnding::LineFeeds)
        return u'L';
    // None has no letter of its own and shares "B", so it reads back as Both.
    return u'B';
}

FieldDelimiter delimiterOfLine(const QString& line)
{
    // An empty line is mapped to a null character, which keeps front() from being called on it and
    // ends in None. A line holding only the letter "C", written for an empty delimiter, ends there
    // too.
    switch (line.isEmpty() ? u'\0' : line.front().unicode()) {
    case u'\t':
        return FieldDelimiter::Tab;
    case u':':
        return FieldDelimiter::Colon;
    case u',':
        return FieldDelimiter::Comma;
    case u';':
        return FieldDelimiter::Semicolon;
    default:
        return FieldDelimiter::None;
    }
}

LineEnding endingOfLine(const QString& line)
{
    // Looks at the last character independently of delimiterOfLine: "\tL" gives Tab and Line
    // Feeds, while a lone "," gives Comma and Carriage Returns.
    const QChar last = line.isEmpty() ? QChar() : line.back().toUpper();
    if (last == u'B')
        return LineEnding::Both;
    if (last == u'L')
        return LineEnding::LineFeeds;
    return LineEnding::CarriageReturns;
}

// Takes one line of a preset into the set-up, by its number (from 1).
void takeLine(ExportPreset& preset, int number, const QString& line)
{
    if (number == 1) {
        preset.delimiter = delimiterOfLine(line);
        preset.ending = endingOfLine(line);
    } else if (number == 2) {
        const double id = fieldNumber(line);
        // A stored 0 stays unset and does not come back as a value.
        if (id > 0)
            preset.firstUserId = id;
    } else if (number == 5) {
        preset.header = line;
    } else if (number > 5 && !line.isEmpty()) {
        preset.columns.append(storedColumnText(line));
    }
}

} // namespace

QString exportPresetText(const QString& delimiter, LineEnding ending, double firstUserId, const QString& header,
                         const QStringList& columns)
{
    // A tab, LineFeeds, 501, header "H" and one column "<First Name>" give "\tL", "501", two empty
    // lines, "H" and "<First Name>".
    QString text = delimiter + endingLetter(ending) + u'\n';
    text += patternNumber(firstUserId) + u'\n';
    text += QStringLiteral("\n\n");
    text += singleLineHeader(header) + u'\n';
    for (const QString& column : columns)
        text += storedColumnText(column) + u'\n';
    return text;
}

bool writeExportPreset(const kit::FolderItem& file, const QString& text, QString* error)
{
    // A preset folder reached through another account's link is not written into: the preset would land where that
    // account chose, and never be read back.
    if (const QString refusal = kit::ownFolderRefusal(file.parent().path()); !refusal.isEmpty()) {
        if (error)
            *error = refusal;
        return false;
    }
    kit::TextOutputStream out;
    if (!out.open(file.path(), kit::Encoding::UTF8, QStringLiteral("\n"), error))
        return false;
    out.write(text);
    // Success is decided here, since the result of the write itself is not looked at.
    return out.commit(error);
}

namespace {

bool readLines(kit::TextInputStream& in, ExportPreset* preset)
{
    int number = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        // A line cut short by a failed read is not taken.
        if (!in.errorString().isEmpty())
            break;
        takeLine(*preset, ++number, line);
    }
    preset->linesRead = number;
    preset->readThrough = in.errorString().isEmpty();
    return preset->readThrough;
}

} // namespace

bool readExportPreset(const kit::FolderItem& file, ExportPreset* preset, QString* refusal)
{
    *preset = ExportPreset();
    // A preset is the program's own file: another account's link at its name is not read (kit/OwnFile.h).
    QFile device(file.path());
    // Any problem text means failure, not just a refused link; *preset then holds its defaults
    // with linesRead at 0.
    if (!kit::openOwnFile(device, refusal).isEmpty())
        return false;
    kit::TextInputStream in;
    if (!in.open(&device, kit::Encoding::UTF8))
        return false;
    return readLines(in, preset);
}

// There is no path here, so no link check is made; that is left to whoever opened the device.
bool readExportPreset(QIODevice* device, ExportPreset* preset)
{
    *preset = ExportPreset();
    kit::TextInputStream in;
    if (!in.open(device, kit::Encoding::UTF8))
        return false;
    return readLines(in, preset);
}

bool isNoneChoice(const QString& menuText)
{
    return kit::Same(menuText, QStringLiteral("None"));
}

kit::FolderItem exportPresetFile(const kit::FolderItem& folder, const QString& name)
{
    // presetNameAllowed fills in both texts, but they are dropped: the caller sees a refused name
    // only as an invalid item.
    QString message;
    QString explanation;
    if (!folder.isValid() || name.isEmpty() || isNoneChoice(name) ||
        !importer::presetNameAllowed(name, &message, &explanation))
        return {};
    return folder.child(name);
}

} // namespace textexport
