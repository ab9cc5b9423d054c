# The tests' desktop session for shell scripts, sourced:
#   source tests/support/desktop/desktop-session.sh
#   desktop_session_start <tool> [vorsett_desktop_session options...]
#   ... run programs on it: DISPLAY, DBUS_SESSION_BUS_ADDRESS, HOME, the XDG
#   folders and the VORSETT_SESSION_* pids are exported ...
#   desktop_session_stop
# <tool> is the built vorsett_desktop_session (build/tests/vorsett_desktop_session).
# desktop_session_start fails, printing the tool's reason, when the session
# does not come up.

desktop_session_pid=""
desktop_session_output=""

desktop_session_start() {
  local tool=$1 line
  shift
  desktop_session_output=$(mktemp -u /tmp/vorsett-session-output-XXXXXX)
  mkfifo "$desktop_session_output"
  "$tool" "$@" >"$desktop_session_output" &
  desktop_session_pid=$!
  exec {desktop_session_fd}<"$desktop_session_output"
  rm -f "$desktop_session_output"
  while IFS= read -r -u "$desktop_session_fd" line; do
    [[ $line == ready ]] && return 0
    export "${line?}"
  done
  desktop_session_stop
  return 1
}

desktop_session_stop() {
  if [[ -n $desktop_session_pid ]]; then
    kill "$desktop_session_pid" 2>/dev/null || true
    wait "$desktop_session_pid" 2>/dev/null || true
    exec {desktop_session_fd}<&-
  fi
  desktop_session_pid=""
}
