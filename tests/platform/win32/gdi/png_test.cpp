// PNG output: what is written reads back with the same pixels.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <vector>

#include "gdi_test_support.h"
#include "tests/support/temp_dir.h"

namespace {

// Reads an 8-bit RGB or RGBA PNG into 0xAARRGGBB pixels (alpha 0xFF for RGB).
bool ReadPng(const std::string& path, platform::gdi::Surface& out) {
  png_image image{};
  // The png_image must start zeroed with its version filled in, or libpng refuses to begin the
  // read.
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  // This is set after the begin call, which fills in the file's own format. Asking for BGRA makes
  // libpng convert whatever it finds, and an RGB file gets alpha 0xFF.
  image.format = PNG_FORMAT_BGRA;
  std::vector<png_byte> bytes(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means tightly packed rows, which the flat i * 4 indexing below relies on.
  if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) return false;
  out = platform::gdi::Surface(static_cast<int>(image.width), static_cast<int>(image.height));
  for (std::size_t i = 0; i < out.pixels.size(); ++i) {
    // Bytes arrive as blue, green, red, alpha, so 0x80FF0000 is read from 00 00 FF 80.
    const png_byte* p = &bytes[i * 4];
    out.pixels[i] = (static_cast<std::uint32_t>(p[3]) << 24) | (static_cast<std::uint32_t>(p[2]) << 16) |
                    (static_cast<std::uint32_t>(p[1]) << 8) | p[0];
  }
  return true;
}

TEST(Png, SurfaceRoundTripsWithAndWithoutAlpha) {
  platform::gdi::Surface s(3, 2, 0xFF102030u);
  // This one translucent pixel is what tells the two files apart; the others are opaque and look
  // the same in both.
  s.at(2, 1) = 0x80FF0000u;
  const testsupport::TempDir dir;
  const std::string rgb = dir / "rgb.png", rgba = dir / "rgba.png";
  ASSERT_TRUE(platform::gdi::WritePng(s, rgb.c_str()));
  ASSERT_TRUE(platform::gdi::WritePng(s, rgba.c_str(), true));
  platform::gdi::Surface back;
  ASSERT_TRUE(ReadPng(rgb, back));
  EXPECT_EQ(back.width, 3);
  EXPECT_EQ(back.at(0, 0), 0xFF102030u);
  EXPECT_EQ(back.at(2, 1), 0xFFFF0000u);  // alpha dropped
  ASSERT_TRUE(ReadPng(rgba, back));
  EXPECT_EQ(back.at(2, 1), 0x80FF0000u);
}

TEST(Png, DCAndBitmapContent) {
  gdi_test::Canvas canvas(4, 4, RGB(0, 0, 255));
  // Unequal coordinates would expose swapped axes, and red on blue would expose swapped channels.
  SetPixel(canvas.dc(), 1, 2, RGB(255, 0, 0));
  const testsupport::TempDir dir;
  const std::string path = dir / "dc.png";
  ASSERT_TRUE(platform::gdi::WriteDCPng(canvas.dc(), path.c_str()));
  platform::gdi::Surface back;
  ASSERT_TRUE(ReadPng(path, back));
  EXPECT_EQ(back.at(1, 2), 0xFFFF0000u);
  EXPECT_EQ(back.at(0, 0), 0xFF0000FFu);
  // The bitmap is still selected into the canvas's DC while it is written.
  ASSERT_TRUE(platform::gdi::WriteBitmapPng(canvas.bitmap(), path.c_str()));
  ASSERT_TRUE(ReadPng(path, back));
  EXPECT_EQ(back.at(1, 2), 0xFFFF0000u);
  EXPECT_FALSE(platform::gdi::WritePng(platform::gdi::Surface(2, 2), "/nonexistent-dir/x.png"));
  EXPECT_FALSE(platform::gdi::WriteDCPng(nullptr, path.c_str()));
}

}  // namespace
