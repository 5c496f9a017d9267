#!/bin/sh
# Runs the program given as $1 (with the arguments after it) with a fresh, unlocked keyring on a
# private session bus. Home, runtime and config folders are private too, so a desktop keyring
# is never touched, and the bus starts no installed service (see private_bus.conf): the keyring
# that answers is the one started here.
set -eu
for tool in dbus-run-session dbus-send gnome-keyring-daemon; do
  command -v "$tool" >/dev/null 2>&1 || { echo "with_keyring.sh: $tool is not installed" >&2; exit 1; }
done
config=$(cd "$(dirname "$0")/.." && pwd)/private_bus.conf
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -m 700 "$scratch/home" "$scratch/run"
env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS -u GNOME_KEYRING_CONTROL \
    -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u XDG_CACHE_HOME \
    HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/run" \
  dbus-run-session --config-file="$config" -- sh -c '
    printf %s test-keyring | gnome-keyring-daemon --unlock --components=secrets >/dev/null ||
      { echo "with_keyring.sh: the keyring did not start" >&2; exit 1; }
    # The daemon takes its name on the bus a moment after it returns; nothing would start it
    # for a call that came first.
    tries=0
    until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true"; do
      tries=$((tries + 1))
      [ "$tries" -lt 200 ] || { echo "with_keyring.sh: the keyring did not take its name on the bus" >&2; exit 1; }
      sleep 0.05
    done
    exec "$@"' sh "$@"
