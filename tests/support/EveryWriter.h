#pragma once

#include "accounts/Module1.h"
#include "export/common/ExportFormat.h"
#include "export/text/ExportPresetFile.h"
#include "import/ImportPreset.h"
#include "kit/AsideFile.h"
#include "prefs/BinaryPlist.h"
#include "prefs/Plist.h"
#include "tools/distributor/DistPane.h"
#include "tools/mover/MigrationReport.h"
#include "tools/permissions/PermissionScript.h"

#include <QString>
#include <QStringList>

// Every writer of the program that replaces a file the user names, for the tests that run each over the same old
// file: the writer's name, an old content it reads or replaces, and one call that saves new text over path.
namespace everywriter {

// An old property list, read by the writers that convert or save one.
inline const QByteArray OldPlist = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                                   "\t<key>UsernameFormula</key>\n\t<string>&lt;f0&gt;</string>\n</dict>\n</plist>\n";

struct Writer
{
    const char* name;
    QByteArray old;
};

inline QList<Writer> writers()
{
    return {{"import preset", "\t\nignoreFirstLine\n\nFirst Name\n"},
            {"export preset", "Tab\nLF\n1025\n"},
            {"record file", "0x0A 0x5C 0x3A 0x2C users\nann:1\n"},
            {"permission script", "#!/bin/bash\nchmod 700 x\n"},
            {"Mover report", "Migration report\n"},
            {"shell script", "#! /bin/bash\nexit 0\n"},
            {"property list", OldPlist},
            {"binary property list", OldPlist}};
}

// Saves new text over path with the writer named; on failure error receives what the writer reports (its alert's
// explanation where it alerts, the system's reason where it returns one). A property list is read first.
inline bool write(const QString& writer, const QString& path, QString* error)
{
    const QString text = QStringLiteral("new text ").repeated(50);
    if (writer == QLatin1String("import preset")) {
        importer::ImportPreset preset;
        preset.delimiter = QStringLiteral(",");
        preset.fields = {QStringLiteral("Last Name")};
        return importer::writeImportPreset(path, preset, error);
    }
    if (writer == QLatin1String("export preset"))
        return textexport::writeExportPreset(kit::FolderItem(path), text, error);
    if (writer == QLatin1String("record file")) {
        exportcommon::RecordFile out;
        if (!out.open(path, error))
            return false;
        out.writeLine(text);
        return out.commit(error);
    }
    if (writer == QLatin1String("permission script"))
        return permissionstool::saveScript(path, text, error);
    if (writer == QLatin1String("Mover report"))
        return movertool::saveReport(kit::FolderItem(path), text, error);
    if (writer == QLatin1String("shell script")) {
        Module1::alert = {};
        const bool ok = distributortool::saveShellScript(path, text);
        *error = Module1::alert.explanation;
        return ok;
    }
    if (writer == QLatin1String("property list")) {
        plist document(path);
        document.root->SetString(QStringLiteral("UsernameFormula"), text);
        document.Save();
        *error = document.saveReason;
        return !document.saveFailed;
    }
    if (writer == QLatin1String("binary property list")) {
        // The list read and written back in binary over itself, as a binary document's save writes its file.
        plist document(path);
        return kit::writeFileAside(path, prefs::bplist::write(*document.root), error);
    }
    *error = QStringLiteral("no writer ") + writer;
    return false;
}

} // namespace everywriter
