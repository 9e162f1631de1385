// Fills, pixels, clipping through origin and clip region, and DC-to-DC copies.
#include <gtest/gtest.h>

#include <climits>

#include "gdi_test_support.h"

namespace {

using gdi_test::Canvas;
using platform::gdi::Region;
using platform::gdi::Surface;

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kWhite = RGB(255, 255, 255);

TEST(FillRect, FillsTheRectangleWithoutItsRightAndBottomEdges) {
  Canvas canvas(6, 6);
  HBRUSH red = CreateSolidBrush(kRed);
  RECT r{1, 2, 4, 5};
  EXPECT_NE(FillRect(canvas.dc(), &r, red), 0);
  DeleteObject(red);
  const auto ink = canvas.inkBounds();
  ASSERT_TRUE(ink);
  // inkBounds also reports exclusive right and bottom edges, so the box must equal r itself.
  EXPECT_EQ(ink->left, 1);
  EXPECT_EQ(ink->top, 2);
  EXPECT_EQ(ink->right, 4);
  EXPECT_EQ(ink->bottom, 5);
  // Columns 1 to 3 and rows 2 to 4 are painted: 3 * 3 = 9 pixels.
  EXPECT_EQ(canvas.countOf(kRed), 9);
}

TEST(FillRect, SystemColourBrushValuesAndHollowBrush) {
  Canvas canvas(4, 4);
  RECT r{0, 0, 2, 2};
  // A window class may give (HBRUSH)(COLOR_BTNFACE + 1); FillRect accepts the same.
  EXPECT_NE(FillRect(canvas.dc(), &r, reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_BTNFACE + 1))), 0);
  EXPECT_EQ(canvas.at(1, 1), GetSysColor(COLOR_BTNFACE));
  RECT all{0, 0, 4, 4};
  // Filling with the hollow brush counts as success but paints nothing, so both the button-face
  // corner and the white remainder must survive.
  EXPECT_NE(FillRect(canvas.dc(), &all, reinterpret_cast<HBRUSH>(GetStockObject(NULL_BRUSH))), 0);
  EXPECT_EQ(canvas.at(1, 1), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(canvas.at(3, 3), kWhite);
}

TEST(Pixels, SetPixelAndGetPixelOutsideTheBitmapFail) {
  Canvas canvas(3, 3);
  EXPECT_EQ(SetPixel(canvas.dc(), 2, 1, kBlue), kBlue);
  EXPECT_EQ(GetPixel(canvas.dc(), 2, 1), kBlue);
  // The width is 3, so x = 3 is the first column outside. CLR_INVALID marks the failure for both
  // calls.
  EXPECT_EQ(SetPixel(canvas.dc(), 3, 0, kBlue), CLR_INVALID);
  EXPECT_EQ(GetPixel(canvas.dc(), -1, 0), CLR_INVALID);
}

TEST(Pixels, MonochromeBitmapsKeepOnlyBlackAndWhite) {
  HDC dc = CreateCompatibleDC(nullptr);
  // A new memory DC holds a 1x1 monochrome bitmap, so a bitmap compatible with it is monochrome
  // too.
  HBITMAP mono = CreateCompatibleBitmap(dc, 2, 1);
  HGDIOBJ old = SelectObject(dc, mono);
  // SetPixel returns the colour that was stored, not the one asked for: the light grey becomes
  // white and the dark red becomes black.
  EXPECT_EQ(SetPixel(dc, 0, 0, RGB(200, 200, 200)), RGB(255, 255, 255));
  EXPECT_EQ(SetPixel(dc, 1, 0, RGB(90, 20, 20)), RGB(0, 0, 0));
  // The old bitmap goes back first, because a bitmap should not be deleted while a DC still has it
  // selected.
  SelectObject(dc, old);
  DeleteObject(mono);
  DeleteDC(dc);
}

