"""The desktop of scripts/soak-x11: a private X server, openbox with three
desktops, the applications a user switches between, and the switcher, with
the X and accessibility reads the soak's checks are made of.

Nothing here trusts the switcher: what is active, on which desktop, minimised
or not, comes from the window manager's properties on the X server, and which
tab is shown from the application's own accessibility tree.
"""
import os
import select
import subprocess
import threading
import time

import gi
from Xlib import X, XK, Xatom, display, error
from Xlib.ext import xtest
from Xlib.protocol import event as xevent

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402


def now():
    return time.monotonic()


def wait_for(seconds, condition, step=0.05):
    deadline = now() + seconds
    while now() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(step)
    return condition()


# ---- The X server, read and typed at ---------------------------------------------------

class Screen:
    """The main thread's connection: properties, typing through XTest, and the
    client messages a pager or a user's window menu would send."""

    def __init__(self, name):
        self.d = display.Display(name)
        self.root = self.d.screen().root
        atom = self.d.intern_atom
        self.ACTIVE = atom("_NET_ACTIVE_WINDOW")
        self.CURRENT_DESKTOP = atom("_NET_CURRENT_DESKTOP")
        self.CLIENT_LIST = atom("_NET_CLIENT_LIST")
        self.WM_DESKTOP = atom("_NET_WM_DESKTOP")
        self.WM_STATE = atom("_NET_WM_STATE")
        self.HIDDEN = atom("_NET_WM_STATE_HIDDEN")
        self.WM_PID = atom("_NET_WM_PID")
        self.WM_NAME = atom("_NET_WM_NAME")
        self.UTF8 = atom("UTF8_STRING")
        self.CHANGE_STATE = atom("WM_CHANGE_STATE")
        self.codes = {}

    # -- properties
    def _cardinals(self, window, name):
        try:
            prop = window.get_full_property(name, X.AnyPropertyType)
        except (error.BadWindow, error.BadMatch):
            return None
        return list(prop.value) if prop else None

    def active(self):
        value = self._cardinals(self.root, self.ACTIVE)
        return value[0] if value else 0

    def current_desktop(self):
        value = self._cardinals(self.root, self.CURRENT_DESKTOP)
        return value[0] if value else None

    def clients(self):
        return self._cardinals(self.root, self.CLIENT_LIST) or []

    def window(self, xid):
        return self.d.create_resource_object("window", xid)

    def desktop_of(self, xid):
        value = self._cardinals(self.window(xid), self.WM_DESKTOP)
        return value[0] if value else None

    def hidden(self, xid):
        return self.HIDDEN in (self._cardinals(self.window(xid), self.WM_STATE) or [])

    def pid_of(self, xid):
        value = self._cardinals(self.window(xid), self.WM_PID)
        return value[0] if value else None

    def title(self, xid):
        try:
            prop = self.window(xid).get_full_property(self.WM_NAME, self.UTF8)
            if prop and prop.value:
                return prop.value.decode("utf-8", "replace")
            prop = self.window(xid).get_full_property(Xatom.WM_NAME, X.AnyPropertyType)
            value = prop.value if prop else b""
            return value.decode("latin-1") if isinstance(value, bytes) else str(value)
        except (error.BadWindow, error.BadMatch):
            return ""

    # -- typing
    def code(self, keysym_name):
        if keysym_name not in self.codes:
            self.codes[keysym_name] = self.d.keysym_to_keycode(XK.string_to_keysym(keysym_name))
        return self.codes[keysym_name]

    def key(self, name, press):
        xtest.fake_input(self.d, X.KeyPress if press else X.KeyRelease, self.code(name))
        self.d.sync()

    def tap(self, name, hold=0.03):
        self.key(name, True)
        time.sleep(hold)
        self.key(name, False)

    def click(self, x, y):
        xtest.fake_input(self.d, X.MotionNotify, x=x, y=y)
        self.d.sync()
        time.sleep(0.05)
        xtest.fake_input(self.d, X.ButtonPress, 1)
        self.d.sync()
        time.sleep(0.06)
        xtest.fake_input(self.d, X.ButtonRelease, 1)
        self.d.sync()

    def geometry_on_screen(self, xid):
        window = self.window(xid)
        geometry = window.get_geometry()
        origin = window.translate_coords(self.root, 0, 0)
        return -origin.x, -origin.y, geometry.width, geometry.height

    # -- what a pager, a task bar or a window menu sends
    def _message(self, window, kind, data):
        message = xevent.ClientMessage(window=window, client_type=kind, data=(32, data))
        self.root.send_event(message, event_mask=X.SubstructureRedirectMask |
                             X.SubstructureNotifyMask)
        self.d.sync()

    def activate(self, xid):
        # Source 2: a pager, which the window manager obeys as the user's own wish.
        self._message(self.window(xid), self.ACTIVE, [2, X.CurrentTime, 0, 0, 0])

    def move_to_desktop(self, xid, desktop):
        self._message(self.window(xid), self.WM_DESKTOP, [desktop, 2, 0, 0, 0])

    def minimise(self, xid):
        self._message(self.window(xid), self.CHANGE_STATE, [3, 0, 0, 0, 0])  # IconicState

    def set_desktop(self, desktop):
        self._message(self.root, self.CURRENT_DESKTOP, [desktop, X.CurrentTime, 0, 0, 0])


