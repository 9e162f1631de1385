#include "platform/formats/dib.h"

namespace platform::rc {

namespace {

bool knownHeaderSize(std::uint32_t size) {
  // BITMAPINFOHEADER and its extensions V2 (RGB masks), V3 (alpha mask), V4 and V5.
  return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

bool contiguousMask(std::uint32_t mask, int bitCount) {
  if (mask == 0) return false;
  if (bitCount < 32 && (mask >> bitCount) != 0) return false;
  const std::uint32_t shifted = mask >> std::countr_zero(mask);
  return (shifted & (shifted + 1)) == 0;
}

std::string checkSize(std::int64_t width, std::int64_t height, DibKind kind) {
  const std::int64_t maxSide = kind == DibKind::IconImage ? kMaxIconSide : kMaxPictureSide;
  if (width <= 0 || height <= 0) return "bitmap has an empty or negative size";
  if (width > maxSide || height > maxSide || width * height > kMaxPicturePixels) {
    return "bitmap of " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels is larger than allowed";
  }
  return {};
}

std::string readMasks(std::span<const std::uint8_t> dib, DibLayout& layout) {
  const bool bitfields = layout.compression == kBiBitfields;
  if (!bitfields) return {};
  if (layout.bitCount != 16 && layout.bitCount != 32)
    return "colour masks on a bitmap that is not 16 or 32 bits";
  std::size_t at = 40;
  if (layout.headerSize == 40) {
    layout.maskBytes = 12;  // the masks follow a plain info header
    if (dib.size() < 52) return "bitmap colour masks are cut off";
  }
  for (int i = 0; i < 3; ++i) layout.masks[i] = ReadU32(dib, at + 4 * i);
  layout.masks[3] = layout.headerSize >= 56 ? ReadU32(dib, 52) : 0;
  for (int i = 0; i < 3; ++i) {
    if (!contiguousMask(layout.masks[i], layout.bitCount)) return "bitmap has an invalid colour mask";
  }
  if (layout.masks[3] != 0 && !contiguousMask(layout.masks[3], layout.bitCount)) {
    return "bitmap has an invalid alpha mask";
  }
  layout.useMasks = true;
  return {};
}

}  // namespace

std::string ParseDibHeader(std::span<const std::uint8_t> dib, DibKind kind, DibLayout& layout) {
  layout = {};
  if (dib.size() < 4) return "bitmap header is cut off";
  layout.headerSize = ReadU32(dib, 0);
  if (!knownHeaderSize(layout.headerSize)) {
    return "unsupported bitmap header of " + std::to_string(layout.headerSize) + " bytes";
  }
  if (dib.size() < layout.headerSize) return "bitmap header is cut off";

  const std::int64_t width = static_cast<std::int32_t>(ReadU32(dib, 4));
  std::int64_t height = static_cast<std::int32_t>(ReadU32(dib, 8));
  const std::uint16_t planes = ReadU16(dib, 12);
  layout.bitCount = ReadU16(dib, 14);
  layout.compression = ReadU32(dib, 16);
  const std::uint32_t colorsUsed = ReadU32(dib, 32);

  if (planes != 1) return "bitmap has " + std::to_string(planes) + " planes instead of 1";
  if (kind == DibKind::IconImage) {
    // The header of an icon image counts the colour rows and the mask rows.
    if (height <= 0 || height % 2 != 0) return "icon image height is not twice the picture's height";
    height /= 2;
  } else if (height < 0) {
    layout.topDown = true;
    height = -height;
  }
  if (std::string error = checkSize(width, height, kind); !error.empty()) return error;
  layout.width = static_cast<int>(width);
  layout.height = static_cast<int>(height);

  switch (layout.bitCount) {
    case 1:
    case 4:
    case 8:
    case 24:
    case 32:
      break;
    case 16:
      if (kind == DibKind::Bitmap) break;
      [[fallthrough]];
    default:
      return "unsupported bitmap depth of " + std::to_string(layout.bitCount) + " bits";
  }
  if (layout.compression != kBiRgb && !(kind == DibKind::Bitmap && layout.compression == kBiBitfields)) {
    return "unsupported bitmap compression " + std::to_string(layout.compression);
  }
  if (std::string error = readMasks(dib, layout); !error.empty()) return error;

  if (layout.bitCount <= 8) {
    const std::uint32_t maximum = 1u << layout.bitCount;
    if (colorsUsed > maximum)
      return "bitmap colour table of " + std::to_string(colorsUsed) + " entries is too large";
    layout.paletteEntries = colorsUsed != 0 ? colorsUsed : maximum;
    layout.colorTableBytes = layout.paletteEntries * 4;
  } else {
    // Deeper bitmaps may still carry a colour table, which the pixels do not use.
    if (colorsUsed > 256)
      return "bitmap colour table of " + std::to_string(colorsUsed) + " entries is too large";
    layout.colorTableBytes = std::size_t{colorsUsed} * 4;
  }
  if (dib.size() < layout.tableEnd()) return "bitmap colour table is cut off";

  layout.stride =
      RowStride(static_cast<std::size_t>(layout.width), static_cast<std::size_t>(layout.bitCount));
  layout.pixelBytes = layout.stride * static_cast<std::size_t>(layout.height);
  return {};
}

std::vector<std::uint32_t> ReadDibPalette(const std::uint8_t* table, std::size_t entries) {
  std::vector<std::uint32_t> palette(entries);
  for (std::size_t i = 0; i < entries; ++i) {
    const std::uint8_t* q = table + i * 4;
    palette[i] = 0xFF000000 | (std::uint32_t{q[2]} << 16) | (std::uint32_t{q[1]} << 8) | q[0];
  }
  return palette;
}

Picture DecodeDibPixels(const DibLayout& layout, std::span<const std::uint8_t> dib,
                        std::span<const std::uint8_t> bits) {
  Picture picture{layout.width, layout.height,
                  std::vector<std::uint32_t>(static_cast<std::size_t>(layout.width) * layout.height)};
  const std::vector<std::uint32_t> palette =
      ReadDibPalette(dib.data() + layout.headerSize + layout.maskBytes, layout.paletteEntries);
  const std::array<std::uint32_t, 4>* masks = layout.useMasks ? &layout.masks : nullptr;
  for (int row = 0; row < layout.height; ++row) {
    const std::uint8_t* source = bits.data() + static_cast<std::size_t>(row) * layout.stride;
    const int y = layout.topDown ? row : layout.height - 1 - row;
    std::uint32_t* target = picture.pixels.data() + static_cast<std::size_t>(y) * layout.width;
    for (int x = 0; x < layout.width; ++x) target[x] = DibPixel(source, x, layout.bitCount, palette, masks);
  }
  return picture;
}

}  // namespace platform::rc
