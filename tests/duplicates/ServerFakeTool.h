#pragma once

// A stand-in for dsexport that records its arguments (in <folder>/argv.txt) and then does what its mode says with the
// file it is given: "ok" copies the fixture there, "fail" copies it and ends with status 5, "nofile" writes nothing,
// "empty" an empty file, "link" a link to the fixture, "old" a copy dated 2001, "folder" a folder,
// "cut" the fixture without its last bytes, "cutescaped" the fixture and a record cut after an escaped line break.

#include "kit/Places.h"

#include <QDir>
#include <QFile>
#include <QString>

namespace faketool {

inline const char* Script = R"(#!/bin/sh
printf '%s\n' "$@" > "$FAKE_DIR/argv.txt"
shift 26
out="$1"
case "$FAKE_MODE" in
  ok) cp "$FAKE_FIXTURE" "$out"; exit 0 ;;
  fail) cp "$FAKE_FIXTURE" "$out"; echo "dsexport: the node /Local/Default is busy" >&2; exit 5 ;;
  nofile) exit 0 ;;
  empty) : > "$out"; exit 0 ;;
  link) ln -s "$FAKE_FIXTURE" "$out"; exit 0 ;;
  old) cp "$FAKE_FIXTURE" "$out"; touch -d '2001-01-01 00:00' "$out"; exit 0 ;;
  folder) mkdir "$out"; exit 0 ;;
  cut) head -c -7 "$FAKE_FIXTURE" > "$out"; exit 0 ;;
  cutescaped) { cat "$FAKE_FIXTURE"; printf 'zlee:Z\\\n'; } > "$out"; exit 0 ;;
esac
exit 9
)";

// Writes the tool into <folder>/fake tools and points kit::places' tool folder at it.
inline bool install(const QString& folder, const QString& mode, const QString& fixture)
{
    const QString tools = folder + QStringLiteral("/fake tools");
    if (!QDir().mkpath(tools))
        return false;
    QFile tool(tools + QStringLiteral("/dsexport"));
    if (!tool.open(QIODevice::WriteOnly) || tool.write(Script) < 0)
        return false;
    tool.close();
    tool.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    kit::places::setOverride(kit::places::Place::ToolFolder, tools);
    qputenv("FAKE_DIR", folder.toUtf8());
    qputenv("FAKE_MODE", mode.toUtf8());
    qputenv("FAKE_FIXTURE", fixture.toUtf8());
    return true;
}

inline void uninstall()
{
    qunsetenv("FAKE_MODE");
}

} // namespace faketool
