#pragma once

#include "tools/permissions/PermissionSet.h"

#include <QFile>
#include <QStringList>
#include <QTest>

#include <sys/stat.h>

// Sets written as short texts, so that a table row names a whole set and a failure shows both sets.
namespace permissionstest {

inline const QString Whoami = QStringLiteral("admin");
inline const QString MyIP = QStringLiteral("10.0.0.5");

// "path|owner|group|chownArgs|chmodArgs"
inline QString describe(const BPermissionLine& line)
{
    return QStringList{line.path, line.owner, line.group, line.chownArgs, line.chmodArgs}.join(QLatin1Char('|'));
}

inline BPermissionLine line(const QString& described)
{
    const QStringList fields = described.split(QLatin1Char('|'));
    BPermissionLine line;
    line.path = fields.value(0);
    line.owner = fields.value(1);
    line.group = fields.value(2);
    line.chownArgs = fields.value(3);
    line.chmodArgs = fields.value(4);
    return line;
}

// "name / user / ip" followed by one element per line.
inline QStringList describe(const BPermissionSet& set)
{
    QStringList text{set.name + QStringLiteral(" / ") + set.user + QStringLiteral(" / ") + set.ip};
    for (const BPermissionLine& l : set.bpLine)
        text.append(QStringLiteral("  ") + describe(l));
    return text;
}

inline QStringList describe(const permissionstool::SetList& sets, int from = 0)
{
    QStringList text;
    for (qsizetype i = from; i < sets.size(); ++i)
        text += describe(*sets.at(i));
    return text;
}

inline std::shared_ptr<BPermissionSet> set(const QString& name, const QStringList& lines = {},
                                           const QString& user = Whoami, const QString& ip = MyIP)
{
    auto s = std::make_shared<BPermissionSet>();
    s->name = name;
    s->user = user;
    s->ip = ip;
    for (const QString& l : lines)
        s->bpLine.append(line(l));
    return s;
}

// The list the main window holds after it opened: the built-in set, then the given sets.
inline permissionstool::SetList withBuiltIn(const permissionstool::SetList& saved = {})
{
    permissionstool::SetList sets;
    permissionstool::bpBuildPermissionSets(sets, Whoami, MyIP);
    return sets + saved;
}

// Set 0 is exactly the built-in set as it was built, whatever happened to the others.
inline void verifyBuiltInUnchanged(const permissionstool::SetList& sets)
{
    QVERIFY(!sets.isEmpty());
    QCOMPARE(describe(*sets.first()), describe(*permissionstool::userFolderDefaults(Whoami, MyIP)));
}

// The permission bits of path itself (a link's own, not its target's); -1 when it is not there.
inline int modeOf(const QString& path)
{
    struct stat st = {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

} // namespace permissionstest
