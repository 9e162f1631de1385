// Device contexts and the object table: memory DCs, selection and restore, deletion rules,
// stale and wrong-type handles, saved states.
#include <gtest/gtest.h>

#include "gdi_test_support.h"

namespace {

// Exercises DC and object handles through the public GDI calls. Each test makes its own DCs,
// bitmaps, brushes and fonts and frees them at the end, so tests share only the stock objects.
// Selected objects are swapped back out before they are deleted, because a DC's hold on an object
// makes DeleteObject refuse it. BitmapInfo reads bitmap properties back through GetObjectA; it is
// a template so that it takes both an HBITMAP and the HGDIOBJ that GetCurrentObject returns.
template <class Handle>
BITMAP BitmapInfo(Handle bitmap) {
  BITMAP info{};
  // EXPECT rather than ASSERT: gtest's ASSERT macros return without a value, which does not
  // compile in a function returning BITMAP.
  EXPECT_EQ(GetObjectA(bitmap, sizeof info, &info), static_cast<int>(sizeof info));
  return info;
}

TEST(MemoryDC, StartsWithOneByOneMonochromeBitmapAndDefaultState) {
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  const BITMAP initial = BitmapInfo(GetCurrentObject(dc, OBJ_BITMAP));
  EXPECT_EQ(initial.bmWidth, 1);
  EXPECT_EQ(initial.bmHeight, 1);
  EXPECT_EQ(initial.bmBitsPixel, 1);
  EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
  EXPECT_EQ(GetBkColor(dc), RGB(255, 255, 255));
  EXPECT_EQ(GetBkMode(dc), OPAQUE);
  EXPECT_EQ(GetStretchBltMode(dc), BLACKONWHITE);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
  EXPECT_EQ(GetObjectType(reinterpret_cast<HGDIOBJ>(dc)), OBJ_MEMDC);
  EXPECT_TRUE(DeleteDC(dc));
}

TEST(MemoryDC, CompatibleBitmapIsMonochromeOnlyFromAFreshMemoryDC) {
  HDC memory = CreateCompatibleDC(nullptr);
  // The DC still holds its initial 1x1 monochrome bitmap, and the new bitmap takes its depth from
  // that.
  HBITMAP mono = CreateCompatibleBitmap(memory, 8, 4);
  HBITMAP color = CreateCompatibleBitmap(nullptr, 8, 4);
  EXPECT_EQ(BitmapInfo(mono).bmBitsPixel, 1);
  EXPECT_EQ(BitmapInfo(color).bmBitsPixel, 32);
  EXPECT_EQ(BitmapInfo(color).bmWidth, 8);
  EXPECT_EQ(BitmapInfo(color).bmHeight, 4);
  // Once a colour bitmap is selected, the DC makes colour bitmaps.
  HGDIOBJ old = SelectObject(memory, color);
  HBITMAP second = CreateCompatibleBitmap(memory, 2, 2);
  EXPECT_EQ(BitmapInfo(second).bmBitsPixel, 32);
  // A surface DC (a window) makes colour bitmaps too.
  platform::gdi::Surface frame(10, 10);
  HDC window = platform::gdi::CreateSurfaceDC(frame, POINT{0, 0}, platform::gdi::Region(RECT{0, 0, 10, 10}));
  HBITMAP fromWindow = CreateCompatibleBitmap(window, 3, 3);
  EXPECT_EQ(BitmapInfo(fromWindow).bmBitsPixel, 32);
  platform::gdi::ReleaseSurfaceDC(window);
  // The colour bitmap has to leave the DC first, or its DeleteObject below would return FALSE.
  SelectObject(memory, old);
  for (HBITMAP b : {mono, color, second, fromWindow}) EXPECT_TRUE(DeleteObject(b));
  DeleteDC(memory);
}

TEST(MemoryDC, SelectObjectReturnsThePreviousObjectForRestore) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP a = CreateCompatibleBitmap(nullptr, 2, 2);
  HBITMAP b = CreateCompatibleBitmap(nullptr, 2, 2);
  HGDIOBJ original = SelectObject(dc, a);
  // Everything after this needs the original bitmap to put back, so a null stops the test here.
  ASSERT_NE(original, nullptr);
  EXPECT_EQ(SelectObject(dc, b), reinterpret_cast<HGDIOBJ>(a));
  EXPECT_EQ(SelectObject(dc, original), reinterpret_cast<HGDIOBJ>(b));
  // Depth identifies the original: a and b are 32-bit, the DC's initial bitmap is 1-bit.
  EXPECT_EQ(BitmapInfo(GetCurrentObject(dc, OBJ_BITMAP)).bmBitsPixel, 1);

