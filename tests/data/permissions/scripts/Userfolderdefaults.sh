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
   /opt/Kavrelund/Kavrelund.app/Contents/MacOS/kav-safeop step --root '/Users/' --path "$u" --file-as name -- /usr/bin/chown -R "$u":'staff'
   /opt/Kavrelund/Kavrelund.app/Contents/MacOS/kav-safeop step --root '/Users/' --path "$u" --file-as descriptor -- /bin/chmod -R 700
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
   /opt/Kavrelund/Kavrelund.app/Contents/MacOS/kav-safeop step --root '/Users/' --path "$u" --file-as name -- /usr/bin/chown  "$u":'staff'
   /opt/Kavrelund/Kavrelund.app/Contents/MacOS/kav-safeop step --root '/Users/' --path "$u" --file-as descriptor -- /bin/chmod 755
  ;;
 esac
done
/opt/Kavrelund/Kavrelund.app/Contents/MacOS/kav-safeop step --root '/Users/' --path 'Shared' --file-as name -- /usr/bin/chown -R 'root':'wheel'
/opt/Kavrelund/Kavrelund.app/Contents/MacOS/kav-safeop step --root '/Users/' --path 'Shared' --file-as descriptor -- /bin/chmod -R 777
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
   /opt/Kavrelund/Kavrelund.app/Contents/MacOS/kav-safeop step --root '/Users/' --path "$u"'/Public' --file-as name -- /usr/bin/chown -R "$u":'staff'
   /opt/Kavrelund/Kavrelund.app/Contents/MacOS/kav-safeop step --root '/Users/' --path "$u"'/Public' --file-as descriptor -- /bin/chmod -R 755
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
   /opt/Kavrelund/Kavrelund.app/Contents/MacOS/kav-safeop step --root '/Users/' --path "$u"'/Public/Drop Box' --file-as name -- /usr/bin/chown -R "$u":'staff'
   /opt/Kavrelund/Kavrelund.app/Contents/MacOS/kav-safeop step --root '/Users/' --path "$u"'/Public/Drop Box' --file-as descriptor -- /bin/chmod -R 733
  ;;
 esac
done
exit 0
