#!/usr/bin/python3
"""What a screen reader learns of the viewer, read from the AT-SPI tree and
from the focus events that it hears.

Runs beside a viewer started, at window position 0,0, in a folder without
an archive and with no archive remembered. ARCHIVE is screen_check's
archive (1 July 2009 with four intervals of intensity 2.5 mm/h, amount
0.2 mm, weather code 61 and 1000 particles, 06:00 to 06:15; 2 July with
one) with a fifth interval of 1 July, 06:20, cut short after its readings:
the list holds it, the day total counts its amount, and its file cannot be
read.

The way through is the keyboard's: the notice and the first Tab stop at the
start, Ctrl+O and the path typed into the file dialog, Tab to "Datum
auswählen", a day picked by arrow key, Shift+Tab into the list and an arrow
down it, Ctrl+T for the day course and its arrow keys. Only the chart's cell
under the pointer needs the mouse. At each step it checks the names, values
and descriptions of the tree and where the focus went. Prints "ok"/"FAIL"
lines for what it checks, "step" lines for the way there; exits 1 on a
failure.

    accessibility-check.py WHERE_FILE ARCHIVE
WHERE_FILE holds screen_check's "where" assignments (window pixels).
"""
import sys

import pyatspi

from atspi_tree import Checks, FocusLog, application, frame_of, nodes, wait_for, xdotool

where = {}
for line in open(sys.argv[1]):
    for pair in line.split():
        name, value = pair.split("=")
        where[name] = int(value)
archive = sys.argv[2]

checks = Checks()
check = checks.check
step = checks.step

MAIN = "Tropolux Wettersensor"
COURSE = "Tagesverlauf – 01.07.2009"


def entries(app):
    """Every node of the viewer: (name, role, description, node)."""
    return [(node.name or "", node.getRoleName(), node.description or "", node) for node in nodes(app)]


def named(app, name):
    return [entry for entry in entries(app) if entry[0] == name]


def value_of(app, name):
    found = named(app, name)
    return found[0][2] if found else None


def wait_for_value(app, name, expected, seconds=10):
    return wait_for(lambda: value_of(app, name) == expected, seconds) is not None


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def is_(role, name=None):
    def test(node):
        try:
            return node is not None and node.getRoleName() == role and (name is None or node.name == name)
        except Exception:  # a node that went away, such as a closed dialog's
            return False
    return test


def said(node):
    try:
        return f"{node.getRoleName()} '{node.name}'" if node is not None else "nothing"
    except Exception:
        return "a node that has gone"


def tab_to(test, key="Tab", most=8):
    """Presses Tab until the focus lands on what test() accepts, unless it
    is there already."""
    focus.pump(0.5)
    if focus.focused and test(focus.focused[-1]):
        return focus.focused[-1]
    for _ in range(most):
        focus.clear()
        xdotool("key", key)
        reached = focus.wait_for(lambda node: True, 3)
        if reached is not None and test(reached):
            return reached
    return None


def readings(description):
    return f"{description} MEZ, Intensität 2,500 mm/h, Menge 0,20 mm, Leichter Regen (61), 1000 Partikel"


app = wait_for(application, 20)
check("the viewer is on the accessibility bus as 'tropolux'", app is not None)
if app is None:
    sys.exit(1)
focus = FocusLog()

# At a start without an archive: the notice is what the window says of
# itself, and the first Tab reaches the button that opens one.
frame = wait_for(lambda: next((node for node in nodes(app) if is_("frame", MAIN)(node)), None), 10)
notice = frame.description if frame is not None else ""
check("without an archive, the window's description is the notice",
      notice.startswith("Kein Archiv geöffnet: „Tropolux.zip“ gibt es hier nicht. „Datum auswählen“ oder Strg+O öffnet "
                        "ein Zip-Archiv"), notice)
focus.clear()
xdotool("key", "Tab")
first = focus.wait_for(lambda node: True, 5)
check("the first Tab stop is 'Archiv öffnen …'", first is not None and is_("push button", "Archiv öffnen …")(first),
      said(first))

# Every reading is there by name, still empty.
for name in ["Datum", "Uhrzeit", "Tagessumme", "Regendauer", "Intensität", "Menge",
             "Wettercode 1", "Wettercode 2", "Wettercode 3", "Partikelzahl",
             "Anzahl der Intervalle", "Intervalle (MEZ)", "Partikelspektrum"]:
    check(f"'{name}' is named", len(named(app, name)) == 1, str(len(named(app, name))))
check("the readings are empty before a pick", value_of(app, "Intensität") == "")
legend = sorted(entry[0] for entry in entries(app) if entry[0].startswith("Legende: "))
check("the legend names its eight count classes", legend == sorted(
    f"Legende: {span} Partikel je Klasse" for span in
    ["1–2", "3–5", "6–10", "11–20", "21–50", "51–100", "101–200", "mehr als 200"]), ", ".join(legend))
check("the chart says that no interval is shown",
      value_of(app, "Partikelspektrum") == "Kein Intervall gezeigt.", value_of(app, "Partikelspektrum"))

