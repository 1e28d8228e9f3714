#!/usr/bin/env bash
# Services shared by the whole test run (each test starts its own FTP and web
# servers). "start" brings them up, "stop" ends what "start" began.
set -uo pipefail
state="${TMPDIR:-/tmp}/talvo-test-env"
mkdir -p "$state"
case "${1:-}" in
  start)
    ;;
  stop)
    ;;
esac
exit 0
