#include "controls/ShadeRender.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "controls/ShadeNoise.h"

// All arithmetic below is integer arithmetic whose divisions truncate toward zero, as C++'s do;
// several dividends are negative. Products that grow with the picture's size are formed in 64
// bits, which gives the same values as 32-bit ints wherever those do not overflow.

namespace {

using Int = std::int64_t;

constexpr int Cube(int v) { return ((v * v * v) / 128) / 128; }
static_assert(Cube(-127) == -125 && Cube(127) == 125 && Cube(128) == 128);

// Each pixel's noise is n = rand() / 2047 - 8, from -8 to 8. The noise source hands out the step
// rand() / 2047 (0 to 16), so a stored value "base + n" is "(base - 8) + step".
constexpr int kNoiseBias = 8;

// The pixel rows of an 8-bit surface; row 0 is the bottom of the picture.
struct PixelRows {
  BYTE* bits;
  std::size_t stride;
  int width;
  int height;

  BYTE* Row(int r) const { return bits + static_cast<std::size_t>(r) * stride; }
};

BYTE ToByte(Int value) { return static_cast<BYTE>(value); }

// Rows in order, each pixel = offset(r) + table[j] + step.
template <typename RowOffset>
void FillRows(const PixelRows& px, CShadeNoise& noise, const BYTE* table, RowOffset offsetOf) {
  for (int r = 0; r < px.height; ++r)
    noise.DrawSteps(px.Row(r), static_cast<std::size_t>(px.width), table, ToByte(offsetOf(r)));
}

// Columns in order from the left, each from the bottom row up: pixel = columnBase[j] + step.
// Pixel (r, j) takes value j * H + r. With the generator followed, each row reads its values
// straight from there, H apart; otherwise the values of a few columns at a time are drawn into
// a buffer and written out row by row.
void FillColumns(const PixelRows& px, CShadeNoise& noise, const std::vector<BYTE>& columnBase) {
  const std::size_t width = static_cast<std::size_t>(px.width);
  const std::size_t height = static_cast<std::size_t>(px.height);
  if (noise.IsFollowing()) {
    for (int r = 0; r < px.height; ++r)
      noise.PeekSteps(static_cast<std::size_t>(r), height, px.Row(r), width, columnBase.data());
    noise.Skip(width * height);
    return;
  }
  constexpr int kGroup = 32;
  std::vector<BYTE> steps(height * kGroup);
  for (int first = 0; first < px.width; first += kGroup) {
    const int count = std::min(kGroup, px.width - first);
    noise.DrawSteps(steps.data(), height * static_cast<std::size_t>(count));
    for (int r = 0; r < px.height; ++r) {
      BYTE* row = px.Row(r) + first;
      const BYTE* step = steps.data() + r;
      for (int c = 0; c < count; ++c) row[c] = static_cast<BYTE>(columnBase[first + c] + step[c * height]);
    }
  }
}

// D of the vertical ramps for memory row r: -127 at the bottom, up to 128 at the top.
int RowRamp(int r, int height) { return static_cast<int>((255 * Int{r}) / height - 127); }
// F of the horizontal ramps for column j: 128 at the left, -126 or so at the right.
int ColumnRamp(int j, int width) { return static_cast<int>((255 * (Int{width} - j)) / width - 127); }

int BevelBase(int ramp) { return (Cube(ramp) * 120) / 128 + 128; }

void FillGrain(const PixelRows& px, CShadeNoise& noise) {
  FillRows(px, noise, nullptr, [](int) { return 120; });
}

void FillDiagonal(const PixelRows& px, CShadeNoise& noise) {
  std::vector<BYTE> column(static_cast<std::size_t>(px.width));
  for (int j = 0; j < px.width; ++j) column[j] = ToByte((119 * (Int{px.width} - j)) / px.width);
  // 8 + (119 r) / H + (119 (W - j)) / W + n
  FillRows(px, noise, column.data(), [&](int r) { return 8 + (119 * Int{r}) / px.height - kNoiseBias; });
}

void FillVertical(const PixelRows& px, CShadeNoise& noise) {
  FillRows(px, noise, nullptr, [&](int r) { return (239 * Int{r}) / px.height + 8 - kNoiseBias; });
}

void FillVerticalBevel(const PixelRows& px, CShadeNoise& noise) {
  FillRows(px, noise, nullptr, [&](int r) { return BevelBase(RowRamp(r, px.height)) - kNoiseBias; });
}

void FillHorizontal(const PixelRows& px, CShadeNoise& noise) {
  std::vector<BYTE> base(static_cast<std::size_t>(px.width));
  for (int j = 0; j < px.width; ++j)
    base[j] = ToByte((239 * (Int{px.width} - j)) / px.width + 8 - kNoiseBias);
  FillColumns(px, noise, base);
}

void FillHorizontalBevel(const PixelRows& px, CShadeNoise& noise) {
  std::vector<BYTE> base(static_cast<std::size_t>(px.width));
  for (int j = 0; j < px.width; ++j)
    base[j] = ToByte(std::min(BevelBase(ColumnRamp(j, px.width)), 247) - kNoiseBias);
  FillColumns(px, noise, base);
}

void FillCushion(const PixelRows& px, CShadeNoise& noise) {
  // Cubes lie within -125 to 128 and (sum * 120) within -30000 to 30720, so the base row is
  // worked out in 16-bit values, which vector code handles twice as fast as ints.
  std::vector<std::int16_t> columnCube(static_cast<std::size_t>(px.width));
  for (int j = 0; j < px.width; ++j) columnCube[j] = static_cast<std::int16_t>(Cube(ColumnRamp(j, px.width)));

  // The base row depends on the row only through cube(D), which many neighbouring rows share.
  std::vector<BYTE> base(static_cast<std::size_t>(px.width));
  int baseRowCube = 0;
  bool haveBase = false;
  for (int r = 0; r < px.height; ++r) {
    const int rowCube = Cube(RowRamp(r, px.height));
    if (!haveBase || rowCube != baseRowCube) {
      const std::int16_t rowPart = static_cast<std::int16_t>(rowCube);
      for (int j = 0; j < px.width; ++j) {
        const std::int16_t scaled = static_cast<std::int16_t>((columnCube[j] + rowPart) * 120);
        std::int16_t value = static_cast<std::int16_t>(scaled / 128 + 128);
        value = value < 8 ? 8 : value > 247 ? 247 : value;  // clamped before the noise
        base[j] = static_cast<BYTE>(value - kNoiseBias);
      }
      baseRowCube = rowCube;
      haveBase = true;
    }
    noise.DrawSteps(px.Row(r), static_cast<std::size_t>(px.width), base.data());
  }
}

// The Barrel style's light band down the left edge and dark band down the right edge. In memory
// row r, with L = (b t^2) / q + W/2 - b and t = r - H/2, column j is in the dark band when
// j - W/2 > L and in the light band when L + j - W/2 < 0; as L is at least W/2 - b, the bands never
// reach further in than b columns from their edges.
class BarrelBands {
 public:
  BarrelBands(int width, int height)
      : m_width(width),
        m_height(height),
        m_band(std::min(width / 6, 16)),  // b; 0 below 6 pixels, and then no pixel is in a band
        m_rowScale(std::max<Int>(Int{height} * height / 4, 1)),  // q; a one-row picture uses 1
        m_darkFirst(std::max(width - m_band - 1, 0)) {
    for (int j = 0; j < m_band && j < width; ++j)
      m_light.push_back(ToByte(247 - (128 * j) / m_band - kNoiseBias));
    for (int j = m_darkFirst; j < width && m_band > 0; ++j)
      m_dark.push_back(ToByte((128 * (width - j)) / m_band + 8 - kNoiseBias));
  }

