"""Daily switching, scripted, for scripts/soak-x11: run under dbus-run-session
by it. Starts the private desktop (soak_x11_desktop), the applications and the
switcher, then makes seeded random switches of every kind a user makes, with
the user's own actions between them, and checks where each one lands.

The oracle: the driver knows what was chosen, from what it typed (a unique
word searched for), from its own record of landings (a quick Alt-Tab goes back
to the one before), or from the row the overlay showed as selected when the
choice was made (read from the overlay's accessibility tree). After the keys,
the active window must become the chosen one within two seconds and stay so
for 300 ms more; the current desktop must be the window's; a chosen tab must
be the selected one in the application's accessibility tree; no other window
of that application may come back from being minimised. Windows that were
active during the switch other than the window left and the window chosen are
counted as focus passing through.
"""
import argparse
import importlib.util
import json
import os
import random
import re
import sys
import time

spec = importlib.util.spec_from_file_location(
    "soak_x11_desktop", os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                     "soak_x11_desktop.py"))
desk = importlib.util.module_from_spec(spec)
spec.loader.exec_module(desk)
now, wait_for = desk.now, desk.wait_for

# How long a landing is waited for, and how long it must then hold.
LAND_LIMIT = 2.0
HOLD_CHECK = 0.3


class Target:
    """A window, or a tab of it (tab is the tab's own title as the page or
    document sets it)."""

    def __init__(self, app, xid, word=None, tab=None):
        self.app, self.xid, self.word, self.tab = app, xid, word, tab

    def describe(self, world):
        text = f"{self.app} 0x{self.xid:x}"
        if self.tab:
            return f"{text} tab '{self.tab}'"
        return f"{text} '{world.screen.title(self.xid)}'"


class World:
    """The applications of the soak and what the driver knows of them."""

    def __init__(self, screen):
        self.screen = screen
        self.windows = {}  # xid -> {"app", "pid", "word", "tabs"}
        self.searchable = []  # Targets with a word of their own

    def add_window(self, app, xid, word=None, tabs=(), tab_words=()):
        self.windows[xid] = {"app": app, "pid": self.screen.pid_of(xid), "word": word,
                             "tabs": list(tabs)}
        if word:
            self.searchable.append(Target(app, xid, word))
        for tab, tab_word in zip(tabs, tab_words):
            self.searchable.append(Target(app, xid, tab_word, tab))

    def known(self, xid):
        return xid in self.windows

    def target_of_label(self, label):
        """The target a row of the overlay stands for: the longest window
        title or tab title its label starts with."""
        best, best_length = None, 0
        for xid, info in self.windows.items():
            title = self.screen.title(xid)
            if title and label.startswith(title) and len(title) > best_length:
                best, best_length = Target(info["app"], xid), len(title)
            for tab in info["tabs"]:
                if label.startswith(tab) and len(tab) > best_length:
                    best, best_length = Target(info["app"], xid, tab=tab), len(tab)
        return best

    def snapshot(self):
        return {xid: (self.screen.hidden(xid), self.screen.desktop_of(xid))
                for xid in self.windows}


# ---- Starting everything ----------------------------------------------------------------

PAGES = {
    "a": ["Kestrel field notes", "Heron survey", "Osprey nesting log", "Plover counts"],
    "b": ["Falcon sightings", "Curlew migration", "Dunlin winter roost"],
}


def new_window(screen, before, predicate, seconds=90):
    def found():
        for xid in screen.clients():
            if xid not in before and predicate(xid):
                return xid
        return None
    xid = wait_for(seconds, found, 0.2)
    if not xid:
        raise RuntimeError("a window did not appear")
    return xid


