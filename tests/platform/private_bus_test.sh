#!/bin/sh
# The private bus that the wrapper given as $1 makes starts no service installed on the
# machine: a desktop portal that the standard session service directories would find (here one
# under XDG_DATA_HOME and one under XDG_DATA_DIRS, where a desktop installs its own) is not
# started when its name is called; the call fails at once as a name nobody provides.
set -eu
wrapper=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for where in home dirs; do
  mkdir -p "$scratch/$where/dbus-1/services"
  cat >"$scratch/$where/dbus-1/services/org.freedesktop.portal.Desktop.service" <<SERVICE
[D-BUS Service]
Name=org.freedesktop.portal.Desktop
Exec=/usr/bin/touch $scratch/started-from-$where
SERVICE
done
status=0
XDG_DATA_HOME="$scratch/home" XDG_DATA_DIRS="$scratch/dirs:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}" \
  "$wrapper" dbus-send --session --print-reply --reply-timeout=20000 --dest=org.freedesktop.portal.Desktop \
  /org/freedesktop/portal/desktop org.freedesktop.DBus.Peer.Ping >"$scratch/answer" 2>&1 || status=$?
for started in "$scratch"/started-from-*; do
  if [ -e "$started" ]; then
    echo "private_bus_test.sh: the private bus started the service found under ${started##*-from-}" >&2
    exit 1
  fi
done
if [ "$status" -eq 0 ] || ! grep -q ServiceUnknown "$scratch/answer"; then
  echo "private_bus_test.sh: the call did not fail as a name nobody provides:" >&2
  cat "$scratch/answer" >&2
  exit 1
fi
