// RenderShade in every style at the main dialog's client size and at full HD, each beside a
// memset of the same surface's pixel bytes: the cheapest possible fill of that buffer, as the
// yardstick for the generator's cost. bench/shade/compare.sh prints the ratios.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "controls/ShadeNoise.h"
#include "controls/ShadeRender.h"

namespace {

constexpr struct { int width, height; } kSizes[] = {{515, 346}, {1920, 1080}};

constexpr const char* kStyleNames[] = {"Grain",      "Diagonal",      "Vertical",
                                       "Horizontal", "VerticalBevel", "HorizontalBevel",
                                       "Cushion",    "Barrel",        "Brushed"};

void RenderShadeBench(benchmark::State& state, ShadeStyle style, int width, int height,
                      CShadeNoise::Vectors widest) {
  CShadeNoise::SetWidestVectors(widest);
  CShadeDib dib;
  for (auto _ : state) {
    RenderShade(dib, style, width, height);
    benchmark::DoNotOptimize(dib.PixelData());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * dib.Header().biSizeImage);
  CShadeNoise::SetWidestVectors(CShadeNoise::Vectors::Avx512);
}

void MemsetBench(benchmark::State& state, int width, int height) {
  CShadeDib dib;
  if (dib.Create(width, height, 8) == nullptr) {
    state.SkipWithError("no surface");
    return;
  }
  int value = 0;
  for (auto _ : state) {
    std::memset(dib.PixelData(), ++value & 0xFF, dib.Header().biSizeImage);
    benchmark::DoNotOptimize(dib.PixelData());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * dib.Header().biSizeImage);
}

bool HasAvx512() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  return __builtin_cpu_supports("avx512bw");
#else
  return false;
#endif
}

int RegisterAll() {
  char name[64];
  for (const auto& size : kSizes) {
    std::snprintf(name, sizeof name, "Memset/%dx%d", size.width, size.height);
    benchmark::RegisterBenchmark(name, MemsetBench, size.width, size.height);
    for (int style = Grain; style <= Brushed; ++style) {
      std::snprintf(name, sizeof name, "RenderShade/%s/%dx%d", kStyleNames[style], size.width, size.height);
      benchmark::RegisterBenchmark(name, RenderShadeBench, static_cast<ShadeStyle>(style), size.width,
                                   size.height, CShadeNoise::Vectors::Avx512);
    }
    // On a processor with AVX-512, each style once more as a processor with AVX2 alone runs it.
    if (HasAvx512()) {
      for (int style = Grain; style <= Brushed; ++style) {
        std::snprintf(name, sizeof name, "RenderShade/%s-AVX2/%dx%d", kStyleNames[style], size.width,
                      size.height);
        benchmark::RegisterBenchmark(name, RenderShadeBench, static_cast<ShadeStyle>(style), size.width,
                                     size.height, CShadeNoise::Vectors::Avx2);
      }
    }
  }
  return 0;
}

const int kRegistered = RegisterAll();

}  // namespace

BENCHMARK_MAIN();
