#!/bin/sh
# Runs the program given as $1 (with the arguments after it) on a private bus that stands in
# for the system bus, so a test can play logind without touching the real one. The bus starts
# no installed service (see private_bus.conf).
set -eu
command -v dbus-run-session >/dev/null 2>&1 || { echo "with_private_bus.sh: dbus-run-session is not installed" >&2; exit 1; }
config=$(dirname "$0")/../private_bus.conf
exec env -u DBUS_SESSION_BUS_ADDRESS -u DBUS_SYSTEM_BUS_ADDRESS \
  dbus-run-session --config-file="$config" -- sh -c 'DBUS_SYSTEM_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS" exec "$@"' sh "$@"
