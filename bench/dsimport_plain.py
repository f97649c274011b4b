#!/usr/bin/env python3
"""dsimport's work in the simplest way: read a directory import file whole, check its header and the number of
fields of every record, file the records by their lower-cased name, write them to a node file and one log line per
record. A yardstick for bench_dshostile; exit status 3 for a file it refuses, as dsimport's."""

import os
import re
import stat
import sys

RECORD_END = re.compile(rb"(?<!\\)\r?\n")
FIELD = re.compile(rb"(?<!\\):")
LIMIT = 1 << 30


def refuse(message):
    sys.stderr.write(message + "\n")
    sys.exit(3)


def main(path, node_path, log_path):
    info = os.stat(path)
    if not stat.S_ISREG(info.st_mode) or info.st_size > LIMIT:
        refuse("not a regular file of at most 1 GiB")
    with open(path, "rb") as f:
        data = f.read()
    header, _, body = data.partition(b"\n")
    tokens = header.split(b" ")
    if len(tokens) < 6 or int(tokens[5]) != len(tokens) - 6:
        refuse("line 1: bad header")
    width = len(tokens) - 6
    records = {}
    log = []
    for number, line in enumerate(RECORD_END.split(body), start=2):
        if not line:
            continue
        fields = FIELD.split(line)
        if len(fields) != width:
            refuse("line %d: expected %d fields, found %d" % (number, width, len(fields)))
        name = fields[0].split(b",")[0]
        records[name.lower()] = line
        log.append(b"Line %d: added \"%s\"" % (number, name))
    with open(node_path, "wb") as f:
        f.write(header + b"\n")
        for line in records.values():
            f.write(line + b"\n")
    with open(log_path, "wb") as f:
        f.write(b"\n".join(log) + b"\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], sys.argv[3])
