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
   (if cd -P -- '/Users/' && r=`pwd -P` && cd -P -- "$u"'/Public/Drop Box' && [ "`pwd -P`" = "${r%/}/""$u"'/Public/Drop Box' ]; then /usr/bin/chown -R "$u" .; else echo "$i"'/Public/Drop Box'': not changed, a symbolic link is on its way or it is no folder: Operation not' permitted; fi)
   (if cd -P -- '/Users/' && r=`pwd -P` && cd -P -- "$u"'/Public/Drop Box' && [ "`pwd -P`" = "${r%/}/""$u"'/Public/Drop Box' ]; then /bin/chmod +a "$u allow add_file" .; else echo "$i"'/Public/Drop Box'': not changed, a symbolic link is on its way or it is no folder: Operation not' permitted; fi)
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
   (if cd -P -- '/Volumes/Home $x/' && r=`pwd -P` && cd -P -- "$u" && [ "`pwd -P`" = "${r%/}/""$u" ]; then /usr/bin/chown -R 'o'\''brien':'it'\''s' .; else echo "$i"': not changed, a symbolic link is on its way or it is no folder: Operation not' permitted; fi)
   (if cd -P -- '/Volumes/Home $x/' && r=`pwd -P` && cd -P -- "$u" && [ "`pwd -P`" = "${r%/}/""$u" ]; then /bin/chmod -R 750 .; else echo "$i"': not changed, a symbolic link is on its way or it is no folder: Operation not' permitted; fi)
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
   (if cd -P -- '/Users/' && r=`pwd -P` && cd -P -- "$u"'/Sites/'"$u" && [ "`pwd -P`" = "${r%/}/""$u"'/Sites/'"$u" ]; then /usr/bin/chown  "$l":'staff' .; else echo "$i"'/Sites/'"$u"': not changed, a symbolic link is on its way or it is no folder: Operation not' permitted; fi)
   (if cd -P -- '/Users/' && r=`pwd -P` && cd -P -- "$u"'/Sites/'"$u" && [ "`pwd -P`" = "${r%/}/""$u"'/Sites/'"$u" ]; then /bin/chmod 755 .; else echo "$i"'/Sites/'"$u"': not changed, a symbolic link is on its way or it is no folder: Operation not' permitted; fi)
  ;;
 esac
done
(if cd -P -- '/Library/' && r=`pwd -P` && cd -P -- '`date`' && [ "`pwd -P`" = "${r%/}/"'`date`' ]; then /usr/bin/chown  'root':'wheel' '.'; else echo '/Library/`date`'': not changed, a symbolic link is on its way or it is no folder: Operation not' permitted; fi)
(if cd -P -- '/Library/' && r=`pwd -P` && cd -P -- '`date`' && [ "`pwd -P`" = "${r%/}/"'`date`' ]; then /bin/chmod 644 '.'; else echo '/Library/`date`'': not changed, a symbolic link is on its way or it is no folder: Operation not' permitted; fi)
exit 0
