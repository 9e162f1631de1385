#!/usr/bin/env python3
"""Corvane Blocker as a screen reader meets it: the program on a private Xvfb and the accessibility
bus of the D-Bus session this runs in (run_in_session.sh makes both private), read and driven with
pyatspi, the client library Orca uses. Keys go to the X server through xdotool, as a person's would;
the block command's effect is checked with the resolver (getent hosts), which reads the private
/etc/hosts the program edited.

Usage: accessibility_e2e.py PROGRAM
"""
import os
import subprocess
import sys
import time

PROGRAM = sys.argv[1]
APP_NAME = "Corvane Blocker"
FRAME_NAME = "Corvane Blocker - www.quenfort.com"
ABOUT_NAME = "About CorvaneBlocker"
SUCCESS = "Successfully Blocked Corvane on your system."
PRODUCT_PAGE = "http://www.quenfort.com/corvane-blocker-tool.php"
DOWNLOAD_PAGE = "http://www.quenfort.com/download.php"

failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


def start_x():
    read, write = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"],
        pass_fds=[write], stderr=subprocess.DEVNULL)
    os.close(write)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read, 16)
        if not chunk:
            raise RuntimeError("Xvfb did not start")
        number += chunk
    os.close(read)
    os.environ["DISPLAY"] = ":" + number.decode().strip()
    return server


def start_accessibility_bus():
    launcher = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                                stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        # Asked without activating it, so that the session bus starts no launcher of its own.
        asked = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                                "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.Bus"],
                               capture_output=True, text=True)
        if "boolean true" in asked.stdout:
            return launcher
        time.sleep(0.05)
    raise RuntimeError("the accessibility bus did not start")


x_server = start_x()
bus_launcher = start_accessibility_bus()

import gi  # noqa: E402  (the bus must be there before the client library starts)

gi.require_version("Atspi", "2.0")
from gi.repository import GLib  # noqa: E402
import pyatspi  # noqa: E402

events = []


def record(event):
    events.append((event.type, event.source, event.detail1, event.any_data))


for kind in ["object:state-changed", "object:text-changed", "object:property-change:accessible-name",
             "window:create", "window:activate", "focus:"]:
    pyatspi.Registry.registerEventListener(record, kind)


def pump(until, timeout=10.0):
    """Serves the client's main context until `until` gives something true, or the time is up."""
    context = GLib.MainContext.default()
    deadline = time.monotonic() + timeout
    while True:
        while context.iteration(False):
            pass
        result = until()
        if result or time.monotonic() > deadline:
            return result
        time.sleep(0.02)


def key(*keys):
    subprocess.run(["xdotool", "key", "--delay", "50"] + list(keys), check=True)


def find_app():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        child = desktop.getChildAtIndex(i)
        if child is not None and child.name == APP_NAME:
            return child
    return None


def windows(app, role=None, name=None):
    found = []
    for i in range(app.childCount):
        w = app.getChildAtIndex(i)
        if w is not None and (role is None or w.getRole() == role) and (name is None or w.name == name):
            found.append(w)
    return found


def showing_window(app, role=None, name=None):
    for w in windows(app, role, name):
        if w.getState().contains(pyatspi.STATE_SHOWING):
            return w
    return None


def states(o):
    return {pyatspi.stateToString(s) for s in o.getState().getStates()}


def text_of(o):
    t = o.queryText()
    return t.getText(0, t.characterCount)


def action_names(o):
    try:
        a = o.queryAction()
    except NotImplementedError:
        return []
    return [a.getName(i) for i in range(a.nActions)]


def uri(o):
    """The address a link tells through its hyperlink, or None for an object that is no hyperlink."""
    try:
        return o.queryHyperlink().getURI(0)
    except NotImplementedError:
        return None


def children(o):
    return [o.getChildAtIndex(i) for i in range(o.childCount)]


def describe(o):
    """One line per control: role, name, description, actions, the states that matter here."""
    shown = sorted(states(o) & {"enabled", "sensitive", "focusable", "focused", "showing", "visible", "is default"})
    return (o.getRoleName(), o.name, o.description, action_names(o), shown)


def events_since(mark, kind, predicate=lambda e: True):
    return [e for e in events[mark:] if e[0].startswith(kind) and predicate(e)]


