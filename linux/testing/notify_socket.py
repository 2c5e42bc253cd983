#!/usr/bin/env python3
"""A service manager's notify socket for tests: binds a datagram socket at PATH and appends
each message to LOG, followed by a line "--". Ends on SIGTERM."""
import os
import signal
import socket
import sys

path, log = sys.argv[1], sys.argv[2]
sock = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
sock.bind(path)
signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
with open(log, "ab", buffering=0) as out:
    while True:
        data = sock.recv(65536)
        out.write(data.rstrip(b"\n") + b"\n--\n")
        os.fsync(out.fileno())