  HFONT font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Tahoma");
  HGDIOBJ oldFont = SelectObject(dc, font);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), reinterpret_cast<HGDIOBJ>(font));
  EXPECT_EQ(SelectObject(dc, oldFont), reinterpret_cast<HGDIOBJ>(font));
  EXPECT_TRUE(DeleteObject(font));
  EXPECT_TRUE(DeleteObject(a));
  EXPECT_TRUE(DeleteObject(b));
  DeleteDC(dc);
}

TEST(Objects, SelectedObjectsCannotBeDeletedUntilDeselected) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(nullptr, 4, 4);
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  // A refused delete must leave the object intact and not delete it later by itself: the same
  // handles are deleted with success once they are deselected.
  EXPECT_FALSE(DeleteObject(bitmap));
  EXPECT_FALSE(DeleteObject(brush));
  SelectObject(dc, oldBitmap);
  SelectObject(dc, oldBrush);
  EXPECT_TRUE(DeleteObject(bitmap));
  EXPECT_TRUE(DeleteObject(brush));
  DeleteDC(dc);
}

TEST(Objects, AnObjectInASavedStateCountsAsSelected) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBRUSH brush = CreateSolidBrush(RGB(9, 9, 9));
  HGDIOBJ old = SelectObject(dc, brush);
  const int level = SaveDC(dc);
  // From here the brush is held by the saved state alone, no longer by the DC's current state.
  SelectObject(dc, old);
  EXPECT_FALSE(DeleteObject(brush));
  // Restoring makes the brush current again and uses up the saved state, so the next SelectObject
  // releases the last hold on it.
  EXPECT_TRUE(RestoreDC(dc, level));
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), reinterpret_cast<HGDIOBJ>(brush));
  SelectObject(dc, old);
  EXPECT_TRUE(DeleteObject(brush));
  DeleteDC(dc);
}

TEST(Objects, ABitmapSitsInOneDCAtATime) {
  HDC first = CreateCompatibleDC(nullptr);
  HDC second = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(nullptr, 4, 4);
  HGDIOBJ old = SelectObject(first, bitmap);
  // The refused selection must not disturb the first DC, which keeps the bitmap until its old one
  // is put back.
  EXPECT_EQ(SelectObject(second, bitmap), nullptr);
  SelectObject(first, old);
  HGDIOBJ old2 = SelectObject(second, bitmap);
  EXPECT_NE(old2, nullptr);
  SelectObject(second, old2);
  DeleteObject(bitmap);
  DeleteDC(first);
  DeleteDC(second);
}

TEST(Objects, StaleAndWrongTypeHandlesFailWithoutHarm) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBRUSH brush = CreateSolidBrush(RGB(10, 20, 30));
  ASSERT_TRUE(DeleteObject(brush));
  RECT r{0, 0, 1, 1};
  // The DC and rectangle are valid, so the deleted brush is the only reason for the 0.
  EXPECT_EQ(FillRect(dc, &r, brush), 0);
  EXPECT_FALSE(DeleteObject(brush));
  EXPECT_EQ(SelectObject(dc, brush), nullptr);
  // A new object in the same slot does not make the old handle valid again.
  HBRUSH next = CreateSolidBrush(RGB(1, 1, 1));
  EXPECT_NE(next, brush);
  EXPECT_EQ(FillRect(dc, &r, brush), 0);
  EXPECT_TRUE(DeleteObject(next));

  ASSERT_TRUE(DeleteDC(dc));
  EXPECT_FALSE(DeleteDC(dc));
  // Each call reports a dead DC with its own failure value: CLR_INVALID for colours, FALSE for
  // BitBlt, 0 for the text height.
  EXPECT_EQ(SetTextColor(dc, RGB(1, 2, 3)), CLR_INVALID);
  EXPECT_EQ(GetPixel(dc, 0, 0), CLR_INVALID);
  EXPECT_FALSE(BitBlt(dc, 0, 0, 1, 1, dc, 0, 0, SRCCOPY));
  EXPECT_EQ(DrawTextA(dc, "x", 1, &r, 0), 0);

  // Handles of one kind are refused where another kind is expected.
  HDC other = CreateCompatibleDC(nullptr);
  // A DC is freed by DeleteDC only; the handle stays usable for the checks below.
  EXPECT_FALSE(DeleteObject(reinterpret_cast<HGDIOBJ>(other)));
  EXPECT_EQ(GetTextColor(reinterpret_cast<HDC>(GetStockObject(WHITE_BRUSH))), CLR_INVALID);
  EXPECT_EQ(FillRect(other, &r, reinterpret_cast<HBRUSH>(other)), 0);
  EXPECT_EQ(SelectObject(nullptr, GetStockObject(BLACK_BRUSH)), nullptr);
  EXPECT_EQ(GetObjectA(static_cast<HGDIOBJ>(nullptr), 0, nullptr), 0);
  DeleteDC(other);
}

