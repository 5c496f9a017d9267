#!/usr/bin/env bash
# Builds bench_adif_import (optimised), installs the peer parser adif-parser-ts with npm into a
# temporary folder, and runs both on the same generated 200,000-contact logs (three kinds).
#   bench/run_adif_import.sh [build dir]     (default: build/bench, the "bench" preset's folder)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/bench}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUIRAVEL_TESTS=OFF -DQUIRAVEL_BENCH=ON >/dev/null
ninja -C "$build" bench_adif_import >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && npm init -y >/dev/null && npm install --silent --no-audit --no-fund adif-parser-ts@0.7.7 >/dev/null)
cp "$root/bench/adif_import_peer.js" "$work/"

"$build/bench/bench_adif_import" --dir "$work" --peer "$work/adif_import_peer.js"
