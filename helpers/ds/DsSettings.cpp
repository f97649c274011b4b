/*
 * Locates the directory's data folder, makes it with default settings where needed, and reads the
 * administrator's name and password from it. Both loadAdministrator and isDataFolder take the
 * settings file as the sign that a folder belongs to the directory. loadAdministrator may create
 * the folder, while isDataFolder only looks and changes nothing.
 */
#include "ds/DsSettings.h"

#include "ds/DsFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace ds {

namespace {
constexpr auto Group = "Administrator";

QString noSettingsMessage(const QString& dataDir)
{
    return QStringLiteral("the folder %1 holds no %2, so it is not a data folder of this directory; name a folder "
                          "that does not exist yet, and the directory makes it with its settings")
        .arg(dataDir, QString::fromLatin1(SettingsFileName));
}

} // namespace

QString defaultDataDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u'/' +
           QString::fromLatin1(DataFolderName);
}

QString defaultImportLogDir()
{
    return QDir::homePath() + QStringLiteral("/Library/Logs/ImportExport");
}

bool loadAdministrator(const QString& dataDir, Administrator* administrator, QString* error)
{
    const QString path = dataDir + u'/' + QString::fromLatin1(SettingsFileName);
    // The settings go into the folder passed in as staging, not straight into dataDir.
    const auto writeDefaults = [](const QString& staging, QString* why) {
        // The group and the two keys must be spelled as they are read at the end of this function.
        const QByteArray text = QByteArrayLiteral("[") + Group + "]\nname=" + DefaultAdministratorName +
                                "\npassword=" + DefaultAdministratorPassword + "\n";
        return writePrivateFile(staging + u'/' + QString::fromLatin1(SettingsFileName), text, why);
    };
    QString why;
    // Only a failure stops here; with any other result the settings are read from the file, even
    // if they were written just now.
    if (createFolderWith(dataDir, writeDefaults, &why) == NewFolder::Failed) {
        *error = QStringLiteral("cannot create the directory's data folder: %1").arg(why);
        return false;
    }
    // The folder is there now, made by this run or another one, or by someone else. Its own settings are read;
    // a folder without them is not the directory's, and nothing is written into it.
    const QFileInfo settingsFile(path);
    if (!settingsFile.exists()) {
        *error = noSettingsMessage(dataDir);
        return false;
    }
    // The size is checked before QSettings parses the file, so an oversized one is refused unread.
    if (!settingsFile.isFile() || settingsFile.size() > MaxSettingsFileSize) {
        *error = QStringLiteral("the directory's settings file %1 is not a settings file").arg(path);
        return false;
    }
    QSettings settings(path, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError) {
        *error = QStringLiteral("cannot read the directory's settings file %1").arg(path);
        return false;
    }
    settings.beginGroup(QString::fromLatin1(Group));
    // A missing key gives an empty string, and the function still returns true.
    administrator->name = settings.value(QStringLiteral("name")).toString();
    administrator->password = settings.value(QStringLiteral("password")).toString();
    return true;
}

bool isDataFolder(const QString& dataDir, QString* error)
{
    const QFileInfo folder(dataDir);
    // Existence is tested first, so that a missing folder and a file in its place get different
    // messages.
    if (!folder.exists()) {
        *error = QStringLiteral("the directory's data folder %1 does not exist").arg(dataDir);
        return false;
    }
    if (!folder.isDir()) {
        *error = QStringLiteral("%1 is not a folder, so it is not a data folder of this directory").arg(dataDir);
        return false;
    }
    const QFileInfo settingsFile(dataDir + u'/' + QString::fromLatin1(SettingsFileName));
    if (!settingsFile.exists()) {
        *error = noSettingsMessage(dataDir);
        return false;
    }
    // Neither the size nor the content is looked at here, so loadAdministrator can still refuse a
    // folder that passes this check.
    if (!settingsFile.isFile()) {
        *error = QStringLiteral("the directory's settings file %1 is not a settings file").arg(settingsFile.filePath());
        return false;
    }
    return true;
}

} // namespace ds
