#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "controls/ShadeNoise.h"
#include "controls/ShadeRender.h"
#include "platform/win32/crt/crt.h"

namespace {

// ---------------------------------------------------------------------------------------------
// A straightforward rendering to compare with: one rand() per noise value, drawn while visiting
// the pixels in the order each style visits them. Pixels are returned bottom row first, W per row.

int Cube(int v) { return ((v * v * v) / 128) / 128; }
int Noise() { return rand() / 2047 - 8; }

std::vector<int> ReferencePixels(int style, int W, int H) {
  std::vector<int> px(static_cast<std::size_t>(W) * H, 0);
  auto at = [&](int r, int j) -> int& { return px[static_cast<std::size_t>(r) * W + j]; };
  auto forRows = [&](auto value) {
    for (int r = 0; r < H; ++r)
      for (int j = 0; j < W; ++j) at(r, j) = value(r, j);
  };
  auto forColumns = [&](auto value) {
    for (int j = 0; j < W; ++j)
      for (int r = 0; r < H; ++r) at(r, j) = value(r, j);
  };
  auto D = [&](int r) { return (255 * r) / H - 127; };
  auto F = [&](int j) { return (255 * (W - j)) / W - 127; };

  switch (style) {
    case 1:
      forRows([&](int r, int j) { return 8 + (119 * r) / H + (119 * (W - j)) / W + Noise(); });
      break;
    case 2:
      forRows([&](int r, int) { return (239 * r) / H + 8 + Noise(); });
      break;
    case 3:
      forColumns([&](int, int j) { return (239 * (W - j)) / W + 8 + Noise(); });
      break;
    case 4:
      forRows([&](int r, int) { return (Cube(D(r)) * 120) / 128 + 128 + Noise(); });
      break;
    case 5:
      forColumns([&](int, int j) { return std::min((Cube(F(j)) * 120) / 128 + 128, 247) + Noise(); });
      break;
    case 6:
      forRows([&](int r, int j) {
        return std::clamp(((Cube(F(j)) + Cube(D(r))) * 120) / 128 + 128, 8, 247) + Noise();
      });
      break;
    case 7: {
      forRows([&](int r, int) { return (Cube(D(r)) * 112) / 128 + 128 + Noise(); });
      const int b = std::min(W / 6, 16);
      const int q = std::max((H * H) / 4, 1);  // a one-row picture is drawn as if q were 1
      for (int r = 0; r < H; ++r) {
        const int t = r - H / 2;
        const int L = (b * t * t) / q + W / 2 - b;
        for (int j = 0; j < W; ++j) {
          const int u = j - W / 2;
          if (u > L) at(r, j) = (128 * (W - j)) / b + 8;
          if (L + u < 0) at(r, j) = 247 - (128 * j) / b;
          at(r, j) += Noise();
        }
      }
      break;
    }
    case 8: {
      auto putPixel = [&](int x, int y, int v) {
        if (x >= 0 && y >= 0 && x < W && y < H) at(H - 1 - y, x) = v;
      };
      const int xd = 32767 / W, yd = 32767 / H, ld = 32767 / std::min(W, H);
      for (int s = 0; s < 200; ++s) {
        const int x0 = rand() / xd;
        const int y0 = rand() / yd;
        const int half = (rand() / ld) / 2;
        const int v = rand() / 819;
        for (int i = 0; i < half; ++i) {
          if (x0 - i > 0 && y0 + i < H) putPixel(x0 - i, y0 + i, v);
          if (x0 + i < W && y0 - i > 0) putPixel(W - x0 + i, y0 - i, v);
        }
      }
      forRows([&](int r, int j) { return at(r, j) + (99 * (W - j)) / W + (99 * r) / H + rand() / 2047; });
      break;
    }
    default:
      forRows([&](int, int) { return rand() / 2047 + 120; });
      break;
  }
  return px;
}

std::vector<int> PixelsOf(const CShadeDib& dib) {
  std::vector<int> px;
  for (int r = 0; r < dib.Height(); ++r) {
    const BYTE* row = dib.PixelData() + static_cast<std::size_t>(r) * dib.Stride();
    px.insert(px.end(), row, row + dib.Width());
  }
  return px;
}

struct Rendered {
  std::vector<int> pixels;
  int nextRand;  // what rand() gives right after: where the sequence was left
};

Rendered RenderFrom(unsigned seed, ShadeStyle style, int W, int H) {
  srand(seed);
  CShadeDib dib;
  RenderShade(dib, style, W, H);
  return {PixelsOf(dib), rand()};
}

Rendered ReferenceFrom(unsigned seed, int style, int W, int H) {
  srand(seed);
  std::vector<int> px = ReferencePixels(style, W, H);
  return {px, rand()};
}

// The value that the index-th call of rand() after srand(seed) returns.
int RandAt(unsigned seed, std::size_t index) {
  srand(seed);
  for (std::size_t i = 0; i < index; ++i) rand();
  return rand();
}

// Following the runtime's generator is on by default; tests also run with every value drawn
// through rand.
class FollowingSwitch {
 public:
  explicit FollowingSwitch(bool allowed) { CShadeNoise::SetFollowingAllowed(allowed); }
  ~FollowingSwitch() { CShadeNoise::SetFollowingAllowed(true); }
};

// The generator is followed with the widest vector instructions the processor has; tests also run
// with each narrower kind, so that every kernel this processor can run is checked. Where the
// processor lacks a kind, the next narrower one runs in its place.
using Vectors = CShadeNoise::Vectors;
constexpr Vectors kEveryVectors[] = {Vectors::Portable, Vectors::Avx2, Vectors::Avx512};
const char* NameOf(Vectors vectors) {
  return vectors == Vectors::Portable ? "portable" : vectors == Vectors::Avx2 ? "AVX2" : "AVX-512";
}

class VectorsSwitch {
 public:
  explicit VectorsSwitch(Vectors widest) { CShadeNoise::SetWidestVectors(widest); }
  ~VectorsSwitch() { CShadeNoise::SetWidestVectors(Vectors::Avx512); }
};

// Every way of drawing the noise: following the generator with each kind of vector instructions,
// and one value at a time through rand.
struct Way {
  bool following;
  Vectors vectors;
};
constexpr Way kEveryWay[] = {
    {true, Vectors::Avx512}, {true, Vectors::Avx2}, {true, Vectors::Portable}, {false, Vectors::Avx512}};

std::string NameOf(const Way& way) {
  return way.following ? std::string("generator followed, up to ") + NameOf(way.vectors) : "one by one";
}

// ---------------------------------------------------------------------------------------------

TEST(ShadeRender, EveryStyleDrawsTheNoiseInItsOrder) {
  // Widths of whole blocks of 64 values, of blocks and a rest, and below one block.
  const SIZE sizes[] = {{37, 23}, {64, 3}, {130, 2}, {128, 4}, {5, 3}, {1, 1}, {2, 1}, {1, 9}, {7, 1}};
  for (const Way& way : kEveryWay) {
    FollowingSwitch allow(way.following);
    VectorsSwitch kernels(way.vectors);
    for (int style = 0; style <= 8; ++style) {
      for (const SIZE& size : sizes) {
        SCOPED_TRACE(testing::Message()
                     << "style " << style << ", " << size.cx << "x" << size.cy << ", " << NameOf(way));
        const unsigned seed = 1000u + static_cast<unsigned>(style * 31 + size.cx);
        const Rendered got = RenderFrom(seed, static_cast<ShadeStyle>(style), size.cx, size.cy);
        const Rendered want = ReferenceFrom(seed, style, size.cx, size.cy);
        EXPECT_EQ(got.pixels, want.pixels);
        EXPECT_EQ(got.nextRand, want.nextRand);
      }
    }
  }
}

// Large pictures, whose rows cross the generator's 65536-value periods at every place in a row:
// full HD, the main dialog's size, and an odd width.
TEST(ShadeRender, FullScreenBarrelMatchesTheStraightforwardLoop) {
  const struct {
    unsigned seed;
    int width, height;
  } cases[] = {{7, 1920, 1080}, {11, 515, 346}, {0x80000000u, 333, 401}};
  for (const auto& c : cases) {
    const Rendered want = ReferenceFrom(c.seed, Barrel, c.width, c.height);
    for (Vectors vectors : kEveryVectors) {
      SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << ", " << NameOf(vectors));
      VectorsSwitch kernels(vectors);
      const Rendered got = RenderFrom(c.seed, Barrel, c.width, c.height);
      EXPECT_EQ(got.pixels, want.pixels);
      EXPECT_EQ(got.nextRand, want.nextRand);
    }
  }
}

