#!/usr/bin/env python3
"""Writes the expected pupil files of both products in the three password modes, from the templates' line tables
and an independent transcription of the program's string cipher, for the pupil "Ann Smith" with the password
"Grüße-7a". Run it here only when the file format itself changes."""
import base64
import hashlib
import struct

PASSWORD = "Grüße-7a"
KEY = "quarnibel"


def encipher(data: bytes, key: str, offset: int) -> bytes:
    key_bytes = key.encode("utf-8")
    seed = hashlib.sha256(b"kavrelund string cipher" + struct.pack("<I", len(key_bytes)) + key_bytes +
                          struct.pack("<i", offset)).digest()
    out = bytearray()
    previous = seed[0]
    block, used, counter = b"", 0, 0
    for byte in data:
        if used == len(block):
            block = hashlib.sha256(seed + struct.pack("<I", counter)).digest()
            counter += 1
            used = 0
        c = ((byte ^ block[used]) + previous) & 0xFF
        used += 1
        out.append(c)
        previous = c
    return bytes(out)


def tapwright(line):
    lines = ["Tapwright File Format1", "1", line, "None", "hk=false", "0", "Time: 0 minutes 0 seconds"]
    lines += ["0"] * 5 + [""] + ["0"] * 188
    assert len(lines) == 201
    return lines


def lexidrill(line):
    lines = ["Lexidrill 3.5 Pupil File Format2", "Welcome! Ask your teacher if you cannot sign in.", "0", "0", line,
             "0/0", "0", "False", "None"]
    lines += [""] * 50 + ["EndHistoryStartLastTest", "0"]
    assert len(lines) == 61
    return lines


modes = {
    "plain": PASSWORD,
    "pupil-chooses": "Password",
    "enciphered": "EncryptedB:" + base64.b64encode(encipher(PASSWORD.encode("utf-8"), KEY, 0)).decode("ascii"),
}
for product, make in (("tapwright", tapwright), ("lexidrill", lexidrill)):
    for mode, line in modes.items():
        with open(f"{product}-{mode}", "wb") as f:
            f.write("\r".join(make(line)).encode("utf-8") + b"\n")
