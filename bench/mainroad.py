#!/usr/bin/env python3
"""The main road of the users export in the simplest way: read a comma file with a header, make user names
("first last") and short names (first letter of the first name and the last name, lower case, legal characters
only), number duplicates, derive a password per account, and write the users file (47 escaped attributes) and the
groups file (one explicit group and every imported group with its members). A yardstick for bench_mainroad and
bench_roadwindow; missing Comment and Email Address columns are empty."""

import csv
import hashlib
import re
import sys

USERS_ATTRS = ("RecordName GeneratedUID AuthMethod Password PasswordPolicyOptions UniqueID PrimaryGroupID Comment "
               "Expire Change RealName NFSHomeDirectory HomeDirectoryQuota UserShell PrintServiceUserData "
               "HomeDirectory MailAttribute MCXSettings Keywords Picture MCXFlags SMBHome SMBHomeDrive "
               "SMBProfilePath SMBScriptPath FirstName LastName Street City State PostalCode Country WeblogURI "
               "EMailAddress PhoneNumber MobileNumber FAXNumber PagerNumber IMHandle ServicesLocator URL JobTitle "
               "OrganizationName Department Building Company").split()
GROUPS_HEADER = ("0x0A 0x5C 0x3A 0x2C dsRecTypeStandard:Groups 7 dsAttrTypeStandard:RecordName "
                 "dsAttrTypeStandard:RealName dsAttrTypeStandard:PrimaryGroupID dsAttrTypeStandard:GroupMembership "
                 "dsAttrTypeStandard:HomeLocOwner dsAttrTypeStandard:HomeDirectory dsAttrTypeStandard:MCXSettings")
ESCAPE = re.compile(r"([\\:,\n\r])")
ILLEGAL = re.compile(r"[^a-z0-9._-]")


def esc(value):
    return ESCAPE.sub(r"\\\1", value)


def unique(name, seen, next_number):
    key = name.lower()
    if key not in seen:
        seen.add(key)
        return name
    n = next_number.get(key, 1)
    while (key + str(n)) in seen:
        n += 1
    next_number[key] = n + 1
    seen.add(key + str(n))
    return name + str(n)


def main(source, users_path):
    with open(source, newline="", encoding="utf-8") as f:
        rows = list(csv.DictReader(f))
    seen_names, seen_short, next_name, next_short = set(), set(), {}, {}
    accounts = []
    for r in rows:
        first, last = r["First Name"].strip(), r["Last Name"].strip()
        name = unique(first + " " + last, seen_names, next_name)
        short = unique(ILLEGAL.sub("", (first[:1] + last).lower()), seen_short, next_short)
        password = r["Password"] or hashlib.sha1((name + "kavrelund").encode()).hexdigest()[:8]
        groups = [g for g in r["Group(s)"].split(",") if g]
        accounts.append((first, last, name, short, password, r.get("Comment", ""), r.get("Email Address", ""),
                         groups))

    header = "0x0A 0x5C 0x3A 0x2C dsRecTypeStandard:Users 47 " + " ".join(
        "dsAttrTypeStandard:" + a for a in USERS_ATTRS) + " dsAttrTypeNative:_writers_passwd"
    with open(users_path, "w", encoding="utf-8", newline="\n") as out:
        out.write(header + "\n")
        for uid, (first, last, name, short, password, comment, email, _) in enumerate(accounts, 1025):
            values = [""] * 47
            values[0] = esc(short)
            values[3] = esc(password)
            values[5] = str(uid)
            values[6] = "20"
            values[7] = esc(comment)
            values[10] = esc(name)
            values[11] = esc("/Users/" + short)
            values[25] = esc(first)
            values[26] = esc(last)
            values[33] = esc(email)
            values[46] = esc(short)
            out.write(":".join(values) + "\n")

    members = {}
    spelling = {}
    for account in accounts:
        for g in account[7]:
            key = g.lower()
            spelling.setdefault(key, g)
            members.setdefault(key, []).append(esc(account[3]))
    groups_path = users_path.rsplit(".", 1)[0] + "-groups.txt"
    with open(groups_path, "w", encoding="utf-8", newline="\n") as out:
        out.write(GROUPS_HEADER + "\n")
        out.write("pupils:Pupils:1000:" + ",".join(esc(a[3]) for a in accounts) + ":::\n")
        for gid, (key, names) in enumerate(members.items(), 1001):
            folded = re.sub(r"[ '’,.-]", "", key)
            out.write("%s:%s:%d:%s:::\n" % (esc(folded), esc(spelling[key]), gid, ",".join(names)))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
