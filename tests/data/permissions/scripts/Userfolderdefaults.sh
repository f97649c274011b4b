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
 echo "kav-safeop is not installed at "/opt/Kavrelund/Kavrelund.app/Contents/MacOS/kav-safeop": the steps are taken with this system's chown and chmod, never through a user's link" >&2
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
    (r=/ b=; for c in 'Users'; do if [ -z "$b" ] && n=`cd -P -- "$r$c" 2>/dev/null && /bin/pwd -P` && set -- `/bin/ls -ldn -- "$n"` && [ "$3" = 0 ] && case "$1" in d????-??-*) true;; *) false;; esac; then r=${n%/}/; else b=$b$c/; fi; done; if cd -P -- "$r" && cd -P -- "$b""$u" 2>/dev/null && [ "`/bin/pwd -P`" = "$r$b""$u" ]; then /usr/bin/chown -R "$u":'staff' '.'; elif cd -P -- "$r" && { [ -z "$b" ] || { cd -P -- "$b" && [ "`/bin/pwd -P`/" = "$r$b" ]; }; } && [ -f ./"$u" ] && [ ! -h ./"$u" ]; then /usr/bin/chown -h -R "$u":'staff' ./"$u"; else echo '/Users/'"$u"': not changed, a symbolic link is on its way or it is no folder or file: Operation not' permitted; false; fi) || status=1
   fi
   if [ -n "$helper" ]; then
    /opt/Kavrelund/Kavrelund.app/Contents/MacOS/kav-safeop step --root '/Users/' --path "$u" --file-as descriptor -- /bin/chmod -R 700 || status=1
   else
    (r=/ b=; for c in 'Users'; do if [ -z "$b" ] && n=`cd -P -- "$r$c" 2>/dev/null && /bin/pwd -P` && set -- `/bin/ls -ldn -- "$n"` && [ "$3" = 0 ] && case "$1" in d????-??-*) true;; *) false;; esac; then r=${n%/}/; else b=$b$c/; fi; done; if cd -P -- "$r" && cd -P -- "$b""$u" 2>/dev/null && [ "`/bin/pwd -P`" = "$r$b""$u" ]; then /bin/chmod -R 700 '.'; elif cd -P -- "$r" && { [ -z "$b" ] || { cd -P -- "$b" && [ "`/bin/pwd -P`/" = "$r$b" ]; }; } && [ -f ./"$u" ] && [ ! -h ./"$u" ]; then case "`/bin/chmod --help 2>&1`" in *--no-dereference*) /bin/chmod --no-dereference -R 700 ./"$u";; *) echo '/Users/'"$u"': not changed, the chmod here would follow a symbolic link put in its place: Operation not' permitted; false;; esac; else echo '/Users/'"$u"': not changed, a symbolic link is on its way or it is no folder or file: Operation not' permitted; false; fi) || status=1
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
 (r=/ b=; for c in 'Users'; do if [ -z "$b" ] && n=`cd -P -- "$r$c" 2>/dev/null && /bin/pwd -P` && set -- `/bin/ls -ldn -- "$n"` && [ "$3" = 0 ] && case "$1" in d????-??-*) true;; *) false;; esac; then r=${n%/}/; else b=$b$c/; fi; done; if cd -P -- "$r" && cd -P -- "$b"'Shared' 2>/dev/null && [ "`/bin/pwd -P`" = "$r$b"'Shared' ]; then /usr/bin/chown -R 'root':'wheel' '.'; elif cd -P -- "$r" && { [ -z "$b" ] || { cd -P -- "$b" && [ "`/bin/pwd -P`/" = "$r$b" ]; }; } && [ -f ./'Shared' ] && [ ! -h ./'Shared' ]; then /usr/bin/chown -h -R 'root':'wheel' ./'Shared'; else echo '/Users/Shared'': not changed, a symbolic link is on its way or it is no folder or file: Operation not' permitted; false; fi) || status=1
fi
if [ -n "$helper" ]; then
 /opt/Kavrelund/Kavrelund.app/Contents/MacOS/kav-safeop step --root '/Users/' --path 'Shared' --file-as descriptor -- /bin/chmod -R 777 || status=1
