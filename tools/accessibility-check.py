#!/usr/bin/python3
"""What a screen reader learns of the viewer, read from the AT-SPI tree.

Runs beside a viewer started on screen_check's archive (1 July 2009 with
four intervals of intensity 2.5 mm/h, amount 0.2 mm, weather code 61 and
1000 particles; 2 July with one), at window position 0,0, and drives it
with xdotool: opens the picker, picks 1 July by arrow key, shows the first
interval and rests the pointer on a cell. At each step it checks the names
and values that the tree gives. Prints "ok"/"FAIL" lines; exits 1 on a
failure.

    accessibility-check.py WHERE_FILE
WHERE_FILE holds screen_check's "where" assignments (window pixels).
"""
import sys

import pyatspi

from atspi_tree import Checks, application, nodes, wait_for, xdotool

where = {}
for line in open(sys.argv[1]):
    for pair in line.split():
        name, value = pair.split("=")
        where[name] = int(value)

checks = Checks()
check = checks.check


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


app = wait_for(application, 20)
check("the viewer is on the accessibility bus as 'tropolux'", app is not None)
if app is None:
    sys.exit(1)

# At the start: every reading is there by name, still empty.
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

# The picker: named arrows, and the days with data in words.
xdotool("mousemove", where["picker_button_x"], where["picker_button_y"], "click", "1")
check("the picker names its month arrows",
      len(named(app, "Vorheriger Monat")) == 1 and len(named(app, "Nächster Monat")) == 1)
said = wait_for(lambda: next((entry[2] for entry in entries(app) if entry[2].startswith("Tage mit Daten")), None), 10) or ""
check("the picker tells the days with data on its page",
      said == "Tage mit Daten: 1. Juli 2009, 2. Juli 2009", said)

# The calendar went to the newest day with data, 2 July; into its days
# from the button, and one day back.
xdotool("key", "Tab", "Tab", "Left")
check("the interval count follows the pick",
      wait_for_value(app, "Anzahl der Intervalle", "4 Intervalle mit Regen (MEZ)"),
      str(value_of(app, "Anzahl der Intervalle")))
check("the day total follows the pick: 4 x 0,2 mm", value_of(app, "Tagessumme") == "0,8 mm",
      str(value_of(app, "Tagessumme")))
times = [entry[0] for entry in entries(app) if entry[1] == "list item"]
check("the list's entries are the interval times",
      sorted(times) == ["06:00", "06:05", "06:10", "06:15"], ", ".join(times))

xdotool("mousemove", where["entry0_x"], where["entry0_y"], "click", "1")
check("the readings of 06:00 are there",
      wait_for_value(app, "Intensität", "2,500 mm/h"), str(value_of(app, "Intensität")))
for name, expected in [("Datum", "01.07.2009"), ("Uhrzeit", "06:00 MEZ"), ("Menge", "0,20 mm"),
                       ("Wettercode 1", "Leichter Regen (61)"), ("Partikelzahl", "1000")]:
    check(f"'{name}' reads '{expected}'", value_of(app, name) == expected, str(value_of(app, name)))
check("the weather picture is named", any(
    entry[0] == "Wetterbild: Niesel" and entry[3].getState().contains(pyatspi.STATE_SHOWING)
    for entry in entries(app)))

# Cell (14, 10) of the first interval holds (426 * 7) mod 260 = 122 particles.
xdotool("mousemove", where["cell_x"], where["cell_y"])
expected = ("Intervall 01.07.2009 06:00 MEZ. Durchmesser 1,125–1,250 mm, "
            "Fallgeschwindigkeit 1,6–1,8 m/s: 122 Partikel")
check("the chart tells the interval and the cell under the pointer",
      wait_for_value(app, "Partikelspektrum", expected), str(value_of(app, "Partikelspektrum")))

sys.exit(1 if checks.failures else 0)
