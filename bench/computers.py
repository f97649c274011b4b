#!/usr/bin/env python3
"""The computers export in the simplest way: the same computers as bench_computers makes (name, Ethernet address,
first group, keywords, comment), their addresses escaped, written as the computers file (6 escaped attributes) and
the computer-groups file (the explicit groups with every computer, then every imported group, merged without
regard to case, with its computers). A yardstick for bench_computers."""

import re
import sys

COMPUTERS_HEADER = ("0x0A 0x5C 0x3A 0x2C dsRecTypeStandard:Computers 6 dsAttrTypeStandard:RecordName "
                    "dsAttrTypeStandard:ENetAddress dsAttrTypeStandard:Keywords dsAttrTypeStandard:Comment "
                    "dsAttrTypeStandard:MCXSettings dsAttrTypeStandard:MCXFlags")
GROUPS_HEADER = ("0x0A 0x5C 0x3A 0x2C dsRecTypeStandard:ComputerGroups 3 dsAttrTypeStandard:RecordName "
                 "dsAttrTypeStandard:RealName dsAttrTypeStandard:GroupMembership")
ESCAPE = re.compile(r"([\\:,\n\r])")
EXPLICIT = ["All Computers", "Carts", "Library"]


def esc(value):
    return ESCAPE.sub(r"\\\1", value)


def main():
    rows, groups, out = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    computers = []
    for i in range(1, rows + 1):
        group = ("Room %d" if i % 2 else "room %d") % (i % groups)
        mac = ":".join("%02x" % ((i >> s) & 255) for s in (0, 8, 16, 0, 8, 16))
        computers.append(("lab-%d" % i, mac, group, "lab,room %d" % (i % groups), "Cart %d, shelf" % (i % 40)))
    with open(out, "w", encoding="utf-8") as f:
        f.write(COMPUTERS_HEADER + "\n")
        for name, mac, group, keywords, comment in computers:
            address = mac if "\\:" in mac else mac.replace(":", "\\:")
            fields = [esc(name), esc(address.replace("\\:", ":")), ",".join(esc(k) for k in keywords.split(",")),
                      esc(comment), "", ""]
            f.write(":".join(fields) + "\n")
    order, members = [], {}
    everyone = ",".join(esc(c[0]) for c in computers)
    for name, _, group, _, _ in computers:
        key = group.casefold()
        if key not in members:
            members[key] = []
            order.append(group)
        members[key].append(esc(name))
    with open(out.replace(".txt", "-groups.txt"), "w", encoding="utf-8") as f:
        f.write(GROUPS_HEADER + "\n")
        for g in EXPLICIT:
            f.write("%s:%s:%s\n" % (esc(g), esc(g), everyone))
        for g in order:
            f.write("%s:%s:%s\n" % (esc(g), esc(g), ",".join(members[g.casefold()])))


if __name__ == "__main__":
    main()
