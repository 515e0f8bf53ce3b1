"""What the window checks through AT-SPI share: the viewer's node on the
accessibility bus, its tree asked afresh, polling, the focus as a screen
reader hears it move, xdotool and the "ok" / "FAIL" lines of a check."""
import subprocess
import time

import pyatspi


class Checks:
    def __init__(self):
        self.failures = 0

    def check(self, description, holds, said=""):
        if holds:
            print(f"ok   - {description}")
        else:
            self.failures += 1
            print(f"FAIL - {description}{': ' + said if said else ''}")

    def step(self, description, holds, said=""):
        """A step of the way to what is checked, such as a dialog that has
        to open: told as a step when it is taken, and as a failure when not."""
        if holds:
            print(f"step - {description}")
        else:
            self.failures += 1
            print(f"FAIL - {description}{': ' + said if said else ''}")


def application():
    """The viewer's node on the accessibility bus, once it has a window; or None."""
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == "tropolux" and app.childCount > 0:
            return app
    return None


def nodes(root):
    """Every node below root, asked afresh rather than from the client's cache."""
    found = []
    stack = [root]
    while stack:
        node = stack.pop()
        if node is None:
            continue
        node.clear_cache()
        found.append(node)
        for i in range(node.childCount):
            stack.append(node.getChildAtIndex(i))
    return found


def wait_for(find, seconds=15):
    """Polls find() until it gives something other than None or False."""
    deadline = time.time() + seconds
    while time.time() < deadline:
        try:
            found = find()
        except Exception:  # a node that went away while it was read
            found = None
        if found:
            return found
        time.sleep(0.2)
    return None


def xdotool(*arguments):
    subprocess.run(["xdotool", *map(str, arguments)], check=True)


class FocusLog:
    """What a screen reader hears move: the objects that the viewer's
    "focus:" events name, in order. Events arrive while the log pumps the
    GLib main loop (pump, wait_for). Made once the viewer is on the bus: a
    listener that the registry takes before Qt's bridge has asked it for
    its listeners is never sent anything."""

    def __init__(self):
        from gi.repository import GLib
        self._context = GLib.MainContext.default()
        self.focused = []
        pyatspi.Registry.registerEventListener(self._take, "focus:")

    def _take(self, event):
        self.focused.append(event.source)

    def pump(self, seconds):
        deadline = time.time() + seconds
        while time.time() < deadline:
            while self._context.pending():
                self._context.iteration(False)
            time.sleep(0.02)

    def clear(self):
        self.pump(0.3)
        self.focused = []

    def wait_for(self, test, seconds=10):
        """The object that has the focus once test() accepts it and the
        events have come to rest; None when that does not happen in time."""
        deadline = time.time() + seconds
        while time.time() < deadline:
            self.pump(0.2)
            try:
                if self.focused and test(self.focused[-1]):
                    self.pump(0.5)
                    if test(self.focused[-1]):
                        return self.focused[-1]
            except Exception:  # a node that went away while it was read
                pass
        return None


def frame_of(node):
    """The top-level window that holds node."""
    while node is not None and node.getRoleName() not in ("frame", "dialog", "window", "application"):
        node = node.parent
    return node
