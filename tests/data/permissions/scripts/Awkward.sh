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
   /opt/Kavrelund/Kavrelund.app/Contents/MacOS/kav-safeop step --root '/Users/' --path "$u"'/Public/Drop Box' --file-as name -- /usr/bin/chown -R "$u" || status=1
   /opt/Kavrelund/Kavrelund.app/Contents/MacOS/kav-safeop step --root '/Users/' --path "$u"'/Public/Drop Box' --file-as descriptor -- /bin/chmod +a "$u allow add_file" || status=1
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
   /opt/Kavrelund/Kavrelund.app/Contents/MacOS/kav-safeop step --root '/Volumes/Home $x/' --path "$u" --file-as name -- /usr/bin/chown -R 'o'\''brien':'it'\''s' || status=1
   /opt/Kavrelund/Kavrelund.app/Contents/MacOS/kav-safeop step --root '/Volumes/Home $x/' --path "$u" --file-as descriptor -- /bin/chmod -R 750 || status=1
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
   /opt/Kavrelund/Kavrelund.app/Contents/MacOS/kav-safeop step --root '/Users/' --path "$u"'/Sites/'"$u" --file-as name -- /usr/bin/chown  "$l":'staff' || status=1
   /opt/Kavrelund/Kavrelund.app/Contents/MacOS/kav-safeop step --root '/Users/' --path "$u"'/Sites/'"$u" --file-as descriptor -- /bin/chmod 755 || status=1
  ;;
 esac
done
/opt/Kavrelund/Kavrelund.app/Contents/MacOS/kav-safeop step --root '/Library/' --path '`date`' --file-as name -- /usr/bin/chown  'root':'wheel' || status=1
/opt/Kavrelund/Kavrelund.app/Contents/MacOS/kav-safeop step --root '/Library/' --path '`date`' --file-as descriptor -- /bin/chmod 644 || status=1
exit $status
