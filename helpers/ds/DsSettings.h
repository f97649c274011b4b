#pragma once

#include <QString>

// Where the directory keeps its nodes, its administrator and its import logs.
namespace ds {

// The name of the data folder inside the user's data folder ($XDG_DATA_HOME, by default ~/.local/share).
inline constexpr auto DataFolderName = "Kavrelund Directory";
// The environment variable that points the tools at another data folder (for tests of the tools).
inline constexpr auto DataFolderVariable = "KAVRELUND_DIRECTORY_DATA";
// The settings file inside the data folder.
inline constexpr auto SettingsFileName = "Directory.ini";
inline constexpr auto DefaultAdministratorName = "admin";
inline constexpr auto DefaultAdministratorPassword = "admin";

// The data folder when neither the command line nor the environment names one.
QString defaultDataDir();
// ~/Library/Logs/ImportExport: one import log per dsimport run, where the accounts program looks for it.
QString defaultImportLogDir();

struct Administrator
{
    QString name;
    QString password;
};

// Reads the directory administrator's name and password from the settings file. On first use the data folder (and
// its missing parents) and the file are made, readable by their owner only, with the default administrator. A
// folder that exists without the settings file is refused and left as it is: the credentials are only ever
// written into a folder made for them.
bool loadAdministrator(const QString& dataDir, Administrator* administrator, QString* error);

// Whether dataDir is a data folder of this directory, as a run that only reads the directory needs it: a folder
// (a link to one too) holding the settings file. False, with a message, for a missing path, anything but a folder
// and a folder without the settings file; nothing is made or changed.
bool isDataFolder(const QString& dataDir, QString* error);

} // namespace ds
