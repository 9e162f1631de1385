// DrawEdge: which colour lands on which side of each ring, who owns the corners, single sides,
// BF_MIDDLE and BF_ADJUST.
#include <gtest/gtest.h>

#include "gdi_test_support.h"

namespace {

using gdi_test::Canvas;

// Draws edges on a small canvas and reads single pixels back. The first test walks the kProbes
// table, one pixel per entry, and the others cover the adjusted rectangle, a border of one ring
// and a DC whose origin is moved. Expected colours mostly come from GetSysColor, so the table
// names roles rather than RGB values. The magenta background shows which pixels the edge left
// alone.
constexpr COLORREF kBackground = RGB(255, 0, 255);
// Negative, so it cannot clash with a COLOR_* index, which starts at 0.
constexpr int kUntouched = -1;

// One pixel to check after one DrawEdge call. x and y are canvas coordinates, not offsets from the
// edge's rectangle, and name labels a failure.
struct EdgeProbe {
  const char* name;
  UINT edge;
  UINT flags;
  int x;
  int y;
  int color;  // a COLOR_* index, or kUntouched
};

// The edge is drawn around (1, 1)-(9, 7): outer ring on x 1..8 / y 1..6, inner ring one inside.
const EdgeProbe kProbes[] = {
    {"raised outer top-left", EDGE_RAISED, BF_RECT, 1, 1, COLOR_3DLIGHT},
    {"raised outer top", EDGE_RAISED, BF_RECT, 7, 1, COLOR_3DLIGHT},
    {"raised outer top-right corner", EDGE_RAISED, BF_RECT, 8, 1, COLOR_3DDKSHADOW},
    {"raised outer left", EDGE_RAISED, BF_RECT, 1, 5, COLOR_3DLIGHT},
    {"raised outer bottom-left corner", EDGE_RAISED, BF_RECT, 1, 6, COLOR_3DDKSHADOW},
    {"raised outer bottom-right", EDGE_RAISED, BF_RECT, 8, 6, COLOR_3DDKSHADOW},
    {"raised inner top-left", EDGE_RAISED, BF_RECT, 2, 2, COLOR_3DHILIGHT},
    {"raised inner top", EDGE_RAISED, BF_RECT, 6, 2, COLOR_3DHILIGHT},
    {"raised inner top-right corner", EDGE_RAISED, BF_RECT, 7, 2, COLOR_3DSHADOW},
    {"raised inner bottom-left corner", EDGE_RAISED, BF_RECT, 2, 5, COLOR_3DSHADOW},
    {"raised inner right", EDGE_RAISED, BF_RECT, 7, 4, COLOR_3DSHADOW},
    {"raised inside untouched", EDGE_RAISED, BF_RECT, 3, 3, kUntouched},
    {"raised outside untouched", EDGE_RAISED, BF_RECT, 0, 0, kUntouched},
    {"raised outside right untouched", EDGE_RAISED, BF_RECT, 9, 6, kUntouched},

    {"sunken outer top-left", EDGE_SUNKEN, BF_RECT, 1, 1, COLOR_3DSHADOW},
    {"sunken outer top-right corner", EDGE_SUNKEN, BF_RECT, 8, 1, COLOR_3DHILIGHT},
    {"sunken outer bottom-left corner", EDGE_SUNKEN, BF_RECT, 1, 6, COLOR_3DHILIGHT},
    {"sunken outer bottom", EDGE_SUNKEN, BF_RECT, 4, 6, COLOR_3DHILIGHT},
    {"sunken inner top-left", EDGE_SUNKEN, BF_RECT, 2, 2, COLOR_3DDKSHADOW},
    {"sunken inner left", EDGE_SUNKEN, BF_RECT, 2, 4, COLOR_3DDKSHADOW},
    {"sunken inner top-right corner", EDGE_SUNKEN, BF_RECT, 7, 2, COLOR_3DLIGHT},
    {"sunken inner bottom-right", EDGE_SUNKEN, BF_RECT, 7, 5, COLOR_3DLIGHT},

    {"etched outer top", EDGE_ETCHED, BF_RECT, 3, 1, COLOR_3DSHADOW},
    {"etched outer right", EDGE_ETCHED, BF_RECT, 8, 3, COLOR_3DHILIGHT},
    {"etched inner top", EDGE_ETCHED, BF_RECT, 3, 2, COLOR_3DHILIGHT},
    {"etched inner bottom", EDGE_ETCHED, BF_RECT, 3, 5, COLOR_3DSHADOW},

    {"top only: full-length outer row", EDGE_RAISED, BF_TOP, 8, 1, COLOR_3DLIGHT},
    {"top only: inner row below it", EDGE_RAISED, BF_TOP, 1, 2, COLOR_3DHILIGHT},
    {"top only: no left side", EDGE_RAISED, BF_TOP, 1, 4, kUntouched},
    {"top only: no bottom", EDGE_RAISED, BF_TOP, 4, 6, kUntouched},

    {"left+bottom: left column", EDGE_SUNKEN, BF_LEFT | BF_BOTTOM, 1, 3, COLOR_3DSHADOW},
    {"left+bottom: corner owned by bottom", EDGE_SUNKEN, BF_LEFT | BF_BOTTOM, 1, 6, COLOR_3DHILIGHT},
    {"left+bottom: inner left", EDGE_SUNKEN, BF_LEFT | BF_BOTTOM, 2, 1, COLOR_3DDKSHADOW},
    {"left+bottom: inner bottom", EDGE_SUNKEN, BF_LEFT | BF_BOTTOM, 8, 5, COLOR_3DLIGHT},
    {"left+bottom: no top", EDGE_SUNKEN, BF_LEFT | BF_BOTTOM, 5, 1, kUntouched},

    {"right only: outer", EDGE_RAISED, BF_RIGHT, 8, 1, COLOR_3DDKSHADOW},
    {"right only: inner", EDGE_RAISED, BF_RIGHT, 7, 6, COLOR_3DSHADOW},
    {"right only: no left", EDGE_RAISED, BF_RIGHT, 1, 1, kUntouched},

    {"middle filled with the face colour", EDGE_RAISED, BF_RECT | BF_MIDDLE, 4, 3, COLOR_3DFACE},
    {"middle keeps the rings", EDGE_RAISED, BF_RECT | BF_MIDDLE, 2, 2, COLOR_3DHILIGHT},
};

// Right and bottom of the rectangle are exclusive, so the outer ring ends at x 8 and y 6. Where
// two sides meet, right and bottom win: with BF_RECT, pixel (8, 1) of a raised edge is
// COLOR_3DDKSHADOW. With BF_TOP alone no right side claims that pixel, and it is COLOR_3DLIGHT.
TEST(DrawEdge, EachProbedPixelHasItsRingsColour) {
  for (const EdgeProbe& p : kProbes) {
    SCOPED_TRACE(p.name);
    // A fresh canvas for each probe, so that an untouched pixel cannot carry colour from an
    // earlier entry.
    Canvas canvas(10, 8, kBackground);
    RECT r{1, 1, 9, 7};
    ASSERT_TRUE(DrawEdge(canvas.dc(), &r, p.edge, p.flags));
    // kUntouched has to be sorted out first, since it is no index GetSysColor could look up.
    const COLORREF expected = p.color == kUntouched ? kBackground : GetSysColor(p.color);
    EXPECT_EQ(canvas.at(p.x, p.y), expected);
    // Without BF_ADJUST the rectangle is left alone.
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.bottom, 7);
  }
}

