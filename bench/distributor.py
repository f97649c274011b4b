#!/usr/bin/env python3
"""The Distributor's work as an administrator would script it instead, a yardstick for bench_distributor: one process
that copies the item into every user's Documents folder with shutil.copy2, and with "owner" gives each copy to its
folder's user, whose id the folder is named by, with os.chown (the link itself, never what it leads to).
  distributor.py HOME ITEM [owner]"""

import os
import shutil
import sys


def main():
    home, item = sys.argv[1], sys.argv[2]
    owner = len(sys.argv) > 3 and sys.argv[3] == "owner"
    for name in sorted(os.listdir(home)):
        copy = shutil.copy2(item, os.path.join(home, name, "Documents"))
        if owner:
            os.chown(copy, int(name), -1, follow_symlinks=False)


main()
