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
    /opt/Kavrelund/Kavrelund.app/Contents/MacOS/kav-safeop step --root '/Users/' --path "$u"'/Public/Drop Box' --file-as name -- /usr/bin/chown -R "$u" || status=1
   else
    (r=/ b=; for c in 'Users'; do if [ -z "$b" ] && n=`cd -P -- "$r$c" 2>/dev/null && /bin/pwd -P` && set -- `/bin/ls -ldn -- "$n"` && [ "$3" = 0 ] && case "$1" in d????-??-*) true;; *) false;; esac; then r=${n%/}/; else b=$b$c/; fi; done; if cd -P -- "$r" && cd -P -- "$b""$u"'/Public/Drop Box' 2>/dev/null && [ "`/bin/pwd -P`" = "$r$b""$u"'/Public/Drop Box' ]; then { PATH=/usr/sbin:/usr/bin:/sbin:/bin /usr/bin/find -P . -maxdepth 0 -mindepth 1 -execdir /bin/chmod {} + 2>/dev/null || { echo '/Users/'"$u"'/Public/Drop Box'': not changed, this find has no -execdir: Operation not' permitted; false; }; } && /usr/bin/chown -h "$u" '.' && k='LC_ALL=C;w=$1;shift;for f do r=${f#.};case $r in *[[:cntrl:]\\]*)e=;while [ "$r" ];do t=${r#?};c=${r%"$t"};r=$t;case $c in [[:cntrl:]\\])c=$(printf \\\\x%02x "'\''$c");;esac;e=$e$c;done;r=$(printf %s "$e"|sed "s/\\\\x0a/\\\\n/g;s/\\\\x0d/\\\\r/g;s/\\\\x09/\\\\t/g;s/\\\\x5c/\\\\\\\\/g");;esac;printf "%s%s: %s\n" "$0" "$r" "$w";done;exit 1' && PATH=/usr/sbin:/usr/bin:/sbin:/bin /usr/bin/find -P . -mindepth 1 \( ! -type d -links +1 ! -user "$u" -exec /bin/sh -c "$k" '/Users/'"$u"'/Public/Drop Box' 'not given to the user: another owner'\''s file that has other names too (a hard link), which root gives to no user' {} + \) -o \( ! -type d -links +1 -user 0 -exec /bin/sh -c "$k" '/Users/'"$u"'/Public/Drop Box' 'not given to the user: root'\''s own file that has other names too (a hard link), which root gives to no user' {} + \) -o -execdir /usr/bin/chown -h "$u" {} +; elif cd -P -- "$r" && cd -P -- "$b""$u"'/Public' && [ "`/bin/pwd -P`" = "$r$b""$u"'/Public' ] && [ -f ./'Drop Box' ] && [ ! -h ./'Drop Box' ]; then k='printf "%s: %s\n" "$0" "$1";exit 1' && PATH=/usr/sbin:/usr/bin:/sbin:/bin /usr/bin/find ./'Drop Box' -prune \( ! -type d -links +1 ! -user "$u" -exec /bin/sh -c "$k" '/Users/'"$u"'/Public/Drop Box' 'not given to the user: another owner'\''s file that has other names too (a hard link), which root gives to no user' {} + \) -o \( ! -type d -links +1 -user 0 -exec /bin/sh -c "$k" '/Users/'"$u"'/Public/Drop Box' 'not given to the user: root'\''s own file that has other names too (a hard link), which root gives to no user' {} + \) -o -exec /usr/bin/chown -h "$u" {} +; else echo '/Users/'"$u"'/Public/Drop Box'': not changed, a symbolic link is on its way or it is no folder or file: Operation not' permitted; false; fi) || status=1
   fi
   if [ -n "$helper" ]; then
    /opt/Kavrelund/Kavrelund.app/Contents/MacOS/kav-safeop step --root '/Users/' --path "$u"'/Public/Drop Box' --file-as descriptor -- /bin/chmod +a "$u allow add_file" || status=1
   else
    (r=/ b=; for c in 'Users'; do if [ -z "$b" ] && n=`cd -P -- "$r$c" 2>/dev/null && /bin/pwd -P` && set -- `/bin/ls -ldn -- "$n"` && [ "$3" = 0 ] && case "$1" in d????-??-*) true;; *) false;; esac; then r=${n%/}/; else b=$b$c/; fi; done; if cd -P -- "$r" && cd -P -- "$b""$u"'/Public/Drop Box' 2>/dev/null && [ "`/bin/pwd -P`" = "$r$b""$u"'/Public/Drop Box' ]; then /bin/chmod +a "$u allow add_file" '.'; elif cd -P -- "$r" && cd -P -- "$b""$u"'/Public' && [ "`/bin/pwd -P`" = "$r$b""$u"'/Public' ] && [ -f ./'Drop Box' ] && [ ! -h ./'Drop Box' ]; then case "`/bin/chmod --help 2>&1`" in *--no-dereference*) /bin/chmod --no-dereference +a "$u allow add_file" ./'Drop Box';; *) echo '/Users/'"$u"'/Public/Drop Box'': not changed, the chmod here would follow a symbolic link put in its place: Operation not' permitted; false;; esac; else echo '/Users/'"$u"'/Public/Drop Box'': not changed, a symbolic link is on its way or it is no folder or file: Operation not' permitted; false; fi) || status=1
   fi
  ;;
 esac