def name_of(o):
    """The name of an event's source, which may have gone since ("" then)."""
    try:
        return o.name
    except GLib.GError:
        return ""


def role_of(o):
    try:
        return o.getRole()
    except GLib.GError:
        return None


def resolve(name):
    answer = subprocess.run(["getent", "hosts", name], capture_output=True, text=True)
    return answer.stdout.split()[0] if answer.returncode == 0 else None


env = dict(os.environ)
program = subprocess.Popen([PROGRAM], env=env)
try:
    app = pump(find_app, 20)
    if not check(app is not None, "the application is on the bus by its name"):
        sys.exit(1)
    toolkit = (app.get_toolkit_name(), app.get_toolkit_version())
    check(toolkit == ("Corvane Win32 layer", "3.0"), "the toolkit names itself: %s %s" % toolkit)

    frame = pump(lambda: showing_window(app, pyatspi.ROLE_FRAME, FRAME_NAME))
    check(frame is not None, "the main dialog is a frame named by its caption")
    pump(lambda: "active" in states(frame))
    check({"active", "showing", "visible", "enabled"} <= states(frame), "the frame is active and showing")
    x, y, w, h = frame.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    check(w > 500 and h > 340, "the frame has its size on the screen: %dx%d" % (w, h))

    # Every control of the main dialog, in tab order.
    controls = children(frame)
    got = [describe(c) for c in controls]
    focus_ok = ["enabled", "focusable", "sensitive", "showing", "visible"]
    expected = [
        ("push button", "Block Corvane", "Block Corvane on your system", ["click"],
         ["enabled", "focusable", "focused", "is default", "sensitive", "showing", "visible"]),
        ("push button", "Close", "", ["click"], ["enabled", "focusable", "sensitive"]),
        ("label", "Current Corvane Status", "", [], ["enabled", "sensitive", "showing", "visible"]),
        ("label", "BLOCKED", "", [], ["enabled", "sensitive"]),
        ("link", "Get 100+ Free Security Tools from Quenfort", "Get 100's of other Free Security Tools from Quenfort",
         ["jump"], ["enabled", "sensitive", "showing", "visible"]),
        ("image", "", "", [], ["enabled", "sensitive", "showing", "visible"]),
        ("link", "Show Help", "Click here to get the latest version of 'CorvaneBlocker'", ["jump"],
         ["enabled", "sensitive"]),
        ("link", "About", "", ["jump"], ["enabled", "sensitive", "showing", "visible"]),
        ("link", "Download New version of Corvane Blocker", "", ["jump"], ["enabled", "sensitive", "showing", "visible"]),
        ("push button", "Current Corvane Status: UNBLOCKED", "", ["click"], focus_ok),
        ("push button", "Get more help on Corvane Blocker Tool", "", ["click"], focus_ok),
        ("push button", "Unblock Corvane", "", ["click"], ["enabled", "focusable", "sensitive"]),
        ("panel", "", "", [], ["enabled", "sensitive", "showing", "visible"]),
        ("label", "UNBLOCKED", "", [], ["enabled", "sensitive", "showing", "visible"]),
        ("separator", "", "", [], ["enabled", "sensitive", "showing", "visible"]),
    ]
    check(len(got) == len(expected), "the main dialog has %d controls" % len(got))
    for seen, wanted in zip(got, expected):
        check(tuple(seen) == wanted, "control %s" % (seen,) + ("" if tuple(seen) == wanted else " != %s" % (wanted,)))
    # Each link tells the page it opens; the About link opens none, as it only tells the dialog.
    links = {c.name: uri(c) for c in controls if c.getRole() == pyatspi.ROLE_LINK}
    check(links == {"Get 100+ Free Security Tools from Quenfort": DOWNLOAD_PAGE,
                    "Show Help": PRODUCT_PAGE[len("http://"):],
                    "About": "",
                    "Download New version of Corvane Blocker": PRODUCT_PAGE},
          "each link's URL is read: %s" % links)
    check(uri(controls[0]) is None, "a button is no hyperlink")
    status_value = [c for c in controls if c.name == "UNBLOCKED"][0]
    check(text_of(status_value) == "UNBLOCKED", "the status label's text reads UNBLOCKED")
    bx, by, bw, bh = controls[0].queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    check(x <= bx and bx + bw <= x + w and by + bh <= y + h and bw > 100,
          "the action button lies inside the frame: %s" % ((bx, by, bw, bh),))

    # Tab moves the focus to the next control, and the move is told.
    mark = len(events)
    key("Tab")
    focused = pump(lambda: events_since(mark, "object:state-changed:focused", lambda e: e[2] == 1))
    check(bool(focused) and name_of(focused[-1][1]) == "Get more help on Corvane Blocker Tool",
          "Tab: a focus event names %s" % (name_of(focused[-1][1]) if focused else None))
    key("shift+Tab")
    pump(lambda: "focused" in states(controls[0]))
    check("focused" in states(controls[0]), "Shift+Tab: the focus is back on Block Corvane")

    # The click action on "Block Corvane" blocks, and the message box is an alert.
    check(resolve("www.corvane.com") is None, "before: the resolver knows no www.corvane.com")
    mark = len(events)
    check(controls[0].queryAction().doAction(0), "the click action is accepted")
    alert = pump(lambda: showing_window(app, pyatspi.ROLE_ALERT))
    check(alert is not None, "a message box appears as an alert")
    # Blocking gives every name ::1 after 127.0.0.1; getent hosts asks for IPv6 first.
    check(resolve("www.corvane.com") in ("127.0.0.1", "::1"), "after: the resolver answers loopback for www.corvane.com")
    if alert is not None:
        check(alert.name == APP_NAME, "the alert is named by its caption")
        check("modal" in states(alert), "the alert is modal")
        labels = [c for c in children(alert) if c.getRole() == pyatspi.ROLE_LABEL]
        message = text_of(labels[0]) if labels else ""
        check(message.startswith(SUCCESS), "the alert's text is the success message: %r" % message)
        check(bool(pump(lambda: events_since(mark, "window:create", lambda e: role_of(e[1]) == pyatspi.ROLE_ALERT))),
              "its appearing is told (window:create)")
        check(bool(pump(lambda: events_since(mark, "window:activate", lambda e: role_of(e[1]) == pyatspi.ROLE_ALERT))),
              "its activation is told (window:activate)")
        ok = [c for c in children(alert) if c.getRole() == pyatspi.ROLE_PUSH_BUTTON]
        check(len(ok) == 1 and ok[0].name == "OK", "the alert has its OK button")
        check(pump(lambda: "focused" in states(ok[0])), "the OK button has the focus")
        ok[0].queryAction().doAction(0)
        check(pump(lambda: not windows(app, pyatspi.ROLE_ALERT)), "the OK button's action closes the alert")

    # The status now reads BLOCKED, and the changes were told.
    status = [c for c in children(frame) if c.getRole() == pyatspi.ROLE_LABEL
              and "showing" in states(c) and c.name in ("BLOCKED", "UNBLOCKED")]
    check([text_of(s) for s in status] == ["BLOCKED"], "the status label showing reads BLOCKED")
    check(bool(pump(lambda: events_since(mark, "object:state-changed:showing",
                                         lambda e: name_of(e[1]) == "BLOCKED" and e[2] == 1))),
          "the BLOCKED label's showing is told")
    # The status shows as one of two labels at one place: the one now read is told as its text
    # and name changing, as a screen reader hears a label's new text.
    check(bool(pump(lambda: events_since(mark, "object:text-changed:insert",
                                         lambda e: e[3] == "BLOCKED" and name_of(e[1]) == "BLOCKED"))),
          "the status label's new text is told (text-changed:insert BLOCKED)")
    check(bool(pump(lambda: events_since(mark, "object:property-change:accessible-name",
                                         lambda e: e[3] == "BLOCKED"))),
          "the status label's new name is told")
    check(bool(pump(lambda: events_since(mark, "object:text-changed:insert", lambda e: e[3] == "Unblock Corvane"))),
          "the action button's new caption is told as a text change")
    check(controls[0].name == "Unblock Corvane" and text_of(controls[0]) == "Unblock Corvane",
          "the action button now reads Unblock Corvane")
    check(children(frame)[9].name == "Current Corvane Status: BLOCKED", "the status button is named BLOCKED")

    # The About box from the window menu.
    # Alt+Space opens the window menu; Up from no selection picks its last entry, the About item.
    key("alt+space", "Up", "Return")
    about = pump(lambda: showing_window(app, pyatspi.ROLE_DIALOG, ABOUT_NAME))
    if check(about is not None, "the window menu opens the About box, a dialog named by its caption"):
        check("modal" in states(about) and "active" in states(about), "the About box is modal and active")
        texts = [c.name for c in children(about) if c.getRole() in (pyatspi.ROLE_LABEL, pyatspi.ROLE_LINK)]
        check("Corvane Blocker v3.0" in texts and "www.quenfort.com" in texts, "its text is read: %s" % texts)
        site = [uri(c) for c in children(about) if c.getRole() == pyatspi.ROLE_LINK]
        check(site == [PRODUCT_PAGE[len("http://"):]], "its web site link's URL is read: %s" % site)
        check("sensitive" not in states(frame), "the frame is not sensitive while the About box runs")
        key("Escape")
        check(pump(lambda: not windows(app, pyatspi.ROLE_DIALOG, ABOUT_NAME)), "Escape closes the About box")

    # The About link's action opens it too.
    link = [c for c in children(frame) if c.name == "About" and c.getRole() == pyatspi.ROLE_LINK][0]
    link.queryAction().doAction(0)
    about = pump(lambda: showing_window(app, pyatspi.ROLE_DIALOG, ABOUT_NAME))
    if check(about is not None, "the About link's jump action opens the About box"):
        key("Escape")
        check(pump(lambda: not windows(app, pyatspi.ROLE_DIALOG, ABOUT_NAME)), "Escape closes it again")

    # With the keyboard alone, as a screen reader's user works: Enter on the focused action button
    # unblocks, the message box takes the focus, Enter closes it.
    check(pump(lambda: "focused" in states(controls[0])), "the focus is back on the action button")
    mark = len(events)
    key("Return")
    alert = pump(lambda: showing_window(app, pyatspi.ROLE_ALERT))
    if check(alert is not None, "Enter on the action button shows the message box"):
        labels = [c for c in children(alert) if c.getRole() == pyatspi.ROLE_LABEL]
        check(bool(labels) and text_of(labels[0]).startswith("Successfully Unblocked Corvane on your system."),
              "it says the service is unblocked")
        focused = pump(lambda: events_since(mark, "object:state-changed:focused",
                                            lambda e: e[2] == 1 and name_of(e[1]) == "OK"))
        check(bool(focused), "a focus event names its OK button")
        key("Return")
        check(pump(lambda: not windows(app, pyatspi.ROLE_ALERT)), "Enter closes it")
    check(resolve("www.corvane.com") is None, "the resolver no longer knows www.corvane.com")
    renamed = pump(lambda: events_since(mark, "object:property-change:accessible-name",
                                        lambda e: e[3] == "Block Corvane"))
    check(bool(renamed), "the action button's new name is told")
    check(bool(pump(lambda: events_since(mark, "object:text-changed:insert",
                                         lambda e: e[3] == "UNBLOCKED" and name_of(e[1]) == "UNBLOCKED"))),
          "the status label's text is told turning back to UNBLOCKED")

    key("Escape")
    check(pump(lambda: program.poll() is not None), "Escape ends the program")
    check(program.returncode == 0, "the program ends cleanly (status %s)" % program.returncode)

    # A copy started through pkexec has no session bus in its environment: it finds the
    # accessibility bus through the address its launcher put on the X root window.
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    program = subprocess.Popen([PROGRAM], env=env)
    app = pump(find_app, 20)
    check(app is not None and pump(lambda: showing_window(app, pyatspi.ROLE_FRAME, FRAME_NAME)) is not None,
          "without a session bus, the program is on the bus all the same")
    key("Escape")
    check(pump(lambda: program.poll() is not None) and program.returncode == 0, "Escape ends it")
finally:
    if program.poll() is None:
        program.kill()
    program.wait()
    bus_launcher.terminate()
    bus_launcher.wait()
    x_server.terminate()
    x_server.wait()

print("%d failed" % len(failures))
sys.exit(1 if failures else 0)
