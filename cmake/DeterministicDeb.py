"""Rewrites a Debian package so that the same files always give the same bytes.

Both archives inside (control and data) are written again with their entries sorted by name,
one fixed date (SOURCE_DATE_EPOCH when set, else 1980-01-01, as the ZIP), owner root, and a
gzip header without a date; the ar members get the same date, owner and mode.

usage: DeterministicDeb.py <file.deb>
"""
import gzip
import io
import os
import sys
import tarfile

DEFAULT_EPOCH = 315532800  # 1980-01-01 00:00:00 UTC


def read_ar(data):
    assert data[:8] == b"!<arch>\n", "not an ar archive"
    members, pos = [], 8
    while pos < len(data):
        header = data[pos:pos + 60]
        name = header[:16].decode().strip().rstrip("/")
        size = int(header[48:58].decode().strip())
        members.append((name, data[pos + 60:pos + 60 + size]))
        pos += 60 + size + (size & 1)
    return members


def write_ar(members, epoch):
    out = bytearray(b"!<arch>\n")
    for name, body in members:
        out += ("%-16s%-12d%-6d%-6d%-8o%-10d`\n" % (name, epoch, 0, 0, 0o100644, len(body))).encode()
        out += body
        if len(body) & 1:
            out += b"\n"
    return bytes(out)


def normalise_tar(body, epoch):
    with tarfile.open(fileobj=io.BytesIO(body), mode="r:*") as source:
        entries = [(m, source.extractfile(m).read() if m.isfile() else None) for m in source.getmembers()]
    entries.sort(key=lambda e: e[0].name)
    raw = io.BytesIO()
    with tarfile.open(fileobj=raw, mode="w", format=tarfile.GNU_FORMAT) as target:
        for member, content in entries:
            member.mtime = epoch
            member.uid = member.gid = 0
            member.uname = member.gname = "root"
            target.addfile(member, io.BytesIO(content) if content is not None else None)
    packed = io.BytesIO()
    with gzip.GzipFile(fileobj=packed, mode="wb", compresslevel=9, mtime=0, filename="") as z:
        z.write(raw.getvalue())
    return packed.getvalue()


def main():
    path = sys.argv[1]
    epoch = max(int(os.environ.get("SOURCE_DATE_EPOCH", DEFAULT_EPOCH)), 0)
    members = read_ar(open(path, "rb").read())
    rewritten = []
    for name, body in members:
        if name.endswith(".tar.gz"):
            body = normalise_tar(body, epoch)
        elif name.startswith(("control.tar", "data.tar")):
            sys.exit("unexpected compression in %s: %s" % (path, name))
        rewritten.append((name, body))
    temporary = path + ".tmp"
    with open(temporary, "wb") as out:
        out.write(write_ar(rewritten, epoch))
    os.replace(temporary, path)


if __name__ == "__main__":
    main()
