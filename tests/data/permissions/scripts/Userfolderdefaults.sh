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
   (if cd -P -- '/Users/' && r=`pwd -P` && cd -P -- "$u" && [ "`pwd -P`" = "${r%/}/""$u" ]; then /usr/bin/chown -R "$u":'staff' .; else echo "$i"': not changed, a symbolic link is on its way or it is no folder: Operation not' permitted; fi)
   (if cd -P -- '/Users/' && r=`pwd -P` && cd -P -- "$u" && [ "`pwd -P`" = "${r%/}/""$u" ]; then /bin/chmod -R 700 .; else echo "$i"': not changed, a symbolic link is on its way or it is no folder: Operation not' permitted; fi)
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
   (if cd -P -- '/Users/' && r=`pwd -P` && cd -P -- "$u" && [ "`pwd -P`" = "${r%/}/""$u" ]; then /usr/bin/chown  "$u":'staff' .; else echo "$i"': not changed, a symbolic link is on its way or it is no folder: Operation not' permitted; fi)
   (if cd -P -- '/Users/' && r=`pwd -P` && cd -P -- "$u" && [ "`pwd -P`" = "${r%/}/""$u" ]; then /bin/chmod 755 .; else echo "$i"': not changed, a symbolic link is on its way or it is no folder: Operation not' permitted; fi)
  ;;
 esac
done
(if cd -P -- '/Users/' && r=`pwd -P` && cd -P -- 'Shared' && [ "`pwd -P`" = "${r%/}/"'Shared' ]; then /usr/bin/chown -R 'root':'wheel' '.'; else echo '/Users/Shared'': not changed, a symbolic link is on its way or it is no folder: Operation not' permitted; fi)
(if cd -P -- '/Users/' && r=`pwd -P` && cd -P -- 'Shared' && [ "`pwd -P`" = "${r%/}/"'Shared' ]; then /bin/chmod -R 777 '.'; else echo '/Users/Shared'': not changed, a symbolic link is on its way or it is no folder: Operation not' permitted; fi)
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
   (if cd -P -- '/Users/' && r=`pwd -P` && cd -P -- "$u"'/Public' && [ "`pwd -P`" = "${r%/}/""$u"'/Public' ]; then /usr/bin/chown -R "$u":'staff' .; else echo "$i"'/Public'': not changed, a symbolic link is on its way or it is no folder: Operation not' permitted; fi)
   (if cd -P -- '/Users/' && r=`pwd -P` && cd -P -- "$u"'/Public' && [ "`pwd -P`" = "${r%/}/""$u"'/Public' ]; then /bin/chmod -R 755 .; else echo "$i"'/Public'': not changed, a symbolic link is on its way or it is no folder: Operation not' permitted; fi)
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
   (if cd -P -- '/Users/' && r=`pwd -P` && cd -P -- "$u"'/Public/Drop Box' && [ "`pwd -P`" = "${r%/}/""$u"'/Public/Drop Box' ]; then /usr/bin/chown -R "$u":'staff' .; else echo "$i"'/Public/Drop Box'': not changed, a symbolic link is on its way or it is no folder: Operation not' permitted; fi)
   (if cd -P -- '/Users/' && r=`pwd -P` && cd -P -- "$u"'/Public/Drop Box' && [ "`pwd -P`" = "${r%/}/""$u"'/Public/Drop Box' ]; then /bin/chmod -R 733 .; else echo "$i"'/Public/Drop Box'': not changed, a symbolic link is on its way or it is no folder: Operation not' permitted; fi)
  ;;
 esac
done
exit 0
