// Device-independent bitmaps as .bmp files, bitmap resources, icon images and SetDIBitsToDevice
// take them: an info header (BITMAPINFOHEADER, or its V2 to V5 extensions), optional colour masks,
// a colour table and DWORD-aligned pixel rows. The one decoder of their pixels, for the picture
// readers and for GDI.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/formats/picture.h"

namespace platform::rc {

inline std::uint16_t ReadU16(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}
inline std::uint32_t ReadU32(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::uint32_t>(bytes[offset]) | (static_cast<std::uint32_t>(bytes[offset + 1]) << 8) |
         (static_cast<std::uint32_t>(bytes[offset + 2]) << 16) |
         (static_cast<std::uint32_t>(bytes[offset + 3]) << 24);
}

// Bytes of one row of `width` pixels of `bitsPerPixel`, padded to whole `alignBytes`: DIB rows to
// 4-byte DWORDs (and a DIB's AND mask, a 1-bit row), device-bitmap rows to 2-byte WORDs.
constexpr std::size_t RowStride(std::size_t width, std::size_t bitsPerPixel, std::size_t alignBytes = 4) {
  const std::size_t alignBits = alignBytes * 8;
  return (width * bitsPerPixel + alignBits - 1) / alignBits * alignBytes;
}

inline constexpr std::uint32_t kBiRgb = 0;
inline constexpr std::uint32_t kBiBitfields = 3;

// A bitmap picture, or an icon image whose header counts the colour rows and the AND-mask rows
// together (biHeight is twice the picture's height) and which is always bottom-up.
enum class DibKind { Bitmap, IconImage };

struct DibLayout {
  std::uint32_t headerSize = 0;
  int width = 0;
  int height = 0;  // rows of the picture itself (for an icon image, half of biHeight)
  bool topDown = false;
  int bitCount = 0;
  std::uint32_t compression = kBiRgb;
  bool useMasks = false;                 // pixels are decoded through `masks`
  std::array<std::uint32_t, 4> masks{};  // red, green, blue, alpha (alpha 0: opaque)
  std::size_t maskBytes = 0;             // masks stored after a 40-byte header
  std::size_t paletteEntries = 0;        // colours the indices of 1-, 4- and 8-bit pixels use
  std::size_t colorTableBytes = 0;       // bytes of colour table after the header and masks
  std::size_t stride = 0;                // bytes per pixel row
  std::size_t pixelBytes = 0;            // stride * height

  // Bytes from the start of the info header to the end of its colour table.
  std::size_t tableEnd() const { return headerSize + maskBytes + colorTableBytes; }
};

// A channel of a masked pixel scaled to 8 bits.
inline std::uint32_t MaskedChannel(std::uint32_t pixel, std::uint32_t mask) {
  const int shift = std::countr_zero(mask);
  const std::uint32_t maximum = mask >> shift;
  return static_cast<std::uint32_t>(
      (static_cast<std::uint64_t>((pixel & mask) >> shift) * 255 + maximum / 2) / maximum);
}

// The colour table's first `entries` RGBQUADs as opaque ARGB colours.
std::vector<std::uint32_t> ReadDibPalette(const std::uint8_t* table, std::size_t entries);

// Pixel x of one pixel row as ARGB: 1-, 4- and 8-bit pixels index `palette` (an index past it is
// a damaged file and draws black rather than reading past the table); 16-bit pixels are 5-5-5
// unless `masks` (red, green, blue, alpha; alpha 0: opaque) are given; 24-bit pixels are opaque
// BGR; 32-bit pixels BGR with the file's alpha byte unless masks are given.
inline std::uint32_t DibPixel(const std::uint8_t* row, int x, int bitCount,
                              std::span<const std::uint32_t> palette,
                              const std::array<std::uint32_t, 4>* masks = nullptr) {
  const auto indexed = [&](std::uint32_t index) {
    return index < palette.size() ? palette[index] : 0xFF000000u;
  };
  const auto masked = [&](std::uint32_t v) {
    const auto& m = *masks;
    return ((m[3] ? MaskedChannel(v, m[3]) : 0xFF) << 24) | (MaskedChannel(v, m[0]) << 16) |
           (MaskedChannel(v, m[1]) << 8) | MaskedChannel(v, m[2]);
  };
  switch (bitCount) {
    case 1:
      return indexed((row[x / 8] >> (7 - x % 8)) & 1);
    case 4:
      return indexed((row[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0xF);
    case 8:
      return indexed(row[x]);
    case 16: {
      const std::uint32_t v = row[2 * x] | (row[2 * x + 1] << 8);
      if (masks) return masked(v);
      return 0xFF000000 | (MaskedChannel(v, 0x7C00) << 16) | (MaskedChannel(v, 0x03E0) << 8) |
             MaskedChannel(v, 0x001F);
    }
    case 24:
      return 0xFF000000 | (std::uint32_t{row[3 * x + 2]} << 16) | (std::uint32_t{row[3 * x + 1]} << 8) |
             row[3 * x];
    default: {
      const std::uint8_t* p = row + 4 * x;
      const std::uint32_t v = p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t{p[3]} << 24);
      return masks ? masked(v) : v;
    }
  }
}

// Reads and checks the info header at the start of `dib` and that the masks and colour table
// behind it are present. Returns an empty string on success, else what is wrong.
std::string ParseDibHeader(std::span<const std::uint8_t> dib, DibKind kind, DibLayout& layout);

// Decodes the pixel rows `bits` (at least layout.pixelBytes) with the colour table of `dib`.
// 32-bit pixels keep the file's alpha byte; the callers decide what an all-zero alpha means.
Picture DecodeDibPixels(const DibLayout& layout, std::span<const std::uint8_t> dib,
                        std::span<const std::uint8_t> bits);

}  // namespace platform::rc