TEST(DrawEdge, AdjustShrinksTheRectangleByTheSidesDrawn) {
  Canvas canvas(10, 8, kBackground);
  RECT all{1, 1, 9, 7};
  DrawEdge(canvas.dc(), &all, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  // Both rings are drawn on all sides, so each side moves in by 2: left 1 + 2 = 3, right 9 - 2 =
  // 7, bottom 7 - 2 = 5.
  EXPECT_EQ(all.left, 3);
  EXPECT_EQ(all.top, 3);
  EXPECT_EQ(all.right, 7);
  EXPECT_EQ(all.bottom, 5);
  RECT top{1, 1, 9, 7};
  DrawEdge(canvas.dc(), &top, EDGE_RAISED, BF_TOP | BF_ADJUST);
  EXPECT_EQ(top.left, 1);
  // Only the side named in the flags moves, here top from 1 to 3.
  EXPECT_EQ(top.top, 3);
  EXPECT_EQ(top.right, 9);
  EXPECT_EQ(top.bottom, 7);
  RECT single{1, 1, 9, 7};
  DrawEdge(canvas.dc(), &single, BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
  // A single ring moves each side by 1 instead of 2.
  EXPECT_EQ(single.left, 2);
  EXPECT_EQ(single.bottom, 6);
}

TEST(DrawEdge, AloneTheInnerBorderTakesTheOuterPosition) {
  Canvas canvas(10, 8, kBackground);
  RECT r{1, 1, 9, 7};
  DrawEdge(canvas.dc(), &r, BDR_SUNKENINNER, BF_RECT);
  // The colours are still those of the inner sunken ring, which EDGE_SUNKEN puts at (2, 2); only
  // the position changes.
  EXPECT_EQ(canvas.at(1, 1), GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(canvas.at(8, 6), GetSysColor(COLOR_3DLIGHT));
  EXPECT_EQ(canvas.at(2, 2), kBackground);
}

TEST(DrawEdge, FollowsTheDCOrigin) {
  platform::gdi::Surface frame(12, 10, 0xFF000000u);
  // Logical (0, 0) lies at surface pixel (2, 3). The region spans the whole surface, so clipping
  // plays no part.
  HDC dc = platform::gdi::CreateSurfaceDC(frame, POINT{2, 3}, platform::gdi::Region(RECT{0, 0, 12, 10}));
  RECT r{0, 0, 4, 4};
  DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
  EXPECT_EQ(frame.at(2, 3), 0xFF000000u | 0xE3E3E3u);  // COLOR_3DLIGHT at logical (0, 0)
  EXPECT_EQ(r.left, 2);  // BF_ADJUST answers in logical coordinates
  // The 4-pixel width is used up by two rings on either side: 4 - 2 = 2, equal to left, which
  // leaves an empty rectangle.
  EXPECT_EQ(r.right, 2);
  platform::gdi::ReleaseSurfaceDC(dc);
  EXPECT_FALSE(DrawEdge(nullptr, &r, EDGE_RAISED, BF_RECT));
}

}  // namespace
