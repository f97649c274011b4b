/*
 * Supplies default folders and loads the administrator's name and password from an INI file in the
 * data folder. When that file is missing, it is first written with the built-in defaults, then
 * read back the same way as an existing one. A failed create, write or read returns false with a
 * message in error and leaves administrator untouched.
 */
#include "ds/DsSettings.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

namespace ds {

namespace {
constexpr auto Group = "Administrator";
}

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
    if (!QFile::exists(path)) {
        if (!QDir().mkpath(dataDir)) {
            *error = QStringLiteral("cannot create the directory's data folder %1").arg(dataDir);
            return false;
        }
        // mkpath also succeeds for a folder that already exists, so this owner-only mode is
        // requested for that one too.
        QFile::setPermissions(dataDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QSettings settings(path, QSettings::IniFormat);
        settings.beginGroup(QString::fromLatin1(Group));
        settings.setValue(QStringLiteral("name"), QString::fromLatin1(DefaultAdministratorName));
        settings.setValue(QStringLiteral("password"), QString::fromLatin1(DefaultAdministratorPassword));
        settings.endGroup();
        // QSettings holds changes in memory; sync writes them now, so that status can report a
        // failed write.
        settings.sync();
        if (settings.status() != QSettings::NoError) {
            *error = QStringLiteral("cannot write the directory's settings file %1").arg(path);
            return false;
        }
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    QSettings settings(path, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError) {
        *error = QStringLiteral("cannot read the directory's settings file %1").arg(path);
        return false;
    }
    settings.beginGroup(QString::fromLatin1(Group));
    // A missing key yields an empty string, and the load still succeeds.
    administrator->name = settings.value(QStringLiteral("name")).toString();
    administrator->password = settings.value(QStringLiteral("password")).toString();
    return true;
}

} // namespace ds
