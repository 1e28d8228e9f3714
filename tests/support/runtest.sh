#!/usr/bin/env bash
# Runs one test program for ctest (cmake/Talvo.cmake, talvo_test) and passes
# on all it prints. A run that passed but skipped a case ends with 77, which
# ctest shows as "Skipped" (SKIP_RETURN_CODE): a case that did not run never
# hides in a green run. A failure stays a failure, skipped cases or not.
#   runtest.sh PROGRAM [ARGUMENT...]
set -u
log="$(mktemp)" || exit 1
trap 'rm -f "$log"' EXIT
"$@" 2>&1 | tee "$log"
rc=${PIPESTATUS[0]}
if [ "$rc" -eq 0 ] && grep -q '^SKIP   : ' "$log"; then
  echo "runtest.sh: $(grep -c '^SKIP   : ' "$log") case(s) skipped; shown to ctest as a skipped test" >&2
  exit 77
fi
exit "$rc"
