#!/usr/bin/env python3
"""Checks what tavrel.exe made of the vehicle data that carunit-sim sent.

The vehicle-data frames are taken from the simulator's log ("send VehicleData <wire bytes>")
and decoded here on their own, as the car unit's protocol describes them: satellite and
dead-reckoning updates, the two correction factors and the rate division of the settings
file. That gives the fixes the program had to send, in order, and the fix it holds at the end.
Against them are checked:

  --nmea    the bytes that reached the COM port: only $GPRMC/$GPGGA pairs, valid checksums,
            one pair per fix to send, with its position, speed, course and altitude;
  --gpsd    gpsd's reports (gpspipe -w) from the other end of the pty: every position it
            reports is one of those fixes, and its last report is the last fix;
  --detail  the detail text of the main window (as winprobe prints it), against the
            documented format with the final fix and the given button and touch values.

Prints one line per check ("ok ..." or "FAILED: ..."); exits 1 when any failed.
"""
import argparse
import json
import math
import re
import struct
import sys

DEG_PER_ARCSEC = 0.0002777777777777778
NO_HEADING = 0x4000


class Fix:
    def __init__(self, pos_interval, deg_interval, ns_adjust, ew_adjust):
        self.latitude = self.longitude = self.altitude = self.bearing = self.speed = 0.0
        self.validity = self.mode = self.send_ready = 0
        self.previous_timestamp = -1.0
        self.bearing_counter = self.send_counter = 0
        self.pos_interval, self.deg_interval = pos_interval, deg_interval
        self.ns_adjust, self.ew_adjust = ns_adjust, ew_adjust

    def snapshot(self):
        return (self.latitude, self.longitude, self.altitude, self.bearing, self.speed)

    def decode(self, body):
        """One vehicle-data body (85 bytes, command byte first); true when it is to be sent."""
        u16 = lambda at: struct.unpack(">H", body[at:at + 2])[0]
        dbl = lambda at: struct.unpack(">d", body[at:at + 8])[0]
        single = lambda at: struct.unpack(">f", body[at:at + 4])[0]
        self.validity, self.mode = body[1], body[5]
        self.send_ready = 0
        if self.validity & 0xF0 == 0:
            self.previous_timestamp, self.speed = -1.0, 0.0
            return False
        if self.mode & 0x80:
            if not self.validity & 0x80:
                return False
            self.latitude = dbl(17) / 3600.0
            self.longitude = dbl(9) / 3600.0
            self.altitude = float(struct.unpack(">h", body[49:51])[0])
            if u16(59) != NO_HEADING:
                self.bearing = float(heading_to_bearing(u16(59)))
            self.speed = float(u16(53))
            self.bearing_counter = self.send_counter = 0
            self.send_ready = 1
            return True
        if self.validity & 0x70 != 0x70:
            return False
        t = dbl(33)
        d = 0.0 if self.previous_timestamp == -1.0 else t - self.previous_timestamp
        self.previous_timestamp = t
        if d != 0.0:
            self.latitude += (single(29) * DEG_PER_ARCSEC) * self.ns_adjust
            self.longitude += (single(25) * DEG_PER_ARCSEC) * self.ew_adjust
        self.bearing_counter += 1
        if self.bearing_counter >= self.deg_interval:
            self.bearing_counter = 0
            if u16(51) != NO_HEADING:
                self.bearing = float(heading_to_bearing(u16(51)))
        self.speed = float(u16(53))
        self.send_counter += 1
        if self.send_counter < self.pos_interval:
            return False
        self.send_counter = 0
        self.send_ready = 1
        return True


def heading_to_bearing(h):
    q = int((NO_HEADING - h) * 360 / 65536)  # truncates toward zero
    b = q + 360
    while b > 360:
        b -= 360
    while b < 0:
        b += 360
    return b


def unescape(wire):
    """Body and checksum of one frame as the simulator wrote it, escapes removed."""
    if wire[:2] != [0x9F, 0x02] or wire[-2:] != [0x9F, 0x03]:
        raise ValueError("no frame markers")
    out, i, inner = [], 0, wire[2:-2]
    while i < len(inner):
        out.append(inner[i])
        i += 2 if inner[i] == 0x9F else 1
    return bytes(out[:-1]), out[-1]


