// Painting: how many WM_PAINT messages invalidation, UpdateWindow and RedrawWindow cause, the
// order parent then child, a partial repaint clipped to the update region, the background erase,
// and the frame the layer draws.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "headless_fixture.h"

namespace {

using uitest::HeadlessFixture;
using uitest::Pixel;

// Visible from the start, since hidden windows get no WM_PAINT; the minimize box is there for the
// frame test, which looks for its glyph.
constexpr DWORD kFrame = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE;

class PaintTest : public HeadlessFixture {
 protected:
  // Paints the whole client area of `hwnd` in `color` (whatever the update region), so that what
  // reaches the framebuffer shows the clipping.
  void paintSolid(HWND hwnd, const COLORREF* color, RECT* lastPaintRect = nullptr) {
    // Captures the pointers by value and reads the colour at paint time, so a test can change it
    // between paints. What they point to must outlive the last paint.
    handle(hwnd, WM_PAINT, [=](HWND h, UINT, WPARAM, LPARAM) -> LRESULT {
      PAINTSTRUCT ps;
      // BeginPaint marks the update region as painted and clips the DC to it; without it the
      // window would stay due for painting and the loop would not run dry.
      HDC dc = BeginPaint(h, &ps);
      RECT client;
      GetClientRect(h, &client);
      HBRUSH brush = CreateSolidBrush(*color);
      FillRect(dc, &client, brush);
      DeleteObject(brush);
      if (lastPaintRect) *lastPaintRect = ps.rcPaint;
      EndPaint(h, &ps);
      return 0;
    });
  }

  // The first paints are worked off and the log cleared, so counts start at zero. In the parent's
  // client area the child covers 20 to 120 across and 20 to 80 down; the rectangles in the tests
  // are chosen around that.
  void setUpTree() {
    top = createWindow(kFrame, {100, 100, 500, 400});
    child = createWindow(WS_CHILD | WS_VISIBLE, {20, 20, 120, 80}, top, 1);
    pumpUntilIdle();
    clearLog();
  }

