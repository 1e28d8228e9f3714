#!/usr/bin/env bash
# Builds the project with the address and undefined-behaviour sanitizers in
# its own build folder (build-sanitize/) and runs the tests there: the whole
# suite, or with --fuzz only the fuzz corpus replays (each target's corpus
# through the parsers, and the round trips of the formats that have a writer).
# Any report of either sanitizer fails the test that caused it.
#
#   tools/sanitize.sh [--fuzz] [--build-only] [ctest arguments ...]
#
# SANITIZE_JOBS sets the build's parallel jobs (default 3): the build is
# heavy; SANITIZE_TEST_JOBS sets how many tests run at once (default the same).
set -uo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${SANITIZE_BUILD_DIR:-$here/build-sanitize}"
jobs="${SANITIZE_JOBS:-3}"
only_fuzz=0
build_only=0
while [ $# -gt 0 ]; do
  case "$1" in
    --fuzz) only_fuzz=1 ;;
    --build-only) build_only=1 ;;
    *) break ;;
  esac
  shift
done

flags="-g -O1 -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=undefined"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DTALVO_TEST_TIMEOUT_SCALE=4 >/dev/null || exit 1
if [ $only_fuzz -eq 1 ]; then
  targets=$(sed -n 's/^talvo_fuzz(\([a-z_]*\) .*/fuzz_\1/p' "$here/fuzz/CMakeLists.txt")
  # shellcheck disable=SC2086
  cmake --build "$build" -j "$jobs" --target $targets || exit 1
else
  cmake --build "$build" -j "$jobs" || exit 1
fi
[ $build_only -eq 1 ] && exit 0

# Leaks are not looked for: Qt's and the sound libraries' one-off start-up
# allocations would bury everything else.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen
# Qt Test's own limit per test function, stretched like CTest's (above).
export QTEST_FUNCTION_TIMEOUT=1200000
run_tmp="$(mktemp -d "${TMPDIR:-/tmp}/talvo-sanitize.XXXXXX")"
chmod 755 "$run_tmp"   # the test web server (www-data) reads below it
export TMPDIR="$run_tmp"
if [ $only_fuzz -eq 1 ]; then
  ctest --test-dir "$build" --output-on-failure -j "${SANITIZE_TEST_JOBS:-$jobs}" -R '^fuzz_' "$@"
  status=$?
else
  "$here/scripts/test-env.sh" start
  ctest --test-dir "$build" --output-on-failure -j "${SANITIZE_TEST_JOBS:-$jobs}" "$@"
  status=$?
  "$here/scripts/test-env.sh" stop
fi
rm -rf "$run_tmp"
exit $status