class ActiveWatcher(threading.Thread):
    """Every change of the active window and of the current desktop, with the
    time it was seen, on a connection of its own. A window active for less
    than the time one round trip takes can be missed; what is recorded was
    really active."""

    def __init__(self, name):
        super().__init__(daemon=True)
        self.d = display.Display(name)
        self.root = self.d.screen().root
        self.ACTIVE = self.d.intern_atom("_NET_ACTIVE_WINDOW")
        self.DESKTOP = self.d.intern_atom("_NET_CURRENT_DESKTOP")
        self.root.change_attributes(event_mask=X.PropertyChangeMask)
        self.lock = threading.Lock()
        self.log = []  # (time, "active" | "desktop", value)
        self.active = self._read(self.ACTIVE)
        self.desktop = self._read(self.DESKTOP)
        self.stopping = False

    def _read(self, atom):
        prop = self.root.get_full_property(atom, X.AnyPropertyType)
        return prop.value[0] if prop and len(prop.value) else 0

    def run(self):
        try:
            self._record()
        except error.ConnectionClosedError:
            pass  # the server ended with the soak

    def _record(self):
        while not self.stopping:
            select.select([self.d.fileno()], [], [], 0.2)
            while self.d.pending_events():
                event = self.d.next_event()
                if event.type != X.PropertyNotify or event.atom not in (self.ACTIVE, self.DESKTOP):
                    continue
                value = self._read(event.atom)
                seen = now()
                with self.lock:
                    if event.atom == self.ACTIVE and value != self.active:
                        self.active = value
                        self.log.append((seen, "active", value))
                    elif event.atom == self.DESKTOP and value != self.desktop:
                        self.desktop = value
                        self.log.append((seen, "desktop", value))

    def mark(self):
        with self.lock:
            return len(self.log)

    def since(self, mark):
        with self.lock:
            return list(self.log[mark:])

    def current(self):
        with self.lock:
            return self.active


# ---- The accessibility bus ------------------------------------------------------------
#
# Spoken over plain D-Bus calls: the accessibility library, called from a
# program without a main loop, dispatches the applications' signals inside
# its own calls and can deadlock there.

ROLE = Atspi.Role
STATE = Atspi.StateType


