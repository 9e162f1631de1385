// Rectangles, frames, lines, single pixels and 3-D edges.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/win32/gdi/DeviceContext.h"
#include "platform/win32/gdi/HandleTable.h"
#include "platform/win32/gdi/SystemColors.h"

using namespace platform::gdi;

namespace {

// Holds COLOR_* indexes, not pixels; DrawRing looks the colours up.
struct RingColors {
  int topLeft;
  int bottomRight;
};

// The two colours of one ring of a 3-D edge, light from the top left as Windows draws them.
bool RingOf(UINT edge, bool outer, RingColors& colors) {
  // The raised bit is tested first and wins if both are set. False means the edge has no such
  // ring, and DrawEdge then neither draws nor shrinks for it.
  if (outer) {
    if (edge & BDR_RAISEDOUTER) colors = {COLOR_3DLIGHT, COLOR_3DDKSHADOW};
    else if (edge & BDR_SUNKENOUTER) colors = {COLOR_3DSHADOW, COLOR_3DHILIGHT};
    else return false;
  } else {
    if (edge & BDR_RAISEDINNER) colors = {COLOR_3DHILIGHT, COLOR_3DSHADOW};
    else if (edge & BDR_SUNKENINNER) colors = {COLOR_3DDKSHADOW, COLOR_3DLIGHT};
    else return false;
  }
  return true;
}

// One ring on the sides in `flags`, then the rectangle shrinks by those sides. Top and left go
// first, so the bottom/right colour owns the top-right and bottom-left corners.
void DrawRing(RasterTarget& target, RECT& r, UINT flags, const RingColors& colors) {
  // The outer ring may have used up a tiny rectangle, leaving no room for the inner one.
  if (r.right <= r.left || r.bottom <= r.top) return;
  const std::uint32_t light = SysColorPixel(colors.topLeft), dark = SysColorPixel(colors.bottomRight);
  if (flags & BF_TOP) target.fillRect(RECT{r.left, r.top, r.right, r.top + 1}, light);
  if (flags & BF_LEFT) target.fillRect(RECT{r.left, r.top, r.left + 1, r.bottom}, light);
  if (flags & BF_BOTTOM) target.fillRect(RECT{r.left, r.bottom - 1, r.right, r.bottom}, dark);
  if (flags & BF_RIGHT) target.fillRect(RECT{r.right - 1, r.top, r.right, r.bottom}, dark);
  // Shrinking waits until all sides are drawn, because the fills above need the original edges.
  // Sides that are not in `flags` keep their place.
  if (flags & BF_LEFT) ++r.left;
  if (flags & BF_TOP) ++r.top;
  if (flags & BF_RIGHT) --r.right;
  if (flags & BF_BOTTOM) --r.bottom;
}

// A pen dot: a square of the pen's width centred on the point.
void Stamp(RasterTarget& target, int x, int y, int width, std::uint32_t pixel) {
  if (width <= 1) {
    target.setPixel(x, y, pixel);
    return;
  }
  // An even width reaches one pixel further to the left and top: at x = 10, width 4 covers 8 to
  // 11, width 3 covers 9 to 11.
  const int half = width / 2;
  target.fillRect(RECT{x - half, y - half, x - half + width, y - half + width}, pixel);
}

// Cuts a very long segment down to the part near the clip (Liang-Barsky), so that a line to a
// far-away point costs no more than the pixels it can touch.
bool ClipLongSegment(const RasterTarget& target, int width, int& x0, int& y0, int& x1, int& y1) {
  // The difference of two ints may not fit an int, hence long long.
  const long long steps = std::max(std::llabs(static_cast<long long>(x1) - x0), std::llabs(static_cast<long long>(y1) - y0));
  // Up to 65536 steps the end points stay untouched, so ordinary lines are not altered by the
  // rounding below.
  if (steps <= (1 << 16)) return true;
  if (target.clip().isEmpty()) return false;
  const RECT b = target.clip().bounds();
  // The margin is the pen's width, since a wide dot centred just outside the clip can still reach
  // into it.
  const double left = b.left - width, right = b.right + width, top = b.top - width, bottom = b.bottom + width;
  const double dx = static_cast<double>(x1) - x0, dy = static_cast<double>(y1) - y0;
  double t0 = 0, t1 = 1;
  // Each i stands for one side, in the order left, right, top, bottom, and the inside is where t *
  // p <= q. Negative p means the line enters there and raises t0; positive p means it leaves and
  // lowers t1. For x from 0 to 100000 with a clip of 0 to 200 and width 1, the right side gives t1
  // = 201 / 100000, so the line ends at x = 201.
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x0 - left, right - x0, y0 - top, bottom - y0};
  for (int i = 0; i < 4; ++i) {
    // The line runs parallel to this side: it is either wholly outside or not limited by it.
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) t0 = std::max(t0, t);
    else t1 = std::min(t1, t);
  }
  if (t0 > t1) return false;
  // The start is saved because x0 and y0 are overwritten before the new end point is computed from
  // it.
  const double sx = x0, sy = y0;
  x0 = static_cast<int>(std::lround(sx + t0 * dx));
  y0 = static_cast<int>(std::lround(sy + t0 * dy));
  x1 = static_cast<int>(std::lround(sx + t1 * dx));
  y1 = static_cast<int>(std::lround(sy + t1 * dy));
  return true;
}

