#!/usr/bin/env bash
# Runs a test program against a fresh X server of its own: starts Xvfb on a free display, runs
# the program with DISPLAY naming it, and stops the server again. Exits 77 (skipped) when Xvfb
# is not installed or does not start.
set -uo pipefail

if ! command -v Xvfb >/dev/null 2>&1; then
  echo "Xvfb is not installed: the window tests are skipped"
  exit 77
fi

ready=$(mktemp)
log=$(mktemp)
server=""
cleanup() {
  if [[ -n "$server" ]]; then
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
  fi
  rm -f "$ready" "$log"
}
trap cleanup EXIT

# -displayfd: the server picks a free display and writes its number when it accepts clients.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$ready" >"$log" 2>&1 &
server=$!
for _ in $(seq 1 100); do
  [[ -s "$ready" ]] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.1
done
number=$(head -n 1 "$ready" | tr -d '[:space:]')
if [[ -z "$number" ]]; then
  echo "Xvfb did not start: the window tests are skipped"
  cat "$log"
  exit 77
fi

DISPLAY=":$number" "$@"
