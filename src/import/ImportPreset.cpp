/*
 * Stores, loads and lists import presets and checks the names given to them. In a preset file the
 * position of a line gives its meaning, so writeImportPreset and readImportPreset have to change
 * together. Both check through kit/OwnFile.h before using the path, and both report failure by
 * returning false, with the reason in an error string that may be null. The name functions only
 * answer; acting on the answer is left to the caller. No state is kept between calls.
 */
#include "import/ImportPreset.h"

#include "kit/FolderItem.h"
#include "kit/OwnFile.h"
#include "kit/TextStream.h"

#include <QFile>
#include <QFileInfo>

namespace importer {

bool writeImportPreset(const QString& path, const ImportPreset& preset, QString* error)
{
    // A preset folder reached through another account's link is not written into: the preset would land where that
    // account chose, and never be read back.
    if (const QString refusal = kit::ownFolderRefusal(QFileInfo(path).absolutePath()); !refusal.isEmpty()) {
        if (error)
            *error = refusal;
        return false;
    }
    kit::TextOutputStream out;
    if (!out.open(path, kit::Encoding::UTF8, QStringLiteral("\n"), error))
        return false;
    out.writeLine(preset.delimiter);
    out.writeLine(preset.ignoreFirstLine ? QStringLiteral("ignoreFirstLine") : QStringLiteral("includeFirstLine"));
    out.writeLine(QString());
    for (const QString& field : preset.fields)
        out.writeLine(field);
    return out.commit(error);
}

bool readImportPreset(const QString& path, ImportPreset* preset, QString* error, QString* refusal)
{
    *preset = ImportPreset();
    // A preset is the program's own file: another account's link at its name is not read (kit/OwnFile.h).
    QFile file(path);
    if (const QString problem = kit::openOwnFile(file, refusal); !problem.isEmpty()) {
        if (error)
            *error = problem;
        return false;
    }
    kit::TextInputStream in;
    if (!in.open(&file, kit::Encoding::UTF8)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    int line = 0;
    while (!in.atEnd()) {
        const QString text = in.readLine();
        ++line;
        if (line == 1)
            preset->delimiter = text;
        else if (line == 2)
            preset->ignoreFirstLine = text.compare(QLatin1String("ignoreFirstLine"), Qt::CaseInsensitive) == 0;
        else if (line > 3 && !text.isEmpty())
            preset->fields.append(text);
    }
    if (!in.errorString().isEmpty()) {
        if (error)
            *error = in.errorString();
        return false;
    }
    return true;
}

QStringList presetNames(const QString& folderPath)
{
    QStringList names;
    for (const kit::FolderItem& item : kit::FolderItem(folderPath).children()) {
        if (!item.name().startsWith(u'.'))
            names.append(item.name());
    }
    return names;
}

bool presetNameAllowed(const QString& name, QString* message, QString* explanation)
{
    // The first reason found is the one told: ".a/b" is refused for its dot and "a/b" for its
    // slash. Only a name that passes both tests is searched for control characters.
    QString why;
    if (name.startsWith(u'.'))
        why = QStringLiteral("A preset whose name begins with \".\" would be hidden from the preset menu.");
    else if (name.contains(u'/'))
        why = QStringLiteral("A preset name cannot contain \"/\".");
    else {
        for (const QChar c : name) {
            if (c.category() == QChar::Other_Control) {
                why = QStringLiteral("A preset name cannot contain line breaks, tabs or other control characters.");
                break;
            }
        }
    }
    // An allowed name leaves both strings untouched. For a refused one they are written without a
    // null test, so the caller has to pass valid pointers.
    if (why.isEmpty())
        return true;
    *message = QStringLiteral("That preset name cannot be used.");
    *explanation = why + QStringLiteral(" Please choose another name.");
    return false;
}

int presetNameUses(const QString& folderPath, const QString& name)
{
    // Counts on after the first match: "Staff" gives 2 in a folder holding both "staff" and
    // "STAFF", as a case-sensitive volume can.
    int uses = 0;
    for (const kit::FolderItem& item : kit::FolderItem(folderPath).children()) {
        if (item.name().compare(name, Qt::CaseInsensitive) == 0)
            ++uses;
    }
    return uses;
}

} // namespace importer
