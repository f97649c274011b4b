#!/bin/sh
# The plain way to do what the benchmark's set does: for each user folder under $1, the same chown and chmod
# commands, one process each, then the shared folder.
base=$1
for i in "$base"/*; do
    case "${i##*/}" in Shared|Temporary) continue ;; esac
    /usr/bin/chown -R root:root "$i"
    /bin/chmod -R 700 "$i"
done
for i in "$base"/*; do
    case "${i##*/}" in Shared|Temporary) continue ;; esac
    /usr/bin/chown root:root "$i"
    /bin/chmod 755 "$i"
done
/usr/bin/chown -R root:root "$base/Shared"
/bin/chmod -R 777 "$base/Shared"
for i in "$base"/*; do
    case "${i##*/}" in Shared|Temporary) continue ;; esac
    /usr/bin/chown -R root:root "$i/Public"
    /bin/chmod -R 755 "$i/Public"
done
for i in "$base"/*; do
    case "${i##*/}" in Shared|Temporary) continue ;; esac
    /usr/bin/chown -R root:root "$i/Public/Drop Box"
    /bin/chmod -R 733 "$i/Public/Drop Box"
done
