#! /bin/bash

echo PID $$ executing as user $UID
folders=("o\"dd" "\$x \`y\` \\z" "-rf")
elements=${#folders[@]}
index=0
while [ "$index" -lt "$elements" ]
do
/opt/Kavrelund/Kavrelund.app/Contents/MacOS/kav-safeop distribute --parent "/srv/home \"staff\"/" --folder "${folders[$index]}" --sub "/My Docs" --item "\$HOME \`id\` \\ a:b.txt" --remove --copy "/src/\$HOME \`id\` \\ a.txt" --cp /bin/cp --chown /usr/bin/chown -- -a -v 'it'\''s' '$x'
let index+=1
echo pp$index
done

echo "---Finished--- 0123456789abcdef0123456789abcdef"

exit 0