  HWND top = nullptr;
  HWND child = nullptr;
};

// One row of the table: an action on a fresh pair of windows and the paint counts expected from it
// at two moments.
struct RepaintCase {
  const char* name;
  std::function<void(HWND top, HWND child)> act;
  int topPaintsAtOnce;    // before the loop runs
  int childPaintsAtOnce;
  // Cumulative, as the log is not cleared in between: a paint made at once is counted here again.
  int topPaintsAfterLoop;  // in all, once the queue ran dry
  int childPaintsAfterLoop;
};

TEST_F(PaintTest, RepaintCounts) {
  const RepaintCase cases[] = {
      {"invalidations add up to one paint",
       [](HWND t, HWND) {
         // Neither rectangle touches the child; its one paint comes from the third call, which
         // invalidates the whole client area.
         RECT a{0, 0, 10, 10}, b{200, 200, 210, 210};
         InvalidateRect(t, &a, TRUE);
         InvalidateRect(t, &b, TRUE);
         InvalidateRect(t, nullptr, FALSE);
       },
       0, 0, 1, 1},
      {"UpdateWindow paints at once, once",
       [](HWND t, HWND) {
         RECT a{300, 200, 310, 210};  // not over the child
         InvalidateRect(t, &a, TRUE);
         UpdateWindow(t);
       },
       1, 0, 1, 0},
      {"UpdateWindow with nothing to paint sends nothing", [](HWND t, HWND) { UpdateWindow(t); }, 0, 0, 0, 0},
      {"RedrawWindow with RDW_UPDATENOW paints the window and its children at once",
       [](HWND t, HWND) { RedrawWindow(t, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW); },
       1, 1, 1, 1},
      {"RDW_NOCHILDREN leaves the children alone",
       [](HWND t, HWND) {
         RedrawWindow(t, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_NOCHILDREN);
       },
       1, 0, 1, 0},
      {"RedrawWindow without RDW_UPDATENOW waits for the loop",
       [](HWND t, HWND) { RedrawWindow(t, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE); }, 0, 0, 1, 1},
      {"invalidating a child never paints its parent",
       [](HWND, HWND c) { InvalidateRect(c, nullptr, TRUE); }, 0, 0, 0, 1},
      {"a parent area away from the child paints the parent only",
       [](HWND t, HWND) {
         RECT a{300, 200, 320, 220};
         InvalidateRect(t, &a, TRUE);
       },
       0, 0, 1, 0},
      {"ValidateRect takes an invalidation back",
       [](HWND t, HWND) {
         RECT a{300, 200, 320, 220};
         InvalidateRect(t, &a, TRUE);
         // A null rectangle validates the whole client area, so the smaller invalidation goes with
         // it.
         ValidateRect(t, nullptr);
       },
       0, 0, 0, 0},
      {"a hidden window is not painted",
       [](HWND, HWND c) {
         // Hiding the child uncovers part of the parent, which is why the parent paints once and
         // the child not at all.
         ShowWindow(c, SW_HIDE);
         InvalidateRect(c, nullptr, TRUE);
       },
       0, 0, 1, 0},
  };
  for (const auto& c : cases) {
    // Names the row in any failure below, as all rows share the same checks.
    SCOPED_TRACE(c.name);
    // A new tree for each row, destroyed at the end, so that no update region or count carries
    // over to the next.
    setUpTree();
    c.act(top, child);
    // Read before the loop turns, so these are the paints made inside the calls themselves.
    EXPECT_EQ(countOf(top, WM_PAINT), c.topPaintsAtOnce);
    EXPECT_EQ(countOf(child, WM_PAINT), c.childPaintsAtOnce);
    pumpUntilIdle();
    EXPECT_EQ(countOf(top, WM_PAINT), c.topPaintsAfterLoop);
    EXPECT_EQ(countOf(child, WM_PAINT), c.childPaintsAfterLoop);
    DestroyWindow(top);
  }
}

// A loop slower than its timer finds the timer due every time it asks for a message, so the queue
// never runs dry; what it painted must reach the screen all the same.
TEST_F(PaintTest, WhatIsPaintedShowsThoughATimerIsAlwaysDue) {
  setUpTree();
  const COLORREF red = RGB(200, 0, 0);
  paintSolid(top, &red);
  ASSERT_NE(SetTimer(top, 1, 10, nullptr), 0u);
  InvalidateRect(top, nullptr, TRUE);
  int timers = 0;
  for (int i = 0; i < 20; ++i) {
    // 20 against a period of 10, so the timer is due again before each retrieval.
    screen().advanceTime(20);  // the loop's own work outlasts the timer's period
    MSG msg;
    // Greater than zero rules out both WM_QUIT, which gives 0, and an error, which gives -1.
    ASSERT_GT(GetMessageA(&msg, nullptr, 0, 0), 0);
    timers += msg.message == WM_TIMER;
    DispatchMessageA(&msg);
  }
  // Guards the premise: at least half of the 20 messages must be timers, leaving room for the
  // paint and others.
  EXPECT_GE(timers, 10);
  POINT client{0, 0};
  ClientToScreen(top, &client);
  RECT frame;
  GetWindowRect(top, &frame);
  const platform::gdi::Surface pixels = shown(top);
  // The picture starts at the frame's corner, so the client offset is added. The point 200, 150
  // lies clear of the child, whose own paint would hide the red.
  EXPECT_EQ(pixels.at(client.x - frame.left + 200, client.y - frame.top + 150), Pixel(red))
      << "the paint never reached the screen";
  KillTimer(top, 1);
}

TEST_F(PaintTest, ParentPaintsBeforeItsChildren) {
  setUpTree();
  HWND grandchild = createWindow(WS_CHILD | WS_VISIBLE, {5, 5, 30, 30}, child, 2);
  pumpUntilIdle();
  clearLog();
  InvalidateRect(top, nullptr, TRUE);
  pumpUntilIdle();
  std::vector<HWND> order;
  for (const auto& m : log()) {
    if (m.message == WM_PAINT) order.push_back(m.hwnd);
  }
  // Exact equality also means that the three windows painted once apiece, down to the grandchild.
  EXPECT_EQ(order, (std::vector<HWND>{top, child, grandchild}));
}

TEST_F(PaintTest, ClipChildrenKeepsTheParentsPaintOffItsChildren) {
  // Built by hand because setUpTree has no WS_CLIPCHILDREN. With that style the parent's update
  // region excludes the child, so the child is not repainted, unlike in the counts above.
  top = createWindow(kFrame | WS_CLIPCHILDREN, {100, 100, 500, 400});
  child = createWindow(WS_CHILD | WS_VISIBLE, {20, 20, 120, 80}, top, 1);
  pumpUntilIdle();
  clearLog();
  InvalidateRect(top, nullptr, TRUE);
  pumpUntilIdle();
  EXPECT_EQ(countOf(top, WM_PAINT), 1);
  EXPECT_EQ(countOf(child, WM_PAINT), 0);
  // Parent area that lies wholly under the child paints neither.
  RECT under{30, 30, 40, 40};
  InvalidateRect(top, &under, TRUE);
  pumpUntilIdle();
  // Still 1 from the first invalidation: with the child cut out, nothing of this rectangle remains
  // to paint.
  EXPECT_EQ(countOf(top, WM_PAINT), 1);
}

TEST_F(PaintTest, APartialRepaintChangesOnlyTheUpdateRegion) {
  top = createWindow(kFrame, {100, 100, 500, 400});
  COLORREF color = RGB(0, 0, 255);
  RECT painted{};
  // Installed before the loop first turns, so the very first paint already fills the client area
  // blue.
  paintSolid(top, &color, &painted);
  pumpUntilIdle();
  // A copy, because the next paint overwrites the recorded rectangle. Its width is the window's
  // 400 less 3 pixels of frame on either side.
  const RECT all = painted;
  EXPECT_EQ(all.right - all.left, 400 - 6);

  // The handler will now fill the whole client area red; clipping alone can keep the rest blue.
  color = RGB(255, 0, 0);
  RECT part{10, 20, 40, 30};
  InvalidateRect(top, &part, FALSE);
  pumpUntilIdle();
  EXPECT_EQ(painted.left, part.left);
  EXPECT_EQ(painted.top, part.top);
  EXPECT_EQ(painted.right, part.right);
  EXPECT_EQ(painted.bottom, part.bottom);

  // What the screen shows: red inside the invalidated rectangle only.
  const platform::gdi::Surface screenPixels = shown(top);
  POINT origin{0, 0};
  ClientToScreen(top, &origin);
  RECT frame;
  GetWindowRect(top, &frame);
  const int ox = origin.x - frame.left;
  const int oy = origin.y - frame.top;
  // Scans 80 by 60 pixels, which leaves blue margins on all four sides of the rectangle at 10 to
  // 40 and 20 to 30.
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 80; ++x) {
      // Right and bottom are exclusive, as in any RECT: column 39 is red, column 40 is blue.
      const bool inside = x >= part.left && x < part.right && y >= part.top && y < part.bottom;
      // Stops at the first wrong pixel instead of reporting thousands.
      ASSERT_EQ(screenPixels.at(ox + x, oy + y), Pixel(inside ? RGB(255, 0, 0) : RGB(0, 0, 255)))
          << "at " << x << "," << y;
    }
  }
}

