// Decoded pictures and the limits that every picture reader enforces. Shared by the resource
// compiler, which checks icons and bitmaps at build time, and by the runtime loaders.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform::rc {

// A picture as the drawing layer's surfaces hold it: top-down rows of 0xAARRGGBB pixels with
// straight (not premultiplied) alpha.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // width * height

  std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// A malformed or hostile file must not make a reader allocate without bound: pictures larger
// than these are refused before any pixel memory is taken.
inline constexpr int kMaxPictureSide = 16384;
inline constexpr std::int64_t kMaxPicturePixels = std::int64_t{1} << 24;  // 64 MB of pixels
inline constexpr int kMaxIconSide = 1024;

// What a reader returns: the picture, or why the bytes are not one.
struct DecodeResult {
  Picture picture;
  std::string error;  // empty on success

  bool ok() const { return error.empty(); }
};

// The picture resampled to width x height with an area (box) filter on premultiplied colour, so
// that transparent pixels do not bleed their colour into the edges. An empty or oversized target
// size gives an empty picture. A picture already of that size comes back as it is (moved, when the
// caller passes it so).
Picture ScalePicture(Picture source, int width, int height);

// Decodes a PNG stream (an icon image may be one) into a picture; larger than `maxSide` on either
// side is an error.
DecodeResult DecodePng(std::span<const std::uint8_t> bytes, int maxSide);

// True when the bytes start with the PNG signature.
bool IsPng(std::span<const std::uint8_t> bytes);

}  // namespace platform::rc
