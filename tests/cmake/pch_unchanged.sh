#!/usr/bin/env bash
# A second configure of an unchanged tree leaves every generated source as it was, so the build after it has no
# work: configures the small project twice, builds it between, and asks ninja what the second build would do.
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake -S "$source_dir/tests/cmake/pchproject" -B "$work" -G Ninja -DKAV_SOURCE_DIR="$source_dir" >/dev/null
cmake --build "$work" >/dev/null
holders=("$work"/pch/*.cpp)
before=$(stat -c '%n %Y.%y' "${holders[@]}")
sleep 1.1 # a rewritten file would get a later time stamp
cmake -S "$source_dir/tests/cmake/pchproject" -B "$work" -G Ninja -DKAV_SOURCE_DIR="$source_dir" >/dev/null
after=$(stat -c '%n %Y.%y' "${holders[@]}")
if [ "$before" != "$after" ]; then
    echo "the configure rewrote the holders:"; echo "$before"; echo "$after"
    exit 1
fi
plan=$(ninja -C "$work" -n)
case "$plan" in
*"no work to do"*) ;;
*) echo "the build after the second configure would do work:"; echo "$plan"; exit 1 ;;
esac
echo "no work after the second configure"
