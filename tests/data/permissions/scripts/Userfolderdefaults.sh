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
   [ -L "$i" ] || /usr/bin/chown -R "$u":'staff' "$i"
   [ -L "$i" ] || /bin/chmod -R 700 "$i"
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
   [ -L "$i" ] || /usr/bin/chown  "$u":'staff' "$i"
   [ -L "$i" ] || /bin/chmod 755 "$i"
  ;;
 esac
done
[ -L '/Users/Shared' ] || /usr/bin/chown -R 'root':'wheel' '/Users/Shared'
[ -L '/Users/Shared' ] || /bin/chmod -R 777 '/Users/Shared'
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
   [ -L "$i" ] || [ -L "$i"'/Public' ] || /usr/bin/chown -R "$u":'staff' "$i"'/Public'
   [ -L "$i" ] || [ -L "$i"'/Public' ] || /bin/chmod -R 755 "$i"'/Public'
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
   [ -L "$i" ] || [ -L "$i"'/Public' ] || [ -L "$i"'/Public/Drop Box' ] || /usr/bin/chown -R "$u":'staff' "$i"'/Public/Drop Box'
   [ -L "$i" ] || [ -L "$i"'/Public' ] || [ -L "$i"'/Public/Drop Box' ] || /bin/chmod -R 733 "$i"'/Public/Drop Box'
  ;;
 esac
done
exit 0
