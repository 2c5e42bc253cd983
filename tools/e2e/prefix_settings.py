#!/usr/bin/env python3
"""Writes the registry settings of a fresh Wine prefix for the end-to-end runs as a .reg file.

The prefix reports Windows 10 (a new one says Windows 7, and the program wants 8 or later),
draws its own window frames (Xvfb has no window manager), and renders Japanese: the dialog
fonts the program names are replaced by Noto Sans CJK JP (the fixed-pitch gothic by its
monospaced cut, as on Windows), and the fonts Wine uses for
captions and message boxes fall back to it for the characters they lack.
usage: prefix_settings.py OUTPUT.reg
"""
import sys

CJK_FONT = "Noto Sans CJK JP"
CJK_LINK = "NotoSansCJK-Regular.ttc," + CJK_FONT
CJK_MONO_FONT = "Noto Sans Mono CJK JP"
REPLACED = {"ＭＳ ゴシック": CJK_MONO_FONT, "MS Gothic": CJK_MONO_FONT, "ＭＳ Ｐゴシック": CJK_FONT,
            "MS PGothic": CJK_FONT, "MS UI Gothic": CJK_FONT, "Meiryo": CJK_FONT}
LINKED = ["Tahoma", "Microsoft Sans Serif", "MS Shell Dlg", "MS Shell Dlg 2", "Segoe UI"]


def multi_string(text):
    data = (text + "\0\0").encode("utf-16-le")
    return "hex(7):" + ",".join("%02x" % b for b in data)


def main():
    lines = ["Windows Registry Editor Version 5.00", "",
             r"[HKEY_CURRENT_USER\Software\Wine]", '"Version"="win10"', "",
             r"[HKEY_CURRENT_USER\Software\Wine\X11 Driver]", '"Decorated"="N"', "",
             r"[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]"]
    lines += ['"%s"="%s"' % (name, font) for name, font in REPLACED.items()]
    lines += ["", r"[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink]"]
    lines += ['"%s"=%s' % (name, multi_string(CJK_LINK)) for name in LINKED]
    text = "\r\n".join(lines) + "\r\n"
    with open(sys.argv[1], "wb") as out:
        out.write(b"\xff\xfe" + text.encode("utf-16-le"))


if __name__ == "__main__":
    main()
