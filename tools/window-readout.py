#!/usr/bin/python3
"""What one viewer shows, read through AT-SPI: the viewer is told by its
process id, so that no other viewer on the same bus can answer for it.

    window-readout.py day PID SECONDS
        Waits up to SECONDS for a picked day to be shown (the interval count
        is empty until then) and prints, a line each:
            count=<interval count as shown>
            total=<day total as shown>
            entries=<the list's entries, blank-separated>
        Prints nothing and exits 1 when no day was shown in time.
    window-readout.py box PID SECONDS
        Waits up to SECONDS for a message box and prints its text on one
        line, its line ends shown as " | ". Prints nothing and exits 1 when
        none came.
"""
import sys
import time

import pyatspi

from atspi_tree import nodes, wait_for


def viewer(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.childCount > 0 and app.get_process_id() == pid:
            return app
    return None


def value_of(app, name):
    """The value of the reading with that name (Qt gives it as the
    description), or None while there is none."""
    for node in nodes(app):
        if (node.name or "") == name:
            return node.description or ""
    return None


def day(pid, seconds):
    app = wait_for(lambda: viewer(pid), seconds)
    if app is None:
        return 1
    if not wait_for(lambda: value_of(app, "Anzahl der Intervalle"), seconds):
        return 1
    # The count, the total and the list are set in one go; a moment more
    # lets the list's entries reach the bus.
    time.sleep(0.3)
    found = nodes(app)
    count = next((n.description or "" for n in found if (n.name or "") == "Anzahl der Intervalle"), "")
    total = next((n.description or "" for n in found if (n.name or "") == "Tagessumme"), "")
    entries = sorted(n.name or "" for n in found if n.getRoleName() == "list item")
    print(f"count={count}")
    print(f"total={total}")
    print(f"entries={' '.join(entries)}")
    return 0


def box_text(app):
    for node in nodes(app):
        if node.getRoleName() not in ("alert", "dialog"):
            continue
        texts = [n.name or "" for n in nodes(node) if n.getRoleName() == "label" and n.name]
        if texts:
            return max(texts, key=len)
    return None


def box(pid, seconds):
    app = wait_for(lambda: viewer(pid), seconds)
    text = wait_for(lambda: box_text(app), seconds) if app is not None else None
    if not text:
        return 1
    print(text.replace("\n", " | "))
    return 0


if __name__ == "__main__":
    what, pid, seconds = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])
    sys.exit({"day": day, "box": box}[what](pid, seconds))
