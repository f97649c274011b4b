#!/bin/sh
# What an administrator types for the benchmark's set: each command once over every user folder under $1 at a
# time (chown -R and chmod -R over the whole list), then the same for the shared folder, Public and Drop Box.
cd "$1" || exit 1
set --
for i in *; do
    case "$i" in Shared|Temporary) continue ;; esac
    set -- "$@" "$i"
done
status=0
/usr/bin/chown -R root:root "$@" || status=1
/bin/chmod -R 700 "$@" || status=1
/usr/bin/chown root:root "$@" || status=1
/bin/chmod 755 "$@" || status=1
/usr/bin/chown -R root:root Shared || status=1
/bin/chmod -R 777 Shared || status=1
printf '%s/Public\0' "$@" | xargs -0 /usr/bin/chown -R root:root || status=1
printf '%s/Public\0' "$@" | xargs -0 /bin/chmod -R 755 || status=1
printf '%s/Public/Drop Box\0' "$@" | xargs -0 /usr/bin/chown -R root:root || status=1
printf '%s/Public/Drop Box\0' "$@" | xargs -0 /bin/chmod -R 733 || status=1
exit $status
