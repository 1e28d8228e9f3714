#!/usr/bin/env bash
# Two stations and a shared server on one machine, for trying the program out
# (see "Trying it on one machine" in README.md). Needs the Debian packages
# apache2, python3-pyftpdlib and pulseaudio-utils, and a built tree.
#
#   tryout.sh servers     folders (with NewVersion and the update file), Apache
#                         on its own port, three FTP servers
#   tryout.sh stop        stops what "servers" started
#   tryout.sh air         the PulseAudio null sink "air" and its monitor as
#                         the source "air_in" ("air (input)"); prints the
#                         modem's device numbers. Starts PulseAudio when none
#                         runs, so that it stays when idle
#   tryout.sh station DIR CALLSIGN NAME WEBSPACE FREQUENCY LAT LON [DIGISITES-FOLDER]
#                         writes the station's Server.txt and fills its settings
#                         (the station must have run once and be closed)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
root="${TALVO_TRYOUT:-/tmp/talvo-tryout}"
port="${TALVO_TRYOUT_PORT:-8080}"
ftp="${TALVO_TRYOUT_FTP_PORT:-2121}"   # the first of the three FTP ports
build="${TALVO_BUILD_DIR:-$here/build}"
run="$root/run"

# FTP port, login (user = password) and folder of each server.
ftp_servers=("$ftp talvo shared" "$((ftp + 1)) qq9qq qq9qq" "$((ftp + 2)) qb2bb qb2bb")

# The update file /updates/updates.txt on the shared server's web host: the
# known Digi-Sites, which every station merges into its list at start.
# Section 0 is "<pairs>*<date>" (a date up to 30 days old is taken), section
# 6 one pair of lines per site: "NAME*" and the address of its image1.
updates_file() {
  local crlf=$'\r\n' i
  printf '1*%s* file size *%s' "$(date +%Y-%m-%d)" "$crlf"
  for i in 1 2 3 4 5; do printf '/////5%s%s' "$crlf" "$crlf"; done
  printf '/////5%sQB2BB*%shttp://localhost:%s/shared/QB2BB/image1%s' "$crlf" "$crlf" "$port" "$crlf"
}

servers() {
  mkdir -p "$root/shared/TalvoOnAir" "$root/shared/TalvoRxOk" "$root/shared/QB2BB" \
           "$root/shared/NewVersion" "$root/updates" "$root/qq9qq/Talvo" "$root/qb2bb/Talvo" "$run"
  updates_file > "$root/updates/updates.txt"
  chmod -R 755 "$root"
  # Apache with directory listings, on its own port and configuration; the
  # system's Apache (if any) is left alone.
  local conf="$run/httpd.conf" mods=/usr/lib/apache2/modules
  {
    echo "ServerRoot /etc/apache2"
    for m in mpm_event authz_core mime dir autoindex alias; do
      echo "LoadModule ${m}_module $mods/mod_${m}.so"
    done
    [ "$(id -u)" -eq 0 ] && printf 'User www-data\nGroup www-data\n'
    echo "Listen 127.0.0.1:$port"
    echo "ServerName localhost"
    echo "PidFile $run/httpd.pid"
    echo "ErrorLog $run/apache-error.log"
    echo "TypesConfig /etc/mime.types"
    echo "DocumentRoot $root"
    echo "<Directory $root>"
    echo "  Options +Indexes"
    echo "  IndexOptions FancyIndexing HTMLTable NameWidth=*"
    echo "  Require all granted"
    echo "</Directory>"
  } > "$conf"
  /usr/sbin/apache2 -f "$conf" -k start
  local s p u d
  for s in "${ftp_servers[@]}"; do
    read -r p u d <<< "$s"
    /usr/bin/python3 -m pyftpdlib -i 127.0.0.1 -p "$p" -w -d "$root/$d" -u "$u" -P "$u" \
      > "$run/ftp-$p.log" 2>&1 &
    echo $! > "$run/ftp-$p.pid"
  done
  sleep 1
  echo "Web server:  http://localhost:$port/  (shared server: http://localhost:$port/shared/)"
  echo "FTP servers: 127.0.0.1:$ftp (talvo), 127.0.0.1:$((ftp + 1)) (qq9qq), 127.0.0.1:$((ftp + 2)) (qb2bb)"
}

stop() {
  local f
  [ -f "$run/httpd.conf" ] && /usr/sbin/apache2 -f "$run/httpd.conf" -k stop || true
  for f in "$run"/ftp-*.pid; do
    [ -f "$f" ] || continue
    kill "$(cat "$f")" 2>/dev/null || true
    rm -f "$f"
  done
}

# Position of a name in a list of names, counted from 0; empty when missing.
position() { awk -v n="$1" '$0 == n { print NR - 1; exit }'; }

