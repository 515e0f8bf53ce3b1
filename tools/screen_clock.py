"""A clock outside the program: an X client that sends real input through
the X server (XTEST) and watches the window's pixels change (DAMAGE), so
that a figure runs from the input to the moment the screen holds its final
picture, as the user meets it, whatever the program believes of itself.

A window is taken as settled once no damage has come for `quiet` seconds;
its time is that of the last damage before the quiet. Its pixels are then
compared with a reference taken in a calibration round, so that a run
which ended on another picture counts as a failure, not as a fast run.

Used by tools/bench (--only outside); needs Debian's python3-xlib.
"""

import os
import select
import subprocess
import time

from Xlib import X, XK, display
from Xlib.ext import damage, xtest
from Xlib.protocol import event as xevent

# How often a watched window is asked whether it answers.
PING_EVERY = 0.002


class Watched:
    """What a watch saw: the first and last damage, and the longest wait for
    an answer to a ping, in seconds."""

    def __init__(self, since):
        self.since = since
        self.first = None
        self.last_damage = None
        self.last = None
        self.longest_answer = 0.0

    def damaged(self, moment):
        self.first = self.first or moment
        self.last_damage = moment

    def answered(self, after):
        self.longest_answer = max(self.longest_answer, after)

    def last_damage_or(self, since):
        return self.last_damage if self.last_damage is not None else since


class Pinging:
    """A _NET_WM_PING to one window every PING_EVERY seconds, and the
    longest wait for an answer into a Watched, across the waits that carry
    it: from the input on, also while the window it opens is not there
    yet."""

    def __init__(self, screen, window, watched):
        self.screen = screen
        self.window = window
        self.watched = watched
        self.pings = {}  # serial → time sent
        self.serial = 0
        self.next = time.monotonic()

    def send_if_due(self, now):
        if now >= self.next:
            self.serial += 1
            self.screen._ping(self.window, self.serial)
            self.pings[self.serial] = now
            self.next = now + PING_EVERY

    def take(self, event, moment):
        """Whether `event` was an answer; it counts if it was one of ours."""
        if event.type != X.ClientMessage or event.client_type != self.screen.protocols_atom:
            return False
        answered = event.data[1][1]
        if answered in self.pings:
            self.watched.answered(moment - self.pings.pop(answered))
        return True

    def end(self, now):
        # What is still unanswered has waited until now.
        for sent in self.pings.values():
            self.watched.answered(now - sent)
        self.pings.clear()


