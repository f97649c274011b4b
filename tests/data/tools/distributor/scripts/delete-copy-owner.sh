#! /bin/bash

echo PID $$ executing as user $UID
folders=("alice" "bob")
printf '%s\0' "${folders[@]}" | /opt/Kavrelund/Kavrelund.app/Contents/MacOS/kav-safeop distribute --parent "/Users" --sub "/Documents/" --item "Welcome Letter.txt" --remove --copy "/Shared/Welcome Letter.txt" --cp /bin/cp --chown /usr/bin/chown --cp-option -a --folders-from-input --
status=$?
[ $status -eq 0 ] && echo "---Finished--- 0123456789abcdef0123456789abcdef"
[ $status -eq 1 ] && echo "---Failed--- 0123456789abcdef0123456789abcdef"

exit $status
