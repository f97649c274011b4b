#!/usr/bin/env python3
"""The Mover's pairing in the simplest way: list the two roots, file the destination homes by their lower-cased
names, and for every source home named like a user look for the user's destination homes and for the subfolder
on both sides (created on the destination side when missing). A yardstick for bench_mover.

Usage: mover_pairing.py SOURCE_ROOT DEST_ROOT USERS_FILE SUBFOLDER   (USERS_FILE: one user name per line)"""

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


if __name__ == "__main__":
    main()
