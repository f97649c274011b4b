#! /bin/bash

echo PID $$ executing as user $UID
folders=("alice" "bob")
elements=${#folders[@]}
index=0
while [ "$index" -lt "$elements" ]
do
/opt/Kavrelund/Kavrelund.app/Contents/MacOS/kav-safeop distribute --parent "/Users" --folder "${folders[$index]}" --sub "/Documents/" --item "Welcome Letter.txt" --copy "/Shared/Welcome Letter.txt" --cp /bin/cp -- -a
let index+=1
echo pp$index
done

echo "---Finished--- 0123456789abcdef0123456789abcdef"

exit 0
