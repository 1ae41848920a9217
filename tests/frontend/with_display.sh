#!/bin/sh
# Runs a test program with an X display for its GL tests: the caller's own
# DISPLAY when it is set, or else a private Xvfb (1280x720, 24 bits) started
# for this run and stopped after it. Xvfb picks a free display number itself
# (-displayfd), so tests started side by side by ctest -j do not collide.
# Mesa and SDL leave allocations behind at exit, so LeakSanitizer is off here.
set -u
case " $* " in *" --gtest_list_tests"*) exec "$@" ;; esac
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
export ASAN_OPTIONS
# With no session bus, SDL's video start has D-Bus launch one: it forks, and
# the child allocates before it runs dbus-launch. Under AddressSanitizer that
# child can wait for ever on an allocator lock that another thread of the
# test (the scene parse-ahead, the mesh workers) held at the fork, and the
# test hangs reading from it. The tests need no bus, so none is launched.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  DBUS_SESSION_BUS_ADDRESS="disabled:"
  export DBUS_SESSION_BUS_ADDRESS
fi
if [ -n "${DISPLAY:-}" ]; then exec "$@"; fi

command -v Xvfb >/dev/null 2>&1 || { HL_NO_DISPLAY="no DISPLAY and no Xvfb (install the xvfb package)"; export HL_NO_DISPLAY; exec "$@"; }

dir=$(mktemp -d) || exit 1
Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp 3>"$dir/display" 2>"$dir/log" &
xvfb=$!
tries=0
while [ ! -s "$dir/display" ] && kill -0 "$xvfb" 2>/dev/null && [ "$tries" -lt 200 ]; do
  sleep 0.05
  tries=$((tries + 1))
done
if [ ! -s "$dir/display" ]; then
  kill "$xvfb" 2>/dev/null
  HL_NO_DISPLAY="Xvfb did not start: $(tail -n 3 "$dir/log" | tr '\n' ' ')"
  export HL_NO_DISPLAY
  rm -rf "$dir"
  exec "$@"
fi
DISPLAY=":$(head -n 1 "$dir/display")"
export DISPLAY
"$@"
status=$?
kill "$xvfb" 2>/dev/null
wait "$xvfb" 2>/dev/null
rm -rf "$dir"
exit "$status"
