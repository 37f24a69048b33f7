#!/usr/bin/python3
"""Types into a mutter session through its own input: a remote-desktop session of
org.gnome.Mutter.RemoteDesktop on the session bus, whose keys and pointer events mutter
delivers as if they came from a keyboard and a mouse of its own (unlike XTEST inside
Xwayland, which the compositor never sees). The session lives as long as this process,
since mutter ends it when its caller leaves the bus.

Reads one command a line from standard input and answers each with one line, "ok" or
"error: WHY", once it is done:
    hold NAME MS         a key, by its X keysym name (Return, Left, p, 1, ...), held
                         down for MS milliseconds
    motion DX DY         the pointer moved by DX, DY pixels
    button down|up       the left button
"""
import sys
import time

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

BUS_NAME = "org.gnome.Mutter.RemoteDesktop"
SESSION = "org.gnome.Mutter.RemoteDesktop.Session"
BTN_LEFT = 0x110  # linux/input-event-codes.h

NAMED_KEYSYMS = {
    "Return": 0xFF0D,
    "Escape": 0xFF1B,
    "BackSpace": 0xFF08,
    "Tab": 0xFF09,
    "Left": 0xFF51,
    "Up": 0xFF52,
    "Right": 0xFF53,
    "Down": 0xFF54,
    "space": 0x20,
}


def keysym(name):
    if name in NAMED_KEYSYMS:
        return NAMED_KEYSYMS[name]
    if len(name) == 1 and 0x20 < ord(name) < 0x7F:
        return ord(name)  # Latin-1 keysyms are the characters' codes
    raise ValueError("no keysym for " + name)


def main():
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)

    def call(path, interface, method, args=None):
        return bus.call_sync(BUS_NAME, path, interface, method, args, None, Gio.DBusCallFlags.NONE, 5000, None)

    path = call("/org/gnome/Mutter/RemoteDesktop", BUS_NAME, "CreateSession").unpack()[0]
    call(path, SESSION, "Start")

    def key(name, pressed):
        call(path, SESSION, "NotifyKeyboardKeysym", GLib.Variant("(ub)", (keysym(name), pressed)))

    print("ready " + path, flush=True)
    for line in sys.stdin:
        words = line.split()
        try:
            if words[:1] == ["hold"] and len(words) == 3:
                key(words[1], True)
                time.sleep(int(words[2]) / 1000)  # the rule is a time: a key held MS ms
                key(words[1], False)
            elif words[:1] == ["motion"] and len(words) == 3:
                call(path, SESSION, "NotifyPointerMotionRelative",
                     GLib.Variant("(dd)", (float(words[1]), float(words[2]))))
            elif words[:1] == ["button"] and len(words) == 2:
                call(path, SESSION, "NotifyPointerButton", GLib.Variant("(ib)", (BTN_LEFT, words[1] == "down")))
            else:
                raise ValueError("unknown command: " + line.strip())
            print("ok", flush=True)
        except (GLib.Error, ValueError) as error:
            print("error: " + str(error).replace("\n", " "), flush=True)
    call(path, SESSION, "Stop")


if __name__ == "__main__":
    main()
