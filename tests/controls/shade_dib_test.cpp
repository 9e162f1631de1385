/*
 * Checks CShadeDib, a picture kept in a single memory block, from its sizes through pixel,
 * palette, tint and copy operations to drawing. Create fixes the depth and layout, and the later
 * calls work inside the block it returns. Where an operation must change nothing, the test copies
 * the whole block before and compares it after, so a stray write into row padding or the palette
 * shows up as well. Drawing is checked on an in-memory surface whose pixels are read back. The
 * tests share no state, because each one builds its own surfaces.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "controls/ShadeDib.h"
#include "platform/win32/gdi/surface.h"

namespace {

// Every byte of the surface's block, to show that an operation changed nothing.
std::vector<BYTE> BlockBytes(const CShadeDib& dib) {
  // Needs a surface that has a block: an empty one reports a null Block() but still 40
  // TotalBytes(), so the range would start at null.
  return std::vector<BYTE>(dib.Block(), dib.Block() + dib.TotalBytes());
}

TEST(ShadeDib, EmptySurfaceHasOnlyTheHeaderSize) {
  CShadeDib dib;
  EXPECT_FALSE(dib.HasImage());
  EXPECT_EQ(dib.Block(), nullptr);
  EXPECT_EQ(dib.PixelData(), nullptr);
  EXPECT_EQ(dib.ColorTable(), nullptr);
  EXPECT_EQ(dib.Header().biSize, 40u);
  EXPECT_EQ(dib.Width(), 0);
  EXPECT_EQ(dib.Height(), 0);
  EXPECT_EQ(dib.Stride(), 0u);
  EXPECT_EQ(dib.ColorCount(), 0u);
  EXPECT_EQ(dib.TotalBytes(), 40u);
}

TEST(ShadeDib, CreateSetsDepthStrideAndSizes) {
  struct Case {
    int width, height, bits;
    int depth;
    UINT colors, stride;
  };
  // Rows give width, height and requested bits, then the expected depth, colour count and stride.
  // Requests round up to the next of 1, 4, 8 or 24, with 0 giving 1 and anything above 24 giving
  // 24. The last three rows show that only the low 16 bits of the request count: 65537 acts as 1,
  // -1 as 65535 and 65541 as 5. Strides round up to 4 bytes: 33 pixels at 1 bit need 5 bytes and
  // take 8.
  const Case cases[] = {
      {5, 3, 8, 8, 256, 8},   {1, 2, 8, 8, 256, 4}, {4, 2, 8, 8, 256, 4},     {6, 2, 7, 8, 256, 8},
      {3, 2, 0, 1, 2, 4},     {33, 2, 1, 1, 2, 8},  {32, 2, 1, 1, 2, 4},      {7, 2, 2, 4, 16, 4},
      {9, 2, 4, 4, 16, 8},    {1, 2, 16, 24, 0, 4}, {3, 2, 24, 24, 0, 12},    {5, 2, 32, 24, 0, 16},
      {2, 2, 65537, 1, 2, 4}, {2, 2, -1, 24, 0, 8}, {2, 2, 65541, 8, 256, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.bits << " bits");
    CShadeDib dib;
    BYTE* block = dib.Create(c.width, c.height, c.bits);
    // Stops here on failure, since the checks below read through the block.
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(dib.Block(), block);
    EXPECT_TRUE(dib.HasImage());
    EXPECT_EQ(dib.BitCount(), c.depth);
    EXPECT_EQ(dib.ColorCount(), c.colors);
    EXPECT_EQ(dib.PaletteBytes(), c.colors * 4);
    EXPECT_EQ(dib.Stride(), c.stride);

    const BITMAPINFOHEADER& h = dib.Header();
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, c.width);
    EXPECT_EQ(h.biHeight, c.height);
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biCompression, BI_RGB);
    EXPECT_EQ(h.biSizeImage, c.stride * static_cast<UINT>(c.height));
    // The OR is zero only if all four fields are zero, so one check covers them.
    EXPECT_EQ(h.biXPelsPerMeter | h.biYPelsPerMeter | static_cast<LONG>(h.biClrUsed | h.biClrImportant), 0);
    EXPECT_EQ(dib.TotalBytes(), 40 + c.colors * 4 + c.stride * c.height);

    // The block is a packed DIB: the header, then the colour table, then the rows.
    EXPECT_EQ(std::memcmp(block, &h, sizeof h), 0);
    EXPECT_EQ(dib.PixelData(), block + 40 + c.colors * 4);
  }
}

// Five 8-bit pixels take 40 bits, which round up to 8 bytes; three rows make 24, and 40 + 1024 +
// 24 = 1088.
TEST(ShadeDib, WorkedSizeExample) {
  CShadeDib dib;
  ASSERT_NE(dib.Create(5, 3, 8), nullptr);
  EXPECT_EQ(dib.Stride(), 8u);
  EXPECT_EQ(dib.Header().biSizeImage, 24u);
  EXPECT_EQ(dib.TotalBytes(), 1088u);
}

TEST(ShadeDib, PutPixelCountsRowsFromTheTopAndStoresThemBottomUp) {
  CShadeDib dib;
  ASSERT_NE(dib.Create(3, 4, 8), nullptr);
  // The count of non-zero bytes at the end covers the padding too, so it needs a block that starts
  // out as all zeros.
  dib.ZeroPixels();
  dib.PutPixel(0, 0, 11);          // top-left: last row in memory
  dib.PutPixel(2, 3, 22);          // bottom-right: first row in memory
  dib.PutPixel(1, 1, 0x100 + 33);  // only the low 8 bits are stored
  const BYTE* bits = dib.PixelData();
  const UINT stride = dib.Stride();
  EXPECT_EQ(bits[3 * stride + 0], 11);
  EXPECT_EQ(bits[0 * stride + 2], 22);
  EXPECT_EQ(bits[2 * stride + 1], 33);
  int nonZero = 0;
  for (UINT i = 0; i < dib.Header().biSizeImage; ++i) nonZero += bits[i] != 0;
  EXPECT_EQ(nonZero, 3);
}

TEST(ShadeDib, PutPixelOutsideThePictureChangesNothing) {
  CShadeDib dib;
  ASSERT_NE(dib.Create(3, 4, 8), nullptr);
  dib.ZeroPixels();
  for (int i = 0; i < 256; ++i) dib.SetPaletteColor(i, i, i, i);
  const std::vector<BYTE> before = BlockBytes(dib);
  // With a stride of 4, an unchecked write at (3, 0) would land in the top row's padding, and one
  // at (0, 4) in the last palette entry, just before the pixels. Both are inside the block, so the
  // comparison would catch them.
  const POINT outside[] = {{-1, 0}, {3, 0}, {0, -1}, {0, 4}, {-5, -5}, {100, 100}};
  for (const POINT& p : outside) dib.PutPixel(p.x, p.y, 7);
  EXPECT_EQ(BlockBytes(dib), before);
}

TEST(ShadeDib, PaletteIndexUsesItsLowEightBits) {
  CShadeDib dib;
  ASSERT_NE(dib.Create(2, 2, 8), nullptr);
  dib.SetPaletteColor(261, 0x110, 20, 30);  // entry 5; red keeps its low 8 bits
  const RGBQUAD& e = dib.ColorTable()[5];
  EXPECT_EQ(e.rgbRed, 0x10);
  EXPECT_EQ(e.rgbGreen, 20);
  EXPECT_EQ(e.rgbBlue, 30);
  EXPECT_EQ(e.rgbReserved, 0);
}

TEST(ShadeDib, PaletteIndexBeyondTheColourCountIsIgnored) {
  CShadeDib dib;
  ASSERT_NE(dib.Create(8, 1, 1), nullptr);
  dib.SetPaletteColor(0, 1, 2, 3);
  dib.SetPaletteColor(1, 4, 5, 6);
  const std::vector<BYTE> before = BlockBytes(dib);
  // The block holds two entries, so entry 2 would begin at byte 40 + 8 = 48, where the pixels
  // start; a write there would alter the row.
  dib.SetPaletteColor(2, 9, 9, 9);
  dib.SetPaletteColor(255, 9, 9, 9);
  EXPECT_EQ(BlockBytes(dib), before);
}

TEST(ShadeDib, TwentyFourBitSurfaceHasNoPaletteToChange) {
  CShadeDib dib;
  ASSERT_NE(dib.Create(1, 2, 16), nullptr);
  EXPECT_EQ(dib.BitCount(), 24);
  EXPECT_EQ(dib.ColorTable(), nullptr);
  // A known fill that differs from the value 1 passed to PutPixel below, so a stored index would
  // be noticed.
  std::memset(dib.PixelData(), 0x5A, dib.Header().biSizeImage);
  const std::vector<BYTE> before = BlockBytes(dib);
  dib.SetPaletteColor(0, 1, 2, 3);
  dib.TintPalette(RGB(255, 255, 255), 50);
  dib.PutPixel(0, 0, 1);
  EXPECT_EQ(BlockBytes(dib), before);
}

TEST(ShadeDib, TintMixesEveryEntryChannelByChannel) {
  CShadeDib dib;
  ASSERT_NE(dib.Create(1, 1, 8), nullptr);
  for (int i = 0; i < 256; ++i) dib.SetPaletteColor(i, 200, 100, 50);
  dib.SetPaletteColor(7, 0, 255, 10);

  // Both copies are taken before dib itself is tinted, so all three cases start from the same
  // palette. A share of 0 percent must leave it as it was, and 100 percent must replace it
  // entirely.
  CShadeDib unchanged;
  unchanged.CopyFrom(dib);
  unchanged.TintPalette(RGB(1, 2, 3), 0);
  EXPECT_EQ(BlockBytes(unchanged), BlockBytes(dib));

  CShadeDib full;
  full.CopyFrom(dib);
  full.TintPalette(RGB(1, 2, 3), 100);
  for (UINT i = 0; i < 256; ++i) {
    const RGBQUAD& e = full.ColorTable()[i];
    EXPECT_EQ((std::vector<int>{e.rgbRed, e.rgbGreen, e.rgbBlue}), (std::vector<int>{1, 2, 3})) << i;
  }

  // (200 * 95 + 240 * 5) / 100 = 202; each channel takes its own channel of the colour, which
  // for a COLORREF is red in the low byte: (100 * 95 + 20 * 5) / 100 = 96, (50 * 95 + 10 * 5) / 100 = 48.
  dib.TintPalette(RGB(240, 20, 10), 5);
  const RGBQUAD& e = dib.ColorTable()[0];
  EXPECT_EQ(e.rgbRed, 202);
  EXPECT_EQ(e.rgbGreen, 96);
  EXPECT_EQ(e.rgbBlue, 48);
  const RGBQUAD& seven =
      dib.ColorTable()[7];  // (0*95+240*5)/100 = 12, (255*95+20*5)/100 = 243, (10*95+10*5)/100 = 10
  EXPECT_EQ(seven.rgbRed, 12);
  EXPECT_EQ(seven.rgbGreen, 243);
  EXPECT_EQ(seven.rgbBlue, 10);
}

TEST(ShadeDib, CopyFromMakesAnEqualIndependentSurface) {
  CShadeDib source;
  ASSERT_NE(source.Create(5, 3, 8), nullptr);
  for (int i = 0; i < 256; ++i) source.SetPaletteColor(i, i, 255 - i, i / 2);
  // The loop runs over all 24 bytes, padding included, so the block comparison also requires the 3
  // spare bytes of each row to be copied.
  for (UINT i = 0; i < source.Header().biSizeImage; ++i) source.PixelData()[i] = static_cast<BYTE>(i * 7);

  CShadeDib copy;
  ASSERT_NE(copy.Create(1, 1, 24), nullptr);  // whatever it held before is replaced
  copy.CopyFrom(source);
  ASSERT_TRUE(copy.HasImage());
  EXPECT_NE(copy.PixelData(), source.PixelData());
  EXPECT_EQ(BlockBytes(copy), BlockBytes(source));
  EXPECT_EQ(copy.Stride(), source.Stride());
  EXPECT_EQ(copy.ColorCount(), source.ColorCount());

  // These edits go to the copy alone; if the two shared a block, the source would change with it
  // and the blocks would still be equal.
  copy.PutPixel(0, 0, 99);
  copy.SetPaletteColor(0, 1, 1, 1);
  EXPECT_NE(BlockBytes(copy), BlockBytes(source));

  copy.CopyFrom(copy);  // copying onto itself keeps the picture
  EXPECT_TRUE(copy.HasImage());
}

TEST(ShadeDib, CopyFromAnEmptySurfaceEmptiesTheTarget) {
  CShadeDib target;
  ASSERT_NE(target.Create(4, 4, 8), nullptr);
  CShadeDib empty;
  target.CopyFrom(empty);
  EXPECT_FALSE(target.HasImage());
  EXPECT_EQ(target.PixelData(), nullptr);
  EXPECT_EQ(target.TotalBytes(), 40u);
}

TEST(ShadeDib, ZeroPixelsClearsEveryPixelByteAndNotThePalette) {
  CShadeDib dib;
  ASSERT_NE(dib.Create(3, 3, 8), nullptr);
  dib.SetPaletteColor(0, 9, 8, 7);
  // Fills the rows with 0xFF first, so that each zero found below must come from ZeroPixels. A
  // 3-pixel row has one padding byte, and it is cleared too.
  std::memset(dib.PixelData(), 0xFF, dib.Header().biSizeImage);
  dib.ZeroPixels();
  for (UINT i = 0; i < dib.Header().biSizeImage; ++i) ASSERT_EQ(dib.PixelData()[i], 0) << i;
  EXPECT_EQ(dib.ColorTable()[0].rgbRed, 9);
}

// A zero width or height is a valid request, unlike a negative one: Create returns a block of 40 +
// 1024 bytes with no rows. The last two calls must cope with having no pixel to write.
TEST(ShadeDib, ZeroSizedSurfaceHasHeaderAndPaletteOnly) {
  for (const SIZE size : {SIZE{0, 5}, SIZE{5, 0}, SIZE{0, 0}}) {
    CShadeDib dib;
    ASSERT_NE(dib.Create(size.cx, size.cy, 8), nullptr);
    EXPECT_EQ(dib.Header().biSizeImage, 0u);
    EXPECT_EQ(dib.TotalBytes(), 40u + 1024u);
    dib.ZeroPixels();
    dib.PutPixel(0, 0, 1);
  }
}

// A picture whose byte count does not fit the header's 32-bit size fields is refused the way a
// failed allocation is; this is also how such a failure looks to every other operation.
TEST(ShadeDib, RefusedAllocationLeavesAnUsableEmptySurface) {
  struct Case {
    int width, height, bits;
  };
  // 65536 x 65536 is exactly 2^32 bytes, which would wrap to 0 in 32 bits and pass for an empty
  // picture. In the second case a single row is already too long; in the third, a stride of 4
  // times 0x7FFFFFFF exceeds the limit. Negative sizes are refused as well, so a negative height
  // does not select a top-down picture.
  const Case cases[] = {{65536, 65536, 8}, {0x7FFFFFFF, 2, 24}, {3, 0x7FFFFFFF, 8}, {-1, 4, 8}, {4, -1, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    CShadeDib dib;
    // Starts from a working surface, to show that a refused Create also gives up the earlier
    // picture.
    ASSERT_NE(dib.Create(2, 2, 8), nullptr);
    EXPECT_EQ(dib.Create(c.width, c.height, c.bits), nullptr);
    EXPECT_FALSE(dib.HasImage());
    EXPECT_EQ(dib.PixelData(), nullptr);
    EXPECT_EQ(dib.ColorTable(), nullptr);
    EXPECT_EQ(dib.Width(), c.width);  // the geometry of the request stays
    // These calls return nothing to check; the point is that they come back without touching the
    // absent block.
    dib.SetPaletteColor(0, 1, 2, 3);
    dib.PutPixel(0, 0, 1);
    dib.TintPalette(RGB(1, 2, 3), 50);
    dib.ZeroPixels();

    platform::gdi::Surface target(2, 2, 0xFF123456);
    HDC dc = platform::gdi::CreateSurfaceDC(target, POINT{0, 0}, platform::gdi::Region(RECT{0, 0, 2, 2}));
    EXPECT_FALSE(dib.DrawAt(dc, 0, 0));
    platform::gdi::ReleaseSurfaceDC(dc);
    EXPECT_EQ(target.pixels, std::vector<std::uint32_t>(4, 0xFF123456));

    CShadeDib copy;
    ASSERT_NE(copy.Create(2, 2, 8), nullptr);
    copy.CopyFrom(dib);
    EXPECT_FALSE(copy.HasImage());
  }
}

// DrawAt places the picture one to one, its top-left corner at (x, y), in the colours of its
// palette, and leaves everything around it alone.
TEST(ShadeDib, DrawAtLandsThePictureOneToOne) {
  CShadeDib dib;
  ASSERT_NE(dib.Create(3, 2, 8), nullptr);
  // The ramp has to come first, as it would otherwise overwrite the six colours set below.
  for (int i = 0; i < 256; ++i) dib.SetPaletteColor(i, i, 0, 0);
  dib.SetPaletteColor(1, 10, 20, 30);
  dib.SetPaletteColor(2, 40, 50, 60);
  dib.SetPaletteColor(3, 70, 80, 90);
  dib.SetPaletteColor(4, 100, 110, 120);
  dib.SetPaletteColor(5, 130, 140, 150);
  dib.SetPaletteColor(6, 160, 170, 180);
  const int top[3] = {1, 2, 3}, bottom[3] = {4, 5, 6};
  for (int x = 0; x < 3; ++x) {
    dib.PutPixel(x, 0, top[x]);
    dib.PutPixel(x, 1, bottom[x]);
  }

  constexpr std::uint32_t kBackground = 0xFF0A0B0C;
  platform::gdi::Surface target(6, 5, kBackground);
  HDC dc = platform::gdi::CreateSurfaceDC(target, POINT{0, 0}, platform::gdi::Region(RECT{0, 0, 6, 5}));
  ASSERT_NE(dc, nullptr);
  EXPECT_TRUE(dib.DrawAt(dc, 2, 1));
  // The mode is still set after the draw, so later stretching on the same device context that
  // needs another mode must select it again.
  EXPECT_EQ(GetStretchBltMode(dc), COLORONCOLOR);

  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 6; ++x) {
      SCOPED_TRACE(testing::Message() << "(" << x << ", " << y << ")");
      // The 3 x 2 picture at (2, 1) covers columns 2 to 4 and rows 1 to 2. For example, (4, 2)
      // takes bottom[2], which is index 6, and so RGB(160, 170, 180).
      const bool inside = x >= 2 && x < 5 && y >= 1 && y < 3;
      if (!inside) {
        EXPECT_EQ(GetPixel(dc, x, y), RGB(0x0A, 0x0B, 0x0C));
        continue;
      }
      const int index = (y == 1 ? top : bottom)[x - 2];
      const RGBQUAD& e = dib.ColorTable()[index];
      EXPECT_EQ(GetPixel(dc, x, y), RGB(e.rgbRed, e.rgbGreen, e.rgbBlue));
    }
  }
  platform::gdi::ReleaseSurfaceDC(dc);
}

TEST(ShadeDib, DrawAtNeedsAnImageAndADeviceContext) {
  CShadeDib dib;
  EXPECT_FALSE(dib.DrawAt(nullptr, 0, 0));
  ASSERT_NE(dib.Create(2, 2, 8), nullptr);
  // Now that an image exists, the null device context alone must make the call fail.
  EXPECT_FALSE(dib.DrawAt(nullptr, 0, 0));

  CShadeDib flat;
  ASSERT_NE(flat.Create(0, 3, 8), nullptr);
  platform::gdi::Surface target(3, 3, 0xFF445566);
  HDC dc = platform::gdi::CreateSurfaceDC(target, POINT{0, 0}, platform::gdi::Region(RECT{0, 0, 3, 3}));
  EXPECT_TRUE(flat.DrawAt(dc, 0, 0));  // nothing to show, but a block to show it from
  platform::gdi::ReleaseSurfaceDC(dc);
  EXPECT_EQ(target.pixels, std::vector<std::uint32_t>(9, 0xFF445566));
}

}  // namespace
