#!/usr/bin/python3
"""A stand-in for bluetoothd on a private system bus, for tavreld's tests.

It owns org.bluez, lists an adapter and the devices of DEVICES (ObjectManager on "/",
Properties.GetAll on each device), takes profile registrations (ProfileManager1 on
/org/bluez), and reads commands from the FIFO CONTROL, one per line. As bluetoothd does, it
keeps its own copy of every descriptor it hands over until RequestDisconnection or the
profile's end (so that only a shutdown by the profile ends a connection), and hands none over
to a profile registered without RequireAuthorization=false: there is no agent to authorise it.
Commands:
  relay PATH PORT   the next TCP connection on 127.0.0.1:PORT (carunit-sim) is handed to the
                    profile as PATH's connection: one end of a socket pair, relayed to it
  offer PATH        a socket pair handed over as PATH's connection; the test's end is watched
  pipe PATH         a pipe's end handed over in place of a socket
  disconnect PATH   Profile1.RequestDisconnection; once answered, how many of PATH's offered
                    connections are still open on this side ("ends open N")
  release           Profile1.Release
Everything it sees goes to LOG, one line each.
Usage: bluez_standin.py DEVICES_JSON CONTROL LOG
"""
import json
import os
import select
import socket
import sys
import threading

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

devices_file, control, log_path = sys.argv[1:4]
DEVICES = json.load(open(devices_file))
log_lock = threading.Lock()


def log(line):
    with log_lock, open(log_path, "a") as out:
        out.write(line + "\n")


class Root(dbus.service.Object):
    @dbus.service.method("org.freedesktop.DBus.ObjectManager", out_signature="a{oa{sa{sv}}}")
    def GetManagedObjects(self):
        objects = {"/org/bluez/hci0": {"org.bluez.Adapter1": {"Address": "00:1A:7D:DA:71:13", "Powered": True}}}
        for path, props in DEVICES.items():
            objects[path] = {"org.bluez.Device1": props, "org.freedesktop.DBus.Introspectable": {}}
        return objects


