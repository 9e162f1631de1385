// Builders of small .bmp, .ico and PNG files with known pixels, for the reader tests and for the
// files the test resource script references (written at build time by rc_fixture_writer).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/formats/picture.h"

namespace testsupport {

using Bytes = std::vector<std::uint8_t>;
using platform::rc::Picture;

// A picture whose every pixel differs from its neighbours; `alpha` gives it varying alpha
// (including fully transparent and fully opaque pixels), otherwise it is opaque. `saturated`
// limits every channel to 0 or 255, for formats that keep fewer bits per channel.
Picture PatternPicture(int width, int height, int seed, bool alpha, bool saturated = false);

struct BmpShape {
  int width = 0;
  int height = 0;
  int bitCount = 24;  // 1, 4 or 8 (with a full colour table), 16 (5-5-5), 24 or 32
  bool topDown = false;
  std::uint32_t headerSize = 40;  // 40, 108 (V4) or 124 (V5)
  bool alphaMask = false;         // 32 bits: colour masks with an alpha mask (V4/V5 headers only)
  int seed = 0;
  std::uint32_t gapBeforeBits = 0;  // bytes between the colour table and the pixel rows
};

// The .bmp file, and the picture a reader must get from it.
Bytes MakeBmpFile(const BmpShape& shape);
Picture ExpectedBmpPicture(const BmpShape& shape);

// One icon image as a DIB: 32 bits (with alpha, and the AND mask derived from it; with
// `zeroAlpha` the alpha bytes are 0 and only the mask says what is transparent) or 24 bits (AND
// mask from the picture's alpha, which must be 0 or 255).
Bytes MakeIconDib(const Picture& picture, int bitCount, bool zeroAlpha = false);
Bytes MakePng(const Picture& picture);

// An .ico file holding the given images (each the bytes of a DIB or a PNG).
struct IcoImage {
  int width;
  int height;
  int bitCount;
  Bytes bytes;
};
Bytes MakeIcoFile(const std::vector<IcoImage>& images);

// The pictures and files the test resource script uses.
Picture AppIconPicture(int size);  // images of 16, 32 and 48 pixels (48 stored as PNG)
Picture MaskIconPicture();         // 20 x 20, 24 bits with an AND mask
BmpShape LogoBitmapShape();        // 24 bits, bottom-up, odd width
BmpShape BannerBitmapShape();      // 32 bits, top-down, V5 header with an alpha mask
Bytes AppIconFile();
Bytes MaskIconFile();

bool WriteFile(const std::string& path, const Bytes& bytes);

}  // namespace testsupport
