// Icons: alpha blending, the system icon size, GetIconInfo, CreateIconIndirect, DestroyIcon and
// DrawState's normal and disabled looks.
#include <gtest/gtest.h>

#include <algorithm>

#include "gdi_test_support.h"

namespace {

using gdi_test::Canvas;
using platform::gdi::Surface;

constexpr COLORREF kWhite = RGB(255, 255, 255);

// A square icon: opaque red, except a transparent left column and a half-transparent top row.
HICON TestIcon(int size) {
  Surface pixels(size, size, 0xFFFF0000u);
  for (int y = 0; y < size; ++y) pixels.at(0, y) = 0x00000000u;
  for (int x = 1; x < size; ++x) pixels.at(x, 0) = 0x800000FFu;  // blue at alpha 128
  return platform::gdi::CreateIconFromSurface(pixels);
}

TEST(Icons, DrawIconExBlendsWithStraightAlphaAtItsOwnSize) {
  HICON icon = TestIcon(8);
  Canvas canvas(12, 12);
  EXPECT_TRUE(DrawIconEx(canvas.dc(), 2, 2, icon, 0, 0, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(canvas.at(2, 5), kWhite);           // transparent column
  EXPECT_EQ(canvas.at(5, 5), RGB(255, 0, 0));   // opaque
  EXPECT_EQ(canvas.at(5, 2), RGB(127, 127, 255));  // half blue over white
  const auto ink = canvas.inkBounds();
  ASSERT_TRUE(ink);
  EXPECT_EQ(ink->left, 3);
  EXPECT_EQ(ink->right, 10);
  EXPECT_EQ(ink->bottom, 10);
  DestroyIcon(icon);
}

TEST(Icons, DrawIconUsesTheSystemIconSize) {
  HICON icon = TestIcon(16);
  Canvas canvas(40, 40);
  EXPECT_TRUE(DrawIcon(canvas.dc(), 4, 4, icon));
  const auto ink = canvas.inkBounds();
  ASSERT_TRUE(ink);
  EXPECT_EQ(ink->right - 4, GetSystemMetrics(SM_CXICON));
  EXPECT_EQ(ink->bottom - 4, GetSystemMetrics(SM_CYICON));
  EXPECT_EQ(canvas.at(35, 35), RGB(255, 0, 0));
  // DrawIconEx with DI_DEFAULTSIZE does the same; an explicit size wins.
  canvas.clear(kWhite);
  DrawIconEx(canvas.dc(), 0, 0, icon, 10, 10, 0, nullptr, DI_NORMAL);
  EXPECT_EQ(canvas.inkBounds()->bottom, 10);
  DestroyIcon(icon);
}

TEST(Icons, GetIconInfoGivesTheCentreAndTwoBitmapsTheCallerDeletes) {
  HICON icon = TestIcon(32);
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(icon, &info));
  EXPECT_TRUE(info.fIcon);
  EXPECT_EQ(info.xHotspot, 16u);
  EXPECT_EQ(info.yHotspot, 16u);
  BITMAP color{}, mask{};
  ASSERT_EQ(GetObjectA(info.hbmColor, sizeof color, &color), static_cast<int>(sizeof color));
  ASSERT_EQ(GetObjectA(info.hbmMask, sizeof mask, &mask), static_cast<int>(sizeof mask));
  EXPECT_EQ(color.bmWidth, 32);
  EXPECT_EQ(color.bmBitsPixel, 32);
  EXPECT_EQ(mask.bmBitsPixel, 1);
  // The mask is white where the icon is transparent.
  const Surface* maskPixels = platform::gdi::SurfaceOfBitmap(info.hbmMask);
  EXPECT_EQ(maskPixels->at(0, 5), 0xFFFFFFFFu);
  EXPECT_EQ(maskPixels->at(5, 5), 0xFF000000u);

  // The two bitmaps make the same icon again.
  HICON copy = CreateIconIndirect(&info);
  ASSERT_NE(copy, nullptr);
  Canvas a(32, 32), b(32, 32);
  DrawIconEx(a.dc(), 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL);
  DrawIconEx(b.dc(), 0, 0, copy, 0, 0, 0, nullptr, DI_NORMAL);
  EXPECT_EQ(a.surface().pixels, b.surface().pixels);
  EXPECT_TRUE(DeleteObject(info.hbmColor));
  EXPECT_TRUE(DeleteObject(info.hbmMask));
  EXPECT_TRUE(DestroyIcon(copy));
  EXPECT_TRUE(DestroyIcon(icon));
}

TEST(Icons, AMaskGivesTransparencyToAColourBitmapWithoutAlpha) {
  Surface opaque(2, 1, 0x0000FF00u);  // green, alpha 0 everywhere
  HBITMAP color = platform::gdi::CreateBitmapFromSurface(opaque);
  const BYTE maskBits[2] = {0x40, 0x00};  // second pixel white = transparent
  HBITMAP mask = CreateBitmap(2, 1, 1, 1, maskBits);
  ICONINFO info{TRUE, 0, 0, mask, color};
  HICON icon = CreateIconIndirect(&info);
  Canvas canvas(2, 1);
  DrawIconEx(canvas.dc(), 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL);
  EXPECT_EQ(canvas.at(0, 0), RGB(0, 255, 0));
  EXPECT_EQ(canvas.at(1, 0), kWhite);
  DestroyIcon(icon);
  DeleteObject(color);
  DeleteObject(mask);
}

TEST(Icons, DestroyedAndForeignHandlesFail) {
  HICON icon = TestIcon(4);
  HICON copy = CopyIcon(icon);
  ASSERT_TRUE(DestroyIcon(icon));
  EXPECT_FALSE(DestroyIcon(icon));
  Canvas canvas(4, 4);
  EXPECT_FALSE(DrawIcon(canvas.dc(), 0, 0, icon));
  ICONINFO info{};
  EXPECT_FALSE(GetIconInfo(icon, &info));
  EXPECT_TRUE(DrawIcon(canvas.dc(), 0, 0, copy));  // the copy lives on
  EXPECT_FALSE(DeleteObject(reinterpret_cast<HGDIOBJ>(copy)));  // icons go with DestroyIcon
  EXPECT_FALSE(DestroyIcon(reinterpret_cast<HICON>(GetStockObject(WHITE_BRUSH))));
  EXPECT_TRUE(DestroyIcon(copy));
  EXPECT_EQ(platform::gdi::CreateIconFromSurface(Surface()), nullptr);
}

TEST(DrawState, NormalIconIsTheIconItself) {
  HICON icon = TestIcon(8);
  Canvas a(12, 12), b(12, 12);
  EXPECT_TRUE(DrawStateA(a.dc(), nullptr, nullptr, reinterpret_cast<LPARAM>(icon), 0, 2, 2, 0, 0, DST_ICON | DSS_NORMAL));
  DrawIconEx(b.dc(), 2, 2, icon, 0, 0, 0, nullptr, DI_NORMAL);
  EXPECT_EQ(a.surface().pixels, b.surface().pixels);
  DestroyIcon(icon);
}

TEST(DrawState, DisabledIconIsAnEmbossedSilhouette) {
  HICON icon = TestIcon(8);
  Canvas canvas(12, 12, RGB(0, 128, 0));
  ASSERT_TRUE(DrawStateA(canvas.dc(), nullptr, nullptr, reinterpret_cast<LPARAM>(icon), 0, 2, 2, 8, 8,
                         DST_ICON | DSS_DISABLED));
  const COLORREF shadow = GetSysColor(COLOR_3DSHADOW), light = GetSysColor(COLOR_3DHILIGHT);
  // The visible pixels (columns 1..7 of the icon) become the shadow colour at (0, 0) ...
  EXPECT_EQ(canvas.at(2 + 3, 2 + 3), shadow);
  EXPECT_EQ(canvas.at(2 + 1, 2 + 0), shadow);
  // ... over a highlight copy one pixel right and down that shows past its right and bottom edges.
  EXPECT_EQ(canvas.at(2 + 8, 2 + 4), light);
  EXPECT_EQ(canvas.at(2 + 4, 2 + 8), light);
  // The transparent column stays; no red survives.
  EXPECT_EQ(canvas.at(2 + 0, 2 + 4), RGB(0, 128, 0));
  EXPECT_EQ(canvas.countOf(RGB(255, 0, 0)), 0);
  DestroyIcon(icon);
}

TEST(DrawState, DisabledTextIsEmbossedToo) {
  Canvas canvas(80, 20);
  SelectObject(canvas.dc(), GetStockObject(DEFAULT_GUI_FONT));
  const char* text = "Close";
  ASSERT_TRUE(DrawStateA(canvas.dc(), nullptr, nullptr, reinterpret_cast<LPARAM>(text), 0, 2, 2, 0, 0,
                         DST_TEXT | DSS_DISABLED));
  // Drawn in the shadow colour (over a white highlight copy): nothing darker than the shadow,
  // which full-coverage pixels reach exactly.
  int drawn = 0, darkest = 255;
  for (int y = 0; y < canvas.height(); ++y) {
    for (int x = 0; x < canvas.width(); ++x) {
      const int red = GetRValue(canvas.at(x, y));
      drawn += red != 255;
      darkest = std::min(darkest, red);
    }
  }
  EXPECT_GT(drawn, 20);
  EXPECT_EQ(darkest, GetRValue(GetSysColor(COLOR_3DSHADOW)));
}

}  // namespace
