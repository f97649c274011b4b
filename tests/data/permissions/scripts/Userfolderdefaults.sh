#!/bin/sh
#
# Generated using Kavrelund
# https://kavrelund.example.org/
# This shell script should be run as super-user to be effective
#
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
   (r=; if cd -P -- '/Users/' && r=`/bin/pwd -P` && cd -P -- "$u" 2>/dev/null && [ "`/bin/pwd -P`" = "${r%/}/""$u" ]; then /usr/bin/chown -R "$u":'staff' .; elif [ -n "$r" ] && cd -P -- "$r" && [ -f ./"$u" ] && [ ! -h ./"$u" ]; then /usr/bin/chown -h -R "$u":'staff' ./"$u"; else echo "$i"': not changed, a symbolic link is on its way or it is no folder or file: Operation not' permitted; fi)
   (r=; if cd -P -- '/Users/' && r=`/bin/pwd -P` && cd -P -- "$u" 2>/dev/null && [ "`/bin/pwd -P`" = "${r%/}/""$u" ]; then /bin/chmod -R 700 .; elif [ -n "$r" ] && cd -P -- "$r" && [ -f ./"$u" ] && [ ! -h ./"$u" ]; then case "`/bin/chmod --help 2>&1`" in *--no-dereference*) /bin/chmod --no-dereference -R 700 ./"$u";; *) echo "$i"': not changed, the chmod here would follow a symbolic link put in its place: Operation not' permitted;; esac; else echo "$i"': not changed, a symbolic link is on its way or it is no folder or file: Operation not' permitted; fi)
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
   (r=; if cd -P -- '/Users/' && r=`/bin/pwd -P` && cd -P -- "$u" 2>/dev/null && [ "`/bin/pwd -P`" = "${r%/}/""$u" ]; then /usr/bin/chown  "$u":'staff' .; elif [ -n "$r" ] && cd -P -- "$r" && [ -f ./"$u" ] && [ ! -h ./"$u" ]; then /usr/bin/chown -h  "$u":'staff' ./"$u"; else echo "$i"': not changed, a symbolic link is on its way or it is no folder or file: Operation not' permitted; fi)
   (r=; if cd -P -- '/Users/' && r=`/bin/pwd -P` && cd -P -- "$u" 2>/dev/null && [ "`/bin/pwd -P`" = "${r%/}/""$u" ]; then /bin/chmod 755 .; elif [ -n "$r" ] && cd -P -- "$r" && [ -f ./"$u" ] && [ ! -h ./"$u" ]; then case "`/bin/chmod --help 2>&1`" in *--no-dereference*) /bin/chmod --no-dereference 755 ./"$u";; *) echo "$i"': not changed, the chmod here would follow a symbolic link put in its place: Operation not' permitted;; esac; else echo "$i"': not changed, a symbolic link is on its way or it is no folder or file: Operation not' permitted; fi)
  ;;
 esac
