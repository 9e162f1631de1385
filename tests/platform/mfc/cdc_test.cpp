// CDC and the GDI object classes over the drawing layer, on a 32-bit memory bitmap.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mfc/AfxState.h"
#include "platform/mfc/afxwin.h"

namespace {

// picture() matches these three colours exactly, so the fills under test must use them to show up
// as letters.
constexpr COLORREF kPaper = RGB(255, 255, 255);
constexpr COLORREF kLight = RGB(255, 0, 0);
constexpr COLORREF kDark = RGB(0, 0, 255);

// A memory DC with a white 32-bit bitmap selected, put back and freed at the end.
class CanvasTest : public testing::Test {
 protected:
  static constexpr int kWidth = 12;
  static constexpr int kHeight = 10;

  void SetUp() override {
    ASSERT_TRUE(m_dc.CreateCompatibleDC(nullptr));
    // A new memory DC holds a 1 by 1 monochrome bitmap, which could not keep these colours. No
    // initial bits are passed, so the contents are undefined until the fill below.
    ASSERT_TRUE(m_bitmap.CreateBitmap(kWidth, kHeight, 1, 32, nullptr));
    m_oldBitmap = m_dc.SelectObject(&m_bitmap);
    ASSERT_NE(m_oldBitmap, nullptr);
    m_dc.FillSolidRect(0, 0, kWidth, kHeight, kPaper);
  }

  // The bitmap must leave the DC before it is deleted. Members are destroyed in reverse order,
  // m_bitmap before m_dc, so the destructors alone would delete it while still selected.
  void TearDown() override { m_dc.SelectObject(m_oldBitmap); }

  // One character per pixel: '.' paper, 'L' light, 'D' dark, '?' anything else.
  std::vector<std::string> picture() const {
    std::vector<std::string> rows;
    for (int y = 0; y < kHeight; ++y) {
      std::string row;
      for (int x = 0; x < kWidth; ++x) {
        const COLORREF c = m_dc.GetPixel(x, y);
        // The match is exact, so a blended or slightly wrong colour shows as '?' and fails the
        // comparison.
        row += c == kPaper ? '.' : c == kLight ? 'L' : c == kDark ? 'D' : '?';
      }
      rows.push_back(row);
    }
    return rows;
  }

  CDC m_dc;
  CBitmap m_bitmap;
  CBitmap* m_oldBitmap = nullptr;
};

TEST_F(CanvasTest, FillSolidRectFillsExactlyTheRectangleAndKeepsTheColourAsBackground) {
  // A background unlike either fill colour is set first, so the check below proves that
  // FillSolidRect changed it and did not put it back.
  m_dc.SetBkColor(RGB(1, 2, 3));
  // Right and bottom are exclusive: x 2 to 4 and y 1 to 2, three by two pixels.
  m_dc.FillSolidRect(CRect(2, 1, 5, 3), kDark);
  EXPECT_EQ(m_dc.GetBkColor(), kDark);
  // This overload takes position and size, not corners: x 7 to 9 and y 6 to 7.
  m_dc.FillSolidRect(7, 6, 3, 2, kLight);
  EXPECT_EQ(m_dc.GetBkColor(), kLight);
  const std::vector<std::string> expected = {
      "............",  //
      "..DDD.......",  //
      "..DDD.......",  //
      "............",  //
      "............",  //
      "............",  //
      ".......LLL..",  //
      ".......LLL..",  //
      "............",  //
      "............",
  };
  EXPECT_EQ(picture(), expected);
}

TEST_F(CanvasTest, Draw3dRectGivesTheCornersToTheBottomRightColour) {
  // The frame covers x 1 to 6 and y 1 to 4. The light edges stop one pixel short, so the corners
  // (6, 1) and (1, 4) are dark.
  m_dc.Draw3dRect(CRect(1, 1, 7, 5), kLight, kDark);
  // At two by two pixels the same rule leaves a single light pixel, the top left one.
  m_dc.Draw3dRect(8, 6, 2, 2, kLight, kDark);
  const std::vector<std::string> expected = {
      "............",  //
      ".LLLLLD.....",  //
      ".L....D.....",  //
      ".L....D.....",  //
      ".DDDDDD.....",  //
      "............",  //
      "........LD..",  //
      "........DD..",  //
      "............",  //
      "............",
  };
  EXPECT_EQ(picture(), expected);
  // The bottom-right colour stays behind as the background, as with a plain solid fill.
  EXPECT_EQ(m_dc.GetBkColor(), kDark);
}

TEST_F(CanvasTest, SelectObjectReturnsWhatTheDcHeldBefore) {
  CBitmap other;
  ASSERT_TRUE(other.CreateBitmap(2, 2, 1, 32, nullptr));
  CBitmap* previous = m_dc.SelectObject(&other);
  ASSERT_NE(previous, nullptr);
  // Handles are compared, not object addresses, because the returned pointer may be another
  // wrapper of the same bitmap.
  EXPECT_EQ(previous->m_hObject, m_bitmap.m_hObject);
  // This also takes `other` out of the DC before its destructor deletes it at the end of the test.
  CBitmap* back = m_dc.SelectObject(previous);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->m_hObject, other.m_hObject);

