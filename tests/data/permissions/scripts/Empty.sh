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
 echo "kav-safeop is not installed at "/opt/Kavrelund/Kavrelund.app/Contents/MacOS/kav-safeop": the steps are taken with this system's chown and chmod, never through a user's link" >&2
fi
exit $status