  // Gives the band pixels of memory row r their band value plus their noise (steps[j] - 8), or
  // the bare band value when steps is null. The light band is written last, as it is tested last.
  void Overlay(BYTE* row, int r, const BYTE* steps) const {
    const Int t = Int{r} - m_height / 2;
    const Int limit = (m_band * t * t) / m_rowScale + m_width / 2 - m_band;
    const int rightStart = static_cast<int>(std::clamp<Int>(m_width / 2 + limit + 1, m_darkFirst, m_width));
    const int leftEnd =
        static_cast<int>(std::clamp<Int>(m_width / 2 - limit, 0, static_cast<Int>(m_light.size())));
    if (steps == nullptr) {
      if (m_band > 0)
        Fill(row + rightStart, m_dark.data() + (rightStart - m_darkFirst), m_width - rightStart, kNoiseBias);
      Fill(row, m_light.data(), leftEnd, kNoiseBias);
      return;
    }
    if (m_band > 0)
      Add(row + rightStart, m_dark.data() + (rightStart - m_darkFirst), steps + rightStart,
          m_width - rightStart);
    Add(row, m_light.data(), steps, leftEnd);
  }

  // How far in from either edge of a row Overlay reads its steps.
  std::size_t EdgeWidth() const {
    const int dark = m_band > 0 ? m_width - m_darkFirst : 0;
    return static_cast<std::size_t>(std::max(static_cast<int>(m_light.size()), dark));
  }