TEST(SurfaceDC, DrawsThroughItsOriginAndOnlyInsideItsClip) {
  Surface frame(20, 10, 0xFF000000u);
  // The clip is given in frame coordinates, not logical ones. Its two separate parts make it a
  // complex region, with a gap at columns 12 to 14.
  Region clip(RECT{5, 0, 12, 10});
  clip.unite(RECT{15, 0, 20, 3});
  HDC dc = platform::gdi::CreateSurfaceDC(frame, POINT{4, 2}, clip);
  HBRUSH white = reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  // The origin (4, 2) is added to logical coordinates: -4 + 4 = 0 and 16 + 4 = 20 across, -2 + 2 =
  // 0 and 8 + 2 = 10 down.
  RECT all{-4, -2, 16, 8};  // the whole frame in logical coordinates
  FillRect(dc, &all, white);
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 20; ++x) {
      const bool inside = clip.contains(POINT{x, y});
      EXPECT_EQ(frame.at(x, y) == 0xFFFFFFFFu, inside) << x << "," << y;
    }
  }
  // Logical (0, 0) is frame pixel (4, 2), which lies outside the clip.
  EXPECT_EQ(SetPixel(dc, 0, 0, kRed), CLR_INVALID);
  // Logical (1, 0) is frame pixel (5, 2), in the clip's first column.
  EXPECT_EQ(SetPixel(dc, 1, 0, kRed), kRed);
  EXPECT_EQ(frame.at(5, 2), 0xFFFF0000u);
  RECT box{};
  EXPECT_EQ(GetClipBox(dc, &box), COMPLEXREGION);
  // The clip's bounds in the frame are (5, 0) to (20, 10). Taking off the origin (4, 2) gives the
  // logical box (1, -2) to (16, 8).
  EXPECT_EQ(box.left, 1);
  EXPECT_EQ(box.top, -2);
  EXPECT_EQ(box.right, 16);
  EXPECT_EQ(box.bottom, 8);
  platform::gdi::ReleaseSurfaceDC(dc);
  // Once released, the handle no longer leads to a surface.
  EXPECT_EQ(platform::gdi::SurfaceOfDC(dc), nullptr);
}

TEST(Clipping, IntersectAndExcludeClipRectLimitDrawing) {
  Canvas canvas(10, 10);
  HBRUSH red = CreateSolidBrush(kRed);
  // The state is saved before any clipping, so the one RestoreDC below undoes both the
  // intersection and the exclusion.
  const int saved = SaveDC(canvas.dc());
  EXPECT_EQ(IntersectClipRect(canvas.dc(), 2, 2, 8, 8), SIMPLEREGION);
  EXPECT_EQ(ExcludeClipRect(canvas.dc(), 4, 4, 6, 6), COMPLEXREGION);
  RECT all{0, 0, 10, 10};
  FillRect(canvas.dc(), &all, red);
  // The 6x6 intersection loses the 2x2 hole, leaving 32 pixels.
  EXPECT_EQ(canvas.countOf(kRed), 36 - 4);
  EXPECT_EQ(canvas.at(4, 4), kWhite);
  EXPECT_EQ(canvas.at(1, 5), kWhite);
  EXPECT_EQ(canvas.at(2, 2), kRed);
  RestoreDC(canvas.dc(), saved);
  FillRect(canvas.dc(), &all, red);
  EXPECT_EQ(canvas.countOf(kRed), 100);
  DeleteObject(red);
}

TEST(BitBlt, CopiesBetweenDCsAndClipsToTheSource) {
  Canvas source(4, 4, kBlue);
  // The red corner shows where source pixel (0, 0) lands, so a shifted copy would be noticed.
  SetPixel(source.dc(), 0, 0, kRed);
  Canvas dest(8, 8);
  EXPECT_TRUE(BitBlt(dest.dc(), 2, 3, 6, 6, source.dc(), 0, 0, SRCCOPY));
  EXPECT_EQ(dest.at(2, 3), kRed);
  EXPECT_EQ(dest.at(5, 6), kBlue);
  // The source has only 4x4 pixels: the rest of the destination keeps its colour.
  EXPECT_EQ(dest.at(6, 3), kWhite);
  EXPECT_EQ(dest.at(2, 7), kWhite);
  // Only columns 2 to 5 and rows 3 to 6 are written: 15 blue pixels and 1 red.
  EXPECT_EQ(dest.countOf(kBlue) + dest.countOf(kRed), 16);
  EXPECT_FALSE(BitBlt(dest.dc(), 0, 0, 1, 1, source.dc(), 0, 0, 0x00EE0086));  // not SRCCOPY
  EXPECT_FALSE(BitBlt(dest.dc(), 0, 0, 1, 1, nullptr, 0, 0, SRCCOPY));
}

