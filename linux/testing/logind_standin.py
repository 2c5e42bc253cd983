#!/usr/bin/python3
"""A stand-in for logind's inhibitors on a private system bus, for tavreld's tests.

It owns org.freedesktop.login1 and answers Manager.Inhibit(what, who, why, mode) as logind
does: what is a colon-separated list of known locks, mode "block" or "delay" (delay only for
sleep and shutdown), else an error; the answer is a descriptor, the write end of a pipe, whose every copy must be closed for the
inhibitor to end. It keeps the read end and logs, one line each, to LOG:
  Inhibit <what>|<who>|<why>|<mode> <n>   the call, and its number
  released <n>                            the read end reached end of file: every copy closed
Usage: logind_standin.py LOG
"""
import os
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

log_path = sys.argv[1]


def log(line):
    with open(log_path, "a") as out:
        out.write(line + "\n")


class Manager(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/org/freedesktop/login1")
        self.count = 0

    @dbus.service.method("org.freedesktop.login1.Manager", in_signature="ssss", out_signature="h")
    def Inhibit(self, what, who, why, mode):
        known = {"shutdown", "sleep", "idle", "handle-power-key", "handle-suspend-key", "handle-hibernate-key",
                 "handle-lid-switch", "handle-reboot-key"}
        locks = what.split(":")
        if not what or any(lock not in known for lock in locks) or mode not in ("block", "delay") or (
                mode == "delay" and any(lock not in ("sleep", "shutdown") for lock in locks)):
            raise dbus.exceptions.DBusException("Invalid what or mode", name="org.freedesktop.DBus.Error.InvalidArgs")
        self.count += 1
        number = self.count
        r, w = os.pipe()
        log("Inhibit %s|%s|%s|%s %d" % (what, who, why, mode, number))

        def ended(fd, condition):
            if os.read(fd, 1):
                return True
            log("released %d" % number)
            os.close(fd)
            return False
        GLib.io_add_watch(r, GLib.PRIORITY_DEFAULT, GLib.IO_IN | GLib.IO_HUP, ended)
        answer = dbus.types.UnixFd(w)
        os.close(w)  # the reply carries its own copy
        return answer


dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.SystemBus()
name = dbus.service.BusName("org.freedesktop.login1", bus)
manager = Manager(bus)
log("logind stand-in ready")
GLib.MainLoop().run()