// The state of the runtime's generator can sit anywhere, its unseen top bit included.
TEST(ShadeRender, NoiseFollowsTheRuntimeFromAnyState) {
  const unsigned seeds[] = {0u, 1u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0x12345678u, 0xDEADBEEFu};
  for (unsigned seed : seeds) {
    SCOPED_TRACE(seed);
    const Rendered got = RenderFrom(seed, Cushion, 41, 17);
    const Rendered want = ReferenceFrom(seed, Cushion, 41, 17);
    EXPECT_EQ(got.pixels, want.pixels);
    EXPECT_EQ(got.nextRand, want.nextRand);
  }
}

TEST(ShadeNoise, HandsOutTheRuntimeSequence) {
  srand(99);
  std::vector<int> want(5000);
  for (int& v : want) v = rand();
  const int after = rand();

  for (const Way& way : kEveryWay) {
    SCOPED_TRACE(NameOf(way));
    const bool following = way.following;
    FollowingSwitch allow(following);
    VectorsSwitch kernels(way.vectors);
    srand(99);
    std::vector<int> next;
    std::vector<BYTE> plain(1000), added(100), addend(100), strided(100), ahead(300);
    for (int i = 0; i < 100; ++i) addend[i] = static_cast<BYTE>(2 * i);
    bool peeked = false;
    {
      CShadeNoise noise(5000);
      EXPECT_EQ(noise.IsFollowing(), following);
      for (int i = 0; i < 5; ++i) next.push_back(noise.Next());           // values 0 to 4
      noise.DrawSteps(plain.data(), plain.size());                        // 5 to 1004
      peeked = noise.PeekSteps(1600, 7, strided.data(), strided.size());  // 1600, 1607, ...
      noise.DrawSteps(added.data(), 40, addend.data(), 3);                // 1005 to 1044
      if (peeked) {
        noise.PeekSteps(3000, 1, ahead.data(), 100);        // 3000 to 3099
        noise.PeekSteps(3100, 1, ahead.data() + 100, 200);  // 3100 to 3299
      }
      noise.DrawSteps(added.data() + 40, 60, addend.data() + 40, 3);  // 1045 to 1104
      next.push_back(noise.Next());                                   // 1105
      noise.Skip(5000 - 1106);
    }
    EXPECT_EQ(rand(), after);

    for (int i = 0; i < 5; ++i) EXPECT_EQ(next[i], want[i]) << i;
    EXPECT_EQ(next[5], want[1105]);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(plain[i], want[5 + i] / 2047) << i;
    for (int i = 0; i < 100; ++i) ASSERT_EQ(added[i], want[1005 + i] / 2047 + 3 + 2 * i) << i;
    EXPECT_EQ(peeked, following);
    if (following) {
      for (int i = 0; i < 100; ++i) ASSERT_EQ(strided[i], want[1600 + 7 * i] / 2047) << i;
      for (int i = 0; i < 300; ++i) ASSERT_EQ(ahead[i], want[3000 + i] / 2047) << i;
    }
  }
}

