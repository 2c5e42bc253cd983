#!/usr/bin/python3
"""A stand-in for xdg-desktop-portal's Inhibit on a private session bus, for tavreld's tests.

It owns org.freedesktop.portal.Desktop and answers org.freedesktop.portal.Inhibit.Inhibit(window,
flags, options) at /org/freedesktop/portal/desktop as the portal does: flags must be a non-empty
set of 1 (logout), 2 (user switch), 4 (suspend), 8 (idle); options may hold only "reason" and
"handle_token", both strings; the answer is a Request object's path, built from the caller's
unique name and the token. The inhibitor lasts until Request.Close on that path, or until the
caller leaves the bus. One line each, to LOG:
  Inhibit <window>|<flags>|<reason> <n>   the call, and its number
  Close <n>                               Request.Close on its handle
  vanished <n>                            the caller left the bus while holding it
Usage: portal_standin.py LOG
"""
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

log_path = sys.argv[1]
DESKTOP = "org.freedesktop.portal.Desktop"


def log(line):
    with open(log_path, "a") as out:
        out.write(line + "\n")


class Request(dbus.service.Object):
    def __init__(self, bus, path, number, owner, portal):
        super().__init__(bus, path)
        self.number, self.owner, self.portal = number, owner, portal

    @dbus.service.method("org.freedesktop.portal.Request", in_signature="", out_signature="", sender_keyword="sender")
    def Close(self, sender=None):
        if sender != self.owner:
            raise dbus.exceptions.DBusException("not the caller's request", name="org.freedesktop.DBus.Error.AccessDenied")
        log("Close %d" % self.number)
        self.portal.end(self)


class Inhibit(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/org/freedesktop/portal/desktop")
        self.bus = bus
        self.count = 0
        self.held = {}
        bus.add_signal_receiver(self.owner_changed, "NameOwnerChanged", "org.freedesktop.DBus")

    @dbus.service.method("org.freedesktop.portal.Inhibit", in_signature="sua{sv}", out_signature="o",
                         sender_keyword="sender")
    def Inhibit(self, window, flags, options, sender=None):
        if flags == 0 or flags & ~15:
            raise dbus.exceptions.DBusException("Invalid flags", name="org.freedesktop.portal.Error.InvalidArgument")
        for key, value in options.items():
            if key not in ("reason", "handle_token") or not isinstance(value, dbus.String):
                raise dbus.exceptions.DBusException("Unsupported option " + key,
                                                    name="org.freedesktop.portal.Error.InvalidArgument")
        self.count += 1
        token = str(options.get("handle_token", "t%d" % self.count))
        path = "/org/freedesktop/portal/desktop/request/%s/%s" % (sender[1:].replace(".", "_"), token)
        request = Request(self.bus, path, self.count, sender, self)
        self.held[path] = request
        log("Inhibit %s|%d|%s %d" % (window, flags, options.get("reason", ""), self.count))
        return dbus.ObjectPath(path)

    def end(self, request):
        self.held.pop(request._object_path, None)
        request.remove_from_connection()

    def owner_changed(self, name, old, new):
        if new:
            return
        for request in [r for r in self.held.values() if r.owner == name]:
            log("vanished %d" % request.number)
            self.end(request)


dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
name = dbus.service.BusName(DESKTOP, bus)
portal = Inhibit(bus)
log("portal stand-in ready")
GLib.MainLoop().run()
