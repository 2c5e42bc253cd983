#!/usr/bin/env python3
"""BuildMsi.py <tavrel.wxs> <package folder> <icon> <version> <output.msi>

Builds the installer with wixl from the package folder's tavrel.exe, guide and notices, the
same files as the ZIP's, so that two builds give the same bytes: the packed files get a fixed
modification time (the cabinet stores it), the product code is derived from the version, and
the summary information, where wixl writes a random package code and the current time, is
rewritten in place with a package code derived from the contents and fixed times."""
import hashlib
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import uuid

import olefile

UPGRADE_CODE = uuid.UUID("73073C77-BFFD-45C4-9E04-1A574C071E97")  # as in tavrel.wxs, for ever
FILES = ("tavrel.exe", "README-ja-en.txt", "THIRD-PARTY-NOTICES.txt")
FIXED_TIME = 315532800  # 1980-01-01 00:00:00 UTC, as the ZIP's entries
SUMMARY = "\x05SummaryInformation"
PID_REVNUMBER, PID_CREATE_DTM, PID_LASTSAVE_DTM = 9, 12, 13
VT_LPSTR, VT_FILETIME = 30, 64


def filetime(seconds):
    return (seconds + 11644473600) * 10000000


def rewrite_summary(data, package_code):
    """The property set with the package code and both times replaced, at the same length."""
    data = bytearray(data)
    section = struct.unpack_from("<I", data, 44)[0]  # the one section's offset
    count = struct.unpack_from("<I", data, section + 4)[0]
    seen = set()
    for i in range(count):
        pid, offset = struct.unpack_from("<II", data, section + 8 + 8 * i)
        at = section + offset
        kind = struct.unpack_from("<I", data, at)[0]
        if pid == PID_REVNUMBER and kind == VT_LPSTR:
            size = struct.unpack_from("<I", data, at + 4)[0]
            text = ("{%s}" % str(package_code).upper()).encode("ascii") + b"\0"
            if size != len(text):
                sys.exit("unexpected package code size %d in the summary information" % size)
            data[at + 8:at + 8 + size] = text
            seen.add(pid)
        elif pid in (PID_CREATE_DTM, PID_LASTSAVE_DTM) and kind == VT_FILETIME:
            struct.pack_into("<Q", data, at + 4, filetime(FIXED_TIME))
            seen.add(pid)
    if seen != {PID_REVNUMBER, PID_CREATE_DTM, PID_LASTSAVE_DTM}:
        sys.exit("the summary information lacks %s" % sorted({9, 12, 13} - seen))
    return bytes(data)


def main():
    wxs, package, icon, version, output = sys.argv[1:6]
    wixl = os.environ.get("WIXL", "wixl")
    contents = hashlib.sha256(version.encode())
    with tempfile.TemporaryDirectory() as stage:
        for name in FILES:
            shutil.copyfile(os.path.join(package, name), os.path.join(stage, name))
            contents.update(name.encode() + b"\0" + open(os.path.join(stage, name), "rb").read())
        shutil.copyfile(icon, os.path.join(stage, "tavrel.ico"))
        for name in os.listdir(stage):
            os.utime(os.path.join(stage, name), (FIXED_TIME, FIXED_TIME))
        product_code = uuid.uuid5(UPGRADE_CODE, "product " + version)
        built = os.path.join(stage, "tavrel.msi")
        result = subprocess.run([wixl, "-a", "x64", "-D", "Version=" + version,
                                 "-D", "ProductCode=" + str(product_code).upper(),
                                 "-o", built, os.path.abspath(wxs)], cwd=stage, capture_output=True, text=True)
        if result.returncode != 0 or not os.path.exists(built):
            sys.exit("wixl failed:\n" + result.stdout + result.stderr)
        ole = olefile.OleFileIO(built, write_mode=True)
        ole.write_stream(SUMMARY, rewrite_summary(ole.openstream(SUMMARY).read(),
                                                  uuid.uuid5(UPGRADE_CODE, "package " + contents.hexdigest())))
        ole.close()
        shutil.copyfile(built, output + ".part")
        os.replace(output + ".part", output)


if __name__ == "__main__":
    main()