class Accessibility:
    """A connection to the accessibility bus; a node is (bus name, path)."""

    def __init__(self):
        session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                                    "GetAddress", None, GLib.VariantType("(s)"),
                                    Gio.DBusCallFlags.NONE, 15000, None).unpack()[0]
        self.bus = Gio.DBusConnection.new_for_address_sync(
            address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
            Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)

    def call(self, node, interface, method, arguments=None, reply=None, timeout=3000):
        try:
            answer = self.bus.call_sync(node[0], node[1], "org.a11y.atspi." + interface, method,
                                        arguments, GLib.VariantType(reply) if reply else None,
                                        Gio.DBusCallFlags.NONE, timeout, None)
        except GLib.Error:
            return None
        return answer.unpack() if answer is not None else None

    def property(self, node, interface, name):
        try:
            answer = self.bus.call_sync(
                node[0], node[1], "org.freedesktop.DBus.Properties", "Get",
                GLib.Variant("(ss)", ("org.a11y.atspi." + interface, name)),
                GLib.VariantType("(v)"), Gio.DBusCallFlags.NONE, 3000, None)
        except GLib.Error:
            return None
        return answer.unpack()[0]

    def children(self, node):
        answer = self.call(node, "Accessible", "GetChildren", reply="(a(so))")
        return [tuple(child) for child in answer[0]
                if not child[1].endswith("/null")] if answer else []

    def role(self, node):
        answer = self.call(node, "Accessible", "GetRole", reply="(u)")
        return answer[0] if answer else None

    def states(self, node):
        answer = self.call(node, "Accessible", "GetState", reply="(au)")
        if not answer:
            return set()
        words = answer[0]
        return {bit + 32 * index for index, word in enumerate(words)
                for bit in range(32) if word & (1 << bit)}

    def name(self, node):
        return self.property(node, "Accessible", "Name") or ""

    def applications(self):
        return self.children(("org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root"))

    def pid_of_bus_name(self, name):
        try:
            answer = self.bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                        "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                                        GLib.Variant("(s)", (name,)), GLib.VariantType("(u)"),
                                        Gio.DBusCallFlags.NONE, 3000, None)
        except GLib.Error:
            return None
        return answer.unpack()[0]

    def application_of(self, pid):
        for app in self.applications():
            if self.pid_of_bus_name(app[0]) == pid:
                return app
        return None

    def matches(self, node, role):
        """The nodes of a role under node, in one call, where the application
        answers collection queries (GTK, Chromium); None where it does not."""
        roles = [0, 0, 0, 0]
        roles[int(role) // 32] |= 1 << (int(role) % 32)
        rule = GLib.Variant("(aiia{ss}iaiiasib)", (
            [0, 0], int(Atspi.CollectionMatchType.ALL), {}, int(Atspi.CollectionMatchType.ALL),
            roles, int(Atspi.CollectionMatchType.ANY), [], int(Atspi.CollectionMatchType.ALL),
            False))
        arguments = GLib.Variant.new_tuple(
            rule, GLib.Variant("u", int(Atspi.CollectionSortOrder.CANONICAL)),
            GLib.Variant("i", 0), GLib.Variant("b", True))
        answer = self.call(node, "Collection", "GetMatches", arguments, "(a(so))")
        return [tuple(found) for found in answer[0]] if answer is not None else None

    def walk(self, root, wanted, skip_roles=(), limit=4000):
        """Breadth first from root: the nodes whose role is wanted. The
        subtrees of skip_roles (a web page's own content) are not entered."""
        found, queue, seen = [], [root], 0
        while queue and seen < limit:
            node = queue.pop(0)
            seen += 1
            role = self.role(node)
            if role is None:
                continue
            if role in wanted:
                found.append(node)
            if role not in skip_roles:
                queue.extend(self.children(node)[:400])
        return found

    def page_tabs(self, pid):
        """The application's tabs as (name, selected, window's frame name). A
        tab is selected by its own state; Qt 6.4 gives its tabs no selected
        state, so there the tab whose page is showing is the selected one
        (each page of the tests' Qt application is a label "page of <tab>")."""
        app = self.application_of(pid)
        if app is None:
            return []
        tabs = []
        for frame in self.children(app):
            frame_name = self.name(frame)
            found = self.matches(frame, ROLE.PAGE_TAB)
            if found is None:
                found = self.walk(frame, {int(ROLE.PAGE_TAB)}, WEB_CONTENT)
            showing_pages = None
            for tab in found:
                states = self.states(tab)
                selected = int(STATE.SELECTED) in states
                if not selected and int(STATE.SELECTABLE) not in states:
                    if showing_pages is None:
                        showing_pages = {self.name(n) for n in
                                         self.walk(frame, {int(ROLE.LABEL)})
                                         if int(STATE.SHOWING) in self.states(n)}
                    selected = f"page of {self.name(tab)}" in showing_pages
                tabs.append((self.name(tab), selected, frame_name))
        return tabs

    def overlay_rows(self, pid):
        """The rows the switcher's overlay publishes, in order, as (label,
        selected); empty when no overlay is open."""
        app = self.application_of(pid)
        if app is None:
            return []
        rows = []
        for node in self.walk(app, OVERLAY_ROWS, limit=1500):
            states = self.states(node)
            if int(STATE.SHOWING) in states:
                rows.append((self.name(node), int(STATE.SELECTED) in states))
        return rows


WEB_CONTENT = {int(ROLE.DOCUMENT_WEB), int(ROLE.DOCUMENT_FRAME)}
OVERLAY_ROWS = {int(ROLE.TABLE_ROW), int(ROLE.LIST_ITEM)}


# ---- Starting the desktop --------------------------------------------------------------

RC_XML = """<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <keyboard></keyboard>
  <mouse>
    <context name="Client">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
    </context>
    <context name="Titlebar">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
    </context>
  </mouse>
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <desktops><number>3</number><popupTime>0</popupTime></desktops>
</openbox_config>
"""


class Processes:
    """What the soak started, stopped newest first."""

    def __init__(self, log_folder):
        self.log_folder = log_folder
        self.started = []

    def start(self, name, command, env, stdin=None):
        log = open(os.path.join(self.log_folder, f"{name}.log"), "ab")
        process = subprocess.Popen(command, env=env, stdin=stdin, stdout=log,
                                   stderr=subprocess.STDOUT)
        self.started.append((name, process))
        return process

    def stop_all(self):
        for _, process in reversed(self.started):
            if process.poll() is None:
                process.terminate()
        for _, process in reversed(self.started):
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                process.kill()
        self.started = []


def free_display():
    number = 140
    while os.path.exists(f"/tmp/.X{number}-lock") or os.path.exists(f"/tmp/.X11-unix/X{number}"):
        number += 1
    return f":{number}"


def start_server_and_window_manager(processes, work, env):
    name = free_display()
    env["DISPLAY"] = name
    processes.start("xvfb", ["Xvfb", name, "-screen", "0", "1440x900x24", "-nolisten", "tcp"], env)
    if not wait_for(20, lambda: subprocess.run(["xdpyinfo"], env=env, capture_output=True)
                    .returncode == 0, 0.1):
        raise RuntimeError("Xvfb did not start")
    rc = os.path.join(work, "rc.xml")
    with open(rc, "w") as f:
        f.write(RC_XML)
    processes.start("openbox", ["openbox", "--config-file", rc], env)
    if not wait_for(20, lambda: b"window id" in subprocess.run(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env, capture_output=True).stdout,
                    0.1):
        raise RuntimeError("openbox did not start")
    return name