  CFont font;
  // The size is in tenths of a point, so 90 means 9 pt.
  ASSERT_TRUE(font.CreatePointFont(90, "Tahoma"));
  CFont* oldFont = m_dc.SelectObject(&font);
  ASSERT_NE(oldFont, nullptr);
  // One call does two jobs: it puts the old font back, so that `font` is free to be deleted, and
  // returns the font that was held until now.
  EXPECT_EQ(m_dc.SelectObject(oldFont)->m_hObject, font.m_hObject);

  CGdiObject* oldBrush = m_dc.SelectStockObject(NULL_BRUSH);
  ASSERT_NE(oldBrush, nullptr);
  // A stock object has one fixed handle, so asking for it again gives a value to compare with.
  EXPECT_EQ(m_dc.SelectObject(oldBrush)->m_hObject, ::GetStockObject(NULL_BRUSH));
}

TEST(CFont, PointSizeBecomesANegativeCharacterHeightAt96Dpi) {
  CFont font;
  ASSERT_TRUE(font.CreatePointFont(80, "MS Shell Dlg"));
  LOGFONT lf{};
  // The result is the number of bytes written, a full LOGFONT.
  ASSERT_EQ(font.GetLogFont(&lf), static_cast<int>(sizeof(LOGFONT)));
  // 80 tenths are 8 pt, and 8 * 96 / 72 = 10.67 rounds to 11. The minus sign selects character
  // height instead of cell height.
  EXPECT_EQ(lf.lfHeight, -11);  // 8 pt at 96 DPI
  EXPECT_STREQ(lf.lfFaceName, "MS Shell Dlg");
}

TEST(CFont, CreateFontKeepsItsParametersAndTheDestructorDeletesTheFont) {
  HGDIOBJ handle = nullptr;
  {
    CFont font;
    ASSERT_TRUE(font.CreateFont(21, 0, 0, 0, FW_EXTRABOLD, FALSE, TRUE, FALSE, ANSI_CHARSET,
                                OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, 0, "Tahoma"));
    LOGFONT lf{};
    font.GetLogFont(&lf);
    // CreateFont takes the height as it is: no conversion from points and no change of sign.
    EXPECT_EQ(lf.lfHeight, 21);
    EXPECT_EQ(lf.lfWeight, FW_EXTRABOLD);
    EXPECT_EQ(lf.lfUnderline, 1);
    EXPECT_EQ(lf.lfQuality, ANTIALIASED_QUALITY);
    EXPECT_STREQ(lf.lfFaceName, "Tahoma");
    // A second Create on an object that holds a font fails rather than leaking the new one.
    EXPECT_FALSE(font.CreatePointFont(100, "Tahoma"));
    // The handle is copied out because the object and its font are gone after this block.
    handle = font.m_hObject;
    EXPECT_EQ(::GetObjectType(handle), OBJ_FONT);
  }
  // GetObjectType returns 0 for a handle that no longer names an object.
  EXPECT_EQ(::GetObjectType(handle), 0u);
}

TEST(CGdiObject, DetachedHandleSurvivesTheWrapperAndStockObjectsAreNeverDeleted) {
  HGDIOBJ kept = nullptr;
  {
    CBrush brush(RGB(10, 20, 30));
    // Detach hands the brush over to the caller, so the wrapper's destructor leaves it alone and
    // the test has to delete it.
    kept = brush.Detach();
  }
  EXPECT_EQ(::GetObjectType(kept), OBJ_BRUSH);
  ::DeleteObject(kept);
  {
    CGdiObject stock;
    ASSERT_TRUE(stock.CreateStockObject(NULL_BRUSH));
  }
  EXPECT_EQ(::GetObjectType(::GetStockObject(NULL_BRUSH)), OBJ_BRUSH);
}

TEST(TemporaryObjects, FromHandleWrapsOnceAndIdleTimeFreesTheWrappers) {
  CDC owner;
  ASSERT_TRUE(owner.CreateCompatibleDC(nullptr));
  // Other wrappers may already exist, so the growth is measured from here.
  const std::size_t before = platform::mfc::TempObjectCount();
  CDC* first = CDC::FromHandle(owner.m_hDC);
  ASSERT_NE(first, nullptr);
  // `owner` is not handed back although it holds the same handle; a separate temporary wrapper is
  // made, and the next lookup finds that one again.
  EXPECT_NE(first, &owner);
  EXPECT_EQ(first->m_hDC, owner.m_hDC);
  EXPECT_EQ(CDC::FromHandle(owner.m_hDC), first);
  EXPECT_EQ(CDC::FromHandle(nullptr), nullptr);
  EXPECT_EQ(platform::mfc::TempObjectCount(), before + 1);
  CWinThread idleThread;
  // A single idle call frees every temporary wrapper, including any counted in `before`, hence the
  // 0 below. From here on `first` points to a deleted object.
  idleThread.OnIdle(0);
  EXPECT_EQ(platform::mfc::TempObjectCount(), 0u);
  // Freeing the wrapper did not delete the DC it wrapped.
  EXPECT_EQ(::GetDeviceCaps(owner.m_hDC, LOGPIXELSY), 96);
}

}  // namespace