// Bresenham from (x0, y0) to (x1, y1) in device pixels; the end point is drawn only on request.
void DrawLine(RasterTarget& target, int x0, int y0, int x1, int y1, bool withEnd, int width, std::uint32_t pixel) {
  if (!ClipLongSegment(target, width, x0, y0, x1, y1)) return;
  // dy is kept negative so that a single error term serves both axes and all directions.
  const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  while (x0 != x1 || y0 != y1) {
    Stamp(target, x0, y0, width, pixel);
    // Both tests use the error from before the step; when both pass, the step is diagonal. From
    // (0,0) to (3,1) the dots fall on (0,0), (1,0) and (2,1).
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
  if (withEnd) Stamp(target, x1, y1, width, pixel);
}

}  // namespace

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  auto context = FindDC(dc);
  std::optional<std::uint32_t> pixel;
  if (!context || !rect || !ResolveBrush(brush, pixel)) return 0;
  // A hollow brush leaves `pixel` empty: nothing is painted, yet the call succeeds.
  if (pixel) context->target().fillRect(context->toDevice(*rect), *pixel);
  return 1;
}

int FrameRect(HDC dc, const RECT* rect, HBRUSH brush) {
  auto context = FindDC(dc);
  std::optional<std::uint32_t> pixel;
  if (!context || !rect || !ResolveBrush(brush, pixel)) return 0;
  const RECT r = context->toDevice(*rect);
  if (!pixel || r.right <= r.left || r.bottom <= r.top) return 1;
  RasterTarget target = context->target();
  // The frame is one pixel thick and lies inside the rectangle. Corners are filled twice, which is
  // harmless with a solid colour.
  target.fillRect(RECT{r.left, r.top, r.right, r.top + 1}, *pixel);
  target.fillRect(RECT{r.left, r.bottom - 1, r.right, r.bottom}, *pixel);
  target.fillRect(RECT{r.left, r.top, r.left + 1, r.bottom}, *pixel);
  target.fillRect(RECT{r.right - 1, r.top, r.right, r.bottom}, *pixel);
  return 1;
}

BOOL DrawFocusRect(HDC dc, const RECT* rect) {
  auto context = FindDC(dc);
  if (!context || !rect) return FALSE;
  const RECT r = context->toDevice(*rect);
  if (r.right <= r.left || r.bottom <= r.top) return TRUE;
  RasterTarget target = context->target();
  // The dotted frame inverts every other pixel, so drawing it twice removes it.
  auto dot = [&](int x, int y) {
    if (((x + y) & 1) == 0) target.invertPixel(x, y);
  };
  for (int x = r.left; x < r.right; ++x) {
    dot(x, r.top);
    // In a rectangle one pixel high, top and bottom are the same row, and a second inversion would
    // cancel the first. The column loop guards its right side likewise and leaves out the corners,
    // which are done here.
    if (r.bottom - 1 > r.top) dot(x, r.bottom - 1);
  }
  for (int y = r.top + 1; y < r.bottom - 1; ++y) {
    dot(r.left, y);
    if (r.right - 1 > r.left) dot(r.right - 1, y);
  }
  return TRUE;
}

