// Device-independent bitmaps as .bmp files, bitmap resources and icon images store them: an info
// header (BITMAPINFOHEADER, or its V2 to V5 extensions), optional colour masks, a colour table and
// DWORD-aligned pixel rows. Internal to the picture readers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/rc/formats/picture.h"

namespace platform::rc {

inline std::uint16_t ReadU16(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}
inline std::uint32_t ReadU32(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::uint32_t>(bytes[offset]) | (static_cast<std::uint32_t>(bytes[offset + 1]) << 8) |
         (static_cast<std::uint32_t>(bytes[offset + 2]) << 16) |
         (static_cast<std::uint32_t>(bytes[offset + 3]) << 24);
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

// Reads and checks the info header at the start of `dib` and that the masks and colour table
// behind it are present. Returns an empty string on success, else what is wrong.
std::string ParseDibHeader(std::span<const std::uint8_t> dib, DibKind kind, DibLayout& layout);

// Decodes the pixel rows `bits` (at least layout.pixelBytes) with the colour table of `dib`.
// 32-bit pixels keep the file's alpha byte; the callers decide what an all-zero alpha means.
Picture DecodeDibPixels(const DibLayout& layout, std::span<const std::uint8_t> dib,
                        std::span<const std::uint8_t> bits);

}  // namespace platform::rc