def vehicle_bodies(logs):
    for path in logs:
        with open(path, encoding="utf-8", errors="replace") as log:
            for line in log:
                if line.startswith("send VehicleData "):
                    hexes = line[len("send VehicleData "):].split("#")[0].split()
                    yield unescape([int(h, 16) for h in hexes])[0]


def nmea_angle(x):
    d = math.floor(x)
    m = (x - d) * 60.0
    w = math.floor(m)
    return (d * 100.0 + w) + (m - w)


def nmea_checksum(text):
    x = 0
    for c in text.encode("ascii"):
        x ^= c
    return "%02X" % x


class Report:
    def __init__(self):
        self.passed = self.failed = 0

    def check(self, ok, what, why=""):
        if ok:
            self.passed += 1
            print("ok      " + what)
        else:
            self.failed += 1
            print("FAILED: " + what + (": " + why if why else ""))
        return ok


def check_nmea(report, path, fixes):
    data = open(path, "rb").read()
    text = data.decode("ascii", errors="replace")
    lines = text.split("\r\n")
    report.check(lines[-1] == "", "the port's bytes end with a whole sentence",
                 "trailing %r" % lines[-1][:80])
    lines = lines[:-1]
    report.check(len(lines) == 2 * len(fixes),
                 "%d sentences on the port for %d fixes to send" % (len(lines), len(fixes)),
                 "expected %d" % (2 * len(fixes)))
    bad = []
    for n, (rmc, gga) in enumerate(zip(lines[0::2], lines[1::2])):
        if n >= len(fixes):
            break
        lat, lon, alt, bearing, speed = fixes[n]
        for s in (rmc, gga):
            m = re.fullmatch(r"\$([^*]*)\*([0-9A-F]{2})", s)
            if not m or nmea_checksum(m.group(1)) != m.group(2):
                bad.append("pair %d: bad sentence or checksum: %s" % (n + 1, s))
        time_rmc = re.match(r"\$GPRMC,(\d{6})\.00,", rmc)
        time_gga = re.match(r"\$GPGGA,(\d{6})\.00,", gga)
        if not time_rmc or not time_gga or time_rmc.group(1) != time_gga.group(1):
            bad.append("pair %d: no common UTC time: %s / %s" % (n + 1, rmc, gga))
            continue
        t = time_rmc.group(1)
        want_rmc = "$GPRMC,%s.00,A,%f,N,%f,E,%.3f,%.3f," % (
            t, nmea_angle(lat), nmea_angle(lon), speed * 0.53996, bearing)
        want_gga = "$GPGGA,%s.00,%f,N,%f,E,1,08,1.0,%.3f,M,0,M,,0000*" % (
            t, nmea_angle(lat), nmea_angle(lon), alt)
        if not rmc.startswith(want_rmc) or not re.fullmatch(r"\d{6},,,A\*[0-9A-F]{2}", rmc[len(want_rmc):]):
            bad.append("pair %d: %s\n          expected %s<ddmmyy>,,,A*<sum>" % (n + 1, rmc, want_rmc))
        if not gga.startswith(want_gga):
            bad.append("pair %d: %s\n          expected %s<sum>" % (n + 1, gga, want_gga))
    report.check(not bad, "every RMC/GGA pair carries its fix with valid checksums",
                 "\n          ".join(bad[:5]) + (" (and %d more)" % (len(bad) - 5) if len(bad) > 5 else ""))