TEST(BitBlt, OverlappingCopyWithinOneBitmapReadsTheOriginalPixels) {
  Canvas canvas(6, 1);
  for (int x = 0; x < 6; ++x) SetPixel(canvas.dc(), x, 0, RGB(x * 10, 0, 0));
  // Source and destination overlap by all but one pixel. A plain left-to-right copy in place would
  // read pixels it had just written and spread pixel 0 along the row; the right result is 0, 0,
  // 10, 20, 30, 40 in the red channel.
  BitBlt(canvas.dc(), 1, 0, 5, 1, canvas.dc(), 0, 0, SRCCOPY);
  for (int x = 1; x < 6; ++x) EXPECT_EQ(canvas.at(x, 0), RGB((x - 1) * 10, 0, 0));
}

TEST(BitBlt, MonochromeSourceTakesTheDestinationsTextAndBackgroundColours) {
  HDC monoDc = CreateCompatibleDC(nullptr);
  HBITMAP mono = CreateCompatibleBitmap(monoDc, 2, 1);
  HGDIOBJ old = SelectObject(monoDc, mono);
  SetPixel(monoDc, 0, 0, RGB(0, 0, 0));
  SetPixel(monoDc, 1, 0, RGB(255, 255, 255));
  Canvas dest(2, 1);
  SetTextColor(dest.dc(), kRed);
  SetBkColor(dest.dc(), kBlue);
  // Black source pixels take the destination's text colour and white ones its background colour,
  // both read from dest's DC.
  BitBlt(dest.dc(), 0, 0, 2, 1, monoDc, 0, 0, SRCCOPY);
  EXPECT_EQ(dest.at(0, 0), kRed);
  EXPECT_EQ(dest.at(1, 0), kBlue);
  // The other way round, the source's background colour becomes white, the rest black.
  Canvas source(2, 1, kBlue);
  SetPixel(source.dc(), 1, 0, kRed);
  // In this direction the background colour of the source DC decides: pixels equal to it turn
  // white, so blue gives white and red gives black.
  SetBkColor(source.dc(), kBlue);
  BitBlt(monoDc, 0, 0, 2, 1, source.dc(), 0, 0, SRCCOPY);
  EXPECT_EQ(GetPixel(monoDc, 0, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(monoDc, 1, 0), RGB(0, 0, 0));
  SelectObject(monoDc, old);
  DeleteObject(mono);
  DeleteDC(monoDc);
}

TEST(StretchBlt, NearestPixelAndHalftoneAverage) {
  Canvas source(2, 1);
  SetPixel(source.dc(), 0, 0, RGB(0, 0, 0));
  SetPixel(source.dc(), 1, 0, RGB(200, 100, 0));
  Canvas dest(4, 2);
  // This mode picks whole source pixels without mixing. At twice the width, columns 0 and 1 repeat
  // source pixel 0, and columns 2 and 3 repeat pixel 1.
  SetStretchBltMode(dest.dc(), COLORONCOLOR);
  EXPECT_TRUE(StretchBlt(dest.dc(), 0, 0, 4, 2, source.dc(), 0, 0, 2, 1, SRCCOPY));
  EXPECT_EQ(dest.at(0, 0), RGB(0, 0, 0));
  EXPECT_EQ(dest.at(1, 1), RGB(0, 0, 0));
  EXPECT_EQ(dest.at(2, 0), RGB(200, 100, 0));
  EXPECT_EQ(dest.at(3, 1), RGB(200, 100, 0));
  Canvas shrunk(1, 1);
  SetStretchBltMode(shrunk.dc(), HALFTONE);
  StretchBlt(shrunk.dc(), 0, 0, 1, 1, source.dc(), 0, 0, 2, 1, SRCCOPY);
  // Both source pixels fall into one, so each channel is averaged: (0 + 200) / 2 = 100 and (0 +
  // 100) / 2 = 50.
  EXPECT_EQ(shrunk.at(0, 0), RGB(100, 50, 0));
}

TEST(AlphaBlend, PremultipliedSourceOverDestination) {
  Surface pixels(1, 1, 0x80800000u);  // half-transparent red, premultiplied
  HBITMAP bitmap = platform::gdi::CreateBitmapFromSurface(pixels);
  HDC src = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(src, bitmap);
  Canvas dest(1, 1, RGB(0, 0, 200));
  EXPECT_TRUE(AlphaBlend(dest.dc(), 0, 0, 1, 1, src, 0, 0, 1, 1, BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA}));
  // Premultiplied red is added as it is, 0x80 = 128. The destination's blue keeps (255 - 128) /
  // 255 of 200, about 99.6, which is expected to be cut to 99.
  EXPECT_EQ(dest.at(0, 0), RGB(128, 0, 99));
  SelectObject(src, old);
  DeleteObject(bitmap);
  DeleteDC(src);
}

