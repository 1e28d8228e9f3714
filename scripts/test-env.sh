#!/usr/bin/env bash
# Services shared by the whole test run (each test starts its own FTP and web
# servers). "start" brings them up, "stop" ends what "start" began.
#
# PulseAudio: a private sound server with one null sink "air", for the
# modem's real-audio test (one station plays into "air", the other records
# "air.monitor", offered as the source "air_in"). Its address is written to $state/pulse-server; the test
# reads it there. It runs with its own runtime folder and no configuration
# of the user's, and is stopped by its process id.
#
# A German locale (de_DE.UTF-8, decimal comma) built with localedef into
# $state/locale, for the settings file's test under a foreign locale: it
# points LOCPATH there itself, so nothing under /etc changes and the rest of
# the run keeps its own locale.
set -uo pipefail
state="${TMPDIR:-/tmp}/talvo-test-env"
mkdir -p "$state"
# The sound server's folder holds its socket, whose path a Unix socket keeps
# under 108 bytes: a long temporary folder gets a short folder of its own
# under /tmp, named in $state/pulse-dir so that "stop" finds it.
if [ -f "$state/pulse-dir" ]; then
  pulse_dir="$(cat "$state/pulse-dir")"
elif [ ${#state} -le 60 ]; then
  pulse_dir="$state/pulse"
else
  pulse_dir="$(mktemp -d /tmp/talvo-pulse.XXXXXX)"
fi
echo "$pulse_dir" >"$state/pulse-dir"
pulse_pid="$pulse_dir/pid"

stop_pulse() {
  if [ -f "$pulse_pid" ]; then
    pid="$(cat "$pulse_pid")"
    if kill -0 "$pid" 2>/dev/null; then
      kill "$pid" 2>/dev/null
      for _ in $(seq 1 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
      done
      kill -0 "$pid" 2>/dev/null && kill -9 "$pid" 2>/dev/null
    fi
    rm -f "$pulse_pid"
  fi
  rm -f "$state/pulse-server"
}

# The short folder outside the temporary folder goes with the server.
forget_pulse_dir() {
  case "$pulse_dir" in
    "$state"/*) ;;
    *) rm -rf "$pulse_dir" ;;
  esac
  rm -f "$state/pulse-dir"
}

start_pulse() {
  if ! command -v pulseaudio >/dev/null; then
    echo "test-env: pulseaudio is not installed; the modem's audio test will fail" >&2
    return 0
  fi
  stop_pulse
  rm -rf "$pulse_dir"
  mkdir -p -m 700 "$pulse_dir/runtime" "$pulse_dir/state"
  local socket="$pulse_dir/native"
  # -n: none of the system's or user's start-up scripts; the modules below
  # are all it loads. As root it warns that it is meant for --system; the
  # warning is harmless here.
  XDG_RUNTIME_DIR="$pulse_dir/runtime" PULSE_RUNTIME_PATH="$pulse_dir/runtime" \
  PULSE_STATE_PATH="$pulse_dir/state" HOME="$pulse_dir/state" \
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit=yes \
      --use-pid-file=no --disable-shm=yes --log-target=file:"$pulse_dir/log" \
      -L "module-native-protocol-unix auth-anonymous=1 socket=$socket" \
      -L "module-null-sink sink_name=air rate=48000" \
      -L "module-remap-source master=air.monitor source_name=air_in" >/dev/null 2>&1 &
  echo $! >"$pulse_pid"
  for _ in $(seq 1 50); do
    [ -S "$socket" ] && break
    sleep 0.1
  done
  if [ ! -S "$socket" ]; then
    echo "test-env: PulseAudio did not start (see $pulse_dir/log)" >&2
    stop_pulse
    return 0
  fi
  PULSE_SERVER="unix:$socket" pactl set-default-sink air >/dev/null 2>&1
  # Sound programs do not list monitor sources as inputs: "air_in" is the
  # monitor of "air" as an ordinary source.
  PULSE_SERVER="unix:$socket" pactl set-default-source air_in >/dev/null 2>&1
  echo "unix:$socket" >"$state/pulse-server"
}

make_locale() {
  local dir="$state/locale"
  [ -d "$dir/de_DE.UTF-8" ] && return 0
  if ! command -v localedef >/dev/null || [ ! -f /usr/share/i18n/locales/de_DE ]; then
    echo "test-env: localedef or the locale sources (package locales) are missing; the German-locale test will fail" >&2
    return 0
  fi
  mkdir -p "$dir"
  if ! localedef -i de_DE -f UTF-8 "$dir/de_DE.UTF-8" >"$state/localedef.log" 2>&1; then
    echo "test-env: localedef could not build de_DE.UTF-8 (see $state/localedef.log)" >&2
    rm -rf "$dir/de_DE.UTF-8"
  fi
}

case "${1:-}" in
  start)
    make_locale
    start_pulse
    ;;
  stop)
    stop_pulse
    forget_pulse_dir
    ;;
  *)
    echo "usage: $0 start|stop" >&2
    exit 2
    ;;
esac
exit 0
