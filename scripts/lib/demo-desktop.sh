# A private X11 desktop for demonstrations and measurements, sourced by
# scripts/run and scripts/bench-x11: an Xvfb server on a display nobody uses,
# openbox without key bindings of its own (so Alt-Tab is free), terminals, and
# the switcher with settings and runtime folders of its own. Everything started
# here is stopped by demo_stop_all, the newest first.

demo_pids=()
demo_work=""

demo_stop_all() {
  local i
  for ((i = ${#demo_pids[@]} - 1; i >= 0; i--)); do
    kill "${demo_pids[i]}" 2>/dev/null || true
  done
  for ((i = ${#demo_pids[@]} - 1; i >= 0; i--)); do
    wait "${demo_pids[i]}" 2>/dev/null || true
  done
  demo_pids=()
  [[ -n "$demo_work" ]] && rm -rf "$demo_work"
  demo_work=""
}

# demo_wait_for <tries of 50 ms> <command...>: true once the command succeeds.
demo_wait_for() {
  local tries=$1
  shift
  for ((; tries > 0; tries--)); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.05
  done
  return 1
}

demo_has_window_manager() {
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

# Starts Xvfb and openbox and exports DISPLAY.
demo_start_desktop() {
  demo_work=$(mktemp -d /tmp/vorsett-demo-XXXXXX)
  local number=90
  while [[ -e /tmp/.X$number-lock || -e /tmp/.X11-unix/X$number ]]; do
    number=$((number + 1))
  done
  export DISPLAY=:$number
  unset WAYLAND_DISPLAY
  # Room for a thousand clients: the benchmark opens that many windows.
  Xvfb "$DISPLAY" -screen 0 1440x900x24 -nolisten tcp -maxclients 2048 >"$demo_work/xvfb.log" 2>&1 &
  demo_pids+=($!)
  demo_wait_for 100 xdpyinfo || { echo "Xvfb did not start on $DISPLAY" >&2; return 1; }
  cat >"$demo_work/rc.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <keyboard></keyboard>
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <desktops><number>1</number><popupTime>0</popupTime></desktops>
</openbox_config>
XML
  openbox --config-file "$demo_work/rc.xml" >"$demo_work/openbox.log" 2>&1 &
  demo_pids+=($!)
  demo_wait_for 100 demo_has_window_manager || { echo "openbox did not start" >&2; return 1; }
  xsetroot -solid '#3b4a5a' 2>/dev/null || true
}

# demo_open_terminal <title> <geometry>: an xterm showing its title, once mapped.
demo_open_terminal() {
  xterm -T "$1" -geometry "$2" -fa DejaVuSansMono -fs 11 \
    -e sh -c "echo '$1'; exec sleep 100000" >/dev/null 2>&1 &
  demo_pids+=($!)
  demo_wait_for 100 xdotool search --name "^$1\$"
}

# demo_start_switcher <vorsett executable>: runs it with its status item on and
# its welcome already seen (a first start's welcome window would take the focus
# and stand in front of the terminals); its pid is in demo_switcher_pid.
demo_start_switcher() {
  export XDG_CONFIG_HOME="$demo_work/config" XDG_RUNTIME_DIR="$demo_work/runtime"
  export XDG_DATA_HOME="$demo_work/data"
  mkdir -p "$XDG_CONFIG_HOME/vorsett" "$XDG_RUNTIME_DIR" "$XDG_DATA_HOME"
  chmod 700 "$XDG_RUNTIME_DIR"
  printf '{"showMenuBarIcon": true, "completedWelcome": true}\n' >"$XDG_CONFIG_HOME/vorsett/app.quorvell.Vorsett.json"
  export DBUS_SESSION_BUS_ADDRESS=disabled: QT_QPA_PLATFORM=xcb
  "$1" >"$demo_work/vorsett.log" 2>&1 &
  demo_switcher_pid=$!
  demo_pids+=($demo_switcher_pid)
  sleep 2
  if ! kill -0 "$demo_switcher_pid" 2>/dev/null; then
    echo "vorsett stopped at start:" >&2
    cat "$demo_work/vorsett.log" >&2
    return 1
  fi
}
