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
   [ -L "$i" ] || [ -L "$i"'/Public' ] || [ -L "$i"'/Public/Drop Box' ] || /usr/bin/chown -R "$u" "$i"'/Public/Drop Box'
   [ -L "$i" ] || [ -L "$i"'/Public' ] || [ -L "$i"'/Public/Drop Box' ] || /bin/chmod +a "$u allow add_file" "$i"'/Public/Drop Box'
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
   [ -L "$i" ] || /usr/bin/chown -R 'o'\''brien':'it'\''s' "$i"
   [ -L "$i" ] || /bin/chmod -R 750 "$i"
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
   [ -L "$i" ] || [ -L "$i"'/Sites' ] || [ -L "$i"'/Sites/'"$u" ] || /usr/bin/chown  "$l":'staff' "$i"'/Sites/'"$u"
   [ -L "$i" ] || [ -L "$i"'/Sites' ] || [ -L "$i"'/Sites/'"$u" ] || /bin/chmod 755 "$i"'/Sites/'"$u"
  ;;
 esac
done
[ -L '/Library/`date`' ] || /usr/bin/chown  'root':'wheel' '/Library/`date`'
[ -L '/Library/`date`' ] || /bin/chmod 644 '/Library/`date`'
exit 0