 private:
  int m_width;
  int m_height;
  int m_band;
  Int m_rowScale;
  int m_darkFirst;  // the first column that can be in the dark band
  // The bands' values less the noise bias, so that a band pixel is one byte addition with its
  // step; sums wrap as the pixel bytes do.
  std::vector<BYTE> m_light;  // from column 0
  std::vector<BYTE> m_dark;   // from column m_darkFirst

  static void Add(BYTE* out, const BYTE* band, const BYTE* steps, int count) {
    for (int j = 0; j < count; ++j) out[j] = static_cast<BYTE>(band[j] + steps[j]);
  }
  static void Fill(BYTE* out, const BYTE* band, int count, int bias) {
    for (int j = 0; j < count; ++j) out[j] = static_cast<BYTE>(band[j] + bias);
  }
};

int BarrelBase(int r, int height) { return (Cube(RowRamp(r, height)) * 112) / 128 + 128; }

// Barrel draws two noise values per pixel: the first pass takes the first W x H values in row
// order, the second pass the next W x H. With the generator followed, each pixel's two values are
// drawn together, the second W x H positions on from the first, and each row is finished in one
// visit; the second pass's steps alone are what the band pixels keep.
void FillBarrelInOnePass(const PixelRows& px, CShadeNoise& noise, const BarrelBands& bands) {
  const std::size_t width = static_cast<std::size_t>(px.width);
  const std::size_t secondPass = width * static_cast<std::size_t>(px.height);
  std::vector<BYTE> second(width);
  for (int r = 0; r < px.height; ++r) {
    BYTE* row = px.Row(r);
    noise.DrawStepSums(row, second.data(), width, secondPass,
                       ToByte(BarrelBase(r, px.height) - 2 * kNoiseBias), bands.EdgeWidth());
    bands.Overlay(row, r, second.data());
  }
  noise.Skip(secondPass);
}

void FillBarrelInTwoPasses(const PixelRows& px, CShadeNoise& noise, const BarrelBands& bands) {
  FillRows(px, noise, nullptr, [&](int r) { return BarrelBase(r, px.height) - kNoiseBias; });
  std::vector<BYTE> second(static_cast<std::size_t>(px.width));
  for (int r = 0; r < px.height; ++r) {
    BYTE* row = px.Row(r);
    bands.Overlay(row, r, nullptr);
    noise.DrawSteps(second.data(), second.size(), row, ToByte(-kNoiseBias));
    std::copy(second.begin(), second.end(), row);
  }
}

void FillBarrel(const PixelRows& px, CShadeNoise& noise) {
  const BarrelBands bands(px.width, px.height);
  if (noise.IsFollowing())
    FillBarrelInOnePass(px, noise, bands);
  else
    FillBarrelInTwoPasses(px, noise, bands);
}

void FillBrushed(CShadeDib& dib, const PixelRows& px, CShadeNoise& noise) {
  dib.ZeroPixels();
  // A side longer than 32767 pixels would make a divisor 0; strokes then start in the first
  // 32768 pixels of that side.
  const int xd = std::max(32767 / px.width, 1);
  const int yd = std::max(32767 / px.height, 1);
  const int ld = std::max(32767 / std::min(px.width, px.height), 1);
  for (int stroke = 0; stroke < 200; ++stroke) {
    const int x0 = noise.Next() / xd;
    const int y0 = noise.Next() / yd;
    const int half = (noise.Next() / ld) / 2;
    const int index = noise.Next() / 819;
    // Two segments from lower left to upper right, the second at the mirrored position;
    // PutPixel clips what leaves the picture.
    for (int i = 0; i < half; ++i) {
      if (x0 - i > 0 && y0 + i < px.height) dib.PutPixel(x0 - i, y0 + i, index);
      if (x0 + i < px.width && y0 - i > 0) dib.PutPixel(px.width - x0 + i, y0 - i, index);
    }
  }

  std::vector<BYTE> column(static_cast<std::size_t>(px.width));
  for (int j = 0; j < px.width; ++j) column[j] = ToByte((99 * (Int{px.width} - j)) / px.width);
  std::vector<BYTE> steps(static_cast<std::size_t>(px.width));
  for (int r = 0; r < px.height; ++r) {
    BYTE* row = px.Row(r);
    noise.DrawSteps(steps.data(), steps.size(), column.data(), ToByte((99 * Int{r}) / px.height));
    for (int j = 0; j < px.width; ++j) row[j] = static_cast<BYTE>(row[j] + steps[j]);
  }
}

// How many rand values a style draws for a picture of this size.
std::size_t NoiseCount(ShadeStyle style, std::size_t pixels) {
  if (style == Barrel) return 2 * pixels;
  if (style == Brushed) return 800 + pixels;
  return pixels;
}

}  // namespace