done
for i in '/Volumes/Home $x/pre-'*
do
 u=`printf '%s\n' "$i" | cut -d/ -f4`
 case "$u" in
  Shared)
   ;;
  Temporary)
   ;;
  -*|*[!A-Za-z0-9._-]*)
   ;;
  *)
   if [ -n "$helper" ]; then
    /opt/Kavrelund/Kavrelund.app/Contents/MacOS/kav-safeop step --root '/Volumes/Home $x/' --path "$u" --file-as name -- /usr/bin/chown -R 'o'\''brien':'it'\''s' || status=1
   else
    (r=/ b=; for c in 'Volumes' 'Home $x'; do if [ -z "$b" ] && n=`cd -P -- "$r$c" 2>/dev/null && /bin/pwd -P` && set -- `/bin/ls -ldn -- "$n"` && [ "$3" = 0 ] && case "$1" in d????-??-*) true;; *) false;; esac; then r=${n%/}/; else b=$b$c/; fi; done; if cd -P -- "$r" && cd -P -- "$b""$u" 2>/dev/null && [ "`/bin/pwd -P`" = "$r$b""$u" ]; then { PATH=/usr/sbin:/usr/bin:/sbin:/bin /usr/bin/find -P . -maxdepth 0 -mindepth 1 -execdir /bin/chmod {} + 2>/dev/null || { echo '/Volumes/Home $x/'"$u"': not changed, this find has no -execdir: Operation not' permitted; false; }; } && /usr/bin/chown -h 'o'\''brien':'it'\''s' '.' && k='LC_ALL=C;w=$1;shift;for f do r=${f#.};case $r in *[[:cntrl:]\\]*)e=;while [ "$r" ];do t=${r#?};c=${r%"$t"};r=$t;case $c in [[:cntrl:]\\])c=$(printf \\\\x%02x "'\''$c");;esac;e=$e$c;done;r=$(printf %s "$e"|sed "s/\\\\x0a/\\\\n/g;s/\\\\x0d/\\\\r/g;s/\\\\x09/\\\\t/g;s/\\\\x5c/\\\\\\\\/g");;esac;printf "%s%s: %s\n" "$0" "$r" "$w";done;exit 1' && PATH=/usr/sbin:/usr/bin:/sbin:/bin /usr/bin/find -P . -mindepth 1 \( ! -type d -links +1 ! -user 'o'\''brien' -exec /bin/sh -c "$k" '/Volumes/Home $x/'"$u" 'not given to the user: another owner'\''s file that has other names too (a hard link), which root gives to no user' {} + \) -o \( ! -type d -links +1 -user 0 -exec /bin/sh -c "$k" '/Volumes/Home $x/'"$u" 'not given to the user: root'\''s own file that has other names too (a hard link), which root gives to no user' {} + \) -o -execdir /usr/bin/chown -h 'o'\''brien':'it'\''s' {} +; elif cd -P -- "$r" && { [ -z "$b" ] || { cd -P -- "$b" && [ "`/bin/pwd -P`/" = "$r$b" ]; }; } && [ -f ./"$u" ] && [ ! -h ./"$u" ]; then k='printf "%s: %s\n" "$0" "$1";exit 1' && PATH=/usr/sbin:/usr/bin:/sbin:/bin /usr/bin/find ./"$u" -prune \( ! -type d -links +1 ! -user 'o'\''brien' -exec /bin/sh -c "$k" '/Volumes/Home $x/'"$u" 'not given to the user: another owner'\''s file that has other names too (a hard link), which root gives to no user' {} + \) -o \( ! -type d -links +1 -user 0 -exec /bin/sh -c "$k" '/Volumes/Home $x/'"$u" 'not given to the user: root'\''s own file that has other names too (a hard link), which root gives to no user' {} + \) -o -exec /usr/bin/chown -h 'o'\''brien':'it'\''s' {} +; else echo '/Volumes/Home $x/'"$u"': not changed, a symbolic link is on its way or it is no folder or file: Operation not' permitted; false; fi) || status=1
   fi
   if [ -n "$helper" ]; then
    /opt/Kavrelund/Kavrelund.app/Contents/MacOS/kav-safeop step --root '/Volumes/Home $x/' --path "$u" --file-as descriptor -- /bin/chmod -R 750 || status=1
   else
    (r=/ b=; for c in 'Volumes' 'Home $x'; do if [ -z "$b" ] && n=`cd -P -- "$r$c" 2>/dev/null && /bin/pwd -P` && set -- `/bin/ls -ldn -- "$n"` && [ "$3" = 0 ] && case "$1" in d????-??-*) true;; *) false;; esac; then r=${n%/}/; else b=$b$c/; fi; done; if cd -P -- "$r" && cd -P -- "$b""$u" 2>/dev/null && [ "`/bin/pwd -P`" = "$r$b""$u" ]; then { PATH=/usr/sbin:/usr/bin:/sbin:/bin /usr/bin/find -P . -maxdepth 0 -mindepth 1 -execdir /bin/chmod {} + 2>/dev/null || { echo '/Volumes/Home $x/'"$u"': not changed, this find has no -execdir: Operation not' permitted; false; }; } && set -- `/bin/ls -ldn .` && o=$3 && /bin/chmod 750 '.' && k='LC_ALL=C;w=$1;shift;for f do r=${f#.};case $r in *[[:cntrl:]\\]*)e=;while [ "$r" ];do t=${r#?};c=${r%"$t"};r=$t;case $c in [[:cntrl:]\\])c=$(printf \\\\x%02x "'\''$c");;esac;e=$e$c;done;r=$(printf %s "$e"|sed "s/\\\\x0a/\\\\n/g;s/\\\\x0d/\\\\r/g;s/\\\\x09/\\\\t/g;s/\\\\x5c/\\\\\\\\/g");;esac;printf "%s%s: %s\n" "$0" "$r" "$w";done;exit 1' && PATH=/usr/sbin:/usr/bin:/sbin:/bin /usr/bin/find -P . -mindepth 1 \( ! -type d -links +1 ! -user "$o" -exec /bin/sh -c "$k" '/Volumes/Home $x/'"$u" 'mode not changed: another owner'\''s file that has other names too (a hard link), which root changes for no user' {} + \) -o \( ! -type d -links +1 -user 0 -exec /bin/sh -c "$k" '/Volumes/Home $x/'"$u" 'mode not changed: root'\''s own file that has other names too (a hard link), which root changes for no user' {} + \) -o ! -type l -execdir /bin/chmod 750 {} +; elif cd -P -- "$r" && { [ -z "$b" ] || { cd -P -- "$b" && [ "`/bin/pwd -P`/" = "$r$b" ]; }; } && [ -f ./"$u" ] && [ ! -h ./"$u" ]; then case "`/bin/chmod --help 2>&1`" in *--no-dereference*) set -- `/bin/ls -ldn .` && o=$3 && k='printf "%s: %s\n" "$0" "$1";exit 1' && PATH=/usr/sbin:/usr/bin:/sbin:/bin /usr/bin/find ./"$u" -prune \( ! -type d -links +1 ! -user "$o" -exec /bin/sh -c "$k" '/Volumes/Home $x/'"$u" 'mode not changed: another owner'\''s file that has other names too (a hard link), which root changes for no user' {} + \) -o \( ! -type d -links +1 -user 0 -exec /bin/sh -c "$k" '/Volumes/Home $x/'"$u" 'mode not changed: root'\''s own file that has other names too (a hard link), which root changes for no user' {} + \) -o -exec /bin/chmod --no-dereference 750 {} +;; *) echo '/Volumes/Home $x/'"$u"': not changed, the chmod here would follow a symbolic link put in its place: Operation not' permitted; false;; esac; else echo '/Volumes/Home $x/'"$u"': not changed, a symbolic link is on its way or it is no folder or file: Operation not' permitted; false; fi) || status=1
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
   l=`printf '%s\n' "$u" | tr 'A-Z' 'a-z'`
   if [ -n "$helper" ]; then
    /opt/Kavrelund/Kavrelund.app/Contents/MacOS/kav-safeop step --root '/Users/' --path "$u"'/Sites/'"$u" --file-as name -- /usr/bin/chown  "$l":'staff' || status=1
   else
    (r=/ b=; for c in 'Users'; do if [ -z "$b" ] && n=`cd -P -- "$r$c" 2>/dev/null && /bin/pwd -P` && set -- `/bin/ls -ldn -- "$n"` && [ "$3" = 0 ] && case "$1" in d????-??-*) true;; *) false;; esac; then r=${n%/}/; else b=$b$c/; fi; done; if cd -P -- "$r" && cd -P -- "$b""$u"'/Sites/'"$u" 2>/dev/null && [ "`/bin/pwd -P`" = "$r$b""$u"'/Sites/'"$u" ]; then /usr/bin/chown  "$l":'staff' '.'; elif cd -P -- "$r" && cd -P -- "$b""$u"'/Sites' && [ "`/bin/pwd -P`" = "$r$b""$u"'/Sites' ] && [ -f ./"$u" ] && [ ! -h ./"$u" ]; then /usr/bin/chown -h  "$l":'staff' ./"$u"; else echo '/Users/'"$u"'/Sites/'"$u"': not changed, a symbolic link is on its way or it is no folder or file: Operation not' permitted; false; fi) || status=1
   fi
   if [ -n "$helper" ]; then
    /opt/Kavrelund/Kavrelund.app/Contents/MacOS/kav-safeop step --root '/Users/' --path "$u"'/Sites/'"$u" --file-as descriptor -- /bin/chmod 755 || status=1
   else
    (r=/ b=; for c in 'Users'; do if [ -z "$b" ] && n=`cd -P -- "$r$c" 2>/dev/null && /bin/pwd -P` && set -- `/bin/ls -ldn -- "$n"` && [ "$3" = 0 ] && case "$1" in d????-??-*) true;; *) false;; esac; then r=${n%/}/; else b=$b$c/; fi; done; if cd -P -- "$r" && cd -P -- "$b""$u"'/Sites/'"$u" 2>/dev/null && [ "`/bin/pwd -P`" = "$r$b""$u"'/Sites/'"$u" ]; then /bin/chmod 755 '.'; elif cd -P -- "$r" && cd -P -- "$b""$u"'/Sites' && [ "`/bin/pwd -P`" = "$r$b""$u"'/Sites' ] && [ -f ./"$u" ] && [ ! -h ./"$u" ]; then case "`/bin/chmod --help 2>&1`" in *--no-dereference*) /bin/chmod --no-dereference 755 ./"$u";; *) echo '/Users/'"$u"'/Sites/'"$u"': not changed, the chmod here would follow a symbolic link put in its place: Operation not' permitted; false;; esac; else echo '/Users/'"$u"'/Sites/'"$u"': not changed, a symbolic link is on its way or it is no folder or file: Operation not' permitted; false; fi) || status=1
   fi
  ;;
 esac