class Device(dbus.service.Object):
    def __init__(self, bus, path):
        super().__init__(bus, path)
        self.path = path

    @dbus.service.method("org.freedesktop.DBus.Properties", in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        log("GetAll " + self.path)
        props = DEVICES[self.path]
        if props.get("Slow"):
            import time
            time.sleep(3)
        return {k: v for k, v in props.items() if k != "Slow"}


held = {}    # device path -> descriptors handed over, bluetoothd's own copies
offered = {}  # device path -> the test's ends of offered connections


def hold(path, sock):
    held.setdefault(path, []).append(sock)


def let_go(path=None):
    for p in [path] if path else list(held):
        for sock in held.pop(p, []):
            sock.close()


class Manager(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/org/bluez")
        self.profile = None  # (sender, path)
        self.authorize = True

    @dbus.service.method("org.bluez.ProfileManager1", in_signature="osa{sv}", sender_keyword="sender")
    def RegisterProfile(self, path, uuid, options, sender=None):
        shown = ",".join("%s=%s" % (k, options[k]) for k in sorted(options))
        log("RegisterProfile %s %s %s %s" % (sender, path, uuid, shown))
        self.profile = (sender, path)
        self.authorize = bool(options.get("RequireAuthorization", True))

    @dbus.service.method("org.bluez.ProfileManager1", in_signature="o", sender_keyword="sender")
    def UnregisterProfile(self, path, sender=None):
        log("UnregisterProfile %s %s" % (sender, path))
        self.profile = None
        let_go()


def profile_call(method, *args, answered=None):
    if not manager.profile:
        log("no profile for " + method)
        return
    sender, path = manager.profile
    proxy = bus.get_object(sender, path)

    def reply(*r):
        log("%s answered" % method)
        if answered:
            answered()
    getattr(proxy, method)(*args, dbus_interface="org.bluez.Profile1", reply_handler=reply,
                           error_handler=lambda e: log("%s error %s" % (method, e.get_dbus_name())))


def hand_over(path, sock):
    """NewConnection with sock, whose copy is kept as bluetoothd keeps it; False when no agent
    could authorise it."""
    if manager.profile and manager.authorize:
        log("NewConnection %s rejected: authorization needs an agent, and there is none" % path)
        sock.close()
        return False
    # Handed over non-blocking; the mode belongs to the descriptor both sides share, so once
    # answered it shows what the profile set.
    sock.setblocking(False)
    profile_call("NewConnection", dbus.ObjectPath(path), dbus.types.UnixFd(sock), {},
                 answered=lambda: log("NewConnection %s blocking %s" % (path, os.get_blocking(sock.fileno()))))
    hold(path, sock)
    return True


def at_end(sock):
    """True when the other side has ended the connection by now (end of file, nothing left to
    read); never waits."""
    try:
        readable, _, _ = select.select([sock], [], [], 0)
        return bool(readable) and sock.recv(1, socket.MSG_PEEK) == b""
    except OSError:
        return True


def watch_end(name, sock):
    """Reads the test's end until the other side closes it: how many bytes came first."""
    def run():
        got = 0
        sock.settimeout(30)
        try:
            while True:
                data = sock.recv(4096)
                if not data:
                    break
                got += len(data)
        except OSError as e:
            log("%s error %s" % (name, e))
            return
        log("%s closed after %d bytes" % (name, got))
    threading.Thread(target=run, daemon=True).start()


def relay(a, b):
    def pump(src, dst):
        try:
            while True:
                data = src.recv(4096)
                if not data:
                    break
                dst.sendall(data)
        except OSError:
            pass
        for s in (src, dst):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
    threading.Thread(target=pump, args=(a, b), daemon=True).start()
    threading.Thread(target=pump, args=(b, a), daemon=True).start()


def serve_relay(path, port):
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", port))
    listener.listen(1)
    log("relay %s listening on %d" % (path, port))

    def run():
        conn, _ = listener.accept()
        listener.close()
        ours, theirs = socket.socketpair()
        relay(conn, ours)
        GLib.idle_add(lambda: (hand_over(path, theirs), False)[-1])
    threading.Thread(target=run, daemon=True).start()


def command(line):
    words = line.split()
    if not words:
        return
    log("command " + line)
    if words[0] == "relay":
        serve_relay(words[1], int(words[2]))
    elif words[0] == "offer":
        ours, theirs = socket.socketpair()
        if hand_over(words[1], theirs):
            offered.setdefault(words[1], []).append(ours)
            watch_end("offer " + words[1], ours)
    elif words[0] == "pipe":
        r, w = os.pipe()
        profile_call("NewConnection", dbus.ObjectPath(words[1]), dbus.types.UnixFd(r), {})
        os.close(r)  # a pipe cannot be shut down: only the profile's close ends it

        def check():
            try:
                os.write(w, b"x")
                log("pipe %s still open" % words[1])
            except BrokenPipeError:
                log("pipe %s closed" % words[1])
            return False
        GLib.timeout_add(1000, check)
    elif words[0] == "disconnect":
        path = words[1]

        def answered():
            ends = offered.pop(path, [])
            log("RequestDisconnection %s: ends open %d of %d" % (path, sum(not at_end(e) for e in ends), len(ends)))
            let_go(path)
        profile_call("RequestDisconnection", dbus.ObjectPath(path), answered=answered)
    elif words[0] == "release":
        profile_call("Release", answered=let_go)


def read_control():
    while True:
        with open(control) as fifo:
            for line in fifo:
                GLib.idle_add(lambda l=line.strip(): (command(l), False)[-1])


dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.SystemBus()
name = dbus.service.BusName("org.bluez", bus)
root = Root(bus, "/")
device_objects = [Device(bus, path) for path in DEVICES]
manager = Manager(bus)
threading.Thread(target=read_control, daemon=True).start()
log("bluetoothd stand-in ready as " + bus.get_unique_name())
GLib.MainLoop().run()