void WriteShadePalette(CShadeDib& dib, COLORREF highlight, COLORREF face, COLORREF shadow) {
  auto mix = [](COLORREF from, COLORREF to, int weight, int (*channel)(COLORREF)) {
    return (channel(from) * (128 - weight) + channel(to) * weight) / 128;
  };
  auto red = [](COLORREF c) { return static_cast<int>(GetRValue(c)); };
  auto green = [](COLORREF c) { return static_cast<int>(GetGValue(c)); };
  auto blue = [](COLORREF c) { return static_cast<int>(GetBValue(c)); };
  auto writeMix = [&](int index, COLORREF from, COLORREF to, int weight) {
    dib.SetPaletteColor(index, mix(from, to, weight, red), mix(from, to, weight, green),
                        mix(from, to, weight, blue));
  };
  // Shadow to face over entries 0 to 128, then face to highlight over 128 to 255; entry 128 is
  // written twice and keeps the second value.
  for (int i = 0; i <= 128; ++i) writeMix(i, shadow, face, i);
  for (int k = 1; k <= 128; ++k) writeMix(127 + k, face, highlight, k);
}

void FillShadePixels(CShadeDib& dib, ShadeStyle style) {
  BYTE* bits = dib.PixelData();
  if (bits == nullptr || dib.BitCount() != 8 || dib.Width() <= 0 || dib.Height() <= 0) return;
  const PixelRows px{bits, dib.Stride(), dib.Width(), dib.Height()};
  if (style < Grain || style > Brushed) style = Grain;

  CShadeNoise noise(
      NoiseCount(style, static_cast<std::size_t>(px.width) * static_cast<std::size_t>(px.height)));
  switch (style) {
    case Diagonal:
      FillDiagonal(px, noise);
      break;
    case Vertical:
      FillVertical(px, noise);
      break;
    case Horizontal:
      FillHorizontal(px, noise);
      break;
    case VerticalBevel:
      FillVerticalBevel(px, noise);
      break;
    case HorizontalBevel:
      FillHorizontalBevel(px, noise);
      break;
    case Cushion:
      FillCushion(px, noise);
      break;
    case Barrel:
      FillBarrel(px, noise);
      break;
    case Brushed:
      FillBrushed(dib, px, noise);
      break;
    default:
      FillGrain(px, noise);
      break;
  }
}

void RenderShade(CShadeDib& dib, ShadeStyle style, int nWidth, int nHeight) {
  if (dib.Create(nWidth, nHeight, 8) == nullptr) return;
  const COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
  WriteShadePalette(dib, highlight, face, shadow);
  dib.TintPalette(RGB(240, 240, 240), 5);
  FillShadePixels(dib, style);
}
