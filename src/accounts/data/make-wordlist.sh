#!/bin/sh
# Rebuilds wordlist.txt from the Debian package "scowl" (apt-get install scowl): the SCOWL size-10 list of
# the most common English words, cut to words of 3 to 8 lowercase ASCII letters, less the words of
# denylist.txt. The output is sorted and has one word a line. Changing the list changes every password
# that the built-in list derives, so do it only with a reason.
set -eu
here=$(dirname "$0")
source=/usr/share/dict/scowl/english-words.10
grep -v '^#' "$here/denylist.txt" | grep -v '^$' | LC_ALL=C sort -u > "$here/.deny.tmp"
LC_ALL=C grep -E '^[a-z]{3,8}$' "$source" | LC_ALL=C sort -u | LC_ALL=C comm -23 - "$here/.deny.tmp" > "$here/wordlist.txt"
rm -f "$here/.deny.tmp"
wc -l < "$here/wordlist.txt"
