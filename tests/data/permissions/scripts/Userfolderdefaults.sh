#!/bin/sh
#
# Generated using Kavrelund
# https://kavrelund.example.org/
# This shell script should be run as super-user to be effective
#
status=0
if [ -x /opt/Kavrelund/Kavrelund.app/Contents/MacOS/kav-safeop ]; then
 helper=/opt/Kavrelund/Kavrelund.app/Contents/MacOS/kav-safeop
else
 helper=
 echo "kav-safeop is not installed at "/opt/Kavrelund/Kavrelund.app/Contents/MacOS/kav-safeop": the steps take the shell form, with this system's chown, chmod and find: a folder is changed only where no link led to it, and a file of several names that is root's or another account's is left as it is and named, as kav-safeop leaves it; but unlike kav-safeop, chown and chmod look each entry up again by its name, so a link a user swaps in while a step runs can lead chmod to another file" >&2
fi
for i in '/Users/'*
do
 u=`printf '%s\n' "$i" | cut -d/ -f3`
 case "$u" in
  Shared)
   ;;
  Temporary)
   ;;
  -*|*[!A-Za-z0-9._-]*)
   ;;
  *)
   if [ -n "$helper" ]; then
    /opt/Kavrelund/Kavrelund.app/Contents/MacOS/kav-safeop step --root '/Users/' --path "$u" --file-as name -- /usr/bin/chown -R "$u":'staff' || status=1
   else
    (r=/ b=; for c in 'Users'; do if [ -z "$b" ] && n=`cd -P -- "$r$c" 2>/dev/null && /bin/pwd -P` && set -- `/bin/ls -ldn -- "$n"` && [ "$3" = 0 ] && case "$1" in d????-??-*) true;; *) false;; esac; then r=${n%/}/; else b=$b$c/; fi; done; if cd -P -- "$r" && cd -P -- "$b""$u" 2>/dev/null && [ "`/bin/pwd -P`" = "$r$b""$u" ]; then /usr/bin/chown -h "$u":'staff' '.' && PATH=/usr/sbin:/usr/bin:/sbin:/bin /usr/bin/find -P . -mindepth 1 \( ! -type d -links +1 ! -user "$u" -exec /bin/sh -c 'w=$1; shift; for f do printf '\''%s%s: %s\n'\'' "$0" "${f#.}" "$w"; done; exit 1' '/Users/'"$u" 'not given to the user: another owner'\''s file that has other names too (a hard link), which root gives to no user' {} + \) -o \( ! -type d -links +1 -user 0 -exec /bin/sh -c 'w=$1; shift; for f do printf '\''%s%s: %s\n'\'' "$0" "${f#.}" "$w"; done; exit 1' '/Users/'"$u" 'not given to the user: root'\''s own file that has other names too (a hard link), which root gives to no user' {} + \) -o -execdir /usr/bin/chown -h "$u":'staff' {} +; elif cd -P -- "$r" && { [ -z "$b" ] || { cd -P -- "$b" && [ "`/bin/pwd -P`/" = "$r$b" ]; }; } && [ -f ./"$u" ] && [ ! -h ./"$u" ]; then /usr/bin/chown -h -R "$u":'staff' ./"$u"; else echo '/Users/'"$u"': not changed, a symbolic link is on its way or it is no folder or file: Operation not' permitted; false; fi) || status=1
   fi
   if [ -n "$helper" ]; then
    /opt/Kavrelund/Kavrelund.app/Contents/MacOS/kav-safeop step --root '/Users/' --path "$u" --file-as descriptor -- /bin/chmod -R 700 || status=1
   else
    (r=/ b=; for c in 'Users'; do if [ -z "$b" ] && n=`cd -P -- "$r$c" 2>/dev/null && /bin/pwd -P` && set -- `/bin/ls -ldn -- "$n"` && [ "$3" = 0 ] && case "$1" in d????-??-*) true;; *) false;; esac; then r=${n%/}/; else b=$b$c/; fi; done; if cd -P -- "$r" && cd -P -- "$b""$u" 2>/dev/null && [ "`/bin/pwd -P`" = "$r$b""$u" ]; then set -- `/bin/ls -ldn .` && o=$3 && /bin/chmod 700 '.' && PATH=/usr/sbin:/usr/bin:/sbin:/bin /usr/bin/find -P . -mindepth 1 \( ! -type d -links +1 ! -user "$o" -exec /bin/sh -c 'w=$1; shift; for f do printf '\''%s%s: %s\n'\'' "$0" "${f#.}" "$w"; done; exit 1' '/Users/'"$u" 'mode not changed: another owner'\''s file that has other names too (a hard link), which root changes for no user' {} + \) -o \( ! -type d -links +1 -user 0 -exec /bin/sh -c 'w=$1; shift; for f do printf '\''%s%s: %s\n'\'' "$0" "${f#.}" "$w"; done; exit 1' '/Users/'"$u" 'mode not changed: root'\''s own file that has other names too (a hard link), which root changes for no user' {} + \) -o ! -type l -execdir /bin/chmod 700 {} +; elif cd -P -- "$r" && { [ -z "$b" ] || { cd -P -- "$b" && [ "`/bin/pwd -P`/" = "$r$b" ]; }; } && [ -f ./"$u" ] && [ ! -h ./"$u" ]; then case "`/bin/chmod --help 2>&1`" in *--no-dereference*) /bin/chmod --no-dereference -R 700 ./"$u";; *) echo '/Users/'"$u"': not changed, the chmod here would follow a symbolic link put in its place: Operation not' permitted; false;; esac; else echo '/Users/'"$u"': not changed, a symbolic link is on its way or it is no folder or file: Operation not' permitted; false; fi) || status=1
   fi
  ;;
 esac
done
for i in '/Users/'*
do
 u=`printf '%s\n' "$i" | cut -d/ -f3`
 case "$u" in
  Shared)
   ;;
  Temporary)
   ;;
  -*|*[!A-Za-z0-9._-]*)
   ;;
  *)
   if [ -n "$helper" ]; then
    /opt/Kavrelund/Kavrelund.app/Contents/MacOS/kav-safeop step --root '/Users/' --path "$u" --file-as name -- /usr/bin/chown  "$u":'staff' || status=1
   else
    (r=/ b=; for c in 'Users'; do if [ -z "$b" ] && n=`cd -P -- "$r$c" 2>/dev/null && /bin/pwd -P` && set -- `/bin/ls -ldn -- "$n"` && [ "$3" = 0 ] && case "$1" in d????-??-*) true;; *) false;; esac; then r=${n%/}/; else b=$b$c/; fi; done; if cd -P -- "$r" && cd -P -- "$b""$u" 2>/dev/null && [ "`/bin/pwd -P`" = "$r$b""$u" ]; then /usr/bin/chown  "$u":'staff' '.'; elif cd -P -- "$r" && { [ -z "$b" ] || { cd -P -- "$b" && [ "`/bin/pwd -P`/" = "$r$b" ]; }; } && [ -f ./"$u" ] && [ ! -h ./"$u" ]; then /usr/bin/chown -h  "$u":'staff' ./"$u"; else echo '/Users/'"$u"': not changed, a symbolic link is on its way or it is no folder or file: Operation not' permitted; false; fi) || status=1
   fi
   if [ -n "$helper" ]; then
    /opt/Kavrelund/Kavrelund.app/Contents/MacOS/kav-safeop step --root '/Users/' --path "$u" --file-as descriptor -- /bin/chmod 755 || status=1
   else
    (r=/ b=; for c in 'Users'; do if [ -z "$b" ] && n=`cd -P -- "$r$c" 2>/dev/null && /bin/pwd -P` && set -- `/bin/ls -ldn -- "$n"` && [ "$3" = 0 ] && case "$1" in d????-??-*) true;; *) false;; esac; then r=${n%/}/; else b=$b$c/; fi; done; if cd -P -- "$r" && cd -P -- "$b""$u" 2>/dev/null && [ "`/bin/pwd -P`" = "$r$b""$u" ]; then /bin/chmod 755 '.'; elif cd -P -- "$r" && { [ -z "$b" ] || { cd -P -- "$b" && [ "`/bin/pwd -P`/" = "$r$b" ]; }; } && [ -f ./"$u" ] && [ ! -h ./"$u" ]; then case "`/bin/chmod --help 2>&1`" in *--no-dereference*) /bin/chmod --no-dereference 755 ./"$u";; *) echo '/Users/'"$u"': not changed, the chmod here would follow a symbolic link put in its place: Operation not' permitted; false;; esac; else echo '/Users/'"$u"': not changed, a symbolic link is on its way or it is no folder or file: Operation not' permitted; false; fi) || status=1
   fi
  ;;
 esac
