#!/usr/bin/env bash
# scripts/run against a build folder whose program is a stand-in: the stand-in
# talks to the virtual device on COM7 through the ports folder it was given,
# so the test sees what the real program would. Then: the settings file
# selects COM7 and keeps the rest, closing the program or Ctrl+C stops the
# device, and the ports folder is gone.
# Usage: run_script_test.sh SCRIPT PRAVIK_SIM PRAVIKCTL
set -euo pipefail
script=$1 sim=$2 ctl=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bin="$work/build/bin"
mkdir -p "$bin"
# A build folder, as CMake leaves it: the program keeps its settings beside it.
: >"$work/build/CMakeCache.txt"
ln -s "$sim" "$bin/pravik-sim"
ln -s "$ctl" "$bin/pravikctl"
cat >"$bin/Pravik" <<'STANDIN'
#!/bin/sh
# Writes down what it was given, talks to COM7, then says it is up and runs
# until it is stopped or its input ends.
here=$(dirname "$0")
echo "$PRAVIK_PORTS_DIR" >"$here/../ports-used"
cp "$here/Pravik.ini" "$here/../settings-seen"
"$here/pravikctl" --port COM7 identify >"$here/../identify" 2>&1
echo up >"$here/../started"
[ -z "${STAND_IN_WAITS:-}" ] || read -r _
exit 3
STANDIN
chmod +x "$bin/Pravik"

failures=0
check() {  # check WHAT COMMAND...
  local what=$1
  shift
  if ! "$@"; then
    echo "FAILED: $what" >&2
    failures=$((failures + 1))
  fi
}
no_process() {
  ! pgrep -f -- "$1" >/dev/null
}
stopped_cleanly() {
  local ports
  ports=$(cat "$work/build/ports-used")
  check "the ports folder is removed" test ! -e "$ports"
  check "the device has stopped" no_process "--ports-dir $ports"
  check "the device answered the program" grep -q "^Device kind:" "$work/build/identify"
}

# Closing the program: a hand-edited settings file gets COM7 and keeps the
# rest, line ends included; the program's exit status is the script's.
printf '; mine\r\n[Ustawienia]\r\njezyk=1\r\nNumerRS = 3\r\n\r\n[Other]\r\nnumerRS=4\r\n' >"$bin/Pravik.ini"
mkfifo "$work/build/started"
status=0
"$script" "$work/build" >"$work/out" 2>&1 </dev/null &
run=$!
read -r -t 30 _ <"$work/build/started" || true
wait "$run" || status=$?
check "the script ends with the program's status" test "$status" = 3
check "the settings file selects COM7 and keeps the rest" \
  cmp -s "$work/build/settings-seen" <(printf '; mine\r\n[Ustawienia]\r\njezyk=1\r\nnumerRS=7\r\n\r\n[Other]\r\nnumerRS=4\r\n')
stopped_cleanly

# Ctrl+C reaches the whole foreground group: the script, the program, the
# device. (A command started with & ignores SIGINT; one started from a
# subshell does not, as in a terminal.)
rm -f "$bin/Pravik.ini"
status=0
mkfifo "$work/input"
exec 4<>"$work/input"  # the stand-in's input, open until the test ends
(STAND_IN_WAITS=1 exec setsid "$script" "$work/build" >"$work/out" 2>&1 <"$work/input") &
run=$!
read -r -t 30 _ <"$work/build/started" || true
kill -INT -- "-$run"
wait "$run" || status=$?
check "Ctrl+C ends the script as interrupted" test "$status" = 130
check "a missing settings file is created with COM7" \
  cmp -s "$work/build/settings-seen" <(printf '[Ustawienia]\nnumerRS=7\n')
stopped_cleanly

if ((failures)); then
  echo "--- output of the last run:" >&2
  cat "$work/out" >&2
  exit 1
fi
echo "scripts/run: all checks passed"