TEST_F(PaintTest, EraseUsesTheClassBrushAndTellsPaintWhenNothingErased) {
  top = createWindow(kFrame, {100, 100, 300, 200});
  BOOL fErase = FALSE;
  handle(top, WM_PAINT, [&](HWND h, UINT, WPARAM, LPARAM) -> LRESULT {
    PAINTSTRUCT ps;
    BeginPaint(h, &ps);
    // Tells whether the background still needs erasing: FALSE after the class brush did it, TRUE
    // if WM_ERASEBKGND answered 0.
    fErase = ps.fErase;
    EndPaint(h, &ps);
    return 0;
  });
  pumpUntilIdle();
  // The fixture's class brush is COLOR_WINDOW.
  EXPECT_FALSE(fErase);
  POINT c{5, 5};
  ClientToScreen(top, &c);
  RECT frame;
  GetWindowRect(top, &frame);
  EXPECT_EQ(shown(top).at(c.x - frame.left, c.y - frame.top), Pixel(GetSysColor(COLOR_WINDOW)));

  // A window that declines the erase gets fErase in its paint.
  handle(top, WM_ERASEBKGND, [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
  // TRUE requests the erase; the flag was FALSE until now, so a stale value cannot pass the last
  // check.
  InvalidateRect(top, nullptr, TRUE);
  pumpUntilIdle();
  EXPECT_TRUE(fErase);
}

TEST_F(PaintTest, TheFrameShowsBorderCaptionTitleAndBoxes) {
  top = createWindow(kFrame, {100, 100, 400, 250}, nullptr, 0, 0, "Corvane Blocker");
  pumpUntilIdle();
  const platform::gdi::Surface pixels = shown(top);
  ASSERT_EQ(pixels.width, 300);
  ASSERT_EQ(pixels.height, 150);
  // The border colour is not fixed: the opposite corner must match it, and it must differ from the
  // white caption.
  const std::uint32_t border = pixels.at(0, 0);
  EXPECT_EQ(pixels.at(299, 149), border);
  EXPECT_NE(border, Pixel(RGB(255, 255, 255)));
  EXPECT_EQ(pixels.at(150, 2), Pixel(RGB(255, 255, 255)));  // caption background

  // Counts pixels whose lowest byte is under 0x80, right and bottom excluded. The thresholds below
  // are loose, so text and glyphs need not match pixel for pixel.
  auto darkIn = [&](int left, int top, int right, int bottom) {
    int dark = 0;
    for (int y = top; y < bottom; ++y) {
      for (int x = left; x < right; ++x) dark += (pixels.at(x, y) & 0xFF) < 0x80;
    }
    return dark;
  };
  const int caption = GetSystemMetrics(SM_CYCAPTION);
  EXPECT_GT(darkIn(8, 3, 120, 3 + caption), 20);            // the title
  // The boxes are 46 wide, counted from the inner right edge at 297: the close box spans 251 to
  // 297.
  EXPECT_GT(darkIn(300 - 3 - 46, 3, 297, 3 + caption), 10);  // the close glyph
  // Third box from the right: 138 is three widths and 92 two, giving 159 to 205.
  EXPECT_GT(darkIn(300 - 3 - 138, 3, 300 - 3 - 92, 3 + caption), 5);  // the minimize glyph
  // Covers columns 150 to 159, past the title; the last of them is the minimize box's first
  // column, which must be blank too.
  EXPECT_EQ(darkIn(150, 3, 160, 3 + caption), 0);  // plain caption between title and boxes

  const std::string path = ::testing::TempDir() + "user_frame.png";
  EXPECT_TRUE(writePng(top, path));
  std::FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  unsigned char signature[4] = {};
  EXPECT_EQ(std::fread(signature, 1, 4, f), 4u);
  std::fclose(f);
  // A PNG file begins with a non-text byte followed by the letters PNG, so the P is the second
  // byte.
  EXPECT_EQ(signature[1], 'P');
}

}  // namespace
