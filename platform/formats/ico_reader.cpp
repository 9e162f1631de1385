/*
 * Turns the bytes of an icon file into a checked list of images, and a single icon image into
 * pixels. ReadIcoFile validates the header and the directory's length first, then passes each
 * entry to checkImage, which bounds the image and decodes it through DecodeIconImage; the pixels
 * are dropped and the decoded size is kept. DecodeIconImage also stands alone, for image bytes
 * that have no directory. The spans in the result point into the caller's buffer, so that buffer
 * must outlive the IconFile.
 */
#include "platform/formats/ico_reader.h"

#include <algorithm>

#include "platform/formats/dib.h"

namespace platform::rc {

namespace {

constexpr std::size_t kDirectorySize = 6;  // ICONDIR: reserved, type, count
constexpr std::size_t kEntrySize = 16;     // ICONDIRENTRY
constexpr std::uint16_t kTypeIcon = 1;
constexpr std::uint16_t kTypeCursor = 2;

// Applies the AND mask: a set bit makes the pixel transparent, a clear bit opaque.
void applyAndMask(const DibLayout& layout, std::span<const std::uint8_t> mask, Picture& picture) {
  // DecodeIconImage sizes the mask span with this same call; if the two differed, the row pointers
  // would leave the span.
  const std::size_t stride = RowStride(static_cast<std::size_t>(layout.width), 1);
  for (int row = 0; row < layout.height; ++row) {
    const std::uint8_t* source = mask.data() + static_cast<std::size_t>(row) * stride;
    const int y = layout.height - 1 - row;  // icon images are bottom-up
    for (int x = 0; x < layout.width; ++x) {
      std::uint32_t& pixel = picture.pixels[static_cast<std::size_t>(y) * layout.width + x];
      // The leftmost pixel is the highest bit of its byte: x = 10 reads byte 1 and shifts it right
      // by 5.
      const bool transparent = (source[x / 8] >> (7 - x % 8)) & 1;
      pixel = transparent ? 0 : (pixel | 0xFF000000);
    }
  }
}

// Fills `image` from directory entry `index` and returns an empty string, or the reason the image
// is unusable. The caller must already know that the whole directory fits in `file`.
std::string checkImage(std::span<const std::uint8_t> file, std::size_t index, std::size_t count,
                       IconFileImage& image) {
  const std::size_t at = kDirectorySize + index * kEntrySize;
  const std::uint32_t size = ReadU32(file, at + 8);
  const std::uint32_t offset = ReadU32(file, at + 12);
  const std::string which = "icon image " + std::to_string(index + 1);
  if (size == 0) return which + " is empty";
  // An image must start after the whole directory, so with 2 entries at offset 38 or later.
  // Subtracting the offset, once it is known not to exceed the file size, avoids the 32-bit wrap
  // that offset + size could have.
  if (offset < kDirectorySize + count * kEntrySize || offset > file.size() || size > file.size() - offset) {
    return which + " lies outside the file";
  }
  image.colorCount = file[at + 2];
  image.planes = ReadU16(file, at + 4);
  image.bitCount = ReadU16(file, at + 6);
  image.bytes = file.subspan(offset, size);

  DecodeResult decoded = DecodeIconImage(image.bytes);
  if (!decoded.ok()) return which + ": " + decoded.error;
  image.width = decoded.picture.width;
  image.height = decoded.picture.height;
  // The directory may leave the depth at zero. A PNG then counts as 32, as DecodePng produces
  // BGRA; a DIB supplies the bit count from its own header.
  if (image.bitCount == 0) image.bitCount = IsPng(image.bytes) ? 32 : ReadU16(image.bytes, 14);
  return {};
}

}  // namespace

IconFile ReadIcoFile(std::span<const std::uint8_t> file) {
  IconFile icon;
  if (file.size() < kDirectorySize) {
    icon.error = "file is too short for an icon";
    return icon;
  }
  const std::uint16_t type = ReadU16(file, 2);
  const std::uint16_t count = ReadU16(file, 4);
  // A cursor type passes this test so that the next branch can report it with its own message.
  if (ReadU16(file, 0) != 0 || (type != kTypeIcon && type != kTypeCursor)) {
    icon.error = "not an icon file (wrong header)";
  } else if (type == kTypeCursor) {
    icon.error = "a cursor file, not an icon";
  } else if (count == 0) {
    icon.error = "icon file holds no images";
  } else if (count > kMaxIconImages) {
    icon.error = "icon file claims " + std::to_string(count) + " images, more than allowed";
  } else if (file.size() < kDirectorySize + count * kEntrySize) {
    icon.error = "icon directory is cut off";
  }
  if (!icon.error.empty()) return icon;

  icon.images.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    icon.error = checkImage(file, i, count, icon.images[i]);
    if (!icon.error.empty()) {
      // One bad image rejects the whole file, and entries already filled are dropped with it.
      icon.images.clear();
      break;
    }
  }
  return icon;
}

DecodeResult DecodeIconImage(std::span<const std::uint8_t> image) {
  if (IsPng(image)) return DecodePng(image, kMaxIconSide);

  DecodeResult result;
  DibLayout layout;
  result.error = ParseDibHeader(image, DibKind::IconImage, layout);
  if (!result.ok()) return result;
  const std::size_t available = image.size() - layout.tableEnd();
  if (available < layout.pixelBytes) {
    result.error = "icon image colour rows are cut off";
    return result;
  }
  result.picture = DecodeDibPixels(layout, image, image.subspan(layout.tableEnd(), layout.pixelBytes));

  // A 32-bit image with alpha is drawn by its alpha and its mask is not needed; every other image
  // takes its transparency from the mask.
  const bool hasAlpha =
      layout.bitCount == 32 && std::any_of(result.picture.pixels.begin(), result.picture.pixels.end(),
                                           [](std::uint32_t p) { return (p >> 24) != 0; });
  // Leaving before the mask is measured means that a 32-bit image with alpha is accepted even when
  // its mask is short or absent.
  if (hasAlpha) return result;
  const std::size_t maskBytes = RowStride(static_cast<std::size_t>(layout.width), 1) * layout.height;
  if (available - layout.pixelBytes < maskBytes) {
    result.error = "icon image mask is cut off";
    result.picture = {};
    return result;
  }
  applyAndMask(layout, image.subspan(layout.tableEnd() + layout.pixelBytes, maskBytes), result.picture);
  return result;
}

}  // namespace platform::rc
