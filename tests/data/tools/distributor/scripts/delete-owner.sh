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
folders=("alice" "bob")
elements=${#folders[@]}
index=0
while [ "$index" -lt "$elements" ]
do
echo "/Users/${folders[$index]}/Documents/"
if nolinks "/Users" "${folders[$index]}/Documents/Welcome Letter.txt"; then
/bin/rm -R "/Users/${folders[$index]}/Documents/Welcome Letter.txt"
/usr/bin/chown -R -h -- "${folders[$index]}" "/Users/${folders[$index]}/Documents/Welcome Letter.txt"
else
echo "Skipped: a symbolic link in the path"
fi
let index+=1
echo pp$index
done

echo "---Finished---"

exit 0
