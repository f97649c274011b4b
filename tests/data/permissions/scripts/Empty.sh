#!/bin/sh
#
# Generated using Kavrelund
# https://kavrelund.example.org/
# This shell script should be run as super-user to be effective
#
status=0
if [ -x /opt/Kavrelund/Kavrelund.app/Contents/MacOS/kav-safeop ]; then
 helper=/opt/Kavrelund/Kavrelund.app/Contents/MacOS/kav-safeop
else
 helper=
 echo "kav-safeop is not installed at "/opt/Kavrelund/Kavrelund.app/Contents/MacOS/kav-safeop": the steps take the shell form, with this system's chown, chmod and find: a folder is changed only where no link led to it, and a file of several names that is root's or another account's is left as it is and named, as kav-safeop leaves it; but unlike kav-safeop, chown and chmod look each entry up again by its name, so a link a user swaps in while a step runs can lead chmod to another file" >&2
fi
exit $status