air() {
  # Without a desktop no PulseAudio may run. One started with its defaults
  # ends after 20 s without a client, and the air with it, before the
  # stations start: this one stays.
  if ! pactl info > /dev/null 2>&1; then
    pulseaudio --start --exit-idle-time=-1
  fi
  # Device lists show descriptions: without its own, a null sink is "Null
  # Output" like every other one. The air of an earlier run without them is
  # made anew.
  if ! pactl list sinks | grep -qx $'\tDescription: air' \
     || ! pactl list sources | grep -qx $'\tDescription: air (input)'; then
    local m
    for m in $(pactl list short modules \
               | awk '$3 ~ /^(sink_name=air|master=air\.monitor)( |$)/ {print $1}' | sort -rn); do
      pactl unload-module "$m"
    done
  fi
  pactl list short sinks | awk '{print $2}' | grep -qx air \
    || pactl load-module module-null-sink sink_name=air sink_properties=device.description=air > /dev/null
  pactl list short sources | awk '{print $2}' | grep -qx air_in \
    || pactl load-module module-remap-source master=air.monitor source_name=air_in \
         "source_properties='device.description=\"air (input)\"'" > /dev/null
  # Speech and video sound must not go on the air: the default sink is
  # another one (a silent "speakers" sink when the machine has no other).
  if [ "$(pactl get-default-sink)" = air ]; then
    local other
    other="$(pactl list short sinks | awk '$2 != "air" {print $2; exit}')"
    if [ -z "$other" ]; then
      pactl load-module module-null-sink sink_name=speakers sink_properties=device.description=speakers > /dev/null
      other=speakers
    fi
    pactl set-default-sink "$other"
  fi
  # The program numbers the devices in the sound server's order, without
  # the monitor sources.
  local out in
  out="$(pactl list short sinks | awk '{print $2}' | position air)"
  in="$(pactl list short sources | awk '{print $2}' | grep -v '\.monitor$' | position air_in)"
  echo "Modem devices: input $in (\"air (input)\"), output $out (\"air\"); default sink: $(pactl get-default-sink)"
  echo "$in $out" > "$root/air-devices"
}

# Sets line N of a CR LF settings file to VALUE, keeping the file's mode.
setline() {
  local file="$1" n="$2" value="$3" tmp
  tmp="$(mktemp)"
  awk -v n="$n" -v v="$value" 'BEGIN { ORS = "\r\n" } { sub(/\r$/, "") } NR == n { $0 = v } { print }' \
    "$file" > "$tmp"
  cat "$tmp" > "$file"
  rm -f "$tmp"
}

station() {
  [ $# -ge 7 ] || { echo "usage: $0 station DIR CALLSIGN NAME WEBSPACE FREQUENCY LAT LON [DIGISITES-FOLDER]" >&2; exit 2; }
  local dir="$1" call="$2" name="$3" web="$4" freq="$5" lat="$6" lon="$7" ds="${8:-}"
  local cfg="$dir/Talvo.cfg" p="" s pp u d
  if [ ! -f "$cfg" ]; then
    echo "$cfg is missing: start the station once ($build/src/app/talvo --data-dir $dir) and close it." >&2
    exit 1
  fi
  for s in "${ftp_servers[@]}"; do
    read -r pp u d <<< "$s"
    [ "$d" = "$web" ] && p="$pp"
  done
  [ -n "$p" ] || { echo "no web space \"$web\" (qq9qq or qb2bb)" >&2; exit 2; }
  echo talvo | "$build/tools/talvo-serverfile" "$dir/Server.txt" "127.0.0.1:$ftp" talvo - \
    "http://localhost:$port/shared/"
  setline "$cfg" 1 "$call"
  setline "$cfg" 3 "127.0.0.1:$p"
  setline "$cfg" 4 "$web"
  setline "$cfg" 5 "$web"                      # stored protected at the next close
  setline "$cfg" 6 "http://localhost:$port/$web/"
  setline "$cfg" 7 "$name"
  setline "$cfg" 17 "$freq"
  setline "$cfg" 40 "$lat"
  setline "$cfg" 41 "$lon"
  if [ -n "$ds" ]; then
    setline "$cfg" 8 "127.0.0.1:$ftp"
    setline "$cfg" 9 talvo
    setline "$cfg" 10 talvo
    setline "$cfg" 11 "$ds"
    setline "$cfg" 18 1                        # Digi-Sites publishing on
  fi
  if [ -f "$root/air-devices" ]; then
    read -r in out < "$root/air-devices"
    setline "$cfg" 42 "$in"
    setline "$cfg" 43 "$out"
  fi
  # The frequency in the station's drop-down list too.
  grep -qx "$freq" "$dir/Frequencies.txt" 2>/dev/null || printf '%s\r\n' "$freq" >> "$dir/Frequencies.txt"
  echo "$call: settings written to $cfg (transmit level, line 12: $(sed -n '12p' "$cfg" | tr -d '\r ') %)"
}

case "${1:-}" in
  servers) servers ;;
  stop) stop ;;
  air) air ;;
  station) shift; station "$@" ;;
  *) sed -n '2,14p' "$0" >&2; exit 2 ;;
esac