done
(r=; if cd -P -- '/Users/' && r=`/bin/pwd -P` && cd -P -- 'Shared' 2>/dev/null && [ "`/bin/pwd -P`" = "${r%/}/"'Shared' ]; then /usr/bin/chown -R 'root':'wheel' '.'; elif [ -n "$r" ] && cd -P -- "$r" && [ -f ./'Shared' ] && [ ! -h ./'Shared' ]; then /usr/bin/chown -h -R 'root':'wheel' ./'Shared'; else echo '/Users/Shared'': not changed, a symbolic link is on its way or it is no folder or file: Operation not' permitted; fi)
(r=; if cd -P -- '/Users/' && r=`/bin/pwd -P` && cd -P -- 'Shared' 2>/dev/null && [ "`/bin/pwd -P`" = "${r%/}/"'Shared' ]; then /bin/chmod -R 777 '.'; elif [ -n "$r" ] && cd -P -- "$r" && [ -f ./'Shared' ] && [ ! -h ./'Shared' ]; then case "`/bin/chmod --help 2>&1`" in *--no-dereference*) /bin/chmod --no-dereference -R 777 ./'Shared';; *) echo '/Users/Shared'': not changed, the chmod here would follow a symbolic link put in its place: Operation not' permitted;; esac; else echo '/Users/Shared'': not changed, a symbolic link is on its way or it is no folder or file: Operation not' permitted; fi)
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
   (r=; if cd -P -- '/Users/' && r=`/bin/pwd -P` && cd -P -- "$u"'/Public' 2>/dev/null && [ "`/bin/pwd -P`" = "${r%/}/""$u"'/Public' ]; then /usr/bin/chown -R "$u":'staff' .; elif [ -n "$r" ] && cd -P -- "$r" && cd -P -- "$u" && [ "`/bin/pwd -P`" = "${r%/}/""$u" ] && [ -f ./'Public' ] && [ ! -h ./'Public' ]; then /usr/bin/chown -h -R "$u":'staff' ./'Public'; else echo "$i"'/Public'': not changed, a symbolic link is on its way or it is no folder or file: Operation not' permitted; fi)
   (r=; if cd -P -- '/Users/' && r=`/bin/pwd -P` && cd -P -- "$u"'/Public' 2>/dev/null && [ "`/bin/pwd -P`" = "${r%/}/""$u"'/Public' ]; then /bin/chmod -R 755 .; elif [ -n "$r" ] && cd -P -- "$r" && cd -P -- "$u" && [ "`/bin/pwd -P`" = "${r%/}/""$u" ] && [ -f ./'Public' ] && [ ! -h ./'Public' ]; then case "`/bin/chmod --help 2>&1`" in *--no-dereference*) /bin/chmod --no-dereference -R 755 ./'Public';; *) echo "$i"'/Public'': not changed, the chmod here would follow a symbolic link put in its place: Operation not' permitted;; esac; else echo "$i"'/Public'': not changed, a symbolic link is on its way or it is no folder or file: Operation not' permitted; fi)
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
   (r=; if cd -P -- '/Users/' && r=`/bin/pwd -P` && cd -P -- "$u"'/Public/Drop Box' 2>/dev/null && [ "`/bin/pwd -P`" = "${r%/}/""$u"'/Public/Drop Box' ]; then /usr/bin/chown -R "$u":'staff' .; elif [ -n "$r" ] && cd -P -- "$r" && cd -P -- "$u"'/Public' && [ "`/bin/pwd -P`" = "${r%/}/""$u"'/Public' ] && [ -f ./'Drop Box' ] && [ ! -h ./'Drop Box' ]; then /usr/bin/chown -h -R "$u":'staff' ./'Drop Box'; else echo "$i"'/Public/Drop Box'': not changed, a symbolic link is on its way or it is no folder or file: Operation not' permitted; fi)
   (r=; if cd -P -- '/Users/' && r=`/bin/pwd -P` && cd -P -- "$u"'/Public/Drop Box' 2>/dev/null && [ "`/bin/pwd -P`" = "${r%/}/""$u"'/Public/Drop Box' ]; then /bin/chmod -R 733 .; elif [ -n "$r" ] && cd -P -- "$r" && cd -P -- "$u"'/Public' && [ "`/bin/pwd -P`" = "${r%/}/""$u"'/Public' ] && [ -f ./'Drop Box' ] && [ ! -h ./'Drop Box' ]; then case "`/bin/chmod --help 2>&1`" in *--no-dereference*) /bin/chmod --no-dereference -R 733 ./'Drop Box';; *) echo "$i"'/Public/Drop Box'': not changed, the chmod here would follow a symbolic link put in its place: Operation not' permitted;; esac; else echo "$i"'/Public/Drop Box'': not changed, a symbolic link is on its way or it is no folder or file: Operation not' permitted; fi)
  ;;
 esac
done
exit 0
