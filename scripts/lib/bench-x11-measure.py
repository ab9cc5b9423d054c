"""Measures the switcher and rofi's window mode on the X11 desktop DISPLAY names.

Run by scripts/bench-x11, which starts the desktop and the switcher; this
program types with XTest and watches the root window: _NET_ACTIVE_WINDOW for
activation, MapNotify for the overlay's (or rofi's) window, and the screen's
pixels under that window for its first frame. Prints one JSON object.
"""
import json
import os
import select
import statistics
import subprocess
import sys
import time

from Xlib import X, XK, display
from Xlib.ext import xtest

d = display.Display()
root = d.screen().root
root.change_attributes(event_mask=X.SubstructureNotifyMask | X.PropertyChangeMask)
ACTIVE = d.intern_atom("_NET_ACTIVE_WINDOW")
ALT = d.keysym_to_keycode(XK.string_to_keysym("Alt_L"))
TAB = d.keysym_to_keycode(XK.string_to_keysym("Tab"))
RETURN = d.keysym_to_keycode(XK.string_to_keysym("Return"))
ESCAPE = d.keysym_to_keycode(XK.string_to_keysym("Escape"))


def now():
    return time.monotonic()


def key(code, press):
    xtest.fake_input(d, X.KeyPress if press else X.KeyRelease, code)
    d.sync()


def tap(code):
    key(code, True)
    key(code, False)


def active_window():
    prop = root.get_full_property(ACTIVE, X.AnyPropertyType)
    return prop.value[0] if prop and len(prop.value) else 0


def events_until(deadline, want):
    """Reads events until want(event) is true or the deadline passes; returns
    the time of the wanted event, or None."""
    while True:
        while d.pending_events():
            event = d.next_event()
            if want(event):
                return now()
        left = deadline - now()
        if left <= 0:
            return None
        select.select([d.fileno()], [], [], left)


def drain(seconds=0.0):
    events_until(now() + seconds, lambda e: False)


def wait_active_change(before, deadline):
    def changed(event):
        return (event.type == X.PropertyNotify and event.atom == ACTIVE and
                active_window() not in (0, before))
    return events_until(deadline, changed)


def wait_map(deadline):
    found = {}

    def mapped(event):
        if event.type == X.MapNotify and event.window != root:
            found["window"] = event.window
            return True
        return False
    at = events_until(deadline, mapped)
    return at, found.get("window")


