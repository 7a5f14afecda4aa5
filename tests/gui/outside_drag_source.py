#!/usr/bin/env python3
"""Another program that drags text: a window at the given screen position whose whole area is
a drag source offering "from another program". Prints "ready X Y W H" (the area on the screen)
once shown, "begin" when a drag starts, "sent" when the text was asked for, "failed" when the
drop was refused, then "end" and exits. Usage: outside_drag_source.py X Y"""
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402


def say(line):
    print(line, flush=True)


def main():
    x, y = int(sys.argv[1]), int(sys.argv[2])
    window = Gtk.Window(title="outside drag source")
    window.set_default_size(200, 120)
    window.move(x, y)
    area = Gtk.EventBox()
    area.add(Gtk.Label(label="drag me"))
    window.add(area)
    area.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY)
    area.drag_source_add_text_targets()

    def on_data_get(_widget, _context, data, _info, _time):
        data.set_text("from another program", -1)
        say("sent")

    def on_failed(_widget, _context, _result):
        say("failed")
        return False

    def on_end(_widget, _context):
        say("end")
        GLib.idle_add(Gtk.main_quit)

    def on_mapped(_widget, _event):
        def report():
            ox, oy = window.get_window().get_origin()[1:]
            ax, ay = area.translate_coordinates(window, 0, 0)
            say(f"ready {ox + ax} {oy + ay} "
                f"{area.get_allocated_width()} {area.get_allocated_height()}")
            return False
        GLib.idle_add(report)
        return False

    area.connect("drag-begin", lambda *_: say("begin"))
    area.connect("drag-data-get", on_data_get)
    area.connect("drag-failed", on_failed)
    area.connect("drag-end", on_end)
    window.connect("map-event", on_mapped)
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    Gtk.main()


if __name__ == "__main__":
    main()