done
if [ -n "$helper" ]; then
 /opt/Kavrelund/Kavrelund.app/Contents/MacOS/kav-safeop step --root '/Users/' --path 'Shared' --file-as name -- /usr/bin/chown -R 'root':'wheel' || status=1
else
 (r=/ b=; for c in 'Users'; do if [ -z "$b" ] && n=`cd -P -- "$r$c" 2>/dev/null && /bin/pwd -P` && set -- `/bin/ls -ldn -- "$n"` && [ "$3" = 0 ] && case "$1" in d????-??-*) true;; *) false;; esac; then r=${n%/}/; else b=$b$c/; fi; done; if cd -P -- "$r" && cd -P -- "$b"'Shared' 2>/dev/null && [ "`/bin/pwd -P`" = "$r$b"'Shared' ]; then /usr/bin/chown -h 'root':'wheel' '.' && PATH=/usr/sbin:/usr/bin:/sbin:/bin /usr/bin/find -P . -mindepth 1 \( ! -type d -links +1 ! -user 'root' -exec /bin/sh -c 'w=$1; shift; for f do printf '\''%s%s: %s\n'\'' "$0" "${f#.}" "$w"; done; exit 1' '/Users/Shared' 'not given to the user: another owner'\''s file that has other names too (a hard link), which root gives to no user' {} + \) -o \( ! -type d -links +1 -user 0 -exec /bin/sh -c 'w=$1; shift; for f do printf '\''%s%s: %s\n'\'' "$0" "${f#.}" "$w"; done; exit 1' '/Users/Shared' 'not given to the user: root'\''s own file that has other names too (a hard link), which root gives to no user' {} + \) -o -execdir /usr/bin/chown -h 'root':'wheel' {} +; elif cd -P -- "$r" && { [ -z "$b" ] || { cd -P -- "$b" && [ "`/bin/pwd -P`/" = "$r$b" ]; }; } && [ -f ./'Shared' ] && [ ! -h ./'Shared' ]; then /usr/bin/chown -h -R 'root':'wheel' ./'Shared'; else echo '/Users/Shared'': not changed, a symbolic link is on its way or it is no folder or file: Operation not' permitted; false; fi) || status=1
fi
if [ -n "$helper" ]; then
 /opt/Kavrelund/Kavrelund.app/Contents/MacOS/kav-safeop step --root '/Users/' --path 'Shared' --file-as descriptor -- /bin/chmod -R 777 || status=1
else
 (r=/ b=; for c in 'Users'; do if [ -z "$b" ] && n=`cd -P -- "$r$c" 2>/dev/null && /bin/pwd -P` && set -- `/bin/ls -ldn -- "$n"` && [ "$3" = 0 ] && case "$1" in d????-??-*) true;; *) false;; esac; then r=${n%/}/; else b=$b$c/; fi; done; if cd -P -- "$r" && cd -P -- "$b"'Shared' 2>/dev/null && [ "`/bin/pwd -P`" = "$r$b"'Shared' ]; then set -- `/bin/ls -ldn .` && o=$3 && /bin/chmod 777 '.' && PATH=/usr/sbin:/usr/bin:/sbin:/bin /usr/bin/find -P . -mindepth 1 \( ! -type d -links +1 ! -user "$o" -exec /bin/sh -c 'w=$1; shift; for f do printf '\''%s%s: %s\n'\'' "$0" "${f#.}" "$w"; done; exit 1' '/Users/Shared' 'mode not changed: another owner'\''s file that has other names too (a hard link), which root changes for no user' {} + \) -o \( ! -type d -links +1 -user 0 -exec /bin/sh -c 'w=$1; shift; for f do printf '\''%s%s: %s\n'\'' "$0" "${f#.}" "$w"; done; exit 1' '/Users/Shared' 'mode not changed: root'\''s own file that has other names too (a hard link), which root changes for no user' {} + \) -o ! -type l -execdir /bin/chmod 777 {} +; elif cd -P -- "$r" && { [ -z "$b" ] || { cd -P -- "$b" && [ "`/bin/pwd -P`/" = "$r$b" ]; }; } && [ -f ./'Shared' ] && [ ! -h ./'Shared' ]; then case "`/bin/chmod --help 2>&1`" in *--no-dereference*) /bin/chmod --no-dereference -R 777 ./'Shared';; *) echo '/Users/Shared'': not changed, the chmod here would follow a symbolic link put in its place: Operation not' permitted; false;; esac; else echo '/Users/Shared'': not changed, a symbolic link is on its way or it is no folder or file: Operation not' permitted; false; fi) || status=1
fi
for i in '/Users/'*
do
 u=`printf '%s\n' "$i" | cut -d/ -f3`
 case "$u" in
  Shared)
   ;;
  Temporary)
   ;;
  -*|*[!A-Za-z0-9._-]*)
   ;;
  *)
   if [ -n "$helper" ]; then
    /opt/Kavrelund/Kavrelund.app/Contents/MacOS/kav-safeop step --root '/Users/' --path "$u"'/Public' --file-as name -- /usr/bin/chown -R "$u":'staff' || status=1
   else
    (r=/ b=; for c in 'Users'; do if [ -z "$b" ] && n=`cd -P -- "$r$c" 2>/dev/null && /bin/pwd -P` && set -- `/bin/ls -ldn -- "$n"` && [ "$3" = 0 ] && case "$1" in d????-??-*) true;; *) false;; esac; then r=${n%/}/; else b=$b$c/; fi; done; if cd -P -- "$r" && cd -P -- "$b""$u"'/Public' 2>/dev/null && [ "`/bin/pwd -P`" = "$r$b""$u"'/Public' ]; then /usr/bin/chown -h "$u":'staff' '.' && PATH=/usr/sbin:/usr/bin:/sbin:/bin /usr/bin/find -P . -mindepth 1 \( ! -type d -links +1 ! -user "$u" -exec /bin/sh -c 'w=$1; shift; for f do printf '\''%s%s: %s\n'\'' "$0" "${f#.}" "$w"; done; exit 1' '/Users/'"$u"'/Public' 'not given to the user: another owner'\''s file that has other names too (a hard link), which root gives to no user' {} + \) -o \( ! -type d -links +1 -user 0 -exec /bin/sh -c 'w=$1; shift; for f do printf '\''%s%s: %s\n'\'' "$0" "${f#.}" "$w"; done; exit 1' '/Users/'"$u"'/Public' 'not given to the user: root'\''s own file that has other names too (a hard link), which root gives to no user' {} + \) -o -execdir /usr/bin/chown -h "$u":'staff' {} +; elif cd -P -- "$r" && cd -P -- "$b""$u" && [ "`/bin/pwd -P`" = "$r$b""$u" ] && [ -f ./'Public' ] && [ ! -h ./'Public' ]; then /usr/bin/chown -h -R "$u":'staff' ./'Public'; else echo '/Users/'"$u"'/Public'': not changed, a symbolic link is on its way or it is no folder or file: Operation not' permitted; false; fi) || status=1
   fi
   if [ -n "$helper" ]; then
    /opt/Kavrelund/Kavrelund.app/Contents/MacOS/kav-safeop step --root '/Users/' --path "$u"'/Public' --file-as descriptor -- /bin/chmod -R 755 || status=1
   else
    (r=/ b=; for c in 'Users'; do if [ -z "$b" ] && n=`cd -P -- "$r$c" 2>/dev/null && /bin/pwd -P` && set -- `/bin/ls -ldn -- "$n"` && [ "$3" = 0 ] && case "$1" in d????-??-*) true;; *) false;; esac; then r=${n%/}/; else b=$b$c/; fi; done; if cd -P -- "$r" && cd -P -- "$b""$u"'/Public' 2>/dev/null && [ "`/bin/pwd -P`" = "$r$b""$u"'/Public' ]; then set -- `/bin/ls -ldn .` && o=$3 && /bin/chmod 755 '.' && PATH=/usr/sbin:/usr/bin:/sbin:/bin /usr/bin/find -P . -mindepth 1 \( ! -type d -links +1 ! -user "$o" -exec /bin/sh -c 'w=$1; shift; for f do printf '\''%s%s: %s\n'\'' "$0" "${f#.}" "$w"; done; exit 1' '/Users/'"$u"'/Public' 'mode not changed: another owner'\''s file that has other names too (a hard link), which root changes for no user' {} + \) -o \( ! -type d -links +1 -user 0 -exec /bin/sh -c 'w=$1; shift; for f do printf '\''%s%s: %s\n'\'' "$0" "${f#.}" "$w"; done; exit 1' '/Users/'"$u"'/Public' 'mode not changed: root'\''s own file that has other names too (a hard link), which root changes for no user' {} + \) -o ! -type l -execdir /bin/chmod 755 {} +; elif cd -P -- "$r" && cd -P -- "$b""$u" && [ "`/bin/pwd -P`" = "$r$b""$u" ] && [ -f ./'Public' ] && [ ! -h ./'Public' ]; then case "`/bin/chmod --help 2>&1`" in *--no-dereference*) /bin/chmod --no-dereference -R 755 ./'Public';; *) echo '/Users/'"$u"'/Public'': not changed, the chmod here would follow a symbolic link put in its place: Operation not' permitted; false;; esac; else echo '/Users/'"$u"'/Public'': not changed, a symbolic link is on its way or it is no folder or file: Operation not' permitted; false; fi) || status=1
   fi
  ;;
 esac
done
for i in '/Users/'*
do
 u=`printf '%s\n' "$i" | cut -d/ -f3`
 case "$u" in
  Shared)
   ;;
  Temporary)
   ;;
  -*|*[!A-Za-z0-9._-]*)
   ;;
  *)
   if [ -n "$helper" ]; then
    /opt/Kavrelund/Kavrelund.app/Contents/MacOS/kav-safeop step --root '/Users/' --path "$u"'/Public/Drop Box' --file-as name -- /usr/bin/chown -R "$u":'staff' || status=1
   else
    (r=/ b=; for c in 'Users'; do if [ -z "$b" ] && n=`cd -P -- "$r$c" 2>/dev/null && /bin/pwd -P` && set -- `/bin/ls -ldn -- "$n"` && [ "$3" = 0 ] && case "$1" in d????-??-*) true;; *) false;; esac; then r=${n%/}/; else b=$b$c/; fi; done; if cd -P -- "$r" && cd -P -- "$b""$u"'/Public/Drop Box' 2>/dev/null && [ "`/bin/pwd -P`" = "$r$b""$u"'/Public/Drop Box' ]; then /usr/bin/chown -h "$u":'staff' '.' && PATH=/usr/sbin:/usr/bin:/sbin:/bin /usr/bin/find -P . -mindepth 1 \( ! -type d -links +1 ! -user "$u" -exec /bin/sh -c 'w=$1; shift; for f do printf '\''%s%s: %s\n'\'' "$0" "${f#.}" "$w"; done; exit 1' '/Users/'"$u"'/Public/Drop Box' 'not given to the user: another owner'\''s file that has other names too (a hard link), which root gives to no user' {} + \) -o \( ! -type d -links +1 -user 0 -exec /bin/sh -c 'w=$1; shift; for f do printf '\''%s%s: %s\n'\'' "$0" "${f#.}" "$w"; done; exit 1' '/Users/'"$u"'/Public/Drop Box' 'not given to the user: root'\''s own file that has other names too (a hard link), which root gives to no user' {} + \) -o -execdir /usr/bin/chown -h "$u":'staff' {} +; elif cd -P -- "$r" && cd -P -- "$b""$u"'/Public' && [ "`/bin/pwd -P`" = "$r$b""$u"'/Public' ] && [ -f ./'Drop Box' ] && [ ! -h ./'Drop Box' ]; then /usr/bin/chown -h -R "$u":'staff' ./'Drop Box'; else echo '/Users/'"$u"'/Public/Drop Box'': not changed, a symbolic link is on its way or it is no folder or file: Operation not' permitted; false; fi) || status=1
   fi
   if [ -n "$helper" ]; then
    /opt/Kavrelund/Kavrelund.app/Contents/MacOS/kav-safeop step --root '/Users/' --path "$u"'/Public/Drop Box' --file-as descriptor -- /bin/chmod -R 733 || status=1
   else
    (r=/ b=; for c in 'Users'; do if [ -z "$b" ] && n=`cd -P -- "$r$c" 2>/dev/null && /bin/pwd -P` && set -- `/bin/ls -ldn -- "$n"` && [ "$3" = 0 ] && case "$1" in d????-??-*) true;; *) false;; esac; then r=${n%/}/; else b=$b$c/; fi; done; if cd -P -- "$r" && cd -P -- "$b""$u"'/Public/Drop Box' 2>/dev/null && [ "`/bin/pwd -P`" = "$r$b""$u"'/Public/Drop Box' ]; then set -- `/bin/ls -ldn .` && o=$3 && /bin/chmod 733 '.' && PATH=/usr/sbin:/usr/bin:/sbin:/bin /usr/bin/find -P . -mindepth 1 \( ! -type d -links +1 ! -user "$o" -exec /bin/sh -c 'w=$1; shift; for f do printf '\''%s%s: %s\n'\'' "$0" "${f#.}" "$w"; done; exit 1' '/Users/'"$u"'/Public/Drop Box' 'mode not changed: another owner'\''s file that has other names too (a hard link), which root changes for no user' {} + \) -o \( ! -type d -links +1 -user 0 -exec /bin/sh -c 'w=$1; shift; for f do printf '\''%s%s: %s\n'\'' "$0" "${f#.}" "$w"; done; exit 1' '/Users/'"$u"'/Public/Drop Box' 'mode not changed: root'\''s own file that has other names too (a hard link), which root changes for no user' {} + \) -o ! -type l -execdir /bin/chmod 733 {} +; elif cd -P -- "$r" && cd -P -- "$b""$u"'/Public' && [ "`/bin/pwd -P`" = "$r$b""$u"'/Public' ] && [ -f ./'Drop Box' ] && [ ! -h ./'Drop Box' ]; then case "`/bin/chmod --help 2>&1`" in *--no-dereference*) /bin/chmod --no-dereference -R 733 ./'Drop Box';; *) echo '/Users/'"$u"'/Public/Drop Box'': not changed, the chmod here would follow a symbolic link put in its place: Operation not' permitted; false;; esac; else echo '/Users/'"$u"'/Public/Drop Box'': not changed, a symbolic link is on its way or it is no folder or file: Operation not' permitted; false; fi) || status=1
   fi
  ;;
 esac
done
exit $status
