#!/usr/bin/env bash
# Puts the hosts-file rewrite beside grep in one run, on the same generated hosts file:
#   ours: AddDnsToFile + RemoveDNSFromFile (hosts_bench, Google Benchmark, median of repetitions);
#         the removal streams the file into a temporary file and copies that over the hosts file
#         with a flush to the disk and a rename;
#   peer: grep -viF -f <block list> <hosts> > <file>, which streams the same lines out once.
# It prints the times, their ratio and the peak memory (RSS) of both, at two file sizes: the file
# is streamed, so peak memory must not grow with its size.
#
# Usage: bench/hosts/compare.sh [build-dir] [parent-folder]
#   build-dir      a Release build that holds hosts_bench (default: build/release)
#   parent-folder  where the files go, so the file system can be chosen (default: $TMPDIR or /tmp)
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/release}
bench=$(find "$build" -type f -name hosts_bench -perm -u+x | head -n 1)
if [ -z "$bench" ]; then
  echo "hosts_bench not found under $build; configure it with -DCMAKE_BUILD_TYPE=Release" >&2
  exit 1
fi
parent=${2:-${TMPDIR:-/tmp}}
work=$(mktemp -d "$parent/hosts_compare.XXXXXX")
trap 'rm -rf "$work"' EXIT
export TMPDIR=$work  # the rewrite's temporary file lives beside the hosts file
runs=5

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

"$bench" --print_block_list > "$work/entries"
echo "hosts_bench: $bench"
echo "folder:      $(df -T "$work" | awk 'NR == 2 { print $2 " on " $7 }')"
echo "runs:        median of $runs"
printf '\n%9s %10s | %-21s | %-21s | %-13s | %-17s\n' lines bytes "rewrite ms wall/cpu" "grep ms wall/cpu" "ratio wall/cpu" "peak RSS KB ours/grep"

for lines in 100000 500000; do
  hosts=$work/hosts
  "$bench" --write_hosts="$hosts" --lines="$lines"
  bytes=$(stat -c %s "$hosts")

  /usr/bin/time -f %M -o "$work/rss" "$bench" --hosts_file="$hosts" \
    --benchmark_filter=BM_AddDnsToFileThenRemoveDNSFromFile --benchmark_repetitions=$runs \
    --benchmark_report_aggregates_only=true --benchmark_format=csv > "$work/csv" 2> /dev/null
  ours_wall=$(awk -F, '/_median"/ { print $3 }' "$work/csv")
  ours_cpu=$(awk -F, '/_median"/ { print $4 }' "$work/csv")
  ours_rss=$(cat "$work/rss")

  : > "$work/grep_wall"
  : > "$work/grep_cpu"
  for _ in $(seq $runs); do
    # bash's own timer: wall, user and system time of grep alone, in milliseconds.
    { TIMEFORMAT='%3R %3U %3S'; time grep -viF -f "$work/entries" "$hosts" > "$work/grep.out"; } 2> "$work/grep_time"
    awk '{ print $1 * 1000 }' "$work/grep_time" >> "$work/grep_wall"
    awk '{ print ($2 + $3) * 1000 }' "$work/grep_time" >> "$work/grep_cpu"
  done
  /usr/bin/time -f %M -o "$work/rss" grep -viF -f "$work/entries" "$hosts" > "$work/grep.out"
  grep_rss=$(cat "$work/rss")
  grep_wall=$(median < "$work/grep_wall")
  grep_cpu=$(median < "$work/grep_cpu")

  printf '%9d %10d | %9.1f / %9.1f | %9.1f / %9.1f | %5.2f / %5.2f | %8d / %6d\n' \
    "$lines" "$bytes" "$ours_wall" "$ours_cpu" "$grep_wall" "$grep_cpu" \
    "$(awk -v a="$ours_wall" -v b="$grep_wall" 'BEGIN { print a / b }')" \
    "$(awk -v a="$ours_cpu" -v b="$grep_cpu" 'BEGIN { print (b > 0) ? a / b : 0 }')" \
    "$ours_rss" "$grep_rss"
done
echo
echo "The rewrite's wall time includes the flush of the new hosts file to the disk (fsync) and its"
echo "rename, which grep does not do; peak RSS is that of the whole benchmark process."
