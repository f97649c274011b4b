#! /bin/bash

echo PID $$ executing as user $UID
folders=("alice" "bob")
/opt/Kavrelund/Kavrelund.app/Contents/MacOS/kav-safeop distribute --parent "/Users" --sub "/Documents/" --item "Welcome Letter.txt" --remove -- "${folders[@]}"
[ $? -lt 2 ] && echo "---Finished--- 0123456789abcdef0123456789abcdef"

exit 0