def start_desktop(args, processes, work):
    env = dict(os.environ)
    env.pop("WAYLAND_DISPLAY", None)
    desk.start_server_and_window_manager(processes, work, env)
    os.environ["DISPLAY"] = env["DISPLAY"]
    screen = desk.Screen(env["DISPLAY"])
    world = World(screen)
    apps = dict(env, GSETTINGS_BACKEND="memory", NO_AT_BRIDGE="0")

    def launch(name, command, predicate, extra=None, stdin=None):
        before = set(screen.clients())
        processes.start(name, command, dict(apps, **(extra or {})), stdin=stdin)
        xid = new_window(screen, before, predicate)
        time.sleep(0.5)
        return xid

    def titled(text):
        return lambda xid: text in screen.title(xid)

    layout = []  # (xid, desktop, minimised)
    for word, desktop, minimised, place in [("quartz", 0, False, "+30+40"),
                                            ("basalt", 1, False, "+60+80"),
                                            ("gneiss", 2, False, "+90+120"),
                                            ("shale", 2, True, "+500+300")]:
        title = f"Term {word}"
        xid = launch(f"xterm-{word}", ["xterm", "-T", title, "-geometry", f"90x24{place}",
                                       "-e", "sleep", "1000000"], titled(title))
        world.add_window("xterm", xid, word)
        layout.append((xid, desktop, minimised))

    docs = os.path.join(work, "home", "docs")
    os.makedirs(docs, exist_ok=True)
    for name in ["alder", "birch", "cedar", "dahlia", "elm", "fennel", "ginger"]:
        with open(os.path.join(docs, f"{name}.txt"), "w") as f:
            f.write(f"{name}\n")
    gedit = ["gedit", "--new-window"]
    first = launch("gedit", gedit + [f"{docs}/{n}.txt" for n in ["alder", "birch", "cedar"]],
                   titled("gedit"))
    wait_for(30, lambda: "cedar" in screen.title(first) or "alder" in screen.title(first))
    second = launch("gedit-2", gedit + [f"{docs}/{n}.txt" for n in ["dahlia", "elm"]],
                    lambda xid: "gedit" in screen.title(xid) and xid != first)
    world.add_window("gedit", first, tabs=["alder.txt", "birch.txt", "cedar.txt"],
                     tab_words=["alder", "birch", "cedar"])
    world.add_window("gedit", second, tabs=["dahlia.txt", "elm.txt"],
                     tab_words=["dahlia", "elm"])
    layout += [(first, 0, False), (second, 2, False)]

    mousepad = launch("mousepad", ["mousepad"] + [f"{docs}/{n}.txt" for n in ["fennel", "ginger"]],
                      titled("Mousepad"))
    world.add_window("mousepad", mousepad, tabs=["fennel.txt", "ginger.txt"],
                     tab_words=["fennel", "ginger"])
    layout.append((mousepad, 1, False))

    fixture_input = desk.subprocess.PIPE
    before = set(screen.clients())
    qt = processes.start("qt-fixture", [args.qt_fixture],
                         dict(apps, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1"),
                         stdin=fixture_input)
    qt_tabs = new_window(screen, before, titled("Fixture Tabs"))
    qt_second = new_window(screen, before, titled("Fixture Second"))
    world.add_window("qt", qt_tabs, tabs=["alpha notes", "beta report", "gamma list"],
                     tab_words=["alpha", "beta", "gamma"])
    world.add_window("qt", qt_second, "second")
    layout += [(qt_tabs, 0, False), (qt_second, 1, False)]
    world.qt_process = qt  # its input is kept open: the fixture quits when it ends

    pages = os.path.join(work, "pages")
    os.makedirs(pages, exist_ok=True)
    urls = {}
    for group, titles in PAGES.items():
        urls[group] = []
        for title in titles:
            path = os.path.join(pages, title.split()[0].lower() + ".html")
            with open(path, "w") as f:
                f.write(f"<!doctype html><title>{title}</title><h1>{title}</h1>"
                        f"<p>A page of the soak.</p>")
            urls[group].append("file://" + path)
    chromium = ["chromium", "--no-sandbox", "--no-first-run", "--no-default-browser-check",
                "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--disable-gpu", "--password-store=basic",
                # Without it this Chromium publishes its windows but not
                # what is in them, its tab strip included.
                "--force-renderer-accessibility",
                f"--user-data-dir={os.path.join(work, 'chromium-profile')}",
                "--window-size=1000,700"]
    browser_env = {"GNOME_ACCESSIBILITY": "1"}
    window_a = launch("chromium", chromium + urls["a"], titled(PAGES["a"][0]), browser_env)
    window_b = launch("chromium-2", chromium + ["--new-window"] + urls["b"],
                      titled(PAGES["b"][0]), browser_env)
    words = {title: title.split()[0].lower() for group in PAGES.values() for title in group}
    world.add_window("chromium", window_a, tabs=PAGES["a"], tab_words=[words[t] for t in PAGES["a"]])
    world.add_window("chromium", window_b, tabs=PAGES["b"], tab_words=[words[t] for t in PAGES["b"]])
    layout += [(window_a, 0, False), (window_b, 1, True)]

    for xid, desktop, _ in layout:
        screen.move_to_desktop(xid, desktop)
    time.sleep(1)
    for xid, _, minimised in layout:
        if minimised:
            screen.minimise(xid)
    time.sleep(0.5)
    screen.set_desktop(0)
    time.sleep(0.5)
    screen.activate(layout[0][0])
    time.sleep(1)
    return screen, world, apps


def start_switcher(args, processes, work, apps, screen):
    config = os.path.join(work, "config", "vorsett")
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, "app.quorvell.Vorsett.json"), "w") as f:
        json.dump({"completedWelcome": True}, f)
    env = dict(apps, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
               VORSETT_LOG="info")
    process = processes.start("vorsett", [args.program], env)
    # Alt-Tab taken: our own grab of it is refused.
    root, tab = screen.root, screen.code("Tab")

    def taken():
        refused = desk.error.CatchError(desk.error.BadAccess)
        root.grab_key(tab, desk.X.Mod1Mask, False, desk.X.GrabModeAsync, desk.X.GrabModeAsync,
                      onerror=refused)
        screen.d.sync()
        if refused.get_error():
            return True
        root.ungrab_key(tab, desk.X.Mod1Mask)
        screen.d.sync()
        return False
    if not wait_for(120, lambda: process.poll() is None and taken(), 0.2):
        raise RuntimeError("the switcher never took Alt+Tab")
    return process