// Sums of two values a fixed distance apart, as Barrel draws them: read on from a row that ended
// inside a block, after reads that left the two positions at different places in their blocks, and
// over whole blocks.
TEST(ShadeNoise, SumsOfValuesAFixedDistanceApart) {
  constexpr std::size_t kAhead = 1000;
  srand(4321);
  std::vector<int> want(1500);
  for (int& v : want) v = rand() / 2047;
  for (const Way& way : kEveryWay) {
    SCOPED_TRACE(NameOf(way));
    FollowingSwitch allow(way.following);
    VectorsSwitch kernels(way.vectors);
    srand(4321);
    CShadeNoise noise(want.size());
    std::vector<BYTE> peeked(3), first(13), sums(400), ahead(400);
    const bool following = noise.PeekSteps(1013, 1, peeked.data(), peeked.size());  // 1013 to 1015
    noise.DrawSteps(first.data(), first.size());                                    // 0 to 12
    // 13 to 162 with 1013 to 1162: the reader ahead stood three steps on, the other thirteen.
    ASSERT_EQ(noise.DrawStepSums(sums.data(), ahead.data(), 150, kAhead, 5), following);
    if (!following) continue;
    noise.Skip(1);
    // 164 to 313 with 1164 to 1313 from a new start, then 314 to 413 with 1314 to 1413 from the
    // middle of a block.
    ASSERT_TRUE(noise.DrawStepSums(sums.data() + 150, ahead.data() + 150, 150, kAhead, 5));
    ASSERT_TRUE(noise.DrawStepSums(sums.data() + 300, ahead.data() + 300, 100, kAhead, 5));
    for (std::size_t i = 0; i < 400; ++i) {
      const std::size_t at = 13 + i + (i >= 150 ? 1 : 0);
      ASSERT_EQ(ahead[i], want[kAhead + at]) << i;
      ASSERT_EQ(sums[i], want[at] + want[kAhead + at] + 5) << i;
    }
    EXPECT_EQ(noise.Next(), RandAt(4321, 414));
  }
}

