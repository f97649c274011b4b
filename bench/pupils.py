#!/usr/bin/env python3
"""The pupil files and the folder tree in the simplest way, a yardstick for bench_pupils.
  pupils.py files TARGET COUNT    writes COUNT pupil files (the 201-line template, a password derived from the
                                  name, the type and creator codes the program gives them, never replacing a file)
                                  into TARGET
  pupils.py folders TARGET COUNT  makes COUNT user folders with three inner folders each under TARGET"""

import hashlib
import os
import sys


def template(password):
    lines = ["Tapwright File Format1", "1", password, "None", "hk=false", "0", "Time: 0 minutes 0 seconds"]
    lines += ["0"] * 5 + [""] + ["0"] * 188
    return ("\r".join(lines) + "\n").encode("utf-8")


def files(target, count):
    for i in range(1, count + 1):
        name = f"Pupil {i}"
        password = hashlib.sha256(("master" + name).encode()).hexdigest()[:8]
        path = os.path.join(target, name + ".twp")
        if os.path.lexists(path):
            continue
        fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW, 0o666)
        os.write(fd, template(password))
        os.setxattr(fd, "user.kavrelund.type", b"Ppil")
        os.setxattr(fd, "user.kavrelund.creator", b"Tpwr")
        os.close(fd)


def folders(target, count):
    for i in range(1, count + 1):
        user = os.path.join(target, f"Pupil {i}")
        os.mkdir(user)
        for inner in ("Documents", "Work", "Shared"):
            os.mkdir(os.path.join(user, inner))


if __name__ == "__main__":
    {"files": files, "folders": folders}[sys.argv[1]](sys.argv[2], int(sys.argv[3]))
