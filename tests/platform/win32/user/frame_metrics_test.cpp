// Window rectangles from client rectangles: the frame sizes of the Windows 10 metrics.
#include <gtest/gtest.h>

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/user.h"

namespace {

// Grows a 100 by 50 client rectangle with AdjustWindowRectEx for a table of styles and compares
// each edge with the frame those styles call for. The expected edges are built from
// GetSystemMetrics, so the two calls are checked against each other, after the caption and fixed
// frame sizes have been pinned to plain numbers.
struct FrameCase {
  const char* name;
  DWORD style;
  DWORD exStyle;
  RECT expected;  // AdjustWindowRectEx of {0, 0, 100, 50}
};

TEST(FrameMetrics, AdjustWindowRectExAddsTheFrame) {
  const int caption = GetSystemMetrics(SM_CYCAPTION);
  const int fixed = GetSystemMetrics(SM_CXFIXEDFRAME);
  const int sizing = GetSystemMetrics(SM_CXSIZEFRAME) + GetSystemMetrics(SM_CXPADDEDBORDER);
  const int edge = GetSystemMetrics(SM_CXEDGE);
  // ASSERT ends the test here if a metric is off, as the rows are built from them. With 23 and 3
  // the dialog row is {-3, -26, 103, 53}: the caption adds to the top only.
  ASSERT_EQ(caption, 23);
  ASSERT_EQ(fixed, 3);
  const FrameCase cases[] = {
      {"dialog: caption and fixed frame", WS_POPUP | WS_CAPTION | WS_SYSMENU, 0,
       {-fixed, -fixed - caption, 100 + fixed, 50 + fixed}},
      {"modal frame", WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_DLGMODALFRAME,
       {-fixed, -fixed - caption, 100 + fixed, 50 + fixed}},
      {"sizing frame", WS_OVERLAPPEDWINDOW, 0, {-sizing, -sizing - caption, 100 + sizing, 50 + sizing}},
      {"thin border", WS_POPUP | WS_BORDER, 0, {-1, -1, 101, 51}},
      {"sunken client edge", WS_CHILD, WS_EX_CLIENTEDGE, {-edge, -edge, 100 + edge, 50 + edge}},
      {"no frame", WS_CHILD, 0, {0, 0, 100, 50}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RECT r{0, 0, 100, 50};
    ASSERT_TRUE(AdjustWindowRectEx(&r, c.style, FALSE, c.exStyle));
    EXPECT_EQ(r.left, c.expected.left);
    EXPECT_EQ(r.top, c.expected.top);
    EXPECT_EQ(r.right, c.expected.right);
    EXPECT_EQ(r.bottom, c.expected.bottom);
  }
}

}  // namespace
