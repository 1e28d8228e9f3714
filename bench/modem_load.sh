#!/usr/bin/env bash
# The modem under CPU load: runs the PulseAudio announcement test and the
# two-process picture exchange N times each (20 unless given) while
# stress-ng keeps twice as many CPU workers busy as the machine has cores,
# and reports how many runs passed.
#
#   bench/modem_load.sh [runs] [build folder]
#
# Uses the tests of an existing build (test_modemaudio, test_airexchange and
# the program); starts its own sound server and stops it again.
set -uo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
runs="${1:-20}"
build="${2:-$here/build}"
audio_test="$build/tests/modem/test_modemaudio"
exchange_test="$build/tests/e2e/test_airexchange"
for exe in "$audio_test" "$exchange_test"; do
  if [ ! -x "$exe" ]; then
    echo "modem_load: $exe is missing; build the tests first" >&2
    exit 2
  fi
done
if ! command -v stress-ng >/dev/null; then
  echo "modem_load: stress-ng is not installed" >&2
  exit 2
fi

export QT_QPA_PLATFORM=offscreen
export TALVO_TEST_SUPPORT="$here/tests/support" TALVO_ASSETS="$here/assets"
run_tmp="$(mktemp -d "${TMPDIR:-/tmp}/talvo-load.XXXXXX")"
chmod 755 "$run_tmp"
export TMPDIR="$run_tmp"
log="$run_tmp/log"
stress_pid=""
cleanup() {
  [ -n "$stress_pid" ] && kill "$stress_pid" 2>/dev/null && wait "$stress_pid" 2>/dev/null
  "$here/scripts/test-env.sh" stop
  rm -rf "$run_tmp"
}
trap cleanup EXIT
"$here/scripts/test-env.sh" start

workers=$(( 2 * $(nproc) ))
stress-ng --cpu "$workers" --timeout 0 --quiet &
stress_pid=$!
sleep 3
echo "stress-ng --cpu $workers running; load average: $(cut -d' ' -f1-3 /proc/loadavg)"

# run_one NAME COMMAND...: one run, its output kept for a failure report.
run_one() {
  local name="$1"; shift
  if "$@" >"$log" 2>&1; then
    return 0
  fi
  echo "  $name failed:"
  grep -E "FAIL!|Loc:|QWARN|error" "$log" | head -5 | sed 's/^/    /'
  return 1
}

audio_ok=0; exchange_ok=0
for i in $(seq 1 "$runs"); do
  run_one "announcement $i" "$audio_test" announcementThroughPulseAudio && audio_ok=$((audio_ok + 1))
  echo "announcement through PulseAudio: $audio_ok of $i passed"
done
for i in $(seq 1 "$runs"); do
  # Alternately on HF (GMSK) and VHF (FSK-W).
  slot=pictureOnHf
  [ $((i % 2)) -eq 0 ] && slot=pictureOnVhf
  run_one "exchange $i ($slot)" "$exchange_test" "$slot" && exchange_ok=$((exchange_ok + 1))
  echo "two-process exchange: $exchange_ok of $i passed"
done
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "RESULT: announcement through PulseAudio $audio_ok of $runs, two-process exchange $exchange_ok of $runs (stress-ng --cpu $workers)"
[ "$audio_ok" -eq "$runs" ] && [ "$exchange_ok" -eq "$runs" ]
