#!/usr/bin/env bash
# Talvo set-up: installs the Debian packages that are missing, configures and
# builds, then either starts the program ("run") or runs every test ("test").
# Safe to run again: it installs only what is missing and builds incrementally.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
mode="${1:-run}"
shift || true
build="${TALVO_BUILD_DIR:-$here/build}"

# The packages the build, the program and the tests need.
packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-multimedia-dev
  qt6-serialport-dev qt6-qpa-plugins qt6-translations-l10n libxkbcommon-dev
  libcurl4-openssl-dev libpulse-dev flite1-dev libgif-dev libjpeg62-turbo-dev libopenjp2-7-dev libliquid-dev libsodium-dev qtkeychain-qt6-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-libav
  fonts-liberation2 fonts-ipafont-gothic
)
test_packages=(
  python3-pyftpdlib python3-openssl apache2 pulseaudio pulseaudio-utils ffmpeg xvfb xauth openbox locales
)
[ "$mode" = test ] && packages+=("${test_packages[@]}")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if [ "$mode" = run ]; then
  # Only the program and its tools: the tests are built by "test".
  cmake --build "$build" -j "$(nproc)" --target talvo talvo-serverfile
else
  cmake --build "$build" -j "$(nproc)"
fi

case "$mode" in
  run)
    exec "$build/src/app/talvo" "$@"
    ;;
  test)
    export QT_QPA_PLATFORM=offscreen
    # A temporary folder of this run's own: the test servers, the sound server
    # and every test's files live there, so two runs never meet.
    run_tmp="$(mktemp -d "${TMPDIR:-/tmp}/talvo-test.XXXXXX")"
    chmod 755 "$run_tmp"   # the test web server (www-data) reads below it
    export TMPDIR="$run_tmp"
    "$here/scripts/test-env.sh" start
    trap '"$here/scripts/test-env.sh" stop; rm -rf "$run_tmp"' EXIT
    ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"
    ;;
  *)
    echo "usage: $0 run|test [arguments]" >&2
    exit 2
    ;;
esac