else
 (r=/ b=; for c in 'Users'; do if [ -z "$b" ] && n=`cd -P -- "$r$c" 2>/dev/null && /bin/pwd -P` && set -- `/bin/ls -ldn -- "$n"` && [ "$3" = 0 ] && case "$1" in d????-??-*) true;; *) false;; esac; then r=${n%/}/; else b=$b$c/; fi; done; if cd -P -- "$r" && cd -P -- "$b"'Shared' 2>/dev/null && [ "`/bin/pwd -P`" = "$r$b"'Shared' ]; then /bin/chmod -R 777 '.'; elif cd -P -- "$r" && { [ -z "$b" ] || { cd -P -- "$b" && [ "`/bin/pwd -P`/" = "$r$b" ]; }; } && [ -f ./'Shared' ] && [ ! -h ./'Shared' ]; then case "`/bin/chmod --help 2>&1`" in *--no-dereference*) /bin/chmod --no-dereference -R 777 ./'Shared';; *) echo '/Users/Shared'': not changed, the chmod here would follow a symbolic link put in its place: Operation not' permitted; false;; esac; else echo '/Users/Shared'': not changed, a symbolic link is on its way or it is no folder or file: Operation not' permitted; false; fi) || status=1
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
    (r=/ b=; for c in 'Users'; do if [ -z "$b" ] && n=`cd -P -- "$r$c" 2>/dev/null && /bin/pwd -P` && set -- `/bin/ls -ldn -- "$n"` && [ "$3" = 0 ] && case "$1" in d????-??-*) true;; *) false;; esac; then r=${n%/}/; else b=$b$c/; fi; done; if cd -P -- "$r" && cd -P -- "$b""$u"'/Public' 2>/dev/null && [ "`/bin/pwd -P`" = "$r$b""$u"'/Public' ]; then /usr/bin/chown -R "$u":'staff' '.'; elif cd -P -- "$r" && cd -P -- "$b""$u" && [ "`/bin/pwd -P`" = "$r$b""$u" ] && [ -f ./'Public' ] && [ ! -h ./'Public' ]; then /usr/bin/chown -h -R "$u":'staff' ./'Public'; else echo '/Users/'"$u"'/Public'': not changed, a symbolic link is on its way or it is no folder or file: Operation not' permitted; false; fi) || status=1
   fi
   if [ -n "$helper" ]; then
    /opt/Kavrelund/Kavrelund.app/Contents/MacOS/kav-safeop step --root '/Users/' --path "$u"'/Public' --file-as descriptor -- /bin/chmod -R 755 || status=1
   else
    (r=/ b=; for c in 'Users'; do if [ -z "$b" ] && n=`cd -P -- "$r$c" 2>/dev/null && /bin/pwd -P` && set -- `/bin/ls -ldn -- "$n"` && [ "$3" = 0 ] && case "$1" in d????-??-*) true;; *) false;; esac; then r=${n%/}/; else b=$b$c/; fi; done; if cd -P -- "$r" && cd -P -- "$b""$u"'/Public' 2>/dev/null && [ "`/bin/pwd -P`" = "$r$b""$u"'/Public' ]; then /bin/chmod -R 755 '.'; elif cd -P -- "$r" && cd -P -- "$b""$u" && [ "`/bin/pwd -P`" = "$r$b""$u" ] && [ -f ./'Public' ] && [ ! -h ./'Public' ]; then case "`/bin/chmod --help 2>&1`" in *--no-dereference*) /bin/chmod --no-dereference -R 755 ./'Public';; *) echo '/Users/'"$u"'/Public'': not changed, the chmod here would follow a symbolic link put in its place: Operation not' permitted; false;; esac; else echo '/Users/'"$u"'/Public'': not changed, a symbolic link is on its way or it is no folder or file: Operation not' permitted; false; fi) || status=1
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
    (r=/ b=; for c in 'Users'; do if [ -z "$b" ] && n=`cd -P -- "$r$c" 2>/dev/null && /bin/pwd -P` && set -- `/bin/ls -ldn -- "$n"` && [ "$3" = 0 ] && case "$1" in d????-??-*) true;; *) false;; esac; then r=${n%/}/; else b=$b$c/; fi; done; if cd -P -- "$r" && cd -P -- "$b""$u"'/Public/Drop Box' 2>/dev/null && [ "`/bin/pwd -P`" = "$r$b""$u"'/Public/Drop Box' ]; then /usr/bin/chown -R "$u":'staff' '.'; elif cd -P -- "$r" && cd -P -- "$b""$u"'/Public' && [ "`/bin/pwd -P`" = "$r$b""$u"'/Public' ] && [ -f ./'Drop Box' ] && [ ! -h ./'Drop Box' ]; then /usr/bin/chown -h -R "$u":'staff' ./'Drop Box'; else echo '/Users/'"$u"'/Public/Drop Box'': not changed, a symbolic link is on its way or it is no folder or file: Operation not' permitted; false; fi) || status=1
   fi
   if [ -n "$helper" ]; then
    /opt/Kavrelund/Kavrelund.app/Contents/MacOS/kav-safeop step --root '/Users/' --path "$u"'/Public/Drop Box' --file-as descriptor -- /bin/chmod -R 733 || status=1
   else
    (r=/ b=; for c in 'Users'; do if [ -z "$b" ] && n=`cd -P -- "$r$c" 2>/dev/null && /bin/pwd -P` && set -- `/bin/ls -ldn -- "$n"` && [ "$3" = 0 ] && case "$1" in d????-??-*) true;; *) false;; esac; then r=${n%/}/; else b=$b$c/; fi; done; if cd -P -- "$r" && cd -P -- "$b""$u"'/Public/Drop Box' 2>/dev/null && [ "`/bin/pwd -P`" = "$r$b""$u"'/Public/Drop Box' ]; then /bin/chmod -R 733 '.'; elif cd -P -- "$r" && cd -P -- "$b""$u"'/Public' && [ "`/bin/pwd -P`" = "$r$b""$u"'/Public' ] && [ -f ./'Drop Box' ] && [ ! -h ./'Drop Box' ]; then case "`/bin/chmod --help 2>&1`" in *--no-dereference*) /bin/chmod --no-dereference -R 733 ./'Drop Box';; *) echo '/Users/'"$u"'/Public/Drop Box'': not changed, the chmod here would follow a symbolic link put in its place: Operation not' permitted; false;; esac; else echo '/Users/'"$u"'/Public/Drop Box'': not changed, a symbolic link is on its way or it is no folder or file: Operation not' permitted; false; fi) || status=1
   fi
  ;;
 esac
done
exit $status
