#!/usr/bin/env bash
# Puts the optimised program's start-up beside xmessage's (x11-utils) in one run on a private Xvfb.
# Each run starts the program, waits until its window is mapped and painted, presses Escape and
# waits until it has ended; then the same for xmessage, closed by Return on its default button.
# Both are started the same way: inside unshare -rmn (user, mount and network namespaces) with a
# private /etc/hosts and /etc/nsswitch.conf bind-mounted, so that nothing on the machine changes and
# no request leaves it (the program's update check finds no network).
#
# Printed, as medians of the runs: wall time from the start to the painted window and from the key
# to the end, CPU time (user + system) and peak memory (maximum RSS) of the whole life of each
# program, and the ratios program / xmessage.
#
# Usage: bench/startup/compare.sh [build-dir] [runs]
#   build-dir  a Release build holding app/corvane-blocker and bench/startup/{paint_wait,run_measured}
#              (default: build/release)
#   runs       runs of each program (default: 10)
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/release}
runs=${2:-10}
program=$build/app/corvane-blocker
paint_wait=$build/bench/startup/paint_wait
run_measured=$build/bench/startup/run_measured
for tool in "$program" "$paint_wait" "$run_measured"; do
  if [ ! -x "$tool" ]; then
    echo "$tool not found; build corvane-blocker, paint_wait and run_measured in a Release tree" >&2
    exit 1
  fi
done
for tool in Xvfb xdotool xmessage unshare; do
  command -v "$tool" > /dev/null || { echo "$tool is missing: run scripts/setup" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/startup_compare.XXXXXX")
xvfb=
cleanup() {
  if [ -n "$xvfb" ]; then kill "$xvfb" 2> /dev/null || true; wait "$xvfb" 2> /dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

printf '127.0.0.1\tlocalhost\n::1\tlocalhost ip6-localhost ip6-loopback\n' > "$work/hosts"
echo 'hosts: files' > "$work/nsswitch.conf"
cat > "$work/start.sh" << 'EOF'
dir=$1; shift
mount --bind "$dir/hosts" /etc/hosts && mount --bind "$dir/nsswitch.conf" /etc/nsswitch.conf || exit 97
exec "$@"
EOF

# The server picks a free display itself and names it once it accepts connections.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3> "$work/display" > /dev/null 2>&1 &
xvfb=$!
for _ in $(seq 200); do
  [ -s "$work/display" ] && break
  sleep 0.05
done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
DISPLAY=:$(head -n 1 "$work/display")
export DISPLAY
xdotool mousemove 5 5

now_ns() { date +%s%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# run_one NAME TITLE KEY COMMAND...: one start, paint, key and end; appends "paint_ms exit_ms
# cpu_ms rss_kib" to $work/NAME.
run_one() {
  local name=$1 title=$2 key=$3
  shift 3
  local start window painted pressed ended
  start=$(now_ns)
  unshare -rmn sh "$work/start.sh" "$work" "$run_measured" "$work/usage" "$@" > /dev/null 2> "$work/stderr" &
  local pid=$!
  if ! read -r window painted < <("$paint_wait" "$title" 30); then
    echo "$name: no painted window titled \"$title\"" >&2
    cat "$work/stderr" >&2
    kill "$pid" 2> /dev/null || true
    exit 1
  fi
  xdotool windowfocus --sync "$window" key "$key"
  pressed=$(now_ns)
  if ! wait "$pid"; then
    echo "$name: ended with a failure" >&2
    cat "$work/stderr" >&2
    exit 1
  fi
  ended=$(now_ns)
  read -r user_us system_us rss_kib < "$work/usage"
  echo "$(( (painted - start) / 1000 )) $(( (ended - pressed) / 1000 )) $(( user_us + system_us )) $rss_kib" |
    awk '{ printf "%.1f %.1f %.1f %d\n", $1 / 1000, $2 / 1000, $3 / 1000, $4 }' >> "$work/$name"
}

# The two take turns, so that whatever else the machine does weighs on both alike.
: > "$work/program"
: > "$work/xmessage"
for _ in $(seq "$runs"); do
  run_one program "Corvane Blocker - www.quenfort.com" Escape "$program"
  run_one xmessage xmessage Return xmessage -default okay "Corvane Blocker start-up peer: press Return"
done

column_median() { awk -v c="$2" '{ print $c }' "$work/$1" | median; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0) ? a / b : 0 }'; }

echo "program:  $program"
echo "peer:     $(command -v xmessage) (x11-utils)"
echo "display:  Xvfb $DISPLAY, 1024x768x24, no window manager"
echo "runs:     $runs of each, medians"
echo
printf '%-10s | %14s | %14s | %12s | %13s\n' "" "to painted ms" "key to end ms" "CPU ms u+s" "peak RSS MiB"
for name in program xmessage; do
  printf '%-10s | %14.1f | %14.1f | %12.1f | %13.1f\n' "$name" "$(column_median "$name" 1)" \
    "$(column_median "$name" 2)" "$(column_median "$name" 3)" \
    "$(awk -v k="$(column_median "$name" 4)" 'BEGIN { print k / 1024 }')"
done
printf '%-10s | %14s | %14s | %12s | %13s\n' "ratio" \
  "$(ratio "$(column_median program 1)" "$(column_median xmessage 1)")" \
  "$(ratio "$(column_median program 2)" "$(column_median xmessage 2)")" \
  "$(ratio "$(column_median program 3)" "$(column_median xmessage 3)")" \
  "$(ratio "$(column_median program 4)" "$(column_median xmessage 4)")"
cpu_ratio=$(ratio "$(column_median program 3)" "$(column_median xmessage 3)")
peak_mib=$(awk -v k="$(column_median program 4)" 'BEGIN { printf "%.1f", k / 1024 }')
echo
echo "aim: CPU time within 1.5x of xmessage's, peak memory under 16 MiB"
awk -v r="$cpu_ratio" -v m="$peak_mib" 'BEGIN {
  printf "     CPU %s (%.2fx), memory %s (%.1f MiB)\n", (r <= 1.5) ? "met" : "not met", r,
    (m < 16) ? "met" : "not met", m }'
echo "CPU time and peak memory cover each program's whole life, from its start to its end after the key."
