#include "kit/Places.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QStandardPaths>

#include <unistd.h>

namespace kit::Places {

namespace {

QMap<Place, QString>& overrides()
{
    static QMap<Place, QString> table;
    return table;
}

// The override for place, or the derived answer.
template <typename Derive> QString answer(Place place, Derive derive)
{
    const auto& table = overrides();
    const auto it = table.constFind(place);
    return it != table.constEnd() ? it.value() : derive();
}

QString parentOf(const QString& path)
{
    if (path.isEmpty())
        return {};
    return QFileInfo(path).absolutePath();
}

QString join(const QString& folder, const QString& name)
{
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + name;
}

QString runningExecutable()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

bool isExecutableFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

} // namespace

void setOverride(Place place, const QString& path)
{
    overrides().insert(place, QDir::cleanPath(path));
}

void clearOverrides()
{
    overrides().clear();
}

QString executableFile()
{
    return answer(Place::ExecutableFile, runningExecutable);
}

QString contentsFolder()
{
    return answer(Place::ContentsFolder, [] { return parentOf(parentOf(executableFile())); });
}

QString resourcesFolder()
{
    return answer(Place::ResourcesFolder, [] { return join(contentsFolder(), QStringLiteral("Resources")); });
}

QString bundleFolder()
{
    return answer(Place::BundleFolder, [] { return parentOf(contentsFolder()); });
}

QString applicationFolder()
{
    return answer(Place::ApplicationFolder, [] { return parentOf(bundleFolder()); });
}

QString preferencesFolder()
{
    return answer(Place::PreferencesFolder, [] { return join(applicationFolder(), QStringLiteral("Preferences")); });
}

QString applicationSupportFolder()
{
    return answer(Place::ApplicationSupportFolder,
                  [] { return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation); });
}

QString temporaryFolder()
{
    return answer(Place::TemporaryFolder, [] { return join(applicationSupportFolder(), QStringLiteral("Kavrelund")); });
}

bool ensureTemporaryFolder(QString* error)
{
    const QString folder = temporaryFolder();
    if (!folder.isEmpty() && QDir().mkpath(folder) && QFileInfo(folder).isDir())
        return true;
    if (error)
        *error = QStringLiteral("The folder \"%1\" could not be created.").arg(folder);
    return false;
}

QString importExportLogFolder()
{
    return answer(Place::ImportExportLogFolder,
                  [] { return QDir::homePath() + QStringLiteral("/Library/Logs/ImportExport"); });
}

QString directoryDataFolder()
{
    return answer(Place::DirectoryDataFolder,
                  [] { return join(applicationSupportFolder(), QStringLiteral("Kavrelund Directory")); });
}

QString toolPath(const QString& name)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return {};
    const auto& table = overrides();
    if (const auto it = table.constFind(Place::ToolFolder); it != table.constEnd())
        return join(it.value(), name);
    const QString beside = join(parentOf(executableFile()), name);
    if (!beside.isEmpty() && isExecutableFile(beside))
        return beside;
    return QStringLiteral("/usr/bin/") + name;
}

QString systemTool(const QString& name)
{
    // Debian's own places. The Mac has chown in /usr/sbin; Debian keeps it in /usr/bin.
    static const QHash<QString, QString> tools = {
        {QStringLiteral("bash"), QStringLiteral("/bin/bash")},
        {QStringLiteral("sh"), QStringLiteral("/bin/sh")},
        {QStringLiteral("sudo"), QStringLiteral("/usr/bin/sudo")},
        {QStringLiteral("chown"), QStringLiteral("/usr/bin/chown")},
        {QStringLiteral("chmod"), QStringLiteral("/bin/chmod")},
        {QStringLiteral("cp"), QStringLiteral("/bin/cp")},
        {QStringLiteral("rm"), QStringLiteral("/bin/rm")},
        {QStringLiteral("ls"), QStringLiteral("/bin/ls")},
        {QStringLiteral("ssh"), QStringLiteral("/usr/bin/ssh")},
        {QStringLiteral("whoami"), QStringLiteral("/usr/bin/whoami")},
        {QStringLiteral("plutil"), QString()},
    };
    const auto tool = tools.constFind(name);
    if (tool == tools.constEnd())
        return {};
    const auto& table = overrides();
    if (const auto it = table.constFind(Place::SystemToolFolder); it != table.constEnd())
        return join(it.value(), name);
    return tool.value();
}

} // namespace kit::Places