done
if [ -n "$helper" ]; then
 /opt/Kavrelund/Kavrelund.app/Contents/MacOS/kav-safeop step --root '/Library/' --path '`date`' --file-as name -- /usr/bin/chown  'root':'wheel' || status=1
else
 (r=/ b=; for c in 'Library'; do if [ -z "$b" ] && n=`cd -P -- "$r$c" 2>/dev/null && /bin/pwd -P` && set -- `/bin/ls -ldn -- "$n"` && [ "$3" = 0 ] && case "$1" in d????-??-*) true;; *) false;; esac; then r=${n%/}/; else b=$b$c/; fi; done; if cd -P -- "$r" && cd -P -- "$b"'`date`' 2>/dev/null && [ "`/bin/pwd -P`" = "$r$b"'`date`' ]; then /usr/bin/chown  'root':'wheel' '.'; elif cd -P -- "$r" && { [ -z "$b" ] || { cd -P -- "$b" && [ "`/bin/pwd -P`/" = "$r$b" ]; }; } && [ -f ./'`date`' ] && [ ! -h ./'`date`' ]; then /usr/bin/chown -h  'root':'wheel' ./'`date`'; else echo '/Library/`date`'': not changed, a symbolic link is on its way or it is no folder or file: Operation not' permitted; false; fi) || status=1
