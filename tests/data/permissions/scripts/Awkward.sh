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
   (r=; if cd -P -- '/Users/' && r=`/bin/pwd -P` && cd -P -- "$u"'/Public/Drop Box' 2>/dev/null && [ "`/bin/pwd -P`" = "${r%/}/""$u"'/Public/Drop Box' ]; then /usr/bin/chown -R "$u" .; elif [ -n "$r" ] && cd -P -- "$r" && cd -P -- "$u"'/Public' && [ "`/bin/pwd -P`" = "${r%/}/""$u"'/Public' ] && [ -f ./'Drop Box' ] && [ ! -h ./'Drop Box' ]; then /usr/bin/chown -h -R "$u" ./'Drop Box'; else echo "$i"'/Public/Drop Box'': not changed, a symbolic link is on its way or it is no folder or file: Operation not' permitted; fi)
   (r=; if cd -P -- '/Users/' && r=`/bin/pwd -P` && cd -P -- "$u"'/Public/Drop Box' 2>/dev/null && [ "`/bin/pwd -P`" = "${r%/}/""$u"'/Public/Drop Box' ]; then /bin/chmod +a "$u allow add_file" .; elif [ -n "$r" ] && cd -P -- "$r" && cd -P -- "$u"'/Public' && [ "`/bin/pwd -P`" = "${r%/}/""$u"'/Public' ] && [ -f ./'Drop Box' ] && [ ! -h ./'Drop Box' ]; then case "`/bin/chmod --help 2>&1`" in *--no-dereference*) /bin/chmod --no-dereference +a "$u allow add_file" ./'Drop Box';; *) echo "$i"'/Public/Drop Box'': not changed, the chmod here would follow a symbolic link put in its place: Operation not' permitted;; esac; else echo "$i"'/Public/Drop Box'': not changed, a symbolic link is on its way or it is no folder or file: Operation not' permitted; fi)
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
   (r=; if cd -P -- '/Volumes/Home $x/' && r=`/bin/pwd -P` && cd -P -- "$u" 2>/dev/null && [ "`/bin/pwd -P`" = "${r%/}/""$u" ]; then /usr/bin/chown -R 'o'\''brien':'it'\''s' .; elif [ -n "$r" ] && cd -P -- "$r" && [ -f ./"$u" ] && [ ! -h ./"$u" ]; then /usr/bin/chown -h -R 'o'\''brien':'it'\''s' ./"$u"; else echo "$i"': not changed, a symbolic link is on its way or it is no folder or file: Operation not' permitted; fi)
   (r=; if cd -P -- '/Volumes/Home $x/' && r=`/bin/pwd -P` && cd -P -- "$u" 2>/dev/null && [ "`/bin/pwd -P`" = "${r%/}/""$u" ]; then /bin/chmod -R 750 .; elif [ -n "$r" ] && cd -P -- "$r" && [ -f ./"$u" ] && [ ! -h ./"$u" ]; then case "`/bin/chmod --help 2>&1`" in *--no-dereference*) /bin/chmod --no-dereference -R 750 ./"$u";; *) echo "$i"': not changed, the chmod here would follow a symbolic link put in its place: Operation not' permitted;; esac; else echo "$i"': not changed, a symbolic link is on its way or it is no folder or file: Operation not' permitted; fi)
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
   (r=; if cd -P -- '/Users/' && r=`/bin/pwd -P` && cd -P -- "$u"'/Sites/'"$u" 2>/dev/null && [ "`/bin/pwd -P`" = "${r%/}/""$u"'/Sites/'"$u" ]; then /usr/bin/chown  "$l":'staff' .; elif [ -n "$r" ] && cd -P -- "$r" && cd -P -- "$u"'/Sites' && [ "`/bin/pwd -P`" = "${r%/}/""$u"'/Sites' ] && [ -f ./"$u" ] && [ ! -h ./"$u" ]; then /usr/bin/chown -h  "$l":'staff' ./"$u"; else echo "$i"'/Sites/'"$u"': not changed, a symbolic link is on its way or it is no folder or file: Operation not' permitted; fi)
   (r=; if cd -P -- '/Users/' && r=`/bin/pwd -P` && cd -P -- "$u"'/Sites/'"$u" 2>/dev/null && [ "`/bin/pwd -P`" = "${r%/}/""$u"'/Sites/'"$u" ]; then /bin/chmod 755 .; elif [ -n "$r" ] && cd -P -- "$r" && cd -P -- "$u"'/Sites' && [ "`/bin/pwd -P`" = "${r%/}/""$u"'/Sites' ] && [ -f ./"$u" ] && [ ! -h ./"$u" ]; then case "`/bin/chmod --help 2>&1`" in *--no-dereference*) /bin/chmod --no-dereference 755 ./"$u";; *) echo "$i"'/Sites/'"$u"': not changed, the chmod here would follow a symbolic link put in its place: Operation not' permitted;; esac; else echo "$i"'/Sites/'"$u"': not changed, a symbolic link is on its way or it is no folder or file: Operation not' permitted; fi)
  ;;
 esac
done
(r=; if cd -P -- '/Library/' && r=`/bin/pwd -P` && cd -P -- '`date`' 2>/dev/null && [ "`/bin/pwd -P`" = "${r%/}/"'`date`' ]; then /usr/bin/chown  'root':'wheel' '.'; elif [ -n "$r" ] && cd -P -- "$r" && [ -f ./'`date`' ] && [ ! -h ./'`date`' ]; then /usr/bin/chown -h  'root':'wheel' ./'`date`'; else echo '/Library/`date`'': not changed, a symbolic link is on its way or it is no folder or file: Operation not' permitted; fi)
(r=; if cd -P -- '/Library/' && r=`/bin/pwd -P` && cd -P -- '`date`' 2>/dev/null && [ "`/bin/pwd -P`" = "${r%/}/"'`date`' ]; then /bin/chmod 644 '.'; elif [ -n "$r" ] && cd -P -- "$r" && [ -f ./'`date`' ] && [ ! -h ./'`date`' ]; then case "`/bin/chmod --help 2>&1`" in *--no-dereference*) /bin/chmod --no-dereference 644 ./'`date`';; *) echo '/Library/`date`'': not changed, the chmod here would follow a symbolic link put in its place: Operation not' permitted;; esac; else echo '/Library/`date`'': not changed, a symbolic link is on its way or it is no folder or file: Operation not' permitted; fi)
exit 0