class Screen:
    def __init__(self, name):
        self.display = display.Display(name)
        if not self.display.has_extension("DAMAGE") or not self.display.has_extension("XTEST"):
            raise SystemExit("screen_clock: the X server lacks DAMAGE or XTEST")
        self.display.damage_query_version()
        self.root = self.display.screen().root
        # Substructure: windows mapped and gone. Structure: the answers to
        # _NET_WM_PING, which Qt sends to the root with that mask.
        self.root.change_attributes(event_mask=X.SubstructureNotifyMask | X.StructureNotifyMask)
        self.pid_atom = self.display.intern_atom("_NET_WM_PID")
        self.protocols_atom = self.display.intern_atom("WM_PROTOCOLS")
        self.ping_atom = self.display.intern_atom("_NET_WM_PING")
        self.display.sync()

    # Events

    def _events(self, until):
        """Events as they come, each with the monotonic time it was read,
        until the monotonic time `until`."""
        fd = self.display.fileno()
        while True:
            while self.display.pending_events():
                yield time.monotonic(), self.display.next_event()
            left = until - time.monotonic()
            if left <= 0:
                return
            ready, _, _ = select.select([fd], [], [], left)
            if not ready:
                return

    def _pid_of(self, window):
        try:
            value = window.get_full_property(self.pid_atom, X.AnyPropertyType)
        except Exception:  # the window went in the meantime
            return None
        return value.value[0] if value and len(value.value) else None

    def wait_for_window(self, pid, timeout, besides=None, pinging=None):
        """A top-level window of process `pid` other than `besides` once it
        is mapped, and the time it was; None when it is not within
        `timeout` seconds. With `pinging`, its window is asked meanwhile."""
        end = time.monotonic() + timeout
        fd = self.display.fileno()
        while True:
            now = time.monotonic()
            if pinging:
                pinging.send_if_due(now)
            if now >= end:
                return None, None
            if not self.display.pending_events():
                select.select([fd], [], [], max(0.0, min(end, pinging.next if pinging else end) - now))
            while self.display.pending_events():
                event = self.display.next_event()
                moment = time.monotonic()
                if pinging and pinging.take(event, moment):
                    continue
                if event.type == X.MapNotify and self._pid_of(event.window) == pid \
                        and (besides is None or event.window.id != besides.id):
                    return event.window, moment

    def settle(self, window, quiet, timeout, since):
        """The time of the window's last damage after `since`, once it has
        had none for `quiet` seconds; `since` when it had none at all.
        None when it never holds still within `timeout`."""
        return self.settle_times(window, quiet, timeout, since)[1]

    def settle_times(self, window, quiet, timeout, since):
        """As settle, and before it the time of the first damage."""
        watched = self.watch(window, quiet, timeout, since)
        return watched.first or watched.last, watched.last

    def watch(self, window, quiet, timeout, since, not_before=0.0, ping=None, probe=None, pinging=None):
        """Follows the window's damage from `since` until it has had none
        for `quiet` seconds, and not before the monotonic time
        `not_before`: a program that waits on purpose is not yet done.

        With `ping`, that window gets a _NET_WM_PING every PING_EVERY
        seconds; Qt answers them on the window's thread, so the longest
        wait for an answer is the longest time that thread did not answer
        the user. `pinging` goes on with the pings of an earlier wait and
        its Watched. `probe`, when given, is called at every wake-up (at
        least every PING_EVERY seconds) with the time.

        Gives a Watched; its `last` is None when the window never held
        still within `timeout`."""
        if pinging is None:
            pinging = Pinging(self, ping, Watched(since)) if ping is not None else None
        watched = pinging.watched if pinging else Watched(since)
        watch = window.damage_create(damage.DamageReportNonEmpty)
        notify = self.display.extension_event.DamageNotify
        end = time.monotonic() + timeout
        fd = self.display.fileno()
        try:
            while True:
                now = time.monotonic()
                if probe:
                    probe(now)
                if pinging:
                    pinging.send_if_due(now)
                quiet_end = max(watched.last_damage_or(since) + quiet, not_before)
                if now >= quiet_end:
                    watched.last = watched.last_damage_or(since)
                    break
                if now >= end:
                    break
                wake = min(quiet_end, end, pinging.next if pinging else end,
                           now + PING_EVERY if probe else end)
                if not self.display.pending_events():
                    select.select([fd], [], [], max(0.0, wake - now))
                while self.display.pending_events():
                    event = self.display.next_event()
                    moment = time.monotonic()
                    if event.type == notify:
                        # Armed again: the next change tells too.
                        self.display.damage_subtract(watch)
                        self.display.flush()
                        watched.damaged(moment)
                    elif pinging:
                        pinging.take(event, moment)
            if pinging:
                pinging.end(time.monotonic())
            return watched
        finally:
            self.display.damage_destroy(watch)
            self.display.sync()

    def _ping(self, window, serial):
        message = xevent.ClientMessage(window=window, client_type=self.protocols_atom,
                                       data=(32, [self.ping_atom, serial, window.id, 0, 0]))
        window.send_event(message, event_mask=0)
        self.display.flush()

    def wait_gone(self, window, timeout):
        """The time the window is unmapped or destroyed; None when not."""
        end = time.monotonic() + timeout
        for moment, event in self._events(end):
            if event.type in (X.UnmapNotify, X.DestroyNotify) and event.window.id == window.id:
                return moment
        return None

    # Input and pixels

    def focus(self, window):
        """The keyboard's focus to the window, with the pointer at its top,
        away from anything that shows a tool-tip."""
        geometry = window.get_geometry()
        self.display.xtest_fake_input(X.MotionNotify, x=geometry.x + geometry.width // 2, y=geometry.y + 4)
        window.set_input_focus(X.RevertToParent, X.CurrentTime)
        self.display.sync()

    def key(self, *names):
        """Presses the keys in order and lets them go in reverse; the time
        the last press left for the server."""
        codes = [self.display.keysym_to_keycode(XK.string_to_keysym(name)) for name in names]
        for code in codes:
            xtest.fake_input(self.display, X.KeyPress, code)
        self.display.flush()
        sent = time.monotonic()
        for code in reversed(codes):
            xtest.fake_input(self.display, X.KeyRelease, code)
        self.display.flush()
        return sent

    def type_text(self, text):
        """Types `text` key by key, with Shift where the key map asks for it."""
        shift = self.display.keysym_to_keycode(XK.string_to_keysym("Shift_L"))
        names = {"/": "slash", ".": "period", "-": "minus", "_": "underscore", " ": "space", ":": "colon"}
        for character in text:
            keysym = XK.string_to_keysym(names.get(character, character))
            codes = list(self.display.keysym_to_keycodes(keysym))
            if not keysym or not codes:
                raise SystemExit(f"screen_clock: no key types {character!r}")
            code, index = codes[0]
            if index % 2:
                xtest.fake_input(self.display, X.KeyPress, shift)
            xtest.fake_input(self.display, X.KeyPress, code)
            xtest.fake_input(self.display, X.KeyRelease, code)
            if index % 2:
                xtest.fake_input(self.display, X.KeyRelease, shift)
        self.display.flush()

    def click(self, x, y):
        xtest.fake_input(self.display, X.MotionNotify, x=x, y=y)
        xtest.fake_input(self.display, X.ButtonPress, 1)
        self.display.flush()
        sent = time.monotonic()
        xtest.fake_input(self.display, X.ButtonRelease, 1)
        self.display.flush()
        return sent

    def pixels(self, window):
        geometry = window.get_geometry()
        return window.get_image(0, 0, geometry.width, geometry.height, X.ZPixmap, 0xFFFFFFFF).data


def start(command, env, cwd=None):
    return subprocess.Popen(command, env=env, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def end(process):
    if process.poll() is None:
        process.terminate()
    try:
        process.wait(10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def fresh_home(scratch):
    """A home of its own for one run: no settings, no cache, no data folder
    from the run before."""
    home = os.path.join(scratch, f"home-{time.monotonic_ns()}")
    os.makedirs(home)
    return home


# The figures, for tools/bench

def startup_round(screen, command, env, cwd, quiet, reference=None):
    """Spawn to settled pixels, in ms; the window and process, left
    running; whether the pixels are the reference's (None when none)."""
    began = time.monotonic()
    process = start(command, env, cwd)
    window, _ = screen.wait_for_window(process.pid, 30)
    if window is None:
        end(process)
        raise SystemExit(f"screen_clock: no window of {command[0]} within 30 s")
    settled = screen.settle(window, quiet, 30, began)
    if settled is None:
        end(process)
        raise SystemExit(f"screen_clock: the window of {command[0]} never held still")
    pixels = screen.pixels(window)
    same = None if reference is None else pixels == reference
    return (settled - began) * 1000, window, process, pixels, same


def gone_round(screen, window, process, keys):
    """The keys to the window, until it is gone, in ms."""
    screen.focus(window)
    time.sleep(0.2)
    sent = screen.key(*keys)
    gone = screen.wait_gone(window, 10)
    end(process)
    if gone is None:
        raise SystemExit("screen_clock: the window stayed after " + "+".join(keys))
    return (gone - sent) * 1000


def overview_round(screen, tropolux, folder, home, quiet):
    """Ctrl+U in a viewer started in `folder` with `home`: until the
    overview's first picture, until its figures are all shown, and the
    longest time the window did not answer meanwhile, in ms."""
    env = dict(os.environ, HOME=home)
    for variable in ("XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"):
        env.pop(variable, None)
    _, window, process, _, _ = startup_round(screen, [tropolux], env, folder, quiet)
    try:
        screen.focus(window)
        time.sleep(0.2)
        sent = screen.key("Control_L", "u")
        # Asked from the key on: the turn that makes the overview is one
        # the user waits through too, before there is any window to watch.
        pinging = Pinging(screen, window, Watched(sent))
        overview, _ = screen.wait_for_window(process.pid, 10, besides=window, pinging=pinging)
        if overview is None:
            raise SystemExit("screen_clock: no overview after Ctrl+U")
        watched = screen.watch(overview, quiet, 120, sent, pinging=pinging)
        if watched.last is None:
            raise SystemExit("screen_clock: the overview never held still")
        first = watched.first or watched.last
        return (first - sent) * 1000, (watched.last - sent) * 1000, watched.longest_answer * 1000
    finally:
        end(process)


def measure_overview(tropolux, folder, rounds, quiet):
    """The overview of the archive in `folder`: opened first with an empty
    cache, then again with what the first kept, round by round."""
    import json
    import tempfile

    screen = Screen(os.environ["DISPLAY"])
    figures = {"first_paint": [], "complete": [], "longest_answer": [], "cached_complete": [],
               "cached_longest_answer": [], "load": []}
    with tempfile.TemporaryDirectory(prefix="tropolux-clock-") as scratch:
        for _ in range(rounds):
            figures["load"].append(os.getloadavg()[0])
            home = fresh_home(scratch)
            first, complete, longest = overview_round(screen, tropolux, folder, home, quiet)
            _, cached, cached_longest = overview_round(screen, tropolux, folder, home, quiet)
            figures["first_paint"].append(first)
            figures["complete"].append(complete)
            figures["longest_answer"].append(longest)
            figures["cached_complete"].append(cached)
            figures["cached_longest_answer"].append(cached_longest)
    print(json.dumps(figures))


# The viewer's fixed design, in window pixels: where the user clicks.
DATE_BUTTON = (80, 646)          # "Datum auswählen"
LIST_ENTRY = (868, 157)          # the list's third entry or so: another interval than the first
# The picker's day cells: the centre of the first row's first cell, and the
# steps between columns and rows (6 rows of 7, Monday first; a month that
# begins on a Monday shows the week before it in its first row).
PICKER_FIRST_CELL = (65.5, 448.5)
PICKER_STEP = (34.25, 31.0)
# Where the day course is moved once it is measured, off the main window.
DAY_COURSE_PLACE = (930, 0)
# The viewer's fixed pause after the extractor has started, in s.
PICK_PAUSE = 1.0


def picker_cell(page, day):
    """The window pixel of `day`'s cell on the picker's page of month
    `page` (a date within it)."""
    first = page.replace(day=1)
    lead = first.weekday() or 7
    index = lead + (day - first).days
    if not 0 <= index < 42:
        raise SystemExit(f"screen_clock: {day} is not on the picker's page of {first:%B %Y}")
    row, column = divmod(index, 7)
    return (round(PICKER_FIRST_CELL[0] + column * PICKER_STEP[0]),
            round(PICKER_FIRST_CELL[1] + row * PICKER_STEP[1]))


def children_of(pid):
    """The process ids of `pid`'s children, from every thread of it."""
    found = set()
    try:
        for task in os.listdir(f"/proc/{pid}/task"):
            try:
                with open(f"/proc/{pid}/task/{task}/children") as listing:
                    found.update(int(child) for child in listing.read().split())
            except OSError:
                pass
    except OSError:
        pass
    return found


def peak_memory_mb(pid):
    """The process's peak resident memory so far, in MB."""
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    return None


def origin(screen, window):
    place = window.translate_coords(screen.root, 0, 0)
    return -place.x, -place.y


def at(screen, window, point):
    x, y = origin(screen, window)
    return x + point[0], y + point[1]


def pick_round(screen, window, pid, cell, quiet, watch_window=None):
    """A click on a day of the picker: until the extractor has started,
    from the end of the fixed pause until the window's pixels are final,
    and the longest wait for an answer over the whole pick, in ms.
    `watch_window` is the window whose pixels end the figure (the main
    window unless given)."""
    before = children_of(pid)
    started = []

    def probe(now):
        if not started and children_of(pid) - before:
            started.append(now)

    sent = screen.click(*at(screen, window, cell))
    watched = screen.watch(watch_window or window, quiet, 60, sent, not_before=sent + PICK_PAUSE + 0.05,
                           ping=window, probe=probe)
    if watched.last is None:
        raise SystemExit("screen_clock: the window never held still after a pick")
    if not started:
        raise SystemExit("screen_clock: no extractor was started by a pick")
    return {"started": (started[0] - sent) * 1000,
            "after_pause": (watched.last - (started[0] + PICK_PAUSE)) * 1000,
            "longest_answer": watched.longest_answer * 1000}


def click_round(screen, window, point, quiet):
    """A click at the window pixel `point`, until the pixels are final, in ms."""
    sent = screen.click(*at(screen, window, point))
    last = screen.settle(window, quiet, 30, sent)
    if last is None:
        raise SystemExit("screen_clock: the window never held still after a click")
    return (last - sent) * 1000


def key_window_round(screen, window, pid, keys, quiet, what):
    """The keys to `window`, until the new window of process `pid` they
    open holds its picture: that window, and the time in ms."""
    screen.focus(window)
    time.sleep(0.2)
    sent = screen.key(*keys)
    opened, _ = screen.wait_for_window(pid, 10, besides=window)
    if opened is None:
        raise SystemExit(f"screen_clock: no window of {what} after " + "+".join(keys))
    last = screen.settle(opened, quiet, 30, sent)
    if last is None:
        raise SystemExit(f"screen_clock: {what} never held still")
    return opened, (last - sent) * 1000


def session_round(screen, tropolux, folder, home, quiet, page, first_day, second_day, open_archive=None):
    """One viewer's session in `folder`: the first pick, a list click, the
    day course's opening and its following of a second pick; then, with
    `open_archive`, its opening by Ctrl+O. Gives the figures in ms and the
    pictures they ended on."""
    env = dict(os.environ, HOME=home)
    for variable in ("XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"):
        env.pop(variable, None)
    _, window, process, _, _ = startup_round(screen, [tropolux], env, folder, quiet)
    figures, pictures = {}, {}
    try:
        screen.focus(window)
        click_round(screen, window, DATE_BUTTON, quiet)
        pick = pick_round(screen, window, process.pid, picker_cell(page, first_day), quiet)
        figures.update({"pick_" + key: value for key, value in pick.items()})
        pictures["pick"] = screen.pixels(window)

        figures["list_click"] = click_round(screen, window, LIST_ENTRY, quiet)
        pictures["list_click"] = screen.pixels(window)

        course, figures["day_course_open"] = key_window_round(screen, window, process.pid, ("Control_L", "t"),
                                                             quiet, "the day course")
        pictures["day_course_open"] = screen.pixels(course)

        # Off the main window, so that the picker can be clicked; the list
        # click has put the picker away. Then the day course follows a pick
        # of the second day.
        course.configure(x=DAY_COURSE_PLACE[0], y=DAY_COURSE_PLACE[1])
        screen.settle(course, quiet, 10, time.monotonic())
        click_round(screen, window, DATE_BUTTON, quiet)
        follow = pick_round(screen, window, process.pid, picker_cell(first_day, second_day), quiet,
                            watch_window=course)
        figures["day_course_follow"] = follow["after_pause"]
        pictures["day_course_follow"] = screen.pixels(course)
        if open_archive:
            # The day course closed first (Escape), as when the archive's
            # opening is timed alone.
            screen.focus(course)
            time.sleep(0.2)
            screen.key("Escape")
            if screen.wait_gone(course, 10) is None:
                raise SystemExit("screen_clock: the day course stayed after Escape")
            screen.settle(window, quiet, 10, time.monotonic())
            figures["open_longest_answer"] = open_round(screen, window, process.pid, open_archive, quiet)
            pictures["open"] = screen.pixels(window)
    finally:
        end(process)
    return figures, pictures


def open_round(screen, window, pid, archive, quiet):
    """Ctrl+O, the archive's path typed into the file dialog, and Return:
    the longest wait for an answer of the window from the Return until its
    pixels are final, in ms."""
    screen.focus(window)
    time.sleep(0.2)
    screen.key("Control_L", "o")
    dialog, _ = screen.wait_for_window(pid, 10, besides=window)
    if dialog is None:
        raise SystemExit("screen_clock: no file dialog after Ctrl+O")
    screen.settle(dialog, quiet, 10, time.monotonic())
    screen.focus(dialog)
    screen.type_text(os.path.abspath(archive))
    time.sleep(0.2)
    sent = screen.key("Return")
    watched = screen.watch(window, quiet, 60, sent, ping=window)
    if watched.last is None:
        raise SystemExit("screen_clock: the window never held still after opening an archive")
    if screen.wait_gone(dialog, 0) is None and dialog_mapped(dialog):
        raise SystemExit("screen_clock: the file dialog stayed after Return")
    return watched.longest_answer * 1000


def dialog_mapped(window):
    try:
        return window.get_attributes().map_state == X.IsViewable
    except Exception:  # gone
        return False


def grid_round(screen, bare, quiet):
    """The bare window with its grid: a click where the viewer's list lies,
    until the grid is repainted on the screen; then Ctrl+T, until the bare
    window of the day course's size it opens holds its picture; in ms,
    with the grid's picture."""
    env = dict(os.environ)
    _, window, process, _, _ = startup_round(screen, [bare, "--stay", "--grid"], env, None, quiet)
    try:
        click = click_round(screen, window, LIST_ENTRY, quiet)
        picture = screen.pixels(window)
        _, opened = key_window_round(screen, window, process.pid, ("Control_L", "t"), quiet,
                                     "the bare second window")
        return click, opened, picture
    finally:
        end(process)


def measure_session(tropolux, bare, folder, page, first_day, second_day, rounds, quiet, open_archive=None):
    """The session's figures of the viewer in `folder`, and a bare grid's
    repaint in turn with them, after one round that calibrates the
    pictures."""
    import datetime
    import json
    import tempfile

    parse = datetime.date.fromisoformat
    page, first_day, second_day = parse(page), parse(first_day), parse(second_day)
    screen = Screen(os.environ["DISPLAY"])
    figures = {"load": [], "grid_click": [], "bare_open": [], "other_picture": {}}
    references = {}
    with tempfile.TemporaryDirectory(prefix="tropolux-clock-") as scratch:
        for index in range(rounds + 1):
            figures["load"].append(os.getloadavg()[0])
            session, pictures = session_round(screen, tropolux, folder, fresh_home(scratch), quiet, page,
                                              first_day, second_day, open_archive)
            grid_ms, open_ms, pictures["grid_click"] = grid_round(screen, bare, quiet)
            if index == 0:
                references = pictures
                continue
            for name, picture in pictures.items():
                if picture != references[name]:
                    figures["other_picture"][name] = figures["other_picture"].get(name, 0) + 1
            for name, value in session.items():
                figures.setdefault(name, []).append(value)
            figures["grid_click"].append(grid_ms)
            figures["bare_open"].append(open_ms)
    print(json.dumps(figures))


def measure(tropolux, bare, archive_folder, rounds, quiet):
    """Each figure of the viewer and of its yardstick, round by round in
    turn, after one round that calibrates the pictures."""
    import json
    import tempfile

    screen = Screen(os.environ["DISPLAY"])
    figures = {"startup": [], "startup_bare": [], "startup_texts": [], "alt_a": [], "alt_a_bare": [], "memory": [],
               "memory_bare": [], "load": [], "startup_other_picture": 0}
    references = {}
    # The bare window drawing the viewer's texts is timed at its start only.
    programs = (("", [tropolux]), ("_bare", [bare, "--stay"]), ("_texts", [bare, "--stay", "--texts"]))
    with tempfile.TemporaryDirectory(prefix="tropolux-clock-") as scratch:
        for index in range(rounds + 1):
            figures["load"].append(os.getloadavg()[0])
            for name, command in programs:
                env = dict(os.environ, HOME=fresh_home(scratch))
                for variable in ("XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"):
                    env.pop(variable, None)
                ms, window, process, pixels, same = startup_round(
                    screen, command, env, archive_folder, quiet, references.get(name))
                if index == 0:
                    references[name] = pixels
                    end(process)
                    continue
                if same is False:
                    figures["startup_other_picture"] += 1
                figures["startup" + name].append(ms)
                if name == "_texts":
                    end(process)
                    continue
                figures["memory" + name].append(peak_memory_mb(process.pid))
                figures["alt_a" + name].append(gone_round(screen, window, process, ("Alt_L", "a")))
    print(json.dumps(figures))


if __name__ == "__main__":
    import argparse

    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("tropolux")
    parser.add_argument("bare_window")
    parser.add_argument("archive_folder")
    parser.add_argument("--rounds", type=int, default=10)
    parser.add_argument("--quiet", type=float, default=0.3, help="seconds without damage that end a figure")
    parser.add_argument("--overview", action="store_true",
                        help="time Ctrl+U in the archive folder instead, without a bare window")
    parser.add_argument("--session", nargs=3, metavar=("PAGE", "DAY", "SECOND_DAY"),
                        help="time a session instead: a pick of DAY on the picker's first page, which "
                             "shows the month of PAGE, a list click, the day course's opening and its "
                             "following of a pick of SECOND_DAY (ISO dates)")
    parser.add_argument("--open", metavar="ARCHIVE", help="with --session: then open ARCHIVE by Ctrl+O")
    arguments = parser.parse_args()
    if arguments.session:
        measure_session(arguments.tropolux, arguments.bare_window, arguments.archive_folder,
                        *arguments.session, arguments.rounds, arguments.quiet, arguments.open)
    elif arguments.overview:
        measure_overview(arguments.tropolux, arguments.archive_folder, arguments.rounds, arguments.quiet)
    else:
        measure(arguments.tropolux, arguments.bare_window, arguments.archive_folder, arguments.rounds,
                arguments.quiet)