BOOL MoveToEx(HDC dc, int x, int y, LPPOINT previous) {
  auto context = FindDC(dc);
  if (!context) return FALSE;
  if (previous) *previous = context->state().position;
  // The position is kept in logical coordinates; LineTo converts it when it draws.
  context->state().position = POINT{x, y};
  return TRUE;
}

BOOL LineTo(HDC dc, int x, int y) {
  auto context = FindDC(dc);
  if (!context) return FALSE;
  DcState& st = context->state();
  if (st.pen && st.pen->style() != PS_NULL) {
    RasterTarget target = context->target();
    const POINT a = context->toDevice(st.position.x, st.position.y), b = context->toDevice(x, y);
    // The end point is left out, so a following LineTo starts on it without drawing it twice.
    DrawLine(target, a.x, a.y, b.x, b.y, false, st.pen->width(), PixelFromColor(st.pen->color()));
  }
  // The position moves even when there is no pen or a PS_NULL one.
  st.position = POINT{x, y};
  return TRUE;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
  auto context = FindDC(dc);
  if (!context) return FALSE;
  const RECT r = context->toDevice(RECT{left, top, right, bottom});
  if (r.right <= r.left || r.bottom <= r.top) return TRUE;
  RasterTarget target = context->target();
  const DcState& st = context->state();
  if (st.brush && !st.brush->isHollow()) {
    // Painted before the outline, so that a wide pen stays on top. A rectangle less than three
    // pixels wide or high gives an empty or inverted interior, which fillRect skips.
    target.fillRect(RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, PixelFromColor(st.brush->color()));
  }
  if (st.pen && st.pen->style() != PS_NULL) {
    const std::uint32_t pixel = PixelFromColor(st.pen->color());
    const int w = st.pen->width();
    // Right and bottom are exclusive, so the outline runs at right - 1 and bottom - 1: a 10 by 10
    // rectangle at 0 has its border at 0 and 9. Each line omits its end point, which is the next
    // line's start.
    DrawLine(target, r.left, r.top, r.right - 1, r.top, false, w, pixel);
    DrawLine(target, r.right - 1, r.top, r.right - 1, r.bottom - 1, false, w, pixel);
    DrawLine(target, r.right - 1, r.bottom - 1, r.left, r.bottom - 1, false, w, pixel);
    DrawLine(target, r.left, r.bottom - 1, r.left, r.top, false, w, pixel);
  }
  return TRUE;
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) {
  auto context = FindDC(dc);
  if (!context) return CLR_INVALID;
  RasterTarget target = context->target();
  const POINT p = context->toDevice(x, y);
  // The pixel must be known to be visible before at() reads it back below.
  if (!target.isVisible(p.x, p.y)) return CLR_INVALID;
  target.setPixel(p.x, p.y, PixelFromColor(color));
  // Returns the colour as stored, which on a monochrome bitmap is black or white rather than the
  // one asked for.
  return ColorFromPixel(target.surface().at(p.x, p.y));
}

COLORREF GetPixel(HDC dc, int x, int y) {
  auto context = FindDC(dc);
  if (!context) return CLR_INVALID;
  RasterTarget target = context->target();
  const POINT p = context->toDevice(x, y);
  if (!target.isVisible(p.x, p.y)) return CLR_INVALID;
  return ColorFromPixel(target.surface().at(p.x, p.y));
}

BOOL DrawEdge(HDC dc, LPRECT rect, UINT edge, UINT flags) {
  auto context = FindDC(dc);
  if (!context || !rect) return FALSE;
  RasterTarget target = context->target();
  RECT r = context->toDevice(*rect);
  RingColors colors{};
  if (RingOf(edge, true, colors)) DrawRing(target, r, flags, colors);
  if (RingOf(edge, false, colors)) DrawRing(target, r, flags, colors);
  // Fills just what the rings have left over.
  if ((flags & BF_MIDDLE) && r.right > r.left && r.bottom > r.top) target.fillRect(r, SysColorPixel(COLOR_3DFACE));
  if (flags & BF_ADJUST) {
    // `r` is in device pixels, so the origin is taken off again before the caller gets the
    // shrunken rectangle.
    const POINT o = context->origin();
    *rect = RECT{r.left - o.x, r.top - o.y, r.right - o.x, r.bottom - o.y};
  }
  return TRUE;
}