// Sums over enough values to be read from tables of the generator's period: both positions cross
// the end of a period (65536 values) inside a row, at different places in their blocks, rows end
// inside blocks, and the further steps alone are asked for only near the row's edges.
TEST(ShadeNoise, SumsAcrossTheGeneratorsPeriods) {
  constexpr std::size_t kTotal = 300000;
  constexpr std::size_t kAhead = 65013;  // the further position crosses 131072 as the first passes 66059
  constexpr std::size_t kEdge = 17;
  srand(2024);
  std::vector<int> want(kTotal);
  for (int& v : want) v = rand() / 2047;
  const std::size_t counts[] = {1000, 45, 31, 32, 300};
  for (const Way& way : kEveryWay) {
    SCOPED_TRACE(NameOf(way));
    FollowingSwitch allow(way.following);
    VectorsSwitch kernels(way.vectors);
    srand(2024);
    CShadeNoise noise(kTotal);
    std::size_t at = 65536 - 40;
    noise.Skip(at);
    for (std::size_t count : counts) {
      SCOPED_TRACE(testing::Message() << count << " from " << at);
      std::vector<BYTE> sums(count), ahead(count, 0xEE);
      if (!noise.DrawStepSums(sums.data(), ahead.data(), count, kAhead, 3, kEdge)) {
        EXPECT_FALSE(way.following);
        break;
      }
      for (std::size_t i = 0; i < count; ++i) {
        ASSERT_EQ(sums[i], want[at + i] + want[at + kAhead + i] + 3) << i;
        if (i < kEdge || i + kEdge >= count) {
          ASSERT_EQ(ahead[i], want[at + kAhead + i]) << i;
        }
      }
      at += count;
    }
    if (!way.following) continue;
    // Every further step, when no edge is named.
    std::vector<BYTE> sums(200), ahead(200);
    ASSERT_TRUE(noise.DrawStepSums(sums.data(), ahead.data(), 200, kAhead));
    for (std::size_t i = 0; i < 200; ++i) {
      ASSERT_EQ(ahead[i], want[at + kAhead + i]) << i;
      ASSERT_EQ(sums[i], want[at + i] + want[at + kAhead + i]) << i;
    }
    EXPECT_EQ(noise.Next(), RandAt(2024, at + 200));
  }
}

// ---------------------------------------------------------------------------------------------