def check_gpsd(report, path, fixes):
    reports = []
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            try:
                r = json.loads(line)
            except ValueError:
                continue
            if r.get("class") == "TPV" and "lat" in r and "lon" in r:
                reports.append(r)
    if not report.check(len(reports) > 0, "gpsd reports positions (%d TPV reports)" % len(reports)):
        return
    stray = [r for r in reports
             if not any(abs(r["lat"] - f[0]) < 1e-6 and abs(r["lon"] - f[1]) < 1e-6 for f in fixes)]
    report.check(not stray, "every position gpsd reports is a fix that was sent",
                 "%d others, first %.9f,%.9f" % (len(stray), stray[0]["lat"], stray[0]["lon"]) if stray else "")
    last, want = reports[-1], fixes[-1]
    same = (abs(last["lat"] - want[0]) < 1e-6 and abs(last["lon"] - want[1]) < 1e-6 and
            abs(last.get("track", -1) - want[3]) < 0.01 and
            abs(last.get("speed", -1) - want[4] * 0.53996 * 1852 / 3600) < 0.01)
    report.check(same, "gpsd's last report is the last fix: %.6f,%.6f, course %.0f, %.0f km/h" %
                 (want[0], want[1], want[3], want[4]),
                 "gpsd says %s" % json.dumps({k: last.get(k) for k in ("lat", "lon", "track", "speed")}))


def check_detail(report, path, fix, buttons, touch):
    shown = open(path, encoding="utf-8").read().rstrip("\r\n")
    shown = shown.replace("\\r", "\r").replace("\\n", "\n").replace("\\t", "\t").replace("\\\\", "\\")
    home, menu, back, last = (int(b, 16) for b in buttons.split())
    duration, points, x1, y1, x2, y2 = (int(v) for v in touch.split())
    want = ("BUTTON: home:%02X menu:%02X back:%02X last:%02X\r\n\r\n"
            "TOUCH:  持続= %d秒  点数= %d\r\n        (%5d, %5d) - (%5d, %5d)\r\n\r\n"
            "GPS:\r\n    Latitude:\t%f\r\n    Longitude:\t%f\r\n    Alititude:\t%f\r\n"
            "    Bearing:\t%f\r\n    Flags:\t%d %02X %02X\r\n") % (
        home, menu, back, last, duration // 1000, points, x1, y1, x2, y2,
        fix.latitude, fix.longitude, fix.altitude, fix.bearing, fix.send_ready, fix.validity, fix.mode)
    report.check(shown == want, "the detail text shows the buttons, the last touch and the final fix",
                 "\n--- shown\n%s\n--- expected\n%s" % (shown, want))


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--sim", action="append", required=True, help="carunit-sim logs, in order")
    p.add_argument("--position-interval", type=int, default=5)
    p.add_argument("--degree-interval", type=int, default=5)
    p.add_argument("--ns-adjust", type=float, default=1.025)
    p.add_argument("--ew-adjust", type=float, default=1.025)
    p.add_argument("--nmea")
    p.add_argument("--gpsd")
    p.add_argument("--detail")
    p.add_argument("--buttons", default="00 00 00 00", help="home menu back last, hex")
    p.add_argument("--touch", default="0 0 65535 65535 65535 65535",
                   help="duration ms, point count, x1 y1 x2 y2")
    a = p.parse_args()

    fix = Fix(a.position_interval, a.degree_interval, a.ns_adjust, a.ew_adjust)
    sent, commands, modes, dropped = [], 0, set(), 0
    for body in vehicle_bodies(a.sim):
        if len(body) != 85:  # sent to be dropped: the fix must not change
            dropped += 1
            continue
        commands += 1
        modes.add("satellite" if body[5] & 0x80 else "dead reckoning")
        if fix.decode(body):
            sent.append(fix.snapshot())
    report = Report()
    if a.nmea:
        report.check(len(modes) == 2,
                     "%d vehicle-data commands (%s; %d of a wrong length to drop), %d fixes to send" %
                     (commands, " and ".join(sorted(modes)), dropped, len(sent)),
                     "satellite and dead-reckoning updates both needed")
    if a.nmea:
        check_nmea(report, a.nmea, sent)
    if a.gpsd and sent:
        check_gpsd(report, a.gpsd, sent)
    if a.detail:
        check_detail(report, a.detail, fix, a.buttons, a.touch)
    return 1 if report.failed else 0


if __name__ == "__main__":
    sys.exit(main())