# The archive by Ctrl+O, its path typed into the file dialog.
xdotool("key", "ctrl+o")
dialog = wait_for(lambda: next((node for node in nodes(app) if is_("dialog", "Archiv öffnen")(node) and showing(node)),
                               None), 10)
step("Ctrl+O opens the file dialog", dialog is not None)
xdotool("type", "--delay", "5", archive)
xdotool("key", "Return")
opened = wait_for(lambda: next((node for node in nodes(app) if is_("frame", f"{MAIN} – Tropolux.zip")(node)), None), 10)
step("the caption names the archive opened", opened is not None)
# What a window manager does when a dialog closes, and Xvfb has none: the
# keyboard goes back to the window the dialog belonged to.
xdotool("search", "--name", f"^{MAIN} – Tropolux.zip$", "windowfocus", "--sync")

# "Datum auswählen" by Tab and Space; the picker names its parts.
button = tab_to(is_("push button", "Datum auswählen"))
step("Tab reaches 'Datum auswählen'", button is not None)
xdotool("key", "space")
said_days = wait_for(lambda: next((entry[2] for entry in entries(app) if entry[2].startswith("Tage mit Daten")), None),
                     10) or ""
check("the picker tells the days with data on its page",
      said_days == "Tage mit Daten: 1. Juli 2009, 2. Juli 2009", said_days)
check("the picker names its month arrows",
      len(named(app, "Vorheriger Monat")) == 1 and len(named(app, "Nächster Monat")) == 1)

# The calendar went to the newest day with data, 2 July; into its days,
# and one day back.
days = tab_to(is_("table", "Tage"))
step("Tab reaches the calendar's days", days is not None)
xdotool("key", "Left")
check("the interval count follows the pick",
      wait_for_value(app, "Anzahl der Intervalle", "5 Intervalle mit Regen (MEZ)"),
      str(value_of(app, "Anzahl der Intervalle")))
check("the day total follows the pick: 5 x 0,2 mm", value_of(app, "Tagessumme") == "1,0 mm",
      str(value_of(app, "Tagessumme")))
# The list's own entries: the file dialog, kept hidden for the next Ctrl+O,
# has lists of its own.
interval_list = next((entry[3] for entry in named(app, "Intervalle (MEZ)") if entry[1] == "list"), None)
times = [child.name for child in interval_list] if interval_list is not None else []
check("the list's entries are the interval times",
      sorted(times) == ["06:00", "06:05", "06:10", "06:15", "06:20"], ", ".join(times))

# Back into the list, whose first entry is shown as the focus arrives.
reached = tab_to(is_("list", "Intervalle (MEZ)"), key="shift+Tab")
step("Shift+Tab from the calendar reaches the list, and its first entry, 06:00, on the way",
      reached is not None and any(is_("list item", "06:00")(node) for node in focus.focused),
      ", ".join(map(said, focus.focused)))
check("the readings of 06:00 are there",
      wait_for_value(app, "Intensität", "2,500 mm/h"), str(value_of(app, "Intensität")))
check("the entry 06:00 tells its readings",
      wait_for(lambda: value_of(app, "06:00") == readings("06:00")) is not None, str(value_of(app, "06:00")))
for name, expected in [("Datum", "01.07.2009"), ("Uhrzeit", "06:00 MEZ"), ("Menge", "0,20 mm"),
                       ("Wettercode 1", "Leichter Regen (61)"), ("Partikelzahl", "1000")]:
    check(f"'{name}' reads '{expected}'", value_of(app, name) == expected, str(value_of(app, name)))
check("the weather picture is named", any(
    entry[0] == "Wetterbild: Niesel" and entry[3].getState().contains(pyatspi.STATE_SHOWING)
    for entry in entries(app)))

# The readings panel in review order: date and time, then its columns
# from left to right, each top to bottom.
panel = named(app, "Partikelspektrum")
order = [child.name for child in (panel[0][3] if panel else [])]
reading_names = ["Datum", "Uhrzeit", "Tagessumme", "Regendauer", "Intensität", "Menge",
                 "Wettercode 1", "Wettercode 2", "Wettercode 3", "Partikelzahl"]
in_order = [name for name in order if name in reading_names]
check("the readings panel is reviewed as it is read: date, time, then left to right",
      in_order == reading_names, ", ".join(in_order))

# Cell (14, 10) of the first interval holds (426 * 7) mod 260 = 122 particles.
xdotool("mousemove", where["cell_x"], where["cell_y"])
expected = ("Intervall 01.07.2009 06:00 MEZ. Durchmesser 1,125–1,250 mm, "
            "Fallgeschwindigkeit 1,6–1,8 m/s: 122 Partikel")
check("the chart tells the interval and the cell under the pointer",
      wait_for_value(app, "Partikelspektrum", expected), str(value_of(app, "Partikelspektrum")))

# One down the list: the entry that gets the focus tells its readings.
focus.clear()
xdotool("key", "Down")
entry = focus.wait_for(is_("list item", "06:05"))
step("Down moves the focus to 06:05", entry is not None, said(focus.focused[-1] if focus.focused else None))
check("the entry 06:05 tells its readings",
      wait_for(lambda: value_of(app, "06:05") == readings("06:05")) is not None, str(value_of(app, "06:05")))

