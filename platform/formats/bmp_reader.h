// Reader for .bmp files and for bitmap resources (a .bmp file without its 14-byte file header, the
// "packed DIB" that a bitmap resource holds): 1-, 4- and 8-bit with a colour table, 16, 24 and
// 32 bits, bottom-up and top-down rows, BITMAPINFOHEADER and the V2 to V5 headers, plain or with
// colour masks. Every offset and size is checked against the data.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/formats/picture.h"

namespace platform::rc {

DecodeResult DecodeBmpFile(std::span<const std::uint8_t> file);
DecodeResult DecodePackedDib(std::span<const std::uint8_t> dib);

// The packed DIB of a .bmp file: its info header, masks and colour table directly followed by its
// pixel rows, which is how a bitmap resource stores the picture.
struct PackedDib {
  std::vector<std::uint8_t> bytes;
  std::string error;  // empty on success
};
PackedDib PackBmpFile(std::span<const std::uint8_t> file);

}  // namespace platform::rc
