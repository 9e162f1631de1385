#include "platform/formats/bmp_reader.h"

#include <algorithm>

#include "platform/formats/dib.h"

namespace platform::rc {

namespace {

constexpr std::size_t kFileHeaderSize = 14;  // BITMAPFILEHEADER
constexpr std::size_t kV5ProfileData = 112;  // BITMAPV5HEADER's bV5ProfileData and bV5ProfileSize

// The alpha byte of a plain 32-bit bitmap is only meaningful when some pixel uses it; a bitmap
// whose alpha bytes are all zero is an opaque picture.
void makeOpaqueWithoutAlpha(const DibLayout& layout, Picture& picture) {
  if (layout.bitCount != 32 || layout.useMasks) return;
  const bool anyAlpha = std::any_of(picture.pixels.begin(), picture.pixels.end(),
                                    [](std::uint32_t p) { return (p >> 24) != 0; });
  if (!anyAlpha) {
    for (std::uint32_t& p : picture.pixels) p |= 0xFF000000;
  }
}

// Where the pixel rows of a .bmp file lie, after checking that they are all there.
std::string locateFileBits(std::span<const std::uint8_t> file, DibLayout& layout, std::size_t& bitsOffset) {
  if (file.size() < kFileHeaderSize + 4) return "file is too short for a bitmap";
  if (file[0] != 'B' || file[1] != 'M') return "not a bitmap file (no \"BM\" signature)";
  if (std::string error = ParseDibHeader(file.subspan(kFileHeaderSize), DibKind::Bitmap, layout);
      !error.empty()) {
    return error;
  }
  bitsOffset = ReadU32(file, 10);
  if (bitsOffset < kFileHeaderSize + layout.tableEnd() || bitsOffset > file.size()) {
    return "bitmap pixel offset " + std::to_string(bitsOffset) + " lies outside the file";
  }
  if (file.size() - bitsOffset < layout.pixelBytes) return "bitmap pixel rows are cut off";
  return {};
}

}  // namespace

DecodeResult DecodeBmpFile(std::span<const std::uint8_t> file) {
  DecodeResult result;
  DibLayout layout;
  std::size_t bitsOffset = 0;
  result.error = locateFileBits(file, layout, bitsOffset);
  if (!result.ok()) return result;
  result.picture = DecodeDibPixels(layout, file.subspan(kFileHeaderSize), file.subspan(bitsOffset));
  makeOpaqueWithoutAlpha(layout, result.picture);
  return result;
}

DecodeResult DecodePackedDib(std::span<const std::uint8_t> dib) {
  DecodeResult result;
  DibLayout layout;
  result.error = ParseDibHeader(dib, DibKind::Bitmap, layout);
  if (!result.ok()) return result;
  if (dib.size() - layout.tableEnd() < layout.pixelBytes) {
    result.error = "bitmap pixel rows are cut off";
    return result;
  }
  result.picture = DecodeDibPixels(layout, dib, dib.subspan(layout.tableEnd()));
  makeOpaqueWithoutAlpha(layout, result.picture);
  return result;
}

PackedDib PackBmpFile(std::span<const std::uint8_t> file) {
  PackedDib packed;
  DibLayout layout;
  std::size_t bitsOffset = 0;
  packed.error = locateFileBits(file, layout, bitsOffset);
  if (!packed.error.empty()) return packed;
  const auto table = file.subspan(kFileHeaderSize, layout.tableEnd());
  const auto bits = file.subspan(bitsOffset, layout.pixelBytes);
  packed.bytes.assign(table.begin(), table.end());
  packed.bytes.insert(packed.bytes.end(), bits.begin(), bits.end());
  if (layout.headerSize >= kV5ProfileData + 8) {
    // An embedded colour profile stays behind in the file; the resource does not point at it.
    std::fill_n(packed.bytes.begin() + kV5ProfileData, 8, 0);
  }
  return packed;
}

}  // namespace platform::rc
