/*
 * Builds small BMP, ICO and PNG files in memory together with the pictures a reader should get
 * from them. Pixels are 0xAARRGGBB values computed from position and seed, so a file and its
 * expected picture can be made independently and still agree. The low-level helpers append header
 * fields and pixels to a growing byte vector, and the bitmap and icon builders share them. A
 * change to a pattern or palette formula therefore reaches both the encoded files and the
 * expectations.
 */
#include "picture_fixtures.h"

#include <png.h>

#include <fstream>

namespace testsupport {

namespace {

// Low byte first, as BMP and ICO require: 0x1234 is appended as 34 12. Bits above the sixteenth
// are dropped.
void put16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(Bytes& b, std::uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

// BITMAPINFOHEADER fields, then the V4/V5 extension (masks, colour space, zeros) when larger.
void putInfoHeader(Bytes& b, std::uint32_t size, int width, int height, int bitCount,
                   std::uint32_t compression, std::uint32_t colorsUsed, bool alphaMask) {
  // In a BMP file 14 bytes come before this header, so its end is measured from here and not from
  // the start of the vector.
  const std::size_t start = b.size();
  put32(b, size);
  put32(b, static_cast<std::uint32_t>(width));
  // A negative height, which marks a top-down bitmap, is stored in two's complement by the cast.
  put32(b, static_cast<std::uint32_t>(height));
  put16(b, 1);
  put16(b, static_cast<std::uint32_t>(bitCount));
  put32(b, compression);
  put32(b, 0);  // size of the image: may be 0 for uncompressed bitmaps
  put32(b, 2835);
  put32(b, 2835);
  put32(b, colorsUsed);
  put32(b, 0);
  if (size > 40) {
    put32(b, 0x00FF0000);
    put32(b, 0x0000FF00);
    put32(b, 0x000000FF);
    put32(b, alphaMask ? 0xFF000000 : 0);
    put32(b, 0x73524742);  // 'sRGB'
    // Fills the rest of the larger header with zeros: at size 124, the 40 base bytes and 20
    // written above leave 64.
    b.resize(start + size, 0);
  }
}

std::size_t stride(int width, int bitCount) {
  // Rows are padded to whole groups of 32 bits: 21 pixels of 24 bits are 504 bits, rounded up to
  // 16 groups or 64 bytes, one more than the pixels need.
  return ((static_cast<std::size_t>(width) * bitCount + 31) / 32) * 4;
}

std::uint32_t paletteColor(int index, int seed) {
  // Blue is 255 minus the index, so no two of the 256 entries are alike and a wrong index shows up
  // as a wrong colour.
  return 0xFF000000u | (static_cast<std::uint32_t>((index * 7 + seed) & 0xFF) << 16) |
         (static_cast<std::uint32_t>((index * 13) & 0xFF) << 8) |
         static_cast<std::uint32_t>((255 - index) & 0xFF);
}

int paletteIndex(int x, int y) { return (x * 5 + y * 3) & 0xFF; }

void putPixel(Bytes& b, std::uint32_t p, int bitCount, bool keepAlpha) {
  if (bitCount == 16) {
    // Keeps the top five bits of each channel in 5-5-5 order, so pure red becomes 31 << 10, or
    // 0x7C00.
    put16(b, (((p >> 16) & 0xFF) >> 3) << 10 | (((p >> 8) & 0xFF) >> 3) << 5 | ((p & 0xFF) >> 3));
    return;
  }
  b.push_back(static_cast<std::uint8_t>(p));
  b.push_back(static_cast<std::uint8_t>(p >> 8));
  b.push_back(static_cast<std::uint8_t>(p >> 16));
  // Without alpha the fourth byte is still written, as 0, to keep the pixel four bytes long.
  if (bitCount == 32) b.push_back(keepAlpha ? static_cast<std::uint8_t>(p >> 24) : 0);
}

void padRow(Bytes& b, std::size_t rowStart, std::size_t rowBytes) {
  while (b.size() - rowStart < rowBytes) b.push_back(0);
}

}  // namespace

Picture PatternPicture(int width, int height, int seed, bool alpha, bool saturated) {
  Picture p{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // At x = 2, y = 1 and seed 3 this gives r = 29, g = 38 and b = 23; larger values wrap at
      // 256.
      std::uint32_t r = (x * 13 + seed) & 0xFF, g = (y * 29 + seed * 3) & 0xFF, b = (x * y + seed * 7) & 0xFF;
      // Channels of just 0 or 255 survive the cut to five bits in 16-bit bitmaps, so the expected
      // picture can be exact. The values 29, 38 and 23 become 0, 255 and 255.
      if (saturated) {
        r = (r & 0x40) ? 255 : 0;
        g = (g & 0x20) ? 255 : 0;
        b = (b & 0x10) ? 255 : 0;
      }
      std::uint32_t a = 255;
      if (alpha) {
        a = static_cast<std::uint32_t>((x * 37 + y * 11 + seed) % 5) * 255 / 4;  // 0, 63, 127, 191, 255
      }
      p.pixels[static_cast<std::size_t>(y) * width + x] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  }
  return p;
}

Bytes MakeBmpFile(const BmpShape& s) {
  const bool palette = s.bitCount <= 8;
  const int colors = 1 << (palette ? s.bitCount : 0);
  const bool masks = s.bitCount == 32 && s.alphaMask;
  const std::uint32_t tableBytes = palette ? colors * 4 : 0;
  // The pixels follow the 14-byte file header, the info header, the palette and the gap: 14 + 124
  // + 0 + 16 puts them at 154.
  const std::uint32_t bitsOffset = 14 + s.headerSize + tableBytes + s.gapBeforeBits;
  const std::size_t rowBytes = stride(s.width, s.bitCount);
  Bytes b;
  b.push_back('B');
  b.push_back('M');
  put32(b, static_cast<std::uint32_t>(bitsOffset + rowBytes * s.height));
  put32(b, 0);
  put32(b, bitsOffset);
  putInfoHeader(b, s.headerSize, s.width, s.topDown ? -s.height : s.height, s.bitCount, masks ? 3 : 0,
                palette ? colors : 0, masks);
  if (palette) {
    // The fourth byte of a palette entry is reserved in BMP, so the alpha is cleared here, while
    // ExpectedBmpPicture keeps it opaque.
    for (int i = 0; i < colors; ++i) put32(b, paletteColor(i, s.seed) & 0x00FFFFFF);
  }
  b.resize(bitsOffset, 0xEE);  // a gap of junk that the reader must skip
  // Alpha does not affect the colour formulas, so a 32-bit file without an alpha mask still holds
  // the colours that ExpectedBmpPicture gives.
  const Picture picture = PatternPicture(s.width, s.height, s.seed, s.bitCount == 32, s.bitCount == 16);
  for (int row = 0; row < s.height; ++row) {
    // Bottom-up files start with the last line: at height 13, row 0 holds y = 12.
    const int y = s.topDown ? row : s.height - 1 - row;
    const std::size_t start = b.size();
    if (palette) {
      // Indices packed from the most significant bit of each byte.
      Bytes row(rowBytes, 0);
      for (int x = 0; x < s.width; ++x) {
        const int bit = x * s.bitCount;
        const int index = paletteIndex(x, y) & (colors - 1);
        // With 4 bits, x = 2 starts at bit 8 and goes to the high half of byte 1 (shift 4), and x
        // = 3 to its low half (shift 0).
        row[bit / 8] |= static_cast<std::uint8_t>(index << (8 - s.bitCount - bit % 8));
      }
      b.insert(b.end(), row.begin(), row.end());
    } else {
      for (int x = 0; x < s.width; ++x) putPixel(b, picture.at(x, y), s.bitCount, masks);
    }
    padRow(b, start, rowBytes);
  }
  return b;
}

Picture ExpectedBmpPicture(const BmpShape& s) {
  if (s.bitCount <= 8) {
    const int mask = (1 << s.bitCount) - 1;
    Picture p{s.width, s.height, std::vector<std::uint32_t>(static_cast<std::size_t>(s.width) * s.height)};
    for (int y = 0; y < s.height; ++y) {
      for (int x = 0; x < s.width; ++x)
        p.pixels[y * s.width + x] = paletteColor(paletteIndex(x, y) & mask, s.seed);
    }
    return p;
  }
  // Alpha is expected only when the file declares a mask for it; other pixels come out opaque.
  Picture p = PatternPicture(s.width, s.height, s.seed, s.bitCount == 32 && s.alphaMask, s.bitCount == 16);
  return p;
}

Bytes MakeIconDib(const Picture& picture, int bitCount, bool zeroAlpha) {
  Bytes b;
  // An icon's header counts the colour rows and the mask rows together, so a picture 20 high is
  // declared as 40.
  putInfoHeader(b, 40, picture.width, picture.height * 2, bitCount, 0, 0, false);
  const std::size_t rowBytes = stride(picture.width, bitCount);
  for (int row = 0; row < picture.height; ++row) {
    const int y = picture.height - 1 - row;
    const std::size_t start = b.size();
    for (int x = 0; x < picture.width; ++x) putPixel(b, picture.at(x, y), bitCount, !zeroAlpha);
    padRow(b, start, rowBytes);
  }
  // Mask rows hold one bit per pixel with the same padding: 4 bytes for a width of 20, 8 for 48.
  const std::size_t maskBytes = stride(picture.width, 1);
  for (int row = 0; row < picture.height; ++row) {
    const int y = picture.height - 1 - row;
    Bytes mask(maskBytes, 0);
    for (int x = 0; x < picture.width; ++x) {
      // A set bit means transparent, and only alpha 0 sets it. The leftmost pixel has the top bit,
      // so x = 10 sets 0x20 in byte 1. The picture's own alpha decides, even when `zeroAlpha`
      // blanks it in the colour rows.
      if ((picture.at(x, y) >> 24) == 0) mask[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
    b.insert(b.end(), mask.begin(), mask.end());
  }
  return b;
}

Bytes MakePng(const Picture& picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  // On a little-endian machine a 0xAARRGGBB value lies in memory as blue, green, red, alpha.
  image.format = PNG_FORMAT_BGRA;
  png_alloc_size_t size = 0;
  // With no buffer libpng only reports the size needed; the second call writes, and the vector is
  // then cut to the bytes used.
  png_image_write_to_memory(&image, nullptr, &size, 0, picture.pixels.data(), 0, nullptr);
  Bytes b(size);
  png_image_write_to_memory(&image, b.data(), &size, 0, picture.pixels.data(), 0, nullptr);
  b.resize(size);
  return b;
}

Bytes MakeIcoFile(const std::vector<IcoImage>& images) {
  Bytes b;
  put16(b, 0);
  put16(b, 1);
  put16(b, static_cast<std::uint32_t>(images.size()));
  // Image data starts after the 6-byte header and 16 bytes per directory entry, so with three
  // images the first lies at 54.
  std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
  for (const IcoImage& image : images) {
    // The field is one byte wide, so 256 becomes 0, which is how ICO denotes that size.
    b.push_back(static_cast<std::uint8_t>(image.width));
    b.push_back(static_cast<std::uint8_t>(image.height));
    b.push_back(0);
    b.push_back(0);
    put16(b, 1);
    put16(b, static_cast<std::uint32_t>(image.bitCount));
    put32(b, static_cast<std::uint32_t>(image.bytes.size()));
    put32(b, offset);
    offset += static_cast<std::uint32_t>(image.bytes.size());
  }
  // The data must follow in directory order, because the offsets above were added up that way.
  for (const IcoImage& image : images) b.insert(b.end(), image.bytes.begin(), image.bytes.end());
  return b;
}

// The size is also the seed, so the sizes differ in pattern and a test can tell which image was
// chosen.
Picture AppIconPicture(int size) { return PatternPicture(size, size, size, true); }

Picture MaskIconPicture() {
  Picture p = PatternPicture(20, 20, 5, false);
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 20; ++x) {
      // Clears the colour along with the alpha. A 24-bit icon has no alpha bytes, so there this
      // reaches a reader only through the mask bit that MakeIconDib sets.
      if ((x + y) % 3 == 0) p.pixels[y * 20 + x] = 0;  // transparent by the mask
    }
  }
  return p;
}

// The values are matched to the fields by position, so the order of BmpShape's members must not
// change without these.
BmpShape LogoBitmapShape() { return {21, 13, 24, false, 40, false, 3, 0}; }
BmpShape BannerBitmapShape() { return {40, 9, 32, true, 124, true, 9, 16}; }

Bytes AppIconFile() {
  // The two small images are stored as bitmaps and the largest as PNG, so one file exercises both
  // encodings.
  return MakeIcoFile({{16, 16, 32, MakeIconDib(AppIconPicture(16), 32)},
                      {32, 32, 32, MakeIconDib(AppIconPicture(32), 32)},
                      {48, 48, 32, MakePng(AppIconPicture(48))}});
}

Bytes MaskIconFile() { return MakeIcoFile({{20, 20, 24, MakeIconDib(MaskIconPicture(), 24)}}); }

bool WriteFile(const std::string& path, const Bytes& bytes) {
  // If the path cannot be opened, the stream is already in a failed state, the write does nothing
  // and the result is false.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace testsupport
