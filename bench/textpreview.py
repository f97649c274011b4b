#!/usr/bin/env python3
"""The custom text export's preview in the simplest way: read the formulated table (one tab-separated line per
user, one value per column the export fills) and make the preview's rows in memory, 20 cells per user, the user ID
counted from 1025. Prints the seconds the reading and the rows took; with an output path it then writes them, cells joined by tabs,
one row per line, for the comparison. A yardstick for bench_textpreview."""

import sys
import time


def main(table, out):
    start = time.perf_counter()
    with open(table, encoding="utf-8") as f:
        lines = f.read().split("\n")
    rows = []
    uid = 1025
    for line in lines:
        if not line:
            continue
        (short, user, first, last, password, comment, email, groups, city, title, dept, phone, street, postal,
         group, url, student, org) = line.split("\t")
        rows.append([short, user, first, last, password, str(uid), comment, email, groups, city, title, dept, phone,
                     street, postal, "Class " + group, "", url, student, org])
        uid += 1
    took = time.perf_counter() - start
    print(f"{took:.6f}")
    if out:
        with open(out, "w", encoding="utf-8", newline="") as w:
            for r in rows:
                w.write("\t".join(r) + "\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else "")