# ---- The soak -------------------------------------------------------------------------

KINDS = {  # kind: weight
    "quick": 20, "held": 14, "held-back": 6, "grave": 8, "search": 18, "tab-rows": 10,
    "alt-r": 6, "number": 8, "escape": 5,
}
USER_ACTIONS = ["focus", "click", "move", "minimise"]
# What a switch that must change nothing chose.
NOTHING = object()
# The applications as the overlay names their rows.
APPLICATION_NAMES = {"XTerm": "xterm", "gedit": "gedit", "Mousepad": "mousepad",
                     "Chromium Web Browser": "chromium", "qt-tabs-fixture": "qt"}


class Soak:
    def __init__(self, args, screen, world, switcher, watcher, out):
        self.args, self.screen, self.world = args, screen, world
        self.switcher, self.watcher = switcher, watcher
        self.rng = random.Random(args.seed)
        self.a11y = desk.Accessibility()
        self.out = out
        self.steps = open(os.path.join(out, "steps.jsonl"), "a")
        self.step = 0
        self.counts = {kind: [0, 0] for kind in KINDS}  # kind: [made, landed right]
        self.unread = {kind: 0 for kind in KINDS}
        self.user_actions = {action: 0 for action in USER_ACTIONS}
        self.failures = []
        self.passing = []  # (step, kind, [(window, ms)])
        self.loads = []  # the machine's load before each step
        self.last_step_failed = False
        self.unmatched = None  # the failure of a search whose word found no row
        self.gone = set()  # windows that have left the desktop
        self.mru = []  # landings, newest first: (xid, tab or None)
        active = screen.active()
        if world.known(active):
            self.mru.append((active, None))

    # -- pace
    def pause(self, low=0.15, high=0.45):
        time.sleep(self.rng.uniform(low, high))

    def alt(self, press):
        self.screen.key("Alt_L", press)

    # -- the overlay, read from its accessibility tree
    def rows(self):
        return self.a11y.overlay_rows(self.switcher.pid)

    def selected_row(self, wait=2.0):
        def one():
            return next((label for label, selected in self.rows() if selected), None)
        return wait_for(wait, one, 0.1)

    def open_overlay(self, key="Tab", shift=False):
        self.alt(True)
        self.pause(0.05, 0.15)
        if shift:
            self.screen.key("Shift_L", True)
        self.screen.tap(key)
        if shift:
            self.screen.key("Shift_L", False)
        self.pause(0.35, 0.6)
        return self.selected_row()

    def chosen_from(self, label, kind):
        target = self.world.target_of_label(label) if label else None
        if target is None and label:
            # An application's row (after Alt+R lists it as one): its most
            # recently used window, as the driver saw it.
            app = next((app for name, app in APPLICATION_NAMES.items()
                        if label.startswith(name + ",")), None)
            recent = next((xid for xid, _ in self.mru
                           if self.world.windows[xid]["app"] == app), None)
            if recent:
                target = Target(app, recent)
        if target is None:
            self.unread[kind] += 1
        return target

    # -- recency as the driver saw it
    def land(self, xid, tab):
        if not self.world.known(xid):
            return
        entry = (xid, tab)
        self.mru = [e for e in self.mru if not self.same(e, entry)]
        self.mru.insert(0, entry)

    @staticmethod
    def same(a, b):
        return a[0] == b[0] and (a[1] == b[1] or a[1] is None or b[1] is None)

    def previous(self):
        if len(self.mru) < 2:
            return None
        xid, tab = self.mru[1]
        return Target(self.world.windows[xid]["app"], xid, tab=tab)

    # -- the kinds of switch; each answers (chosen target or None, notes)
    def do_quick(self):
        chosen = self.previous()
        self.alt(True)
        time.sleep(0.03)
        self.screen.tap("Tab")
        time.sleep(0.02)
        self.alt(False)
        return chosen, ""

    def do_held(self, kind="held", key="Tab", shift=False):
        label = self.open_overlay(key, shift)
        for _ in range(self.rng.choice([0, 0, 1, 1, 2, 3])):
            if shift:
                self.screen.key("Shift_L", True)
            self.screen.tap(key)
            if shift:
                self.screen.key("Shift_L", False)
            self.pause(0.2, 0.45)
            label = self.selected_row(1.0)
        chosen = self.chosen_from(label, kind)
        self.pause(0.1, 0.3)
        self.alt(False)
        return chosen, f"row '{label}'"

    def do_held_back(self):
        return self.do_held("held-back", "Tab", True)

    def do_grave(self):
        return self.do_held("grave", "grave")

    def do_search(self):
        present = [t for t in self.world.searchable if t.xid not in self.gone]
        elsewhere = [t for t in present
                     if self.screen.desktop_of(t.xid) != self.screen.current_desktop()
                     or self.screen.hidden(t.xid)]
        pool = elsewhere if elsewhere and self.rng.random() < 0.5 else present
        chosen = self.rng.choice(pool)
        self.open_overlay()
        self.screen.tap("s")
        self.pause(0.2, 0.4)
        self.alt(False)
        self.pause(0.2, 0.5)
        for letter in chosen.word:
            self.screen.tap(letter)
            time.sleep(self.rng.uniform(0.07, 0.2))
        self.pause(0.5, 0.9)
        label = self.selected_row(1.5)
        self.screen.tap("Return")
        notes = f"typed '{chosen.word}', top row '{label}'"
        if label is None:
            # Return with no row found leaves the search open, holding the
            # keyboard (no window is active meanwhile); the user closes it with
            # Escape, which must leave everything as it was.
            self.unmatched = self.fail("search", "the word found no row", chosen, notes)
            self.pause(0.2, 0.4)
            self.screen.tap("Escape")
            return NOTHING, notes
        return chosen, notes

    def do_tab_rows(self):
        label = self.open_overlay()
        count = len(self.rows())
        for _ in range(max(count, 1)):
            target = self.world.target_of_label(label) if label else None
            if target and target.tab is None and self.world.windows[target.xid]["tabs"]:
                break
            self.screen.tap("Tab")
            self.pause(0.2, 0.4)
            label = self.selected_row(1.0)
        else:
            self.screen.tap("Escape")
            self.alt(False)
            return None, "no window with tabs among the rows"
        self.screen.tap("Right")
        self.pause(0.3, 0.5)
        tabs = len(self.rows())
        for _ in range(self.rng.randint(0, max(tabs - 1, 0))):
            self.screen.tap("Down")
            self.pause(0.2, 0.4)
        label = self.selected_row(1.0)
        chosen = self.chosen_from(label, "tab-rows")
        self.screen.tap("Return")
        self.pause(0.05, 0.15)
        self.alt(False)
        return chosen, f"row '{label}'"

    def do_alt_r(self):
        self.open_overlay()
        for _ in range(self.rng.choice([1, 1, 2])):
            self.screen.tap("r")
            self.pause(0.25, 0.45)
        moves = self.rng.choice([0, 1, 2])
        for _ in range(moves):
            self.screen.tap("Tab")
            self.pause(0.2, 0.4)
        label = self.selected_row(1.0)
        ending = "release" if moves else self.rng.choice(["Return", "release"])
        if ending == "release" and not moves:
            # Letting go of Alt right after the list was reshaped closes the
            # overlay without a switch: nothing may change.
            self.pause(0.1, 0.3)
            self.alt(False)
            return NOTHING, f"row '{label}', Alt released after Alt+R"
        chosen = self.chosen_from(label, "alt-r")
        self.pause(0.1, 0.3)
        if ending == "Return":
            self.screen.tap("Return")
            self.pause(0.05, 0.15)
        self.alt(False)
        return chosen, f"row '{label}', {ending}"

    def do_number(self):
        self.open_overlay()
        rows = self.rows()
        numbered = {}
        for label, _ in rows:
            found = re.search(r", Alt ([1-9]),", label)
            if found:
                numbered[int(found.group(1))] = label
        if not numbered:
            self.screen.tap("Escape")
            self.alt(False)
            self.unread["number"] += 1
            return None, "no numbered rows read" if rows else "no rows read"
        number = self.rng.choice(sorted(numbered))
        label = numbered[number]
        chosen = self.chosen_from(label, "number")
        self.screen.tap(str(number))
        self.pause(0.1, 0.25)
        self.alt(False)
        return chosen, f"Alt+{number}, row '{label}'"

    def do_escape(self):
        self.open_overlay()
        for _ in range(self.rng.choice([0, 1, 2])):
            self.screen.tap("Tab")
            self.pause(0.2, 0.4)
        self.screen.tap("Escape")
        self.pause(0.05, 0.15)
        self.alt(False)
        return NOTHING, "Escape"

    # -- the user's own actions between switches
    def user_action(self):
        action = self.rng.choice(USER_ACTIONS)
        screen, desktop = self.screen, self.screen.current_desktop()
        here = [x for x in self.world.windows
                if screen.desktop_of(x) == desktop and not screen.hidden(x)]
        active = screen.active()
        window = None
        if action == "focus":
            window = self.rng.choice(sorted(set(self.world.windows) - self.gone))
            screen.activate(window)
        elif action == "click" and here:
            window = self.rng.choice(sorted(here))
            x, y, width, height = screen.geometry_on_screen(window)
            screen.click(x + width // 2, y + min(height // 2, 40))
        elif action == "move" and self.world.known(active):
            window = active
            screen.move_to_desktop(active, self.rng.choice([d for d in range(3) if d != desktop]))
        elif action == "minimise" and here:
            window = self.rng.choice(sorted(here))
            screen.minimise(window)
        else:
            return
        self.user_actions[action] += 1
        time.sleep(0.8)
        self.land(screen.active(), None)
        # Between steps: a failure after it may follow from what it did.
        self.steps.write(json.dumps({"after step": self.step, "user": action,
                                     "window": f"0x{window:x}", "from": f"0x{active:x}",
                                     "active": f"0x{screen.active():x}"}) + "\n")

    # -- the checks
    def fail(self, kind, failure, chosen, detail=""):
        landed = self.screen.active()
        if self.last_step_failed:
            # What the user saw after a failed switch and what the switcher
            # holds as recent can differ; such a failure may follow from it.
            detail += "; the step before failed"
        record = {"step": self.step, "kind": kind, "failure": failure,
                  "chosen": chosen.describe(self.world) if chosen else None,
                  "landed": f"0x{landed:x} '{self.screen.title(landed)}'",
                  "seed": self.args.seed, "detail": detail}
        self.failures.append(record)
        print(f"FAIL step {self.step} ({kind}): {failure}: chose {record['chosen']}, "
              f"landed {record['landed']} {detail}", flush=True)
        return record

    def tab_selected(self, chosen):
        pid = self.world.windows[chosen.xid]["pid"]
        tabs = self.a11y.page_tabs(pid)
        states = [selected for name, selected, _ in tabs if name.startswith(chosen.tab)]
        return bool(states) and all(states), tabs

    def check(self, kind, chosen, before, mark, notes):
        screen, failures = self.screen, []
        if chosen is NOTHING:
            time.sleep(0.8)
            if screen.active() != before["active"] or \
                    screen.current_desktop() != before["desktop"]:
                pointer = screen.root.query_pointer()
                # A row under a resting pointer can count as hovered once the
                # list changes under it; where the pointer was says whether
                # that could be so.
                failures.append(self.fail(kind, "the active window or desktop changed",
                                          None, f"{notes}; pointer at {pointer.root_x},"
                                                f"{pointer.root_y}"))
            return failures
        def landed_at():
            # From the record, so a window active for only a few milliseconds
            # before another took over is seen to have been reached.
            return next((seen for seen, what, value in self.watcher.since(mark)
                         if what == "active" and value == chosen.xid), None)
        if before["active"] == chosen.xid:
            reached = wait_for(LAND_LIMIT, lambda: self.watcher.current() == chosen.xid, 0.02)
            reached_at = now()
        else:
            reached = wait_for(LAND_LIMIT, landed_at, 0.02)
            reached_at = reached
        if not reached:
            failures.append(self.fail(kind, "another window is active", chosen, notes))
        else:
            time.sleep(max(0.0, reached_at + HOLD_CHECK - now()))
            lost = [e for e in self.watcher.since(mark) if e[1] == "active" and e[0] > reached_at]
            if self.watcher.current() != chosen.xid:
                failures.append(self.fail(
                    kind, "taken back after landing", chosen,
                    f"{notes}; after landing: " + ", ".join(
                        f"0x{v:x} at +{(t - reached_at) * 1000:.0f} ms" for t, _, v in lost)))
            window_desktop = screen.desktop_of(chosen.xid)
            if window_desktop not in (None, 0xFFFFFFFF) and \
                    screen.current_desktop() != window_desktop:
                failures.append(self.fail(kind, "the current desktop is not the window's",
                                          chosen, f"{notes}; desktop {screen.current_desktop()}, "
                                                  f"window's {window_desktop}"))
        if reached and chosen.tab:
            ok, tabs = wait_for(1.5, lambda: (lambda r: r if r[0] else None)(
                self.tab_selected(chosen)), 0.15) or self.tab_selected(chosen)
            if not ok:
                shown = [name for name, selected, _ in tabs if selected]
                failures.append(self.fail(kind, "the chosen tab is not the one shown", chosen,
                                          f"{notes}; selected: {shown}"))
        pid = self.world.windows[chosen.xid]["pid"]
        after = self.world.snapshot()
        restored = [x for x, (hidden, _) in before["windows"].items()
                    if x != chosen.xid and self.world.windows[x]["pid"] == pid and hidden
                    and not after[x][0]]
        if restored:
            failures.append(self.fail(kind, "another window of the application was restored",
                                      chosen, f"{notes}; restored: " +
                                      ", ".join(f"0x{x:x}" for x in restored)))
        return failures

    def passing_focus(self, kind, before, chosen, mark):
        events = [e for e in self.watcher.since(mark) if e[1] == "active"]
        passed = []
        for index, (seen, _, value) in enumerate(events):
            if value in (0, before["active"], getattr(chosen, "xid", None)):
                continue
            if index == len(events) - 1:
                continue  # where the switch ended: judged by the checks
            if not self.world.known(value):
                continue  # the switcher's own overlay
            until = events[index + 1][0] if index + 1 < len(events) else now()
            passed.append((f"0x{value:x} '{self.screen.title(value)}'",
                           round((until - seen) * 1000)))
        if passed:
            self.passing.append({"step": self.step, "kind": kind, "windows": passed})
            print(f"  focus passed through {passed} during step {self.step} ({kind})", flush=True)
        return passed

    def note_departures(self):
        """Says once when a window of the soak leaves the desktop (an
        application closed it): a search for it finding nothing is then no
        fault of the switcher's, and it is no longer searched for."""
        listed = set(self.screen.clients())
        for xid in sorted(set(self.world.windows) - listed - self.gone):
            self.gone.add(xid)
            print(f"LEFT after step {self.step}: {self.world.windows[xid]['app']} 0x{xid:x} "
                  f"is no longer on the desktop", flush=True)
            self.steps.write(json.dumps({"after step": self.step, "left": f"0x{xid:x}"}) + "\n")

    def one_switch(self):
        self.note_departures()
        kind = self.rng.choices(list(KINDS), weights=list(KINDS.values()))[0]
        before = {"active": self.screen.active(), "desktop": self.screen.current_desktop(),
                  "windows": self.world.snapshot()}
        mark = self.watcher.mark()
        chosen, notes = getattr(self, "do_" + kind.replace("-", "_"))()
        self.step += 1
        record = {"step": self.step, "kind": kind, "seed": self.args.seed, "notes": notes,
                  "chosen": "nothing" if chosen is NOTHING else
                  chosen.describe(self.world) if chosen else None,
                  "from": f"0x{before['active']:x}"}
        if chosen is None:
            record["result"] = "unchecked"
            self.steps.write(json.dumps(record) + "\n")
            self.steps.flush()
            time.sleep(1)
            self.land(self.screen.active(), None)
            return
        self.counts[kind][0] += 1
        failures = self.check(kind, chosen, before, mark, notes)
        if self.unmatched:
            failures.insert(0, self.unmatched)
            self.unmatched = None
        passed = self.passing_focus(kind, before, chosen, mark)
        if not failures:
            self.counts[kind][1] += 1
        active = self.screen.active()
        record.update(result="right" if not failures else "wrong",
                      failures=[f["failure"] for f in failures], passed=passed,
                      landed=f"0x{active:x}")
        self.steps.write(json.dumps(record) + "\n")
        self.steps.flush()
        self.last_step_failed = bool(failures)
        if chosen is not NOTHING:
            self.land(active, chosen.tab if active == chosen.xid and not failures else None)
        elif active != before["active"]:
            self.land(active, None)

    def figures(self, final=False):
        made = sum(c[0] for c in self.counts.values())
        right = sum(c[1] for c in self.counts.values())
        lines = [f"{'final' if final else 'so far'}: seed {self.args.seed}, step {self.step}, "
                 f"{made} switches checked, {right} landed right, {len(self.failures)} failures, "
                 f"{len(self.passing)} with focus passing through another window"]
        lines.append("  by kind: " + ", ".join(
            f"{kind} {c[1]}/{c[0]}" + (f" ({self.unread[kind]} unread)" if self.unread[kind]
                                       else "") for kind, c in self.counts.items()))
        by_failure = {}
        for failure in self.failures:
            by_failure[failure["failure"]] = by_failure.get(failure["failure"], 0) + 1
        if by_failure:
            lines.append("  failures by kind: " + ", ".join(
                f"{what} {n}" for what, n in sorted(by_failure.items())))
        if self.loads:
            lines.append(f"  load (1 min) seen: {min(self.loads):.1f} to {max(self.loads):.1f}")
        lines.append("  the user's own actions: " +
                     ", ".join(f"{a} {n}" for a, n in self.user_actions.items()))
        return "\n".join(lines)

    def run(self, minutes):
        end = now() + minutes * 60
        next_figures = now() + 120
        while now() < end:
            self.loads.append(os.getloadavg()[0])
            if self.switcher.poll() is not None:
                print("the switcher has ended", flush=True)
                break
            if self.rng.random() < 0.12:
                self.user_action()
            self.one_switch()
            self.pause(0.4, 2.0)
            if now() > next_figures:
                print(self.figures(), flush=True)
                next_figures = now() + 120


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--minutes", type=float, default=15)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--program", required=True)
    parser.add_argument("--qt-fixture", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--explore", action="store_true",
                        help="start everything, print the accessibility trees, stop")
    args = parser.parse_args()
    logs = os.path.join(args.out, "logs")
    os.makedirs(logs, exist_ok=True)
    processes = desk.Processes(logs)
    try:
        screen, world, apps = start_desktop(args, processes, args.work)
        watcher = desk.ActiveWatcher(os.environ["DISPLAY"])
        watcher.start()
        switcher = start_switcher(args, processes, args.work, apps, screen)
        print(f"desktop {os.environ['DISPLAY']} up: {len(world.windows)} windows, "
              f"{len(world.searchable)} searchable targets; switcher {switcher.pid}", flush=True)
        soak = Soak(args, screen, world, switcher, watcher, args.out)
        if args.explore:
            # Kept up for a look from another shell, until the file is removed.
            hold = os.path.join(args.out, "explore-environment")
            with open(hold, "w") as f:
                for name in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "HOME"):
                    f.write(f"export {name}={os.environ.get(name, '')}\n")
                f.write(f"export SWITCHER_PID={switcher.pid}\n")
            while os.path.exists(hold):
                time.sleep(1)
            return 0
        soak.run(args.minutes)
        print(soak.figures(final=True), flush=True)
        # What the program itself said of its switches, beside the checks.
        with open(os.path.join(logs, "vorsett.log"), errors="replace") as log:
            said = log.read()
        print(f"  the program logged {said.count('Activation activated')} activations confirmed "
              f"and {said.count('Activation unconfirmed')} unconfirmed", flush=True)
        with open(os.path.join(args.out, "figures.json"), "w") as f:
            json.dump({"seed": args.seed, "minutes": args.minutes, "steps": soak.step,
                       "counts": soak.counts, "unread": soak.unread,
                       "user_actions": soak.user_actions, "failures": soak.failures,
                       "passing": soak.passing,
                       "load": [min(soak.loads, default=0), max(soak.loads, default=0)]},
                      f, indent=1)
        for failure in soak.failures:
            print(f"  step {failure['step']} ({failure['kind']}): {failure['failure']}: "
                  f"chose {failure['chosen']}, landed {failure['landed']}; {failure['detail']}")
        watcher.stopping = True
        return 0
    finally:
        processes.stop_all()


sys.exit(main())
