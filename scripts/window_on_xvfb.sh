# Sourced by the window measurements: start_window PROGRAM [ARGS...] starts
# the program in a window on a private Xvfb, in a fresh folder ($work), and
# waits for its window ($window); $analyzer is its process. Both end, and the
# folder goes, when the calling script exits.
start_window() {
  work=$(mktemp -d)
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  server=$!
  for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
  export DISPLAY=":$(head -1 "$work/display")"
  (cd "$work" && exec "$@") >/dev/null 2>&1 &
  analyzer=$!
  trap end_window EXIT
  window=$(timeout 20 xdotool search --sync --pid "$analyzer" | head -1)
}

end_window() {
  kill "$analyzer" 2>/dev/null || true
  sleep 0.5
  kill -9 "$analyzer" 2>/dev/null || true
  kill "$server" 2>/dev/null || true
  rm -rf "$work"
}