TEST(Objects, StockObjectsSurviveDeleteObject) {
  HGDIOBJ white = GetStockObject(WHITE_BRUSH);
  // Deleting a stock object reports success but does nothing: the handle still answers as a brush
  // afterwards.
  EXPECT_TRUE(DeleteObject(white));
  EXPECT_EQ(GetObjectType(white), OBJ_BRUSH);
  EXPECT_EQ(GetStockObject(NULL_BRUSH), GetStockObject(HOLLOW_BRUSH));
  EXPECT_EQ(GetObjectType(GetStockObject(DEFAULT_GUI_FONT)), OBJ_FONT);
  EXPECT_EQ(GetStockObject(99), nullptr);
}

TEST(DeviceContextState, SettersReturnThePreviousValue) {
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(SetTextColor(dc, RGB(1, 2, 3)), RGB(0, 0, 0));
  EXPECT_EQ(SetTextColor(dc, RGB(4, 5, 6)), RGB(1, 2, 3));
  EXPECT_EQ(SetBkColor(dc, RGB(7, 8, 9)), RGB(255, 255, 255));
  EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
  // 7 is no background mode: the call returns 0 and the TRANSPARENT set before stays.
  EXPECT_EQ(SetBkMode(dc, 7), 0);
  EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
  EXPECT_EQ(SetStretchBltMode(dc, COLORONCOLOR), BLACKONWHITE);
  EXPECT_EQ(SetStretchBltMode(dc, HALFTONE), COLORONCOLOR);
  EXPECT_EQ(SetStretchBltMode(dc, 0), 0);
  DeleteDC(dc);
}

TEST(DeviceContextState, SaveAndRestoreByLevel) {
  HDC dc = CreateCompatibleDC(nullptr);
  SetTextColor(dc, RGB(1, 0, 0));
  const int first = SaveDC(dc);
  SetTextColor(dc, RGB(2, 0, 0));
  const int second = SaveDC(dc);
  SetTextColor(dc, RGB(3, 0, 0));
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);
  // A negative level counts back from the newest save: -1 restores level 2, whose colour is (2, 0,
  // 0), and removes it.
  EXPECT_TRUE(RestoreDC(dc, -1));
  EXPECT_EQ(GetTextColor(dc), RGB(2, 0, 0));
  // Fills level 2 again, so that restoring level 1 by number has a newer state to discard along
  // with it.
  SaveDC(dc);
  EXPECT_TRUE(RestoreDC(dc, first));
  EXPECT_EQ(GetTextColor(dc), RGB(1, 0, 0));
  EXPECT_FALSE(RestoreDC(dc, -1));  // nothing saved any more
  EXPECT_FALSE(RestoreDC(dc, 5));
  DeleteDC(dc);
}

TEST(DeviceContextState, ObjectQueriesReportTheirSize) {
  LOGFONTA lf{};
  // With a null buffer the call answers the size needed. For LOGFONTA that is five 4-byte LONGs,
  // eight single bytes and a 32-byte face name: 20 + 8 + 32 = 60.
  EXPECT_EQ(GetObjectA(GetStockObject(DEFAULT_GUI_FONT), 0, nullptr), 60);
  ASSERT_EQ(GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf), 60);
  EXPECT_STREQ(lf.lfFaceName, "MS Shell Dlg");
  // 8 points at 96 dpi: 8 * 96 / 72 = 10.67, rounded to 11; the minus sign asks for character
  // height rather than cell height.
  EXPECT_EQ(lf.lfHeight, -11);
  HBITMAP bitmap = CreateCompatibleBitmap(nullptr, 3, 2);
  BITMAP info{};
  EXPECT_EQ(GetObjectA(bitmap, 4, &info), 0);  // too small for a BITMAP
  EXPECT_EQ(GetObjectA(bitmap, sizeof info, &info), static_cast<int>(sizeof info));
  // 3 pixels of 4 bytes each make a 12-byte row.
  EXPECT_EQ(info.bmWidthBytes, 12);
  DeleteObject(bitmap);
}

TEST(Bitmaps, AbsurdSizesFailInsteadOfAllocating) {
  // 100000 * 100000 is 10^10 pixels, which overflows a 32-bit int even before the 4 bytes per
  // pixel are counted.
  EXPECT_EQ(CreateCompatibleBitmap(nullptr, 100000, 100000), nullptr);
  EXPECT_EQ(CreateCompatibleBitmap(nullptr, -5, 10), nullptr);
  // A zero size gives the documented 1x1 monochrome bitmap.
  HBITMAP tiny = CreateCompatibleBitmap(nullptr, 0, 0);
  ASSERT_NE(tiny, nullptr);
  EXPECT_EQ(BitmapInfo(tiny).bmBitsPixel, 1);
  DeleteObject(tiny);
}

}  // namespace