TEST(Lines, LineToStopsBeforeItsEndPointAndRectangleUsesPenAndBrush) {
  Canvas canvas(8, 8);
  MoveToEx(canvas.dc(), 1, 1, nullptr);
  LineTo(canvas.dc(), 5, 1);
  // The default black pen covers x = 1 to 4 and leaves the end point (5, 1) untouched.
  EXPECT_EQ(canvas.countOf(RGB(0, 0, 0)), 4);
  EXPECT_EQ(canvas.at(5, 1), kWhite);
  canvas.clear(kWhite);
  HBRUSH red = CreateSolidBrush(kRed);
  HGDIOBJ old = SelectObject(canvas.dc(), red);
  Rectangle(canvas.dc(), 1, 1, 6, 5);
  EXPECT_EQ(canvas.at(1, 1), RGB(0, 0, 0));
  EXPECT_EQ(canvas.at(5, 4), RGB(0, 0, 0));
  EXPECT_EQ(canvas.at(6, 5), kWhite);
  // The black outline takes columns 1 and 5 and rows 1 and 4, so the brush fills columns 2 to 4
  // and rows 2 to 3.
  EXPECT_EQ(canvas.countOf(kRed), 3 * 2);
  SelectObject(canvas.dc(), old);
  DeleteObject(red);
}

TEST(FocusRect, DottedFrameThatASecondCallRemoves) {
  Canvas canvas(6, 5);
  RECT r{0, 0, 6, 5};
  DrawFocusRect(canvas.dc(), &r);
  EXPECT_EQ(canvas.at(0, 0), RGB(0, 0, 0));
  EXPECT_EQ(canvas.at(1, 0), kWhite);
  EXPECT_EQ(canvas.at(2, 0), RGB(0, 0, 0));
  EXPECT_EQ(canvas.at(2, 2), kWhite);  // the inside stays
  // The frame is drawn by XOR, so the same call with the same rectangle restores the pixels.
  DrawFocusRect(canvas.dc(), &r);
  EXPECT_FALSE(canvas.inkBounds());
}

TEST(Extremes, HugeCoordinatesClipInsteadOfOverflowingOrRunningLong) {
  Surface frame(8, 8, 0xFF000000u);
  HDC dc = platform::gdi::CreateSurfaceDC(frame, POINT{5, 5}, Region(RECT{0, 0, 8, 8}));
  // The width of this rectangle does not fit in an int, and adding the origin 5 to INT_MAX would
  // overflow as well.
  RECT everything{INT_MIN, INT_MIN, INT_MAX, INT_MAX};
  EXPECT_NE(FillRect(dc, &everything, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))), 0);
  EXPECT_EQ(frame.at(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(frame.at(7, 7), 0xFFFFFFFFu);
  SelectObject(dc, GetStockObject(BLACK_PEN));
  // Logical y = -5 plus the origin's 5 is frame row 0. Row 1 must stay white, and the line must be
  // clipped before it is walked, or it would take billions of steps.
  MoveToEx(dc, INT_MIN, -5, nullptr);
  EXPECT_TRUE(LineTo(dc, INT_MAX, -5));  // a horizontal line through row 0 of the frame
  EXPECT_EQ(frame.at(3, 0), 0xFF000000u);
  EXPECT_EQ(frame.at(3, 1), 0xFFFFFFFFu);
  Canvas source(2, 2, RGB(255, 0, 0));
  // The target lies far beyond the frame and its right edge overflows an int. A copy clipped away
  // to nothing still reports success.
  EXPECT_TRUE(BitBlt(dc, INT_MAX - 1, INT_MAX - 1, INT_MAX, INT_MAX, source.dc(), 0, 0, SRCCOPY));
  EXPECT_TRUE(StretchBlt(dc, -5, -5, INT_MAX, 3, source.dc(), 0, 0, 2, 2, SRCCOPY));
  platform::gdi::ReleaseSurfaceDC(dc);

  HFONT giant = CreateFontA(1000000000, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Tahoma");
  Canvas canvas(4, 4);
  HGDIOBJ old = SelectObject(canvas.dc(), giant);
  TEXTMETRICA tm{};
  ASSERT_TRUE(GetTextMetricsA(canvas.dc(), &tm));
  // The reported height must stay bounded however large a font is asked for.
  EXPECT_LE(tm.tmHeight, 4096);
  SelectObject(canvas.dc(), old);
  DeleteObject(giant);
}

}  // namespace
