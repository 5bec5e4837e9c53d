#!/usr/bin/env bash
# Runs a command on a virtual X display of its own and answers the command's exit status.
#
#   scripts/xvfb.sh WIDTHxHEIGHTxDEPTH COMMAND [ARGS...]
#
# The X server chooses a free display number itself and reports it (-displayfd), so any number of
# these can start at the same moment. Choosing the number beforehand from the lock files, as
# xvfb-run -a does, races when tests run in parallel: a test can end up talking to another test's
# display. Clients are let in by a cookie of this run's own. The server does not reset when its last
# client leaves (-noreset): a client connecting during such a reset is turned away, as happened to
# window managers started while a test was still polling the display with short-lived clients.
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: $0 WIDTHxHEIGHTxDEPTH COMMAND [ARGS...]" >&2
  exit 2
fi
screen=$1
shift

dir=$(mktemp -d "${TMPDIR:-/tmp}/qv-xvfb.XXXXXX")
server=
child=
cleanup() {
  for pid in $child $server; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

export XAUTHORITY=$dir/authority
cookie=$(mcookie)
: >"$XAUTHORITY"
# The server reads its cookies before it knows its display; the client's entry follows below.
xauth -q -f "$XAUTHORITY" add :0 MIT-MAGIC-COOKIE-1 "$cookie"
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset -auth "$XAUTHORITY" 3>"$dir/display" 2>"$dir/server.log" &
server=$!

display=
for _ in $(seq 1 600); do
  if grep -q '^[0-9]\+$' "$dir/display" 2>/dev/null; then
    display=$(head -n1 "$dir/display")
    break
  fi
  if ! kill -0 "$server" 2>/dev/null; then break; fi
  sleep 0.05
done
if [ -z "$display" ]; then
  echo "$0: the X server did not start:" >&2
  cat "$dir/server.log" >&2
  exit 1
fi
xauth -q -f "$XAUTHORITY" add ":$display" MIT-MAGIC-COOKIE-1 "$cookie"

# The command runs in the background (its input kept) so that a TERM or INT sent to this script,
# as a test runner's time-out does, ends the command and the server at once.
status=0
DISPLAY=:$display "$@" <&0 &
child=$!
wait "$child" || status=$?
child=
exit $status
