#pragma once

#include <QString>

// The one place that says where the program's folders and the tools it runs are. The program is laid out as an
// installed copy:
//
//   <root>/Kavrelund/Kavrelund.app/Contents/MacOS/Kavrelund   the executable (and the directory tool stand-ins)
//   <root>/Kavrelund/Kavrelund.app/Contents/Resources         pictures and help
//   <root>/Kavrelund/Preferences                              the preferences, beside the bundle
//
// The user's own data lies in the XDG data folder. Every answer can be overridden, so that a test points the
// program at a temporary folder; a folder derived from another follows that one's override. Nothing here is read
// from environment variables of our own.
namespace kit::places {

enum class Place {
    ExecutableFile,           // the running program's executable
    ContentsFolder,           // Kavrelund.app/Contents
    ResourcesFolder,          // Contents/Resources
    BundleFolder,             // Kavrelund.app
    ApplicationFolder,        // the folder that holds the bundle
    PreferencesFolder,        // "Preferences" in the application folder
    ApplicationSupportFolder, // the XDG data folder
    TemporaryFolder,          // "Kavrelund" in application support
    ImportExportLogFolder,    // where the directory tools write their logs
    ToolFolder,               // where toolPath() finds dsimport and dsexport
    SystemToolFolder,         // where systemTool() finds every system tool
};

// Replaces the answer for place by path until clearOverrides(). For ToolFolder and SystemToolFolder the tools are
// then looked for in that folder only.
void setOverride(Place place, const QString& path);
void clearOverrides();

QString executableFile();
// Two levels above the executable: the parent of the executable's folder.
QString contentsFolder();
QString resourcesFolder();
QString bundleFolder();
QString applicationFolder();
QString preferencesFolder();
// $XDG_DATA_HOME, or ~/.local/share.
QString applicationSupportFolder();
QString temporaryFolder();
// Creates the temporary folder when it is missing; false (with the reason in error) when that fails.
bool ensureTemporaryFolder(QString* error = nullptr);
// ~/Library/Logs/ImportExport
QString importExportLogFolder();

// The path of a tool the program ships ("dsimport", "dsexport"): the executable file of that name beside the
// program's executable when there is one, else /usr/bin/<name>.
QString toolPath(const QString& name);
// The tool-path table: every system tool the program runs, under its name and the Mac path the program's
// commands name it by, with the path it has on this system. Scripts and command lines take their tools from here, so
// that a test can point any one of them at a stand-in.
//
//   name     named as           this system
//   bash     bash               /bin/bash
//   sh       sh                 /bin/sh
//   sudo     /usr/bin/sudo      /usr/bin/sudo
//   chown    /usr/sbin/chown    /usr/bin/chown
//   chmod    /bin/chmod         /bin/chmod
//   cp       /bin/cp            /bin/cp
//   rm       /bin/rm            /bin/rm
//   find     find               /usr/bin/find
//   ls       ls                 /bin/ls
//   pwd      pwd                /bin/pwd
//   test     test               /usr/bin/test
//   ssh      ssh                /usr/bin/ssh
//   whoami   whoami             /usr/bin/whoami
//   plutil   /usr/bin/plutil    (none: this system lacks it)
//   kav-safeop kav-safeop       beside the program's executable: the helper root runs in users' folders
//
// systemTool() answers by name: the tool's own override (setToolOverride), else <SystemToolFolder>/<name> when
// that folder is overridden (plutil included), else the path of the table; empty for a name not listed.
QString systemTool(const QString& name);
// The same answer for a tool named by its Mac path or its bare name ("/usr/sbin/chown" and
// "chown" both give chown's path); empty for anything the table does not list.
QString systemToolNamed(const QString& macName);
// Points the tool name at program until clearOverrides().
void setToolOverride(const QString& name, const QString& program);

} // namespace kit::places
