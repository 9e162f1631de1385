/*
 * Checks the arithmetic of CRect, CPoint and CSize as plain values, without a window. Rectangles
 * include their left and top edges but not the right and bottom ones, and the size, hit-test and
 * intersection results all rest on that.
 */
#include <gtest/gtest.h>

#include "platform/mfc/afxwin.h"

namespace {

TEST(CRect, SizeAndCentre) {
  const CRect r(10, 20, 110, 50);
  EXPECT_EQ(r.Width(), 100);
  EXPECT_EQ(r.Height(), 30);
  EXPECT_EQ(r.CenterPoint(), CPoint(60, 35));
  EXPECT_EQ(r.Size(), CSize(100, 30));
  EXPECT_EQ(r.TopLeft(), CPoint(10, 20));
  EXPECT_EQ(r.BottomRight(), CPoint(110, 50));
}

TEST(CRect, DeflateInflateAndOffset) {
  CRect r(0, 0, 100, 30);
  r.DeflateRect(4, 4);
  EXPECT_EQ(r, CRect(4, 4, 96, 26));
  r.DeflateRect(1, 2, 3, 4);
  // Each side moves inwards by its own amount: 4+1, 4+2, 96-3 and 26-4.
  EXPECT_EQ(r, CRect(5, 6, 93, 22));
  r.InflateRect(5, 6);
  EXPECT_EQ(r, CRect(0, 0, 98, 28));
  r.OffsetRect(-1, -1);
  EXPECT_EQ(r, CRect(-1, -1, 97, 27));
  r += CPoint(1, 1);
  EXPECT_EQ(r, CRect(0, 0, 98, 28));
}

TEST(CRect, PtInRectExcludesRightAndBottomEdges) {
  const CRect r(0, 0, 10, 5);
  EXPECT_TRUE(r.PtInRect(CPoint(0, 0)));
  EXPECT_TRUE(r.PtInRect(CPoint(9, 4)));
  EXPECT_FALSE(r.PtInRect(CPoint(10, 4)));
  EXPECT_FALSE(r.PtInRect(CPoint(9, 5)));
  EXPECT_FALSE(r.PtInRect(CPoint(-1, 0)));
}

TEST(CRect, IntersectAndUnion) {
  CRect r;
  EXPECT_TRUE(r.IntersectRect(CRect(0, 0, 10, 10), CRect(5, 5, 20, 20)));
  EXPECT_EQ(r, CRect(5, 5, 10, 10));
  // The two only touch at x = 10, which belongs to the second alone; the result is then reset to
  // zeros.
  EXPECT_FALSE(r.IntersectRect(CRect(0, 0, 10, 10), CRect(10, 0, 20, 10)));
  EXPECT_TRUE(r.IsRectNull());
  EXPECT_TRUE(r.UnionRect(CRect(0, 0, 2, 2), CRect(5, 1, 6, 8)));
  EXPECT_EQ(r, CRect(0, 0, 6, 8));
  // An empty rectangle adds nothing, otherwise the union would start at (0, 0).
  EXPECT_TRUE(r.UnionRect(CRect(), CRect(1, 1, 2, 2)));
  EXPECT_EQ(r, CRect(1, 1, 2, 2));
  // The width 3-3 is 0, and one zero side is enough.
  EXPECT_TRUE(CRect(3, 3, 3, 9).IsRectEmpty());
}

TEST(CPoint, FromPackedLParamIsSigned) {
  // -5 is packed as 0xFFFB and must be sign-extended; read as unsigned, x would be 65531.
  const CPoint p(MAKELPARAM(static_cast<WORD>(-5), 7));
  EXPECT_EQ(p, CPoint(-5, 7));
  EXPECT_EQ(CPoint(1, 2) + CPoint(3, 4), CPoint(4, 6));
  EXPECT_EQ(CPoint(1, 2) - CPoint(3, 4), CPoint(-2, -2));
}

}  // namespace
