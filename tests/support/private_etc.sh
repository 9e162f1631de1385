#!/bin/sh
# Gives COMMAND an /etc of its own, then runs it: for a shell started as root of new user and mount
# namespaces (unshare -rm, with -n for no network), so that the program under test may edit the
# hosts file, and the resolver read it, without touching the machine's.
#  - /etc becomes a tmpfs whose entries lead to the real ones, so that the program may write beside
#    the hosts file as it does on a real system where it runs as root; DIR/etc, an empty folder,
#    is where the real /etc stays reachable;
#  - DIR/hosts is /etc/hosts (read-only when MODE is "ro"), and DIR/nsswitch.conf, where DIR has
#    one, /etc/nsswitch.conf;
#  - a name service cache would answer from the real files, so its socket folder is hidden;
#  - /var/lib, where the program keeps its edit lock and journals, is a tmpfs of the namespace's own.
# Usage: private_etc.sh DIR MODE COMMAND [ARG...]   (MODE: rw or ro). Exits 97 when a step fails.
dir=$1 mode=$2
shift 2
mount --rbind /etc "$dir/etc" && mount -t tmpfs tmpfs /etc || exit 97
for entry in "$dir"/etc/* "$dir"/etc/.[!.]*; do
  if [ -e "$entry" ] || [ -L "$entry" ]; then ln -s "$entry" /etc/ || exit 97; fi
done
rm /etc/hosts && touch /etc/hosts && mount --bind "$dir/hosts" /etc/hosts || exit 97
if [ "$mode" = ro ]; then mount -o remount,bind,ro /etc/hosts || exit 97; fi
if [ -e "$dir/nsswitch.conf" ]; then
  rm /etc/nsswitch.conf && touch /etc/nsswitch.conf || exit 97
  mount --bind "$dir/nsswitch.conf" /etc/nsswitch.conf || exit 97
fi
for cache in /run/nscd /var/run/nscd; do
  if [ -d "$cache" ]; then mount -t tmpfs none "$cache" || exit 97; fi
done
mount -t tmpfs -o mode=0755 tmpfs /var/lib || exit 97
exec "$@"
