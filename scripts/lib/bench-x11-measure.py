"""Measures Alt-Tab on the X11 desktop DISPLAY names, for scripts/bench-x11.

It types with XTest and watches the root window: _NET_ACTIVE_WINDOW for the
switch and MapNotify for a window shown (the switcher's overlay). Prints one
JSON object. Commands:

  warm PID                   holds Alt-Tab until the switcher answers (at most
                             two minutes), so the figures start from a program
                             that has read the desktop
  switcher PID COUNT IDLE    COUNT quick taps and COUNT held switches, then
                             the switcher's memory, then IDLE seconds idle
  windowmanager COUNT        COUNT quick taps and COUNT held switches of the
                             window manager's own Alt-Tab
  first PID AFTER            one held switch AFTER seconds after the switcher
                             (just started) takes Alt-Tab: the first open of
                             a program that may not have read the desktop yet
"""
import ctypes
import json
import os
import select
import statistics
import sys
import time

from Xlib import X, XK, display, error
from Xlib.ext import xtest

d = display.Display()
root = d.screen().root
root.change_attributes(event_mask=X.SubstructureNotifyMask | X.PropertyChangeMask)
ACTIVE = d.intern_atom("_NET_ACTIVE_WINDOW")
ALT = d.keysym_to_keycode(XK.string_to_keysym("Alt_L"))
TAB = d.keysym_to_keycode(XK.string_to_keysym("Tab"))

