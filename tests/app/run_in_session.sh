#!/bin/sh
# Runs the accessibility test of PROGRAM in namespaces of its own (user, mount, network), with an
# /etc of their own (tests/support/private_etc.sh): the test's hosts file and a name-service setting
# that reads only it, so that the program's edit and the resolver that checks it touch nothing
# outside. The X server, the D-Bus session and the accessibility bus are the test's own, started
# inside, so that their peers are the same namespace's root.
# Usage: run_in_session.sh PROGRAM SCRIPT
set -eu
program=$1 script=$2
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
  # As root, the namespace's root could write the real system: run as nobody instead.
  dir=$(mktemp -d)
  chmod 755 "$dir"
  chown nobody "$dir"
  exec setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME="$dir" TMPDIR="$dir" "$0" "$@"
fi
private_etc="$(cd "$(dirname "$0")/../support" && pwd)/private_etc.sh"
dir=$(mktemp -d "${TMPDIR:-/tmp}/a11y-e2e.XXXXXX")
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/etc"
printf '127.0.0.1\tlocalhost\n::1\tlocalhost ip6-localhost\n' > "$dir/hosts"
printf 'hosts: files\n' > "$dir/nsswitch.conf"
unshare -rmn sh "$private_etc" "$dir" rw sh -s "$dir" "$program" "$script" <<'INNER'
set -eu
dir=$1 program=$2 script=$3
ip link set lo up 2>/dev/null || true
unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS NO_AT_BRIDGE
export XDG_RUNTIME_DIR="$dir/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
exec dbus-run-session -- /usr/bin/python3 "$script" "$program"
INNER
