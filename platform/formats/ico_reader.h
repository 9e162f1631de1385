// Reader for .ico files (ICONDIR, ICONDIRENTRY and the images they point at) and for single icon
// images as icon resources hold them: a PNG stream, or a DIB whose colour rows (32-bit with
// alpha, or 24, 8, 4 or 1 bits with a colour table) are followed by a 1-bit AND mask.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/formats/picture.h"

namespace platform::rc {

// Files with more images than this are refused: real icons hold a dozen at most.
inline constexpr std::size_t kMaxIconImages = 256;

struct IconFileImage {
  int width = 0;  // of the decoded image
  int height = 0;
  std::uint8_t colorCount = 0;  // as the file's directory records it
  std::uint16_t planes = 0;
  std::uint16_t bitCount = 0;           // from the directory, else from the image itself
  std::span<const std::uint8_t> bytes;  // the image inside the file
};

struct IconFile {
  std::vector<IconFileImage> images;
  std::string error;  // empty on success
};

// Reads the directory of an .ico file and decodes every image once to check it.
IconFile ReadIcoFile(std::span<const std::uint8_t> file);

// Decodes one icon image (PNG, or a DIB with its AND mask).
DecodeResult DecodeIconImage(std::span<const std::uint8_t> image);

}  // namespace platform::rc
