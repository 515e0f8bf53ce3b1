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


class Screen:
    def __init__(self, name):
        self.display = display.Display(name)
        if not self.display.has_extension("DAMAGE") or not self.display.has_extension("XTEST"):
            raise SystemExit("screen_clock: the X server lacks DAMAGE or XTEST")
        self.display.damage_query_version()
        self.root = self.display.screen().root
        self.root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self.pid_atom = self.display.intern_atom("_NET_WM_PID")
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

    def wait_for_window(self, pid, timeout, besides=None):
        """A top-level window of process `pid` other than `besides` once it
        is mapped, and the time it was; None when it is not within
        `timeout` seconds."""
        end = time.monotonic() + timeout
        for moment, event in self._events(end):
            if event.type == X.MapNotify and self._pid_of(event.window) == pid \
                    and (besides is None or event.window.id != besides.id):
                return event.window, moment
        return None, None

    def settle(self, window, quiet, timeout, since):
        """The time of the window's last damage after `since`, once it has
        had none for `quiet` seconds; `since` when it had none at all.
        None when it never holds still within `timeout`."""
        return self.settle_times(window, quiet, timeout, since)[1]

    def settle_times(self, window, quiet, timeout, since):
        """As settle, and before it the time of the first damage."""
        watch = window.damage_create(damage.DamageReportNonEmpty)
        notify = self.display.extension_event.DamageNotify
        first = None
        last = since
        end = time.monotonic() + timeout
        try:
            while time.monotonic() < end:
                came = False
                for moment, event in self._events(min(end, time.monotonic() + quiet)):
                    if event.type == notify:
                        # Armed again: the next change tells too.
                        self.display.damage_subtract(watch)
                        self.display.flush()
                        last = moment
                        first = first or moment
                        came = True
                        break
                if not came:
                    return first or last, last
            return first, None
        finally:
            self.display.damage_destroy(watch)
            self.display.sync()

    def wait_gone(self, window, timeout):
        """The time the window is unmapped or destroyed; None when not."""
        end = time.monotonic() + timeout
        for moment, event in self._events(end):
            if event.type in (X.UnmapNotify, X.DestroyNotify) and event.window.id == window.id:
                return moment
        return None

    # Input and pixels

    def focus(self, window):
        geometry = window.get_geometry()
        self.display.xtest_fake_input(X.MotionNotify, x=geometry.x + geometry.width // 2,
                                      y=geometry.y + geometry.height // 2)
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
    overview's first picture, and until its figures are all shown, in ms."""
    env = dict(os.environ, HOME=home)
    for variable in ("XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"):
        env.pop(variable, None)
    _, window, process, _, _ = startup_round(screen, [tropolux], env, folder, quiet)
    try:
        screen.focus(window)
        time.sleep(0.2)
        sent = screen.key("Control_L", "u")
        overview, _ = screen.wait_for_window(process.pid, 10, besides=window)
        if overview is None:
            raise SystemExit("screen_clock: no overview after Ctrl+U")
        first, last = screen.settle_times(overview, quiet, 120, sent)
        if last is None:
            raise SystemExit("screen_clock: the overview never held still")
        return (first - sent) * 1000, (last - sent) * 1000
    finally:
        end(process)


def measure_overview(tropolux, folder, rounds, quiet):
    """The overview of the archive in `folder`: opened first with an empty
    cache, then again with what the first kept, round by round."""
    import json
    import tempfile

    screen = Screen(os.environ["DISPLAY"])
    figures = {"first_paint": [], "complete": [], "cached_complete": [], "load": []}
    with tempfile.TemporaryDirectory(prefix="tropolux-clock-") as scratch:
        for _ in range(rounds):
            figures["load"].append(os.getloadavg()[0])
            home = fresh_home(scratch)
            first, complete = overview_round(screen, tropolux, folder, home, quiet)
            _, cached = overview_round(screen, tropolux, folder, home, quiet)
            figures["first_paint"].append(first)
            figures["complete"].append(complete)
            figures["cached_complete"].append(cached)
    print(json.dumps(figures))


def measure(tropolux, bare, archive_folder, rounds, quiet):
    """Each figure of the viewer and of its yardstick, round by round in
    turn, after one round that calibrates the pictures."""
    import json
    import tempfile

    screen = Screen(os.environ["DISPLAY"])
    figures = {"startup": [], "startup_bare": [], "alt_a": [], "alt_a_bare": [], "load": [],
               "startup_other_picture": 0}
    references = {}
    with tempfile.TemporaryDirectory(prefix="tropolux-clock-") as scratch:
        for index in range(rounds + 1):
            figures["load"].append(os.getloadavg()[0])
            for name, command in (("", [tropolux]), ("_bare", [bare, "--stay"])):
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
    arguments = parser.parse_args()
    if arguments.overview:
        measure_overview(arguments.tropolux, arguments.archive_folder, arguments.rounds, arguments.quiet)
    else:
        measure(arguments.tropolux, arguments.bare_window, arguments.archive_folder, arguments.rounds,
                arguments.quiet)
