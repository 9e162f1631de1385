#!/usr/bin/env bash
# Runs the shade benchmark and prints, per size and style, RenderShade's time over the time of a
# memset of the same pixel buffer measured in the same run. Times are CPU times (medians of five
# repetitions), which other work on a shared machine disturbs less than wall-clock times. The
# repetitions of all benchmarks run interleaved in a random order, so that a spell of load on the
# machine falls on the memset and on the styles alike rather than on whichever ran during it.
# Usage: bench/shade/compare.sh [path to shade_bench]   (default: build/release/bench/shade/shade_bench)
set -euo pipefail
cd "$(dirname "$0")/../.."
bin=${1:-build/release/bench/shade/shade_bench}
[ -x "$bin" ] || { echo "no benchmark binary at $bin (build the release tree first)" >&2; exit 1; }

csv=$("$bin" --benchmark_format=csv --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
      --benchmark_min_time=0.2 --benchmark_enable_random_interleaving=true 2>/dev/null)

# The benchmarks in the order they were registered, which the report keeps.
registered=$("$bin" --benchmark_list_tests 2>/dev/null)

# Median rows only: name is e.g. "RenderShade/Barrel/1920x1080_median"; columns are name,
# iterations, real_time, cpu_time, time_unit, ...
echo "$csv" | awk -F, -v registered="$registered" '
  function ns(t, unit) { return unit == "ms" ? t * 1e6 : unit == "us" ? t * 1e3 : unit == "s" ? t * 1e9 : t }
  $1 ~ /_median"?$/ {
    name = $1; gsub(/"/, "", name); sub(/_median$/, "", name)
    time[name] = ns($4, $5)
  }
  END {
    count = split(registered, names, "\n")
    for (i = 1; i <= count; ++i) {
      split(names[i], part, "/")
      size = part[3] != "" ? part[3] : part[2]
      if (!(size in seen)) { seen[size] = 1; order[++sizes] = size }
    }
    for (k = 1; k <= sizes; ++k) {
      size = order[k]
      memset = time["Memset/" size]
      printf "%s: memset %.1f us\n", size, memset / 1e3
      printf "  %-22s %12s %10s\n", "style", "time (us)", "x memset"
      for (i = 1; i <= count; ++i) {
        n = split(names[i], part, "/")
        if (part[1] != "RenderShade" || part[n] != size || !(names[i] in time)) continue
        printf "  %-22s %12.1f %10.1f\n", part[2], time[names[i]] / 1e3, time[names[i]] / memset
      }
    }
  }'
