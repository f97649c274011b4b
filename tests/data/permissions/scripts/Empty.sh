#!/bin/sh
#
# Generated using Kavrelund
# https://kavrelund.example.org/
# This shell script should be run as super-user to be effective
#
exit 0