// The Windows 10 button colours: shadow 160, face 240, highlight 255 in every channel.
TEST(ShadeRender, PaletteOfTheWorkedExample) {
  CShadeDib dib;
  RenderShade(dib, Barrel, 4, 4);
  ASSERT_TRUE(dib.HasImage());
  ASSERT_EQ(dib.ColorCount(), 256u);
  const struct { int index, value; } entries[] = {{0, 164}, {64, 202}, {128, 240}, {192, 246}, {255, 254}};
  for (const auto& e : entries) {
    const RGBQUAD& c = dib.ColorTable()[e.index];
    EXPECT_EQ(c.rgbRed, e.value) << e.index;
    EXPECT_EQ(c.rgbGreen, e.value) << e.index;
    EXPECT_EQ(c.rgbBlue, e.value) << e.index;
    EXPECT_EQ(c.rgbReserved, 0) << e.index;
  }
}

TEST(ShadeRender, PaletteRampRunsShadowFaceHighlightPerChannel) {
  CShadeDib dib;
  ASSERT_NE(dib.Create(1, 1, 8), nullptr);
  WriteShadePalette(dib, RGB(250, 200, 100), RGB(120, 60, 30), RGB(0, 10, 20));
  const struct {
    int index, red, green, blue;
  } entries[] = {
      {0, 0, 10, 20},        // the shadow colour
      {64, 60, 35, 25},      // half way to the face
      {127, 119, 59, 29},    // (shadow + 127 face) / 128
      {128, 121, 61, 30},    // written twice; the second loop's (127 face + highlight) / 128 stays
      {255, 250, 200, 100},  // the highlight colour
  };
  for (const auto& e : entries) {
    const RGBQUAD& c = dib.ColorTable()[e.index];
    EXPECT_EQ((std::vector<int>{c.rgbRed, c.rgbGreen, c.rgbBlue}), (std::vector<int>{e.red, e.green, e.blue}))
        << e.index;
  }
}

TEST(ShadeRender, OutOfRangeStylesDrawGrain) {
  const Rendered grain = RenderFrom(5, Grain, 20, 10);
  for (int v : grain.pixels) {
    EXPECT_GE(v, 120);
    EXPECT_LE(v, 136);
  }
  for (int style : {9, -1, 1000}) {
    const Rendered other = RenderFrom(5, static_cast<ShadeStyle>(style), 20, 10);
    EXPECT_EQ(other.pixels, grain.pixels) << style;
  }
}

// Stored value minus the noise that the pixel drew: the style's base.
struct BaseCase {
  const char* name;
  ShadeStyle style;
  int width, height;
  int row, column;         // memory row (0 = bottom) and column
  std::size_t noiseIndex;  // which rand() value after the start is the pixel's (last) noise
  int base;
};

TEST(ShadeRender, StyleBasesAtTheirEdges) {
  const BaseCase cases[] = {
      {"Vertical bottom row", Vertical, 30, 50, 0, 4, 4, 8},
      {"Vertical top row", Vertical, 30, 50, 49, 4, 49 * 30 + 4, 242},
      {"Cushion top-left, clamped from 351", Cushion, 100, 50, 49, 0, 49 * 100, 247},
      {"Cushion bottom-right, clamped from -100", Cushion, 100, 50, 0, 99, 99, 8},
      {"HorizontalBevel left column", HorizontalBevel, 100, 20, 3, 0, 3, 247},
      {"HorizontalBevel right column", HorizontalBevel, 100, 20, 3, 99, 99 * 20 + 3, 17},
      {"Diagonal bottom-right", Diagonal, 40, 30, 0, 39, 39, 8 + 0 + 2},
      // Barrel, 300 x 200, band width 16: at the middle row the light band starts at 247 on the
      // left edge, the dark band ends at (128 * 1) / 16 + 8 = 16 on the right edge. Band pixels
      // keep only the second pass's noise, which starts after the first pass's 60000 values.
      {"Barrel light band, middle row", Barrel, 300, 200, 100, 0, 60000 + 100 * 300, 247},
      {"Barrel light band, last column", Barrel, 300, 200, 100, 15, 60000 + 100 * 300 + 15, 247 - 120},
      {"Barrel dark band, first column", Barrel, 300, 200, 100, 285, 60000 + 100 * 300 + 285, 120 + 8},
      {"Barrel dark band, right edge", Barrel, 300, 200, 100, 299, 60000 + 100 * 300 + 299, 16},
      // On a 60-pixel-wide picture the band is 10 wide.
      {"Barrel 60 wide, light band end", Barrel, 60, 40, 20, 9, 2400 + 20 * 60 + 9, 247 - 115},
  };
  for (const BaseCase& c : cases) {
    SCOPED_TRACE(c.name);
    const unsigned seed = 4242;
    const Rendered r = RenderFrom(seed, c.style, c.width, c.height);
    const int stored = r.pixels[static_cast<std::size_t>(c.row) * c.width + c.column];
    const int noise = RandAt(seed, c.noiseIndex) / 2047 - 8;
    EXPECT_EQ(stored - noise, c.base);
  }
}

