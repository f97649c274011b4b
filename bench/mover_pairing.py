#!/usr/bin/env python3
"""The Mover's pairing in the simplest way: list the two roots, file the destination homes by their lower-cased
names, and for every source home named like a user look for the user's destination homes and for the subfolder
on both sides (created on the destination side when missing). A yardstick for bench_mover.

Usage: mover_pairing.py SOURCE_ROOT DEST_ROOT USERS_FILE SUBFOLDER   (USERS_FILE: one user name per line)
Prints the pairs and the unmatched users, and its peak memory on standard error."""

import os
import sys


def main():
    source, dest, users_file, sub = sys.argv[1:5]
    with open(users_file, encoding="utf-8") as f:
        users = [line.rstrip("\n") for line in f]
    by_name = {}
    for row, name in enumerate(users):
        by_name.setdefault(name.casefold(), []).append(row)
    dest_items = {}
    for name in sorted(os.listdir(dest)):
        dest_items.setdefault(name.casefold(), []).append(name)
    matched_users = set()
    pairs = 0
    for item in sorted(os.listdir(source)):
        for row in by_name.get(item.casefold(), ()):
            for target in dest_items.get(users[row].casefold(), ()):
                src_sub = os.path.join(source, item, sub)
                dst_sub = os.path.join(dest, target, sub)
                if not os.path.isdir(dst_sub):
                    os.makedirs(dst_sub, exist_ok=True)
                if os.path.isdir(src_sub) and not os.path.islink(src_sub):
                    os.listdir(src_sub)
                matched_users.add(row)
                pairs += 1
    print(pairs, len(users) - len(matched_users))
    print("peak memory:", peak_kib(), "kB", file=sys.stderr)


def peak_kib():
    """The script's own high-water mark of resident memory (VmHWM), in kB; -1 where the system does not say."""
    try:
        with open("/proc/self/status", encoding="ascii") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return -1


if __name__ == "__main__":
    main()
