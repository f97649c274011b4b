#! /bin/bash

echo PID $$ executing as user $UID
folders=("o\"dd" "\$x \`y\` \\z" "-rf")
printf '%s\0' "${folders[@]}" | /opt/Kavrelund/Kavrelund.app/Contents/MacOS/kav-safeop distribute --parent "/srv/home \"staff\"/" --sub "/My Docs" --item "\$HOME \`id\` \\ a:b.txt" --remove --copy "/src/\$HOME \`id\` \\ a.txt" --cp /bin/cp --chown /usr/bin/chown --cp-option -a --cp-option -v --cp-option 'it'\''s' --cp-option '$x' --folders-from-input --
status=$?
[ $status -eq 0 ] && echo "---Finished--- 0123456789abcdef0123456789abcdef"
[ $status -eq 1 ] && echo "---Failed--- 0123456789abcdef0123456789abcdef"

exit $status