fi
if [ -n "$helper" ]; then
 /opt/Kavrelund/Kavrelund.app/Contents/MacOS/kav-safeop step --root '/Library/' --path '`date`' --file-as descriptor -- /bin/chmod 644 || status=1
else
 (r=/ b=; for c in 'Library'; do if [ -z "$b" ] && n=`cd -P -- "$r$c" 2>/dev/null && /bin/pwd -P` && set -- `/bin/ls -ldn -- "$n"` && [ "$3" = 0 ] && case "$1" in d????-??-*) true;; *) false;; esac; then r=${n%/}/; else b=$b$c/; fi; done; if cd -P -- "$r" && cd -P -- "$b"'`date`' 2>/dev/null && [ "`/bin/pwd -P`" = "$r$b"'`date`' ]; then /bin/chmod 644 '.'; elif cd -P -- "$r" && { [ -z "$b" ] || { cd -P -- "$b" && [ "`/bin/pwd -P`/" = "$r$b" ]; }; } && [ -f ./'`date`' ] && [ ! -h ./'`date`' ]; then case "`/bin/chmod --help 2>&1`" in *--no-dereference*) /bin/chmod --no-dereference 644 ./'`date`';; *) echo '/Library/`date`'': not changed, the chmod here would follow a symbolic link put in its place: Operation not' permitted; false;; esac; else echo '/Library/`date`'': not changed, a symbolic link is on its way or it is no folder or file: Operation not' permitted; false; fi) || status=1
fi
exit $status