def strip_of(window):
    """A one-pixel row across the middle of a mapped window, in root coordinates."""
    g = window.get_geometry()
    pos = window.translate_coords(root, 0, 0)
    x, y = -pos.x, -pos.y
    return max(x, 0), max(y + g.height // 2, 0), max(min(g.width, 1440 - max(x, 0)), 1)


def row_pixels(x, y, w):
    return root.get_image(x, y, w, 1, X.ZPixmap, 0xFFFFFFFF).data


def wait_first_frame(row, before, deadline):
    """The first moment the row shows something other than what the screen
    showed there before the window mapped, and not in one plain colour (as a
    window cleared to its background before anything is drawn in it)."""
    while now() < deadline:
        data = row_pixels(*row)
        if data != before:
            colours = {bytes(data[i:i + 4]) for i in range(0, len(data), 4)}
            if len(colours) > 1:
                return now()
        time.sleep(0.001)
    return None


def learn_row(open_window, close_window):
    """The row a window that maps at the same place every time is drawn along:
    opened once, measured, and closed."""
    open_window()
    _, window = wait_map(now() + 5)
    row = strip_of(window) if window is not None else None
    close_window()
    drain(0.6)
    return row


def median_ms(values):
    values = [v for v in values if v is not None]
    return (round(statistics.median(values) * 1000, 1), len(values)) if values else (None, 0)


def quick_switches(count):
    times, overlays = [], 0
    for _ in range(count):
        drain(0.3)
        before = active_window()
        key(ALT, True)
        tap(TAB)
        t0 = now()
        key(ALT, False)
        at = wait_active_change(before, now() + 2)
        times.append(at - t0 if at else None)
        at, _ = wait_map(now() + 0.3)
        overlays += at is not None
    return times, overlays


def held_switches(count, row):
    to_map, to_frame, to_active = [], [], []
    for _ in range(count):
        drain(0.4)
        before = active_window()
        pixels = row_pixels(*row) if row else None
        key(ALT, True)
        t0 = now()
        tap(TAB)
        mapped_at, window = wait_map(now() + 2)
        to_map.append(mapped_at - t0 if mapped_at else None)
        if window is not None and row:
            frame_at = wait_first_frame(row, pixels, now() + 2)
            to_frame.append(frame_at - t0 if frame_at else None)
        drain(0.3)
        t1 = now()
        key(ALT, False)
        active_at = wait_active_change(before, now() + 2)
        to_active.append(active_at - t1 if active_at else None)
    return to_map, to_frame, to_active


def other_title(active):
    """The title of a demo terminal other than the active window."""
    name = d.create_resource_object("window", active).get_wm_name() if active else None
    return next(title for title in ("mail", "build", "notes") if title != name)


def start_rofi():
    return subprocess.Popen(["rofi", "-show", "window"], stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)


def end_rofi(rofi):
    try:
        rofi.wait(timeout=5)
    except subprocess.TimeoutExpired:
        rofi.kill()
        rofi.wait()


def rofi_switches(count, row):
    launch_to_map, launch_to_frame, select_to_active, reached = [], [], [], 0
    for _ in range(count):
        drain(0.4)
        before = active_window()
        pixels = row_pixels(*row) if row else None
        t0 = now()
        rofi = start_rofi()
        mapped_at, window = wait_map(now() + 5)
        launch_to_map.append(mapped_at - t0 if mapped_at else None)
        if window is not None and row:
            frame_at = wait_first_frame(row, pixels, now() + 2)
            launch_to_frame.append(frame_at - t0 if frame_at else None)
        drain(0.3)  # rofi takes the keyboard after it maps
        # rofi lists the active window too, so the target is chosen by
        # typing the title of another terminal.
        for letter in other_title(before):
            tap(d.keysym_to_keycode(XK.string_to_keysym(letter)))
        drain(0.2)
        t1 = now()
        tap(RETURN)
        active_at = wait_active_change(before, now() + 2)
        select_to_active.append(active_at - t1 if active_at else None)
        reached += active_at is not None
        end_rofi(rofi)
    return launch_to_map, launch_to_frame, select_to_active, reached


def process_counters(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    cpu = int(fields[11]) + int(fields[12])  # utime + stime, in clock ticks
    switches = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{task}/status") as f:
            for line in f:
                if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                    switches += int(line.split()[1])
    return cpu, switches


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return None


def main():
    command, pid, count, idle = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4])
    if command == "switches":
        quick, quick_overlays = quick_switches(count)

        def open_overlay():
            key(ALT, True)
            tap(TAB)
        overlay_row = learn_row(open_overlay, lambda: key(ALT, False))
        held_map, held_frame, held_active = held_switches(count, overlay_row)
        rofi_holder = {}

        def open_rofi():
            rofi_holder["p"] = start_rofi()

        def close_rofi():
            drain(0.3)
            tap(ESCAPE)
            end_rofi(rofi_holder["p"])
        rofi_row = learn_row(open_rofi, close_rofi)
        rofi = rofi_switches(count, rofi_row)
        cpu0, switches0 = process_counters(pid)
        start = now()
        time.sleep(idle)
        cpu1, switches1 = process_counters(pid)
        seconds = now() - start
        ticks = os.sysconf("SC_CLK_TCK")
        result = {
            "quick_release_to_active": median_ms(quick),
            "quick_overlays_mapped": quick_overlays,
            "held_tab_to_mapped": median_ms(held_map),
            "held_tab_to_first_frame": median_ms(held_frame),
            "held_release_to_active": median_ms(held_active),
            "rofi_launch_to_mapped": median_ms(rofi[0]),
            "rofi_launch_to_first_frame": median_ms(rofi[1]),
            "rofi_selection_to_active": median_ms(rofi[2]),
            "rofi_reached": rofi[3],
            "idle_seconds": round(seconds, 1),
            "idle_cpu_percent": round(100.0 * (cpu1 - cpu0) / ticks / seconds, 2),
            "idle_wakeups_per_second": round((switches1 - switches0) / seconds, 1),
            "resident_kib": resident_kib(pid),
        }
    else:  # "memory": a few held switches so every window has been listed and captured
        held_switches(3, None)
        drain(1)
        result = {"resident_kib": resident_kib(pid)}
    print(json.dumps(result))


main()
