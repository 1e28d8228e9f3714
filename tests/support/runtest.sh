#!/usr/bin/env bash
# Runs one test program for ctest (cmake/Talvo.cmake, talvo_test) and passes
# on all it prints. A run that passed but skipped a case ends with 77, which
# ctest shows as "Skipped" (SKIP_RETURN_CODE): a case that did not run never
# hides in a green run. With TALVO_FAIL_ON_SKIP=1 (CI sets it, .ci/run) a
# skipped case fails the test: a guard that cannot run on the machine is a
# red run, not a note among the passed ones. A failure stays a failure,
# skipped cases or not.
#   runtest.sh PROGRAM [ARGUMENT...]
set -u
log="$(mktemp)" || exit 1
trap 'rm -f "$log"' EXIT
"$@" 2>&1 | tee "$log"
rc=${PIPESTATUS[0]}
if [ "$rc" -eq 0 ] && grep -q '^SKIP   : ' "$log"; then
  skipped=$(grep -c '^SKIP   : ' "$log")
  if [ "${TALVO_FAIL_ON_SKIP:-0}" = 1 ]; then
    echo "runtest.sh: $skipped case(s) skipped; TALVO_FAIL_ON_SKIP=1 makes a skip a failure" >&2
    exit 1
  fi
  echo "runtest.sh: $skipped case(s) skipped; shown to ctest as a skipped test" >&2
  exit 77
fi
exit "$rc"
