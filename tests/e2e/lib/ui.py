#!/usr/bin/python3
"""Presses the program's buttons as a person (or a screen reader) would, through the
desktop's accessibility interface.

    ui.py press <label> [times]         press the button with this label (again at once)
    ui.py answer <window title> <label> press a button of the window (message box) so titled
    ui.py wait-window <title>           wait until a window so titled is shown
    ui.py wait-enabled <label>          wait until the button with this label can be pressed
    ui.py no-window <title>             succeed when no window so titled is shown

Waits up to 30 s for what it looks for; exit status 1 when it never appears.
"""
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

BUTTON_ROLES = {Atspi.Role.PUSH_BUTTON, Atspi.Role.TOGGLE_BUTTON}
WINDOW_ROLES = {Atspi.Role.FRAME, Atspi.Role.DIALOG, Atspi.Role.ALERT, Atspi.Role.WINDOW}


def children(node):
    try:
        return [node.get_child_at_index(i) for i in range(node.get_child_count())]
    except Exception:  # a window that just went away
        return []


def showing(node):
    try:
        return node.get_state_set().contains(Atspi.StateType.SHOWING)
    except Exception:
        return False


def windows():
    desktop = Atspi.get_desktop(0)
    for app in children(desktop):
        for window in children(app):
            try:
                if window.get_role() in WINDOW_ROLES and showing(window):
                    yield window
            except Exception:
                continue


def find_button(node, label):
    try:
        if node.get_role() in BUTTON_ROLES and node.get_name() == label and showing(node):
            return node
    except Exception:
        return None
    for child in children(node):
        found = find_button(child, label)
        if found:
            return found
    return None


def enabled(node):
    try:
        return node.get_state_set().contains(Atspi.StateType.SENSITIVE)
    except Exception:
        return False


def press(button):
    button.do_action(0)


def until(find, seconds=30):
    deadline = time.time() + seconds
    while time.time() < deadline:
        found = find()
        if found:
            return found
        time.sleep(0.2)
    return None


def main(argv):
    command = argv[1]
    if command == "press":
        label = argv[2]
        button = until(lambda: next((b for w in windows() if (b := find_button(w, label))), None))
        if not button:
            print("no button %r" % label, file=sys.stderr)
            return 1
        for _ in range(int(argv[3]) if len(argv) > 3 else 1):
            press(button)
        return 0
    if command == "answer":
        # A message box shows its kind ("Warning", "Question"...) as its accessible name, not
        # its title: any dialog window is taken when none carries the title.
        title, label = argv[2], argv[3]

        def box_button():
            shown = list(windows())
            boxes = [w for w in shown if w.get_name() == title] or \
                [w for w in shown if w.get_role() in (Atspi.Role.ALERT, Atspi.Role.DIALOG)]
            return next((b for w in boxes if (b := find_button(w, label))), None)

        button = until(box_button)
        if not button:
            print("no window %r with button %r" % (title, label), file=sys.stderr)
            return 1
        press(button)
        return 0
    if command == "wait-window":
        return 0 if until(lambda: next((w for w in windows() if w.get_name() == argv[2]), None)) else 1
    if command == "wait-enabled":
        label = argv[2]
        return 0 if until(lambda: any(
            (b := find_button(w, label)) and enabled(b) for w in windows())) else 1
    if command == "no-window":
        return 0 if not any(w.get_name() == argv[2] for w in windows()) else 1
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
