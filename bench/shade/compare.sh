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

# Median rows only: name is e.g. "RenderShade/Barrel/1920x1080_median"; columns are name,
# iterations, real_time, cpu_time, time_unit, ...
echo "$csv" | awk -F, '
  function ns(t, unit) { return unit == "ms" ? t * 1e6 : unit == "us" ? t * 1e3 : unit == "s" ? t * 1e9 : t }
  $1 ~ /_median"?$/ {
    name = $1; gsub(/"/, "", name); sub(/_median$/, "", name)
    n = split(name, part, "/")
    size = part[n]
    t = ns($4, $5)
    if (!(size in seen)) { seen[size] = 1; order[++sizes] = size }
    if (part[1] == "Memset") memset[size] = t
    else { styles[size] = styles[size] " " part[2]; render[size, part[2]] = t }
  }
  END {
    for (k = 1; k <= sizes; ++k) {
      size = order[k]
      printf "%s: memset %.1f us\n", size, memset[size] / 1e3
      printf "  %-16s %12s %10s\n", "style", "time (us)", "x memset"
      m = split(substr(styles[size], 2), list, " ")
      for (i = 1; i <= m; ++i) {
        t = render[size, list[i]]
        printf "  %-16s %12.1f %10.1f\n", list[i], t / 1e3, t / memset[size]
      }
    }
  }'