TEST(ShadeRender, BarrelWithoutBandsBelowSixPixels) {
  // Five pixels wide: no band, so every pixel is its row's pass-1 base plus two noise values.
  const int W = 5, H = 4;
  const unsigned seed = 77;
  const Rendered r = RenderFrom(seed, Barrel, W, H);
  srand(seed);
  std::vector<int> noise(2 * W * H);
  for (int& n : noise) n = rand() / 2047 - 8;
  for (int row = 0; row < H; ++row) {
    const int base = (Cube((255 * row) / H - 127) * 112) / 128 + 128;
    for (int j = 0; j < W; ++j) {
      const int i = row * W + j;
      EXPECT_EQ(r.pixels[i], base + noise[i] + noise[W * H + i]) << row << "," << j;
    }
  }
}

TEST(ShadeRender, SuccessiveCallsKeepThePatternAndChangeTheGrain) {
  CShadeDib first, second;
  RenderShade(first, Cushion, 60, 40);
  RenderShade(second, Cushion, 60, 40);
  ASSERT_TRUE(first.HasImage() && second.HasImage());
  EXPECT_TRUE(std::equal(first.Block(), first.Block() + 40 + 1024, second.Block()));
  const std::vector<int> a = PixelsOf(first), b = PixelsOf(second);
  EXPECT_NE(a, b);
  for (std::size_t i = 0; i < a.size(); ++i) ASSERT_LE(std::abs(a[i] - b[i]), 16) << i;
}

TEST(ShadeRender, RenderReplacesWhateverTheSurfaceHeld) {
  CShadeDib dib;
  ASSERT_NE(dib.Create(3, 3, 24), nullptr);
  RenderShade(dib, Vertical, 12, 7);
  EXPECT_EQ(dib.Width(), 12);
  EXPECT_EQ(dib.Height(), 7);
  EXPECT_EQ(dib.BitCount(), 8);
  EXPECT_EQ(dib.ColorCount(), 256u);
}

TEST(ShadeRender, UnallocatableSurfaceStaysEmptyAndDrawsNoNoise) {
  CShadeDib dib;
  ASSERT_NE(dib.Create(2, 2, 8), nullptr);
  const int firstValue = RandAt(11, 0);
  srand(11);
  RenderShade(dib, Barrel, 65536, 65536);
  EXPECT_FALSE(dib.HasImage());
  EXPECT_EQ(rand(), firstValue);
}

TEST(ShadeRender, ZeroSizeWritesThePaletteAndNoPixel) {
  for (int style = 0; style <= 8; ++style) {
    SCOPED_TRACE(style);
    for (const SIZE size : {SIZE{0, 10}, SIZE{10, 0}}) {
      CShadeDib dib;
      const int firstValue = RandAt(12, 0);
      srand(12);
      RenderShade(dib, static_cast<ShadeStyle>(style), size.cx, size.cy);
      EXPECT_EQ(rand(), firstValue);
      ASSERT_TRUE(dib.HasImage());
      EXPECT_EQ(dib.TotalBytes(), 40u + 1024u);
      EXPECT_EQ(dib.ColorTable()[0].rgbRed, 164);
    }
  }
}

}  // namespace
