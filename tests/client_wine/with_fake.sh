#!/usr/bin/env bash
# Runs a Windows test executable under Wine against a fresh native fake eQSL service.
#   with_fake.sh FAKE_EQSL TEST_EXE [test arguments...]
set -euo pipefail
fake=$1
shift
[ -x "$fake" ] || { echo "no fake eQSL service at $fake: build the debug preset first" >&2; exit 1; }
out=$(mktemp)
"$fake" --quiet >"$out" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; rm -f "$out"' EXIT
for _ in $(seq 100); do grep -q '^Ctrl+C' "$out" && break; sleep 0.1; done
ca=$(sed -n 's/^ *QUIRAVEL_TEST_CA_FILE=//p' "$out")
map=$(sed -n 's/^ *QUIRAVEL_TEST_CONNECT_TO=//p' "$out")
control=$(sed -n 's/^Control port.*127\.0\.0\.1://p' "$out")
[ -n "$ca" ] && [ -n "$map" ] && [ -n "$control" ] || { cat "$out" >&2; echo "the fake eQSL service did not start" >&2; exit 1; }
# Wine reads a Unix path as one on the current drive; the Windows form works whatever that is.
# The test steers the fake's faults through its control port.
QUIRAVEL_TEST_CA_FILE=$(winepath -w "$ca" 2>/dev/null) QUIRAVEL_TEST_CONNECT_TO=$map \
  QUIRAVEL_FAKE_CONTROL_PORT=$control wine "$@"
