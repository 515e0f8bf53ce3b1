"""What the window checks through AT-SPI share: the viewer's node on the
accessibility bus, its tree asked afresh, polling, xdotool and the "ok" /
"FAIL" lines of a check."""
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