# The day course by Ctrl+T: a table of the day, its row of the shown
# interval selected and under the focus.
focus.clear()
xdotool("key", "ctrl+t")
course = wait_for(lambda: next((node for node in nodes(app) if node.getRoleName() == "frame"
                                and not (node.name or "").startswith(MAIN)), None), 10)
step("Ctrl+T opens the day course", course is not None and course.name == COURSE, said(course))
table_node = wait_for(lambda: next((node for node in nodes(course) if node.getRoleName() == "table"), None), 5) \
    if course is not None else None
check("the day course holds a table", table_node is not None)
table = table_node.queryTable() if table_node is not None else None


def row_of(row):
    """Row `row` of the table, cell by cell; empty without a table."""
    if table is None:
        return []
    return [table.getAccessibleAt(row, column).name for column in range(table.nColumns)]


def selected_rows():
    return list(table.getSelectedRows()) if table is not None else []


def in_course_table(node):
    try:
        return node is not None and node.getRoleName() == "table cell" and node.parent is not None \
            and node.parent.getRoleName() == "table" and frame_of(node).name == COURSE
    except Exception:
        return False


def row_of_cell(node):
    """The day course table's row of a focused cell; None for any other node."""
    return table.getRowAtIndex(node.getIndexInParent()) if table is not None and in_course_table(node) else None


def focus_on_row(row):
    return lambda node: row_of_cell(node) == row


def last_focus():
    return focus.focused[-1] if focus.focused else None


headers = [table.getColumnDescription(column) for column in range(table.nColumns)] if table is not None else []
check("the table's columns: start, intensity, amount, sum, particles, weather, the drops' values and area, state",
      headers == ["Beginn (MEZ)", "Intensität", "Menge", "Summe seit Mitternacht", "Partikelzahl", "Wetter",
                  "Regenrate aus den Tropfen", "Verhältnis zur Intensität", "Reflektivität", "Dm", "σm", "log₁₀ Nw",
                  "Nt", "LWC", "Messfläche", "Zustand"], ", ".join(headers))
rows = table.nRows if table is not None else 0
check("a row for each of the five intervals", rows == 5, str(rows))
landed = focus.wait_for(focus_on_row(1))
check("the focus lands on the row of the shown interval, 06:05, which is selected",
      landed is not None and selected_rows() == [1], f"{said(last_focus())}, selected {selected_rows()}")

# Three steps right, the third onto the file that cannot be read, of which
# the main window's message then tells.
# No sampling area is set: a readable interval's drops' cells say so; those
# of the file that cannot be read are empty, as its readings.
NO_AREA = ["Messfläche nicht gesetzt"] * 9
UNREAD = [""] * 9
for key, row, cells in [
    ("Right", 2, ["06:10", "2,500 mm/h", "0,20 mm", "0,60 mm", "1000", "Leichter Regen (61)"] + NO_AREA + [""]),
    ("Right", 3, ["06:15", "2,500 mm/h", "0,20 mm", "0,80 mm", "1000", "Leichter Regen (61)"] + NO_AREA + [""]),
    ("Right", 4, ["06:20", "", "", "0,80 mm", "", ""] + UNREAD + ["nicht lesbar"]),
]:
    focus.clear()
    xdotool("key", key)
    wait_for(lambda: selected_rows() == [row], 5)
    focus.pump(1)
    heard = [node for node in focus.focused if not is_("push button", "OK")(node)]
    check(f"{key} moves the focus to row {row}, {cells[0]}, and nowhere else",
          bool(heard) and all(row_of_cell(node) == row for node in heard), ", ".join(map(said, focus.focused)))
    check(f"row {row} is selected and reads {' | '.join(cells)}", selected_rows() == [row] and row_of(row) == cells,
          f"selected {selected_rows()}: {' | '.join(row_of(row))}")

# The message's OK returns the keyboard to the day course, where the keys
# go on moving its mark, and the main window follows.
message = is_("push button", "OK")(last_focus())
focus.clear()
xdotool("key", "Return")
back = focus.wait_for(focus_on_row(4))
check("the main window's message about 06:20 takes the focus, and its OK gives it back to row 4",
      message and back is not None, said(last_focus()))
for key, row, shown in [("Left", 3, "06:15 MEZ"), ("Up", 2, "06:10 MEZ"), ("Down", 3, "06:15 MEZ")]:
    focus.clear()
    xdotool("key", key)
    landed = focus.wait_for(focus_on_row(row), 5)
    check(f"{key} in the day course moves its focus to row {row} and nowhere else, and the main window shows {shown}",
          landed is not None and all(row_of_cell(node) == row for node in focus.focused) and selected_rows() == [row]
          and wait_for_value(app, "Uhrzeit", shown, 5),
          f"{', '.join(map(said, focus.focused))}; selected {selected_rows()}; shown {value_of(app, 'Uhrzeit')}")

sys.exit(1 if checks.failures else 0)
