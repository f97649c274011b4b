#!/usr/bin/python3
# The plain way to save what the program saves at its quit: the files of the folders under `after`, each written
# aside in the same folder under `target`, the file system synced once, each renamed into place, and then the files
# that `target` held before and `after` does not hold removed.
#   savedlists.py AFTER TARGET
# AFTER and TARGET each hold the folders "Permissions" and "Distributions". What AFTER holds is read before the
# clock starts; the time of the writing, syncing, renaming and removing is printed in seconds.
import os
import sys
import time

after, target = sys.argv[1], sys.argv[2]
folders = ("Permissions", "Distributions")
files = {}
for folder in folders:
    source = os.path.join(after, folder)
    files[folder] = [(name, open(os.path.join(source, name), "rb").read()) for name in sorted(os.listdir(source))]
    os.makedirs(os.path.join(target, folder), exist_ok=True)
start = time.monotonic()
for folder in folders:
    into = os.path.join(target, folder)
    before = set(os.listdir(into))
    aside = []
    for name, content in files[folder]:
        path = os.path.join(into, "." + name + ".aside")
        with open(path, "wb") as f:
            f.write(content)
        aside.append((path, os.path.join(into, name)))
    os.sync()
    for path, name in aside:
        os.rename(path, name)
    kept = {name for name, _ in files[folder]}
    for name in before - kept:
        os.unlink(os.path.join(into, name))
    d = os.open(into, os.O_RDONLY)
    os.fsync(d)
    os.close(d)
print("%.6f" % (time.monotonic() - start))
