// The .bmp, .ico and PNG readers: known pictures come back pixel for pixel, and damaged files
// (cut short, wrong magic, counts and sizes set to huge values, offsets outside the file) are
// errors, never crashes or huge allocations (AddressSanitizer watches both).
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <functional>

#include "picture_fixtures.h"
#include "platform/formats/bmp_reader.h"
#include "platform/formats/ico_reader.h"
#include "platform/formats/text_encoding.h"

namespace {

using namespace testsupport;
using platform::rc::DecodeBmpFile;
using platform::rc::DecodeIconImage;
using platform::rc::DecodePackedDib;
using platform::rc::PackBmpFile;
using platform::rc::ReadIcoFile;

// Stores v low byte first, the byte order of BMP and ICO fields, so a test can overwrite one field
// of an otherwise valid file built by the fixtures and pass the result to a reader. put32At(b, 10,
// 20) writes 14 00 00 00 at bytes 10 to 13. Nothing checks the range: at + 3 must lie inside b.
void put32At(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
// The two-byte counterpart, with the same byte order and the same need for at + 1 to lie inside b.
void put16At(Bytes& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

::testing::AssertionResult SamePicture(const Picture& actual, const Picture& expected) {
  // The sizes must agree before any pixel is read, since the loops below take their bounds from
  // expected and use them on actual too. The first differing pixel ends the comparison and is the
  // only one reported.
  if (actual.width != expected.width || actual.height != expected.height) {
    return ::testing::AssertionFailure() << "size " << actual.width << "x" << actual.height << ", expected "
                                         << expected.width << "x" << expected.height;
  }
  for (int y = 0; y < expected.height; ++y) {
    for (int x = 0; x < expected.width; ++x) {
      if (actual.at(x, y) != expected.at(x, y)) {
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << std::hex
                                             << actual.at(x, y) << ", expected " << expected.at(x, y);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// Each shape goes through two routes that must give the same picture: the whole file through
// DecodeBmpFile, and the packed form from PackBmpFile through DecodePackedDib.
TEST(BmpReader, DecodesEveryLayoutPixelForPixel) {
  struct Case {
    const char* name;
    BmpShape shape;
  };
  // BMP rows are padded to a multiple of four bytes, which is why several widths are odd: 21
  // pixels of 24 bits take 63 bytes, stored as 64, and 19 pixels of one bit take three bytes,
  // stored as 4. A reader that forgets the padding shifts every row after the first.
  const Case cases[] = {
      {"24-bit bottom-up, odd width", {21, 13, 24, false, 40, false, 1, 0}},
      {"24-bit top-down", {8, 5, 24, true, 40, false, 2, 0}},
      {"32-bit with zero alpha bytes is opaque", {7, 6, 32, false, 40, false, 3, 0}},
      {"32-bit V5 header, alpha mask, top-down", {9, 4, 32, true, 124, true, 4, 0}},
      {"32-bit V4 header, alpha mask, bottom-up", {5, 5, 32, false, 108, true, 5, 0}},
      {"8-bit with a colour table", {11, 7, 8, false, 40, false, 6, 0}},
      {"4-bit with a colour table, odd width", {7, 3, 4, false, 40, false, 9, 0}},
      {"1-bit, top-down", {19, 2, 1, true, 40, false, 10, 0}},
      {"16-bit 5-5-5", {6, 3, 16, false, 40, false, 7, 0}},
      {"pixel rows after a gap", {4, 4, 24, false, 40, false, 8, 37}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file = MakeBmpFile(c.shape);
    const auto decoded = DecodeBmpFile(file);
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    EXPECT_TRUE(SamePicture(decoded.picture, ExpectedBmpPicture(c.shape)));

    // A bitmap resource is the packed DIB: the same picture without the file header or the gap.
    const auto packed = PackBmpFile(file);
    ASSERT_TRUE(packed.error.empty()) << packed.error;
    // The BMP file header is 14 bytes, so "less than size - 13 - gap" means that at least the
    // header and the whole gap are gone. For the last shape, with its gap of 37, the packed form
    // must be at least 51 bytes shorter.
    EXPECT_LT(packed.bytes.size(), file.size() - 13 - c.shape.gapBeforeBits);
    const auto fromResource = DecodePackedDib(packed.bytes);
    ASSERT_TRUE(fromResource.ok()) << fromResource.error;
    EXPECT_TRUE(SamePicture(fromResource.picture, ExpectedBmpPicture(c.shape)));
  }
}

TEST(BmpReader, EveryTruncationIsAnError) {
  for (const BmpShape& shape :
       {LogoBitmapShape(), BannerBitmapShape(), BmpShape{3, 2, 8, false, 40, false, 1, 0}}) {
    const Bytes file = MakeBmpFile(shape);
    const Bytes packed = PackBmpFile(file).bytes;
    // n stops one short of the full size, so each proper prefix is tried, the empty one included.
    // The ASSERT stops at the first cut that is wrongly accepted, which keeps one fault from
    // printing a message for every length.
    for (std::size_t n = 0; n < file.size(); ++n) {
      const auto decoded = DecodeBmpFile(std::span(file).first(n));
      ASSERT_FALSE(decoded.ok()) << "file cut at " << n;
      EXPECT_FALSE(decoded.error.empty());
      // A failed decode must not hand out the rows it had already read.
      EXPECT_TRUE(decoded.picture.pixels.empty());
    }
    for (std::size_t n = 0; n < packed.size(); ++n) {
      ASSERT_FALSE(DecodePackedDib(std::span(packed).first(n)).ok()) << "resource cut at " << n;
    }
  }
}

TEST(BmpReader, DamagedHeadersAreErrors) {
  const BmpShape shape = LogoBitmapShape();
  struct Case {
    const char* name;
    std::function<void(Bytes&)> damage;
  };
  // Offsets count from the start of the file: the pixel offset is at 10, and the info header
  // starts at 14 with its size, then width at 18, height at 22, planes at 26, bits at 28,
  // compression at 30 and colour count at 46. Height 0x80000000 is the one negative value whose
  // sign cannot be flipped in 32 bits. 16000 by 16000 would be 256 million pixels, about 1 GB at
  // four bytes each.
  const Case cases[] = {
      {"wrong magic", [](Bytes& b) { b[0] = 'X'; }},
      {"pixel offset past the end", [](Bytes& b) { put32At(b, 10, 0xFFFFFFF0); }},
      {"pixel offset inside the header", [](Bytes& b) { put32At(b, 10, 20); }},
      {"unknown header size", [](Bytes& b) { put32At(b, 14, 64); }},
      {"huge width", [](Bytes& b) { put32At(b, 18, 0x7FFFFFFF); }},
      {"huge height", [](Bytes& b) { put32At(b, 22, 0x7FFFFFFF); }},
      {"most negative height", [](Bytes& b) { put32At(b, 22, 0x80000000); }},
      {"zero width", [](Bytes& b) { put32At(b, 18, 0); }},
      {"width times height too large", [](Bytes& b) { put32At(b, 18, 16000), put32At(b, 22, 16000); }},
      {"two planes", [](Bytes& b) { put16At(b, 26, 2); }},
      {"7 bits per pixel", [](Bytes& b) { put16At(b, 28, 7); }},
      {"run-length compression", [](Bytes& b) { put32At(b, 30, 1); }},
      {"masks on a 24-bit bitmap", [](Bytes& b) { put32At(b, 30, 3); }},
      {"huge colour count", [](Bytes& b) { put32At(b, 46, 0xFFFFFFFF); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case, so that an error can only come from this case's damage.
    Bytes file = MakeBmpFile(shape);
    c.damage(file);
    const auto decoded = DecodeBmpFile(file);
    EXPECT_FALSE(decoded.ok());
    EXPECT_FALSE(decoded.error.empty());
    // Packing has to refuse the same damage as decoding, or a broken bitmap could be turned into a
    // resource.
    EXPECT_FALSE(PackBmpFile(file).error.empty());
  }
}

TEST(BmpReader, InvalidColourMasksAreErrors) {
  BmpShape shape{4, 4, 32, false, 124, true, 1, 0};
  // A usable mask is one unbroken run of bits, from which a shift and a width follow. Zero has no
  // run and 0x00FF00FF has two.
  for (const std::uint32_t mask : {0u, 0x00FF00FFu /* not contiguous */}) {
    Bytes file = MakeBmpFile(shape);
    put32At(file, 14 + 40, mask);  // the red mask of the V5 header
    EXPECT_FALSE(DecodeBmpFile(file).ok()) << std::hex << mask;
  }
}

TEST(IcoReader, ReadsEveryImageOfAnIconFile) {
  const Bytes file = AppIconFile();
  const auto icon = ReadIcoFile(file);
  ASSERT_TRUE(icon.error.empty()) << icon.error;
  ASSERT_EQ(icon.images.size(), 3u);
  const int sizes[] = {16, 32, 48};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(sizes[i]);
    EXPECT_EQ(icon.images[i].width, sizes[i]);
    EXPECT_EQ(icon.images[i].height, sizes[i]);
    EXPECT_EQ(icon.images[i].bitCount, 32);
    // The stored bytes of an entry go in unchanged: the same call takes a DIB and a PNG stream and
    // tells them apart by itself.
    const auto decoded = DecodeIconImage(icon.images[i].bytes);
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    // 32-bit images keep their alpha (the 48-pixel one is a PNG stream).
    EXPECT_TRUE(SamePicture(decoded.picture, AppIconPicture(sizes[i])));
  }
  EXPECT_TRUE(platform::rc::IsPng(icon.images[2].bytes));
}

TEST(IcoReader, TransparencyComesFromTheMaskWithoutAlpha) {
  // 24 bits: the mask alone decides.
  const Bytes file = MaskIconFile();
  const auto masked = ReadIcoFile(file);
  ASSERT_TRUE(masked.error.empty()) << masked.error;
  const auto decoded = DecodeIconImage(masked.images[0].bytes);
  ASSERT_TRUE(decoded.ok()) << decoded.error;
  EXPECT_TRUE(SamePicture(decoded.picture, MaskIconPicture()));

  // 32 bits whose alpha bytes are all zero: old-style icons, drawn by their mask.
  Picture source = PatternPicture(9, 9, 4, true);
  const auto old = DecodeIconImage(MakeIconDib(source, 32, true));
  ASSERT_TRUE(old.ok()) << old.error;
  // Turns source into the expected picture, so it must come after MakeIconDib has used the
  // original. A mask has one bit per pixel and cannot express partial alpha: 0x40102030 becomes
  // 0xFF102030, while 0x00102030 becomes 0.
  for (std::uint32_t& p : source.pixels) p = (p >> 24) == 0 ? 0 : (p | 0xFF000000);
  EXPECT_TRUE(SamePicture(old.picture, source));
}

TEST(IcoReader, EveryTruncationIsAnError) {
  const Bytes file = AppIconFile();
  for (std::size_t n = 0; n < file.size(); ++n) {
    const auto icon = ReadIcoFile(std::span(file).first(n));
    ASSERT_FALSE(icon.error.empty()) << "file cut at " << n;
    // No images come back even when the cut lies behind the first ones and these are still
    // complete.
    EXPECT_TRUE(icon.images.empty());
  }
  // The image readers on their own, for a DIB with its mask and for a PNG stream. A PNG cut only
  // in its closing IEND chunk (12 bytes) still holds the whole picture and is read as such.
  const Bytes dib = MakeIconDib(AppIconPicture(16), 32, true);
  for (std::size_t n = 0; n < dib.size(); ++n) {
    ASSERT_FALSE(DecodeIconImage(std::span(dib).first(n)).ok()) << "DIB cut at " << n;
  }
  const Bytes png = MakePng(AppIconPicture(16));
  // The longest prefix tried lacks the last byte of the chunk before IEND, so some needed data is
  // missing at every length.
  for (std::size_t n = 0; n < png.size() - 12; ++n) {
    ASSERT_FALSE(DecodeIconImage(std::span(png).first(n)).ok()) << "PNG cut at " << n;
  }
}

TEST(IcoReader, DamagedDirectoriesAndImagesAreErrors) {
  const std::size_t firstEntry = 6;
  // The directory is a 6-byte header and three 16-byte entries, so the first image's header starts
  // at byte 54. Within an entry, the image's size is at 8 and its offset at 12.
  const std::size_t firstImage = 6 + 3 * 16;
  struct Case {
    const char* name;
    std::function<void(Bytes&)> damage;
  };
  // A DIB in an icon gives twice the picture's height, to count the mask rows: 16 pixels are
  // stored as 32, so 17 is wrong. 0x7FFFFFFE is even and passes as a doubled height, which leaves
  // only the size limit to refuse it. With 200 images the directory would end at 6 + 200 * 16 =
  // 3206, far behind the first image's start at 54.
  const Case cases[] = {
      {"reserved word set", [](Bytes& b) { put16At(b, 0, 1); }},
      {"a cursor", [](Bytes& b) { put16At(b, 2, 2); }},
      {"unknown type", [](Bytes& b) { put16At(b, 2, 7); }},
      {"no images", [](Bytes& b) { put16At(b, 4, 0); }},
      {"huge image count", [](Bytes& b) { put16At(b, 4, 0xFFFF); }},
      {"more images than the directory holds", [](Bytes& b) { put16At(b, 4, 200); }},
      {"image size past the end", [&](Bytes& b) { put32At(b, firstEntry + 8, 0xFFFFFFFF); }},
      {"image offset past the end", [&](Bytes& b) { put32At(b, firstEntry + 12, 0xFFFFFFF0); }},
      {"image offset inside the directory", [&](Bytes& b) { put32At(b, firstEntry + 12, 8); }},
      {"empty image", [&](Bytes& b) { put32At(b, firstEntry + 8, 0); }},
      {"image height not doubled", [&](Bytes& b) { put32At(b, firstImage + 8, 17); }},
      {"huge image width", [&](Bytes& b) { put32At(b, firstImage + 4, 0x7FFFFFFF); }},
      {"huge image height", [&](Bytes& b) { put32At(b, firstImage + 8, 0x7FFFFFFE); }},
      {"image wider than an icon may be", [&](Bytes& b) { put32At(b, firstImage + 4, 5000); }},
      {"16-bit image", [&](Bytes& b) { put16At(b, firstImage + 14, 16); }},
      {"compressed image", [&](Bytes& b) { put32At(b, firstImage + 16, 3); }},
      {"huge colour count", [&](Bytes& b) { put32At(b, firstImage + 32, 0xFFFFFFFF); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes file = AppIconFile();
    c.damage(file);
    // DecodeIconImage is not called here: damage inside an image's own header must already fail in
    // ReadIcoFile, and one bad image rejects the whole file.
    const auto icon = ReadIcoFile(file);
    EXPECT_FALSE(icon.error.empty());
    EXPECT_TRUE(icon.images.empty());
  }
}

// A PNG whose header claims a huge picture (with a correct checksum) is refused before any
// pixel memory is taken.
TEST(IcoReader, PngLargerThanAnIconIsRefused) {
  Bytes png = MakePng(AppIconPicture(16));
  const std::size_t ihdr = 8 + 4;  // after the signature and the chunk length: "IHDR", then data
  for (const std::uint32_t side : {5000u, 0x7FFFFFFFu}) {
    for (int i = 0; i < 4; ++i) {
      // PNG numbers are stored high byte first, so put32At does not fit here. Width is at 16 to 19
      // and height at 20 to 23.
      png[ihdr + 4 + i] = static_cast<std::uint8_t>(side >> (24 - 8 * i));
      png[ihdr + 8 + i] = static_cast<std::uint8_t>(side >> (24 - 8 * i));
    }
    // The checksum covers the chunk's type and its 13 data bytes, not its length, and is stored
    // right behind them. Without a matching one the file could be refused for its checksum, and
    // the size limit would go untested.
    const auto crc = static_cast<std::uint32_t>(crc32(0, png.data() + ihdr, 4 + 13));
    for (int i = 0; i < 4; ++i) png[ihdr + 17 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    const auto decoded = DecodeIconImage(png);
    EXPECT_FALSE(decoded.ok()) << side;
    EXPECT_TRUE(decoded.picture.pixels.empty());
  }
}

TEST(RcPictureScaling, AveragesPremultipliedColour) {
  // One opaque red pixel among three transparent green ones: the green must not bleed in.
  Picture source{2, 2, {0xFFFF0000, 0x0000FF00, 0x0000FF00, 0x0000FF00}};
  const Picture small = platform::rc::ScalePicture(source, 1, 1);
  // Alpha is 255 / 4, rounded to 0x40. Red is averaged weighted by alpha and divided by it again,
  // which gives back 0xFF; a plain average of the channels would give green about 0xBF.
  EXPECT_EQ(small.at(0, 0), 0x40FF0000u);

  const Picture grown = platform::rc::ScalePicture(Picture{1, 1, {0x80102030}}, 3, 2);
  ASSERT_EQ(grown.pixels.size(), 6u);
  // Enlarging one half-transparent pixel must return its colour exactly, so going to premultiplied
  // values and back may not lose a step to rounding.
  for (std::uint32_t p : grown.pixels) EXPECT_EQ(p, 0x80102030u);

  // Halving an opaque gradient averages neighbouring columns.
  const Picture gradient{4, 1, {0xFF000000, 0xFF000002, 0xFF000004, 0xFF000006}};
  const Picture half = platform::rc::ScalePicture(gradient, 2, 1);
  EXPECT_EQ(half.pixels, (std::vector<std::uint32_t>{0xFF000001, 0xFF000005}));

  // An empty picture is how ScalePicture reports a size it refuses. 100000 by 1 has few pixels but
  // one overlong side; 16000 by 16000 has 256 million pixels.
  for (auto [w, h] : {std::pair{0, 4}, {-3, 2}, {100000, 1}, {16000, 16000}}) {
    EXPECT_TRUE(platform::rc::ScalePicture(gradient, w, h).pixels.empty()) << w << " x " << h;
  }
}

TEST(RcTextEncoding, ConvertsCodePage1252AndUtf8) {
  std::u16string out;
  std::string error;
  // Code page 1252 moves 0x80 to the euro sign, U+20AC, while 0x81, which has no character there,
  // keeps its value instead of failing.
  ASSERT_TRUE(platform::rc::NarrowToUtf16("A\x80\x81\xA9\xFF", 1252, out, error));
  EXPECT_EQ(out, (std::u16string{u'A', 0x20AC, 0x0081, 0x00A9, 0x00FF}));
  // Code page 65001 is UTF-8. U+1F600 does not fit one unit: less 0x10000 it is 0xF600, whose
  // upper ten bits give 0xD83D and lower ten 0xDE00. The comparison also shows that out is
  // replaced, not appended to.
  ASSERT_TRUE(platform::rc::NarrowToUtf16("\xE2\x82\xAC \xF0\x9F\x98\x80", 65001, out, error));
  EXPECT_EQ(out, (std::u16string{0x20AC, u' ', 0xD83D, 0xDE00}));

  // In order: an overlong form of "/", an encoded surrogate (U+D800), a sequence cut short, a
  // continuation byte with no start, and a five-byte form, which UTF-8 does not have.
  for (const char* bad : {"\xC0\xAF", "\xED\xA0\x80", "\xE2\x82", "\x80", "\xF8\x88\x80\x80\x80"}) {
    EXPECT_FALSE(platform::rc::NarrowToUtf16(bad, 65001, out, error)) << bad;
  }
  // An unsupported code page is an error even for plain ASCII text.
  EXPECT_FALSE(platform::rc::NarrowToUtf16("x", 437, out, error));

  // A character outside code page 1252 becomes one "?", and a surrogate pair counts as one
  // character: the seven units here give six bytes.
  EXPECT_EQ(platform::rc::Utf16ToAnsi(std::u16string{u'a', 0x20AC, 0x00E9, 0x4E2D, 0xD83D, 0xDE00, u'z'}),
            "a\x80\xE9??z");
}

}  // namespace
