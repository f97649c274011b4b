#!/bin/sh
#
# Generated using Kavrelund
# https://kavrelund.example.org/
# This shell script should be run as super-user to be effective
#
if [ ! -x /opt/Kavrelund/Kavrelund.app/Contents/MacOS/kav-safeop ]; then
 echo "kav-safeop is missing: "/opt/Kavrelund/Kavrelund.app/Contents/MacOS/kav-safeop >&2
 exit 1
fi
status=0
exit $status
