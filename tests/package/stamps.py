#!/usr/bin/env python3
"""Every time stamp in a Debian package, one a line.

    stamps.py DEB

The package is an ar archive of debian-binary and two tar archives, each
compressed with gzip, xz or nothing: for each ar member, each gzip header
that names a time and each member of the tar archives, a line of the time
(seconds since 1970) and what carries it.
"""
import io
import sys
import tarfile

with open(sys.argv[1], "rb") as f:
    data = f.read()
assert data.startswith(b"!<arch>\n"), "not an ar archive"
at = 8
while at < len(data):
    header = data[at:at + 60]
    name = header[:16].decode().strip().rstrip("/")
    size = int(header[48:58])
    body = data[at + 60:at + 60 + size]
    print(int(header[16:28]), name)
    if body[:2] == b"\x1f\x8b" and int.from_bytes(body[4:8], "little") != 0:
        print(int.from_bytes(body[4:8], "little"), name + " (gzip header)")
    if ".tar" in name:
        with tarfile.open(fileobj=io.BytesIO(body)) as archive:
            for member in archive.getmembers():
                print(int(member.mtime), name + ": " + member.name)
    at += 60 + size + size % 2
