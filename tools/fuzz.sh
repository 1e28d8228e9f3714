#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer and the address and
# undefined-behaviour sanitizers in their own build folder, and runs each for
# the given time. Inputs that crash a target are kept under
# build-fuzz/findings/<target>/; copy each into fuzz/corpus/<target>/ once
# its fault is mended, so that the tests replay it from then on.
#
#   tools/fuzz.sh [seconds per target, 60] [target names ...]
#
# Needs clang and libclang-rt-dev (Debian).
set -uo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
shift || true
build="$here/build-fuzz"
all=(listing filekind language settings listfiles serverfile rxdecoder varicode demodulator picture)
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all[@]}")

flags="-g -O1 -fno-omit-frame-pointer -fsanitize=address,undefined -fsanitize=fuzzer-no-link"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DTALVO_FUZZ_ENGINE=ON >/dev/null || exit 1
cmake --build "$build" -j "${FUZZ_JOBS:-4}" --target "${targets[@]/#/fuzz_}" || exit 1

export ASAN_OPTIONS="detect_leaks=0:allocator_may_return_null=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen
summary=()
for t in "${targets[@]}"; do
  work="$build/corpus/$t"
  findings="$build/findings/$t"
  mkdir -p "$work" "$findings"
  log="$build/fuzz-$t.log"
  # New inputs go to the work folder; the seeds are read from the project.
  "$build/fuzz/fuzz_$t" "$work" "$here/fuzz/corpus/$t" \
    -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$findings/" -print_final_stats=1 >"$log" 2>&1
  status=$?
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
  found=$(find "$findings" -type f | wc -l)
  summary+=("$t: ${seconds} s, ${runs:-?} runs, exit $status, $found finding(s)")
  echo "${summary[-1]}"
done
echo
echo "Summary (logs in $build/fuzz-<target>.log):"
printf '  %s\n' "${summary[@]}"
