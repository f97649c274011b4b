#!/usr/bin/env python3
"""The custom text export's writing in the simplest way: read the formulated table (one tab-separated line per
user, one value per column the export fills), and write one record per user: 20 columns joined by tabs, every line
ended by a carriage return, the user ID counted from 1025. With --directory the file starts with the
directory-import header and every value is escaped (a backslash before "\\", tab, ",", CR and LF; the groups keep
their commas). A yardstick for bench_textexport."""

import re
import sys

ATTRIBUTES = ["RecordName", "RealName", "FirstName", "LastName", "Password", "UniqueID", "Comment", "EMailAddress",
              "", "City", "JobTitle", "Department", "PhoneNumber", "Street", "PostalCode", "", "", "HomeDirectory",
              "", "OrganizationName"]
SINGLE = re.compile(r"([\\\t,\r\n])")
MULTIPLE = re.compile(r"([\\\t\r\n])")


def main(table, out, directory):
    single = (lambda v: SINGLE.sub(r"\\\1", v)) if directory else (lambda v: v)
    multiple = (lambda v: MULTIPLE.sub(r"\\\1", v)) if directory else (lambda v: v)
    with open(table, encoding="utf-8") as f, open(out, "w", encoding="utf-8", newline="") as w:
        if directory:
            w.write("0x0D 0x5C 0x09 0x2C dsRecTypeStandard:Users 20 "
                    + " ".join("dsAttrTypeStandard:" + a for a in ATTRIBUTES) + "\r")
        uid = 1025
        for line in f:
            (short, user, first, last, password, comment, email, groups, city, title, dept, phone, street, postal,
             group, url, student, org) = line.rstrip("\n").split("\t")
            w.write("\t".join([multiple(short), single(user), single(first), single(last), single(password),
                               str(uid), single(comment), single(email), multiple(groups), single(city),
                               single(title), single(dept), single(phone), single(street), single(postal),
                               "Class " + single(group), "", single(url), single(student), single(org)]) + "\r")
            uid += 1


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], "--directory" in sys.argv[3:])
