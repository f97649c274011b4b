#!/usr/bin/env python3
"""A roster read into a table in the simplest way, a yardstick for bench_importcost: every row of the comma file
split into its fields (the csv module) and kept, one list of strings per row.
  importcost.py FILE"""

import csv
import sys

if __name__ == "__main__":
    with open(sys.argv[1], newline="", encoding="utf-8") as f:
        table = list(csv.reader(f))
    print(len(table))
