#!/bin/sh
#
# Generated using Kavrelund
# https://kavrelund.example.org/
# This shell script should be run as super-user to be effective
#
if [ ! -x /opt/Kavrelund/Kavrelund.app/Contents/MacOS/kav-safeop ]; then
 echo "kav-safeop is missing: "/opt/Kavrelund/Kavrelund.app/Contents/MacOS/kav-safeop >&2
 exit 1
fi
status=0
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
   /opt/Kavrelund/Kavrelund.app/Contents/MacOS/kav-safeop step --root '/Users/' --path "$u" --file-as name -- /usr/bin/chown -R "$u":'staff' || status=1
   /opt/Kavrelund/Kavrelund.app/Contents/MacOS/kav-safeop step --root '/Users/' --path "$u" --file-as descriptor -- /bin/chmod -R 700 || status=1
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
   /opt/Kavrelund/Kavrelund.app/Contents/MacOS/kav-safeop step --root '/Users/' --path "$u" --file-as name -- /usr/bin/chown  "$u":'staff' || status=1
   /opt/Kavrelund/Kavrelund.app/Contents/MacOS/kav-safeop step --root '/Users/' --path "$u" --file-as descriptor -- /bin/chmod 755 || status=1
  ;;
 esac
done
/opt/Kavrelund/Kavrelund.app/Contents/MacOS/kav-safeop step --root '/Users/' --path 'Shared' --file-as name -- /usr/bin/chown -R 'root':'wheel' || status=1
/opt/Kavrelund/Kavrelund.app/Contents/MacOS/kav-safeop step --root '/Users/' --path 'Shared' --file-as descriptor -- /bin/chmod -R 777 || status=1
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
   /opt/Kavrelund/Kavrelund.app/Contents/MacOS/kav-safeop step --root '/Users/' --path "$u"'/Public' --file-as name -- /usr/bin/chown -R "$u":'staff' || status=1
   /opt/Kavrelund/Kavrelund.app/Contents/MacOS/kav-safeop step --root '/Users/' --path "$u"'/Public' --file-as descriptor -- /bin/chmod -R 755 || status=1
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
   /opt/Kavrelund/Kavrelund.app/Contents/MacOS/kav-safeop step --root '/Users/' --path "$u"'/Public/Drop Box' --file-as name -- /usr/bin/chown -R "$u":'staff' || status=1
   /opt/Kavrelund/Kavrelund.app/Contents/MacOS/kav-safeop step --root '/Users/' --path "$u"'/Public/Drop Box' --file-as descriptor -- /bin/chmod -R 733 || status=1
  ;;
 esac
done
exit $status
