#! /bin/bash

# Succeeds when no part of the path $2 below the folder $1 is a symbolic link and, with a third
# argument, when the folder it names holds no link either.
nolinks() {
local path=$1 rest=$2 part
while [ -n "$rest" ]; do
part=${rest%%/*}
if [ "$part" = "$rest" ]; then rest=; else rest=${rest#*/}; fi
[ -n "$part" ] || continue
path=$path/$part
[ -L "$path" ] && return 1
done
[ -z "$3" ] || [ ! -d "$path" ] || [ -z "$(/usr/bin/find "$path" -type l -print -quit)" ]
}
echo PID $$ executing as user $UID
folders=("o\"dd" "\$x \`y\` \\z" "-rf")
elements=${#folders[@]}
index=0
while [ "$index" -lt "$elements" ]
do
echo "/srv/home \"staff\"//${folders[$index]}/My Docs"
if nolinks "/srv/home \"staff\"/" "${folders[$index]}/My Docs/\$HOME \`id\` \\ a:b.txt"; then
/bin/rm -R "/srv/home \"staff\"//${folders[$index]}/My Docs/\$HOME \`id\` \\ a:b.txt"
/bin/cp -a -v 'it'\''s' '$x' "/src/\$HOME \`id\` \\ a.txt" "/srv/home \"staff\"//${folders[$index]}/My Docs"
/usr/bin/chown -R -h -- "${folders[$index]}" "/srv/home \"staff\"//${folders[$index]}/My Docs/\$HOME \`id\` \\ a:b.txt"
else
echo "Skipped: a symbolic link in the path"
fi
let index+=1
echo pp$index
done

echo "---Finished---"

exit 0