# How long a held Alt-Tab is held: beyond the switcher's 150 ms delay.
HOLD = 0.4
# The longest a switch is waited for.
LIMIT = 3.0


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
    """Reads events until want(event) holds or the deadline passes; answers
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
    return events_until(deadline, lambda e: e.type == X.MapNotify)


def median_ms(values):
    reached = [v for v in values if v is not None]
    median = round(statistics.median(reached) * 1000, 1) if reached else None
    return {"median": median, "reached": len(reached), "runs": len(values)}


def quick_taps(count, watch_maps):
    """Alt down, Tab, Alt up at once: from the Alt release to the switch."""
    times, mapped = [], 0
    for _ in range(count):
        drain(0.4)
        before = active_window()
        key(ALT, True)
        tap(TAB)
        t0 = now()
        key(ALT, False)
        at = wait_active_change(before, t0 + LIMIT)
        times.append(at - t0 if at else None)
        if watch_maps:
            mapped += wait_map(now() + 0.3) is not None
    return median_ms(times), mapped


def held_switches(count, watch_maps):
    """Alt down and Tab, held: from the Tab press to a window mapped (the
    overlay), and from the Alt release to the switch."""
    to_map, to_active = [], []
    for _ in range(count):
        drain(0.4)
        before = active_window()
        key(ALT, True)
        t0 = now()
        tap(TAB)
        if watch_maps:
            at = wait_map(t0 + LIMIT)
            to_map.append(at - t0 if at else None)
        drain(max(0.0, t0 + HOLD - now()))
        t1 = now()
        key(ALT, False)
        at = wait_active_change(before, t1 + LIMIT)
        to_active.append(at - t1 if at else None)
    return median_ms(to_map), median_ms(to_active)


LIBC = ctypes.CDLL(None, use_errno=True)


def process_run_nanoseconds(pid):
    """The nanoseconds all the process's threads ran, those that ended included:
    the process's CPU clock, which the kernel keeps exactly (the clock ticks of
    /proc/PID/stat count in steps of 10 ms)."""
    clock = ctypes.c_int()
    if LIBC.clock_getcpuclockid(pid, ctypes.byref(clock)) != 0:
        raise OSError(ctypes.get_errno(), f"no CPU clock for process {pid}")
    return time.clock_gettime_ns(clock.value)


def process_counters(pid):
    """The process's run time in nanoseconds, and of each of its threads by
    name and number its wake-ups, the nanoseconds it ran and the times it was
    preempted."""
    cpu = process_run_nanoseconds(pid)
    threads = {}
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/comm") as f:
                name = f.read().strip()
            # A wake-up is a voluntary switch: the thread slept and something
            # woke it. A thread taken off a busy core while it ran was not
            # woken; those switches are counted apart.
            switches = preempted = 0
            with open(f"/proc/{pid}/task/{task}/status") as f:
                for line in f:
                    if line.startswith("voluntary_ctxt_switches"):
                        switches = int(line.split()[1])
                    elif line.startswith("nonvoluntary_ctxt_switches"):
                        preempted = int(line.split()[1])
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                ran = int(f.read().split()[0])
            threads[f"{name}/{task}"] = (switches, ran, preempted)
        except FileNotFoundError:
            pass  # a thread that ended meanwhile
    return cpu, threads


def idle_cpu_percent(ran_before, ran_after, seconds):
    """The share of a core the process used, from its run time in nanoseconds:
    threads that ended or started meanwhile count with what they ran."""
    return round(100.0 * (ran_after - ran_before) / 1e9 / seconds, 3)


def threads_come_and_gone(before, after):
    """The threads that started and those that ended between two readings, by
    name."""
    return {"started": sorted(thread.split("/")[0] for thread in after if thread not in before),
            "ended": sorted(thread.split("/")[0] for thread in before if thread not in after)}


def wakeups_by_thread(before, after, seconds):
    """Wake-ups per second of each thread that woke, busiest first; a thread
    that started meanwhile counts from zero."""
    rates = {}
    for thread, (switches, _, _) in after.items():
        woke = switches - before.get(thread, (0, 0, 0))[0]
        if woke > 0:
            rates[thread.split("/")[0]] = rates.get(thread.split("/")[0], 0) + woke / seconds
    return dict(sorted(((name, round(rate, 2)) for name, rate in rates.items()),
                       key=lambda item: -item[1]))


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return None


def warm(pid):
    """Three held switches that show the overlay in a row."""
    deadline, shown = now() + 120, 0
    while now() < deadline and shown < 3:
        drain(0.5)
        key(ALT, True)
        tap(TAB)
        shown = shown + 1 if wait_map(now() + 5) is not None else 0
        drain(0.3)
        key(ALT, False)
        os.kill(pid, 0)  # fails the run if the switcher is gone
    drain(2)
    return {"ready": shown == 3}


def switcher(pid, count, idle):
    quick, mapped = quick_taps(count, True)
    held_map, held_active = held_switches(count, True)
    # What a switch leaves pending (the previews taken after it, the
    # inventory's reads) ends within seconds; idle is what follows.
    drain(15)
    resident = resident_kib(pid)
    cpu0, switches0 = process_counters(pid)
    start = now()
    time.sleep(idle)
    cpu1, switches1 = process_counters(pid)
    seconds = now() - start
    by_thread = wakeups_by_thread(switches0, switches1, seconds)
    return {
        "quick_to_active": quick,
        "quick_overlays_mapped": mapped,
        "held_to_mapped": held_map,
        "held_release_to_active": held_active,
        "resident_kib": resident,
        "idle_seconds": round(seconds, 1),
        "idle_cpu_percent": idle_cpu_percent(cpu0, cpu1, seconds),
        "idle_threads": threads_come_and_gone(switches0, switches1),
        "idle_wakeups_per_second": round(sum(by_thread.values()), 1),
        "idle_wakeups_by_thread": by_thread,
        "idle_preemptions_per_second": round(
            sum(value[2] - switches0.get(thread, (0, 0, 0))[2]
                for thread, value in switches1.items()) / seconds, 1),
    }


def alt_tab_taken():
    """Whether another client holds the passive grab of Alt-Tab: ours is
    refused. A grab that succeeds is let go of at once."""
    refused = error.CatchError(error.BadAccess)
    root.grab_key(TAB, X.Mod1Mask, False, X.GrabModeAsync, X.GrabModeAsync, onerror=refused)
    d.sync()
    if refused.get_error():
        return True
    root.ungrab_key(TAB, X.Mod1Mask)
    d.sync()
    return False


def first_open(pid, after):
    deadline = now() + 120
    while now() < deadline and not alt_tab_taken():
        os.kill(pid, 0)  # fails the run if the switcher is gone
        time.sleep(0.05)
    drain(after)
    to_map, to_active = held_switches(1, True)
    return {"to_mapped": to_map, "switched": to_active["reached"] == 1}


def windowmanager(count):
    # Openbox, just started over the desktop, lets its first taps pass
    # without a switch; those are not counted.
    quick_taps(3, False)
    quick, _ = quick_taps(count, False)
    _, held_active = held_switches(count, False)
    return {"quick_to_active": quick, "held_release_to_active": held_active}


def main():
    command = sys.argv[1]
    if command == "warm":
        result = warm(int(sys.argv[2]))
    elif command == "first":
        result = first_open(int(sys.argv[2]), float(sys.argv[3]))
    elif command == "switcher":
        result = switcher(int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4]))
    else:
        result = windowmanager(int(sys.argv[2]))
    print(json.dumps(result))


main()
