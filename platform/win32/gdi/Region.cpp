// Region: a set of pixels kept as disjoint rectangles. Every operation keeps the rectangles
// disjoint and then merges neighbours that form a rectangle together, so that update regions
// built from many small invalidations stay short.
#include <algorithm>

#include "platform/win32/gdi/surface.h"

namespace platform::gdi {
namespace {

bool IsEmpty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

// Rectangles that do not meet give an inverted result, so callers must pass it through IsEmpty
// before using it.
RECT Intersection(const RECT& a, const RECT& b) {
  return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
}

// Appends the parts of `a` outside `b` (at most four rectangles).
void AppendDifference(const RECT& a, const RECT& b, std::vector<RECT>& out) {
  const RECT i = Intersection(a, b);
  if (IsEmpty(i)) {
    out.push_back(a);
    return;
  }
  // The top and bottom strips take the full width of `a`, the side strips just the height of the
  // overlap, so no two pieces share a pixel. Cutting (2,2,8,8) out of (0,0,10,10) leaves
  // (0,0,10,2), (0,8,10,10), (0,2,2,8) and (8,2,10,8).
  if (a.top < i.top) out.push_back(RECT{a.left, a.top, a.right, i.top});
  if (i.bottom < a.bottom) out.push_back(RECT{a.left, i.bottom, a.right, a.bottom});
  if (a.left < i.left) out.push_back(RECT{a.left, i.top, i.left, i.bottom});
  if (i.right < a.right) out.push_back(RECT{i.right, i.top, a.right, i.bottom});
}

// Joins two rectangles only when they share a whole edge, since then their union is exactly one
// rectangle. On success `a` holds the union and the caller must drop `b`.
bool TryMerge(RECT& a, const RECT& b) {
  if (a.top == b.top && a.bottom == b.bottom && (a.right == b.left || b.right == a.left)) {
    a.left = std::min(a.left, b.left);
    a.right = std::max(a.right, b.right);
    return true;
  }
  if (a.left == b.left && a.right == b.right && (a.bottom == b.top || b.bottom == a.top)) {
    a.top = std::min(a.top, b.top);
    a.bottom = std::max(a.bottom, b.bottom);
    return true;
  }
  return false;
}

void Coalesce(std::vector<RECT>& rects) {
  bool merged = true;
  // A rectangle that has grown may now fit one that was passed over earlier, so passes repeat
  // until one merges nothing. Each merge shortens the list, which guarantees an end.
  while (merged) {
    merged = false;
    for (std::size_t i = 0; i < rects.size(); ++i) {
      for (std::size_t j = i + 1; j < rects.size();) {
        if (TryMerge(rects[i], rects[j])) {
          // The next element moves into slot j, so j must not advance here.
          rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
          merged = true;
        } else {
          ++j;
        }
      }
    }
  }
}

}  // namespace

Region::Region(const RECT& rect) {
  if (!IsEmpty(rect)) m_rects.push_back(rect);
}

RECT Region::bounds() const {
  if (m_rects.empty()) return RECT{0, 0, 0, 0};
  RECT b = m_rects.front();
  for (const RECT& r : m_rects) {
    b.left = std::min(b.left, r.left);
    b.top = std::min(b.top, r.top);
    b.right = std::max(b.right, r.right);
    b.bottom = std::max(b.bottom, r.bottom);
  }
  return b;
}

// Right and bottom edges are exclusive, so a point on an edge shared by two rectangles belongs to
// one of them.
bool Region::contains(POINT pt) const {
  return std::any_of(m_rects.begin(), m_rects.end(), [&](const RECT& r) {
    return pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom;
  });
}

bool Region::intersects(const RECT& rect) const {
  return std::any_of(m_rects.begin(), m_rects.end(),
                     [&](const RECT& r) { return !IsEmpty(Intersection(r, rect)); });
}

// Cuts the new rectangle down by each existing one in turn and adds just what is left, which keeps
// the list disjoint.
void Region::unite(const RECT& rect) {
  if (IsEmpty(rect)) return;
  std::vector<RECT> pieces{rect};
  for (const RECT& existing : m_rects) {
    std::vector<RECT> rest;
    for (const RECT& p : pieces) AppendDifference(p, existing, rest);
    pieces.swap(rest);
    // The area is already covered, so the list stays as it is.
    if (pieces.empty()) return;
  }
  m_rects.insert(m_rects.end(), pieces.begin(), pieces.end());
  Coalesce(m_rects);
}

void Region::unite(const Region& other) {
  for (const RECT& r : other.m_rects) unite(r);
}

void Region::subtract(const RECT& rect) {
  if (IsEmpty(rect)) return;
  std::vector<RECT> out;
  // Pieces stay inside the rectangle they came from, so the result is as disjoint as the input.
  for (const RECT& r : m_rects) AppendDifference(r, rect, out);
  m_rects.swap(out);
  Coalesce(m_rects);
}

void Region::subtract(const Region& other) {
  for (const RECT& r : other.m_rects) subtract(r);
}

void Region::intersect(const RECT& rect) {
  std::vector<RECT> out;
  for (const RECT& r : m_rects) {
    const RECT i = Intersection(r, rect);
    if (!IsEmpty(i)) out.push_back(i);
  }
  m_rects.swap(out);
  Coalesce(m_rects);
}

// Intersects every pair. Both lists are disjoint, so the overlaps are too; an empty region on
// either side gives an empty result.
void Region::intersect(const Region& other) {
  std::vector<RECT> out;
  for (const RECT& a : m_rects) {
    for (const RECT& b : other.m_rects) {
      const RECT i = Intersection(a, b);
      if (!IsEmpty(i)) out.push_back(i);
    }
  }
  m_rects.swap(out);
  Coalesce(m_rects);
}

void Region::offset(int dx, int dy) {
  for (RECT& r : m_rects) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
  }
}

}  // namespace platform::gdi
