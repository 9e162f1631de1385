#!/bin/sh
# Runs the accessibility test of PROGRAM in namespaces of its own (user, mount, network): /etc is a
# folder of the namespace whose entries lead to the real ones, with the test's own hosts file and a
# name-service setting that reads only it, so that the program's edit and the resolver that checks
# it touch nothing outside. The X server, the D-Bus session and the accessibility bus are the
# test's own, started inside, so that their peers are the same namespace's root.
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
dir=$(mktemp -d "${TMPDIR:-/tmp}/a11y-e2e.XXXXXX")
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/etc"
printf '127.0.0.1\tlocalhost\n::1\tlocalhost ip6-localhost\n' > "$dir/hosts"
printf 'hosts: files\n' > "$dir/nsswitch.conf"
unshare -rmn sh -s "$dir" "$program" "$script" <<'INNER'
set -eu
dir=$1 program=$2 script=$3
mount --rbind /etc "$dir/etc"
mount -t tmpfs tmpfs /etc
for entry in "$dir"/etc/* "$dir"/etc/.[!.]*; do
  if [ -e "$entry" ] || [ -L "$entry" ]; then ln -s "$entry" /etc/; fi
done
rm /etc/hosts /etc/nsswitch.conf
touch /etc/hosts /etc/nsswitch.conf
mount --bind "$dir/hosts" /etc/hosts
mount --bind "$dir/nsswitch.conf" /etc/nsswitch.conf
for cache in /run/nscd /var/run/nscd; do
  if [ -d "$cache" ]; then mount -t tmpfs none "$cache"; fi
done
# The program keeps its edit lock and journals below /var/lib: a folder of the namespace's own.
mount -t tmpfs -o mode=0755 tmpfs /var/lib
ip link set lo up 2>/dev/null || true
unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS NO_AT_BRIDGE
export XDG_RUNTIME_DIR="$dir/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
exec dbus-run-session -- /usr/bin/python3 "$script" "$program"
INNER
