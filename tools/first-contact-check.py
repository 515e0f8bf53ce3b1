#!/usr/bin/python3
"""A newcomer's first start of the installed viewer, read from the screen's
AT-SPI tree and driven with keys and clicks.

Starts VIEWER in the current folder (a fresh home without Tropolux.zip):
the window must offer "Archiv öffnen …", tell the notice as its
description, and have the button as its first Tab stop; Space on the
button opens a file dialog in German, into which the archive's path is
typed; the calendar then shows a
month of the archive's year with days in bold (told by the picker's
description). The viewer is ended by "Abbruch" and started again: it must
come back with the same archive. Prints "ok"/"FAIL" lines; exits 1 on a
failure.

    first-contact-check.py VIEWER ARCHIVE YEAR OUTPUT_FOLDER
"""
import os
import subprocess
import sys

import pyatspi

from atspi_tree import Checks, FocusLog, application, nodes, wait_for, xdotool

viewer_path, archive, year, out = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
archive_name = os.path.basename(archive)
checks = Checks()
check = checks.check


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def find_node(role, name_test):
    app = application()
    if app is None:
        return None
    for node in nodes(app):
        if node.getRoleName() == role and name_test(node.name or "") and showing(node):
            return node
    return None


def press(node):
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("Press", "press", "click"):
            action.doAction(i)
            return
    action.doAction(0)


def start():
    viewer = subprocess.Popen([viewer_path], stderr=open(os.path.join(out, "first-contact-viewer.log"), "a"))
    frame = wait_for(lambda: find_node("frame", lambda name: name.startswith("Tropolux Wettersensor")))
    return viewer, frame


def end(viewer):
    exit_button = find_node("push button", lambda name: name == "Abbruch")
    if exit_button is None:
        return False
    press(exit_button)
    try:
        viewer.wait(10)
        return True
    except subprocess.TimeoutExpired:
        viewer.kill()
        return False


viewer, frame = start()
check("the installed viewer opens its window", frame is not None)
if frame is None:
    sys.exit(1)
check("started without an archive, the caption names none", frame.name == "Tropolux Wettersensor", frame.name)
button = wait_for(lambda: find_node("push button", lambda name: name == "Archiv öffnen …"))
check("the window offers \"Archiv öffnen …\"", button is not None)
subprocess.run(["import", "-window", "root", os.path.join(out, "first-start.png")], check=False)

# What a screen reader says first: the window with its description, which
# is the notice; and the first Tab takes the keyboard to the button. The
# keyboard is given to the window as a window manager gives it to a new
# one; Xvfb has none.
check("the window's description is the notice",
      frame.description.startswith("Kein Archiv geöffnet: „Tropolux.zip“ gibt es hier nicht."), frame.description)
focus = FocusLog()
xdotool("search", "--name", "^Tropolux Wettersensor$", "windowfocus", "--sync")
focus.clear()
xdotool("key", "Tab")
first = focus.wait_for(lambda node: True, 5)
on_button = first is not None and first.getRoleName() == "push button" and first.name == "Archiv öffnen …"
check("the first Tab stop is \"Archiv öffnen …\"", on_button,
      f"{first.getRoleName()} '{first.name}'" if first is not None else "no focus")

# The file dialog, in German, driven by keys: Space on the button, then the
# path into its name field. Where the keyboard is elsewhere, the button is
# pressed through AT-SPI, so that the rest is checked all the same.
if on_button:
    xdotool("key", "space")
else:
    press(button)
dialog = wait_for(lambda: find_node("dialog", lambda name: name == "Archiv öffnen"))
check("the button opens the file dialog \"Archiv öffnen\"", dialog is not None)
if dialog is not None:
    labels = {node.name for node in nodes(dialog) if showing(node)}
    for german in ["Suchen in:", "Dateiname:", "Dateien des Typs:", "Abbrechen"]:
        check(f"the file dialog speaks German: \"{german}\"", german in labels, ", ".join(sorted(labels))[:300])
    subprocess.run(["import", "-window", "root", os.path.join(out, "file-dialog.png")], check=False)
    xdotool("type", "--delay", "5", archive)
    xdotool("key", "Return")
opened = wait_for(lambda: find_node("frame", lambda name: name == f"Tropolux Wettersensor – {archive_name}"))
check(f"the caption names the archive opened ({archive_name})", opened is not None)
check("the notice is gone", wait_for(lambda: find_node("push button", lambda name: name == "Archiv öffnen …") is None, 5))

# The calendar opens on the archive's days.
picker_button = find_node("push button", lambda name: name == "Datum auswählen")
check("\"Datum auswählen\" is there", picker_button is not None)
if picker_button is not None:
    press(picker_button)
described = wait_for(lambda: next((node.description for node in nodes(application())
                                   if (node.description or "").startswith("Tage mit Daten: ")), None))
check(f"the calendar shows a month of {year} with days in bold",
      described is not None and described.endswith(year), str(described))
subprocess.run(["import", "-window", "root", os.path.join(out, "calendar-opened.png")], check=False)
check("\"Abbruch\" ends the viewer", end(viewer))

# The next start, again without an archive in the folder, reopens it.
viewer, frame = start()
check("the next start reopens the archive",
      frame is not None and frame.name == f"Tropolux Wettersensor – {archive_name}", frame.name if frame else "")
check("and shows no notice", find_node("push button", lambda name: name == "Archiv öffnen …") is None)
check("\"Abbruch\" ends the viewer again", end(viewer))

sys.exit(1 if checks.failures else 0)
