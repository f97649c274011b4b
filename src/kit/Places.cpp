/*
 * Answers where the program's folders and tools are. Each folder is worked out from the one above
 * it, starting at the executable or the user's data or home folder, and each step looks in a
 * shared override table first. Nothing derived is kept between calls, so an override takes effect
 * at the next question and moves the folders derived from it too. Tools use the same table for a
 * whole folder, and system tools have a second table for single ones.
 */
#include "kit/Places.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QStandardPaths>

#include <algorithm>

#include <unistd.h>

namespace kit::places {

namespace {

QMap<Place, QString>& overrides()
{
    static QMap<Place, QString> table;
    return table;
}

// The override for place, or the derived answer.
template <typename Derive> QString answer(Place place, Derive derive)
{
    // An entry counts even when its path is empty, and derive() runs only without one. Since
    // derive() asks the public functions again, overrides further up the chain are still honoured.
    const auto& table = overrides();
    const auto it = table.constFind(place);
    return it != table.constEnd() ? it.value() : derive();
}

// Works on the text of the path, so the folder need not exist. Empty stays empty, which lets an
// unknown executable give empty folders all the way down.
QString parentOf(const QString& path)
{
    if (path.isEmpty())
        return {};
    return QFileInfo(path).absolutePath();
}

QString join(const QString& folder, const QString& name)
{
    // Without this test an unknown folder would turn into a path at the root, such as
    // "/Resources".
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + name;
}

QString runningExecutable()
{
    // Qt knows the executable's path only once the application object exists; before that the
    // kernel's link to the running program is resolved.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

bool isExecutableFile(const QString& path)
{
    const QFileInfo info(path);
    // Folders usually carry the execute bit as well, so isFile() is needed to rule them out.
    return info.isFile() && info.isExecutable();
}

struct SystemTool
{
    QString name;
    QString macName;
    QString path;
};

const QList<SystemTool>& systemTools()
{
    // The Mac keeps chown in /usr/sbin; Debian keeps it in /usr/bin. /bin is /usr/bin on a merged /usr.
    static const QList<SystemTool> table = {
        {QStringLiteral("bash"), QStringLiteral("bash"), QStringLiteral("/bin/bash")},
        {QStringLiteral("sh"), QStringLiteral("sh"), QStringLiteral("/bin/sh")},
        {QStringLiteral("sudo"), QStringLiteral("/usr/bin/sudo"), QStringLiteral("/usr/bin/sudo")},
        {QStringLiteral("chown"), QStringLiteral("/usr/sbin/chown"), QStringLiteral("/usr/bin/chown")},
        {QStringLiteral("chmod"), QStringLiteral("/bin/chmod"), QStringLiteral("/bin/chmod")},
        {QStringLiteral("cp"), QStringLiteral("/bin/cp"), QStringLiteral("/bin/cp")},
        {QStringLiteral("rm"), QStringLiteral("/bin/rm"), QStringLiteral("/bin/rm")},
        {QStringLiteral("find"), QStringLiteral("find"), QStringLiteral("/usr/bin/find")},
        {QStringLiteral("ls"), QStringLiteral("ls"), QStringLiteral("/bin/ls")},
        {QStringLiteral("pwd"), QStringLiteral("pwd"), QStringLiteral("/bin/pwd")},
        {QStringLiteral("test"), QStringLiteral("test"), QStringLiteral("/usr/bin/test")},
        {QStringLiteral("ssh"), QStringLiteral("ssh"), QStringLiteral("/usr/bin/ssh")},
        {QStringLiteral("whoami"), QStringLiteral("whoami"), QStringLiteral("/usr/bin/whoami")},
        {QStringLiteral("plutil"), QStringLiteral("/usr/bin/plutil"), QString()},
        // The program's own helper, beside its executable (its path is filled in when asked for).
        {QStringLiteral("kav-safeop"), QStringLiteral("kav-safeop"), QString()},
    };
    return table;
}

// Keyed by the bare name of systemTools(), and consulted by systemTool() only; toolPath() doesn't
// look here.
QHash<QString, QString>& toolOverrides()
{
    static QHash<QString, QString> table;
    return table;
}

} // namespace

void setOverride(Place place, const QString& path)
{
    // Cleaning drops a trailing slash: "/tmp/x/" is stored as "/tmp/x", and join() then gives
    // "/tmp/x/Preferences" with a single slash.
    overrides().insert(place, QDir::cleanPath(path));
}

void clearOverrides()
{
    overrides().clear();
    toolOverrides().clear();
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
    // For /opt/K/K.app/Contents/MacOS/K the chain runs through /opt/K/K.app/Contents and
    // /opt/K/K.app to /opt/K, so this gives /opt/K/Preferences.
    return answer(Place::PreferencesFolder, [] { return join(applicationFolder(), QStringLiteral("Preferences")); });
}

QString applicationSupportFolder()
{
    // The generic location carries no application name; temporaryFolder() adds the program's own.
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
    // mkpath() also succeeds when the folder is already there, so this can be called before every
    // use.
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

QString toolPath(const QString& name)
{
    // A name with a slash could lead out of the folder it is joined to.
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return {};
    const auto& table = overrides();
    // An overridden folder answers without a look at the disk, so the file may be missing; so may
    // the /usr/bin fallback below.
    if (const auto it = table.constFind(Place::ToolFolder); it != table.constEnd())
        return join(it.value(), name);
    const QString beside = join(parentOf(executableFile()), name);
    if (!beside.isEmpty() && isExecutableFile(beside))
        return beside;
    return QStringLiteral("/usr/bin/") + name;
}

QString systemTool(const QString& name)
{
    const auto& tools = systemTools();
    const auto tool = std::find_if(tools.begin(), tools.end(), [&](const SystemTool& t) { return t.name == name; });
    // The table is checked before the overrides, so an override set for an unlisted name is never
    // returned.
    if (tool == tools.end())
        return {};
    if (const auto own = toolOverrides().constFind(name); own != toolOverrides().constEnd())
        return own.value();
    const auto& table = overrides();
    if (const auto it = table.constFind(Place::SystemToolFolder); it != table.constEnd())
        return join(it.value(), name);
    // Its table path is empty, so it is derived here, after both kinds of override have had their
    // turn.
    if (name == QLatin1String("kav-safeop"))
        return join(parentOf(executableFile()), name);
    // Empty for plutil, so a caller must be ready for a listed tool without a path.
    return tool->path;
}

QString systemToolNamed(const QString& macName)
{
    const auto& tools = systemTools();
    const auto tool = std::find_if(tools.begin(), tools.end(),
                                   [&](const SystemTool& t) { return t.macName == macName || t.name == macName; });
    // Going through systemTool() with the bare name applies the same overrides to a tool named by
    // its Mac path.
    return tool == tools.end() ? QString() : systemTool(tool->name);
}

void setToolOverride(const QString& name, const QString& program)
{
    // The name must be the bare one: an entry under "/usr/sbin/chown" would never be found.
    toolOverrides().insert(name, program);
}

} // namespace kit::places
