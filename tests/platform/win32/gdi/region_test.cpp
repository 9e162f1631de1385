// Region algebra against a plain pixel grid: each case is a sequence of operations, and after
// every step the region must hold exactly the grid's pixels, as disjoint rectangles.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "platform/win32/gdi/surface.h"

namespace {

using platform::gdi::Region;

constexpr int kMin = -8, kMax = 40;  // the grid covers every coordinate the cases use

// The random test casts a number from 0 to 5 to this type, so the six set operations must stay
// first, with Offset and Clear after them.
enum class Op { Unite, Subtract, Intersect, UniteRegion, SubtractRegion, IntersectRegion, Offset, Clear };

struct Step {
  Op op;
  RECT rect;  // for Offset: left = dx, top = dy
};

// The reference: one bool per pixel.
class Grid {
 public:
  // There is no range check: x and y must lie from kMin up to, but not including, kMax.
  bool at(int x, int y) const { return m_cells[index(x, y)]; }
  void apply(const Step& s) {
    // The result is built in a second array because Offset reads cells other than the one it
    // writes; in place it could read cells already moved.
    std::array<bool, kCells> next{};
    for (int y = kMin; y < kMax; ++y) {
      for (int x = kMin; x < kMax; ++x) {
        const bool in = inRect(s.rect, x, y), was = at(x, y);
        switch (s.op) {
          case Op::Unite:
          case Op::UniteRegion: next[index(x, y)] = was || in; break;
          case Op::Subtract:
          case Op::SubtractRegion: next[index(x, y)] = was && !in; break;
          case Op::Intersect:
          case Op::IntersectRegion: next[index(x, y)] = was && in; break;
          case Op::Offset: {
            // Each cell looks back to where its value came from. With dx = -3 and dy = 5, cell (0,
            // 5) reads (3, 0). Sources off the grid count as empty, so pixels moved out are lost.
            const int sx = x - s.rect.left, sy = y - s.rect.top;
            next[index(x, y)] = sx >= kMin && sx < kMax && sy >= kMin && sy < kMax && at(sx, sy);
            break;
          }
          case Op::Clear: next[index(x, y)] = false; break;
        }
      }
    }
    m_cells = next;
  }

 private:
  static constexpr int kSide = kMax - kMin;
  static constexpr int kCells = kSide * kSide;
  // Cells are stored row by row, shifted so that negative coordinates work: (-8, -8) is cell 0 and
  // (39, 39) is cell 47 * 48 + 47 = 2303, the last.
  static int index(int x, int y) { return (y - kMin) * kSide + (x - kMin); }
  // Right and bottom are exclusive, so an empty or inverted rectangle contains no pixel and needs
  // no special case.
  static bool inRect(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }
  std::array<bool, kCells> m_cells{};
};

// Performs on the region what Grid::apply does on the cells. The three region variants wrap the
// same rectangle in a Region, so the rectangle and region overloads are held to the same reference
// result.
void Apply(Region& region, const Step& s) {
  switch (s.op) {
    case Op::Unite: region.unite(s.rect); break;
    case Op::Subtract: region.subtract(s.rect); break;
    case Op::Intersect: region.intersect(s.rect); break;
    case Op::UniteRegion: region.unite(Region(s.rect)); break;
    case Op::SubtractRegion: region.subtract(Region(s.rect)); break;
    case Op::IntersectRegion: region.intersect(Region(s.rect)); break;
    case Op::Offset: region.offset(s.rect.left, s.rect.top); break;
    case Op::Clear: region.clear(); break;
  }
}

// Checks membership pixel by pixel, disjointness, bounds and emptiness against the grid.
void ExpectSame(const Region& region, const Grid& grid, const std::string& where) {
  int count = 0;
  // The box starts inside out so that the first pixel sets all four sides: for (2, 3), left
  // becomes min(40, 2) = 2 and right max(-8, 3) = 3.
  RECT box{kMax, kMax, kMin, kMin};
  for (int y = kMin; y < kMax; ++y) {
    for (int x = kMin; x < kMax; ++x) {
      ASSERT_EQ(region.contains(POINT{x, y}), grid.at(x, y)) << where << " at " << x << "," << y;
      if (!grid.at(x, y)) continue;
      ++count;
      box = RECT{std::min<LONG>(box.left, x), std::min<LONG>(box.top, y), std::max<LONG>(box.right, x + 1),
                 std::max<LONG>(box.bottom, y + 1)};
    }
  }
  int area = 0;
  for (const RECT& r : region.rects()) {
    // An empty or inverted rectangle in the list would upset the area sum below, so each must have
    // a positive width and height.
    ASSERT_LT(r.left, r.right) << where;
    ASSERT_LT(r.top, r.bottom) << where;
    area += (r.right - r.left) * (r.bottom - r.top);
  }
  // Where rectangles cover exactly the grid's pixels, their areas add up to the pixel count only
  // if none overlap, since a shared pixel would be counted twice.
  EXPECT_EQ(area, count) << where << ": rectangles overlap";
  EXPECT_EQ(region.isEmpty(), count == 0) << where;
  const RECT b = region.bounds();
  if (count == 0) {
    // The OR is zero only when all four sides are zero, which is the bounds an empty region must
    // report.
    EXPECT_EQ(b.left | b.top | b.right | b.bottom, 0) << where;
  } else {
    EXPECT_EQ(b.left, box.left) << where;
    EXPECT_EQ(b.top, box.top) << where;
    EXPECT_EQ(b.right, box.right) << where;
    EXPECT_EQ(b.bottom, box.bottom) << where;
  }
}

struct RegionCase {
  const char* name;
  std::vector<Step> steps;
};

const std::vector<RegionCase>& Cases() {
  // The table is static, so it is built on the first call and the returned reference stays valid.
  static const std::vector<RegionCase> cases = {
      {"one rectangle", {{Op::Unite, {2, 3, 10, 8}}}},
      {"empty rectangles add nothing", {{Op::Unite, {5, 5, 5, 9}}, {Op::Unite, {3, 4, 2, 8}}}},
      {"overlapping union", {{Op::Unite, {0, 0, 10, 10}}, {Op::Unite, {5, 5, 15, 15}}}},
      {"union of a contained rectangle", {{Op::Unite, {0, 0, 10, 10}}, {Op::Unite, {2, 2, 4, 4}}}},
      {"union of separate rectangles", {{Op::Unite, {0, 0, 3, 3}}, {Op::Unite, {20, 20, 25, 30}}}},
      {"hole in the middle", {{Op::Unite, {0, 0, 10, 10}}, {Op::Subtract, {3, 3, 6, 6}}}},
      {"subtract a covering rectangle", {{Op::Unite, {2, 2, 6, 6}}, {Op::Subtract, {0, 0, 10, 10}}}},
      {"subtract across an edge", {{Op::Unite, {0, 0, 10, 10}}, {Op::Subtract, {5, -2, 20, 4}}}},
      {"intersect overlapping", {{Op::Unite, {0, 0, 10, 10}}, {Op::Intersect, {5, 5, 20, 20}}}},
      {"intersect disjoint", {{Op::Unite, {0, 0, 10, 10}}, {Op::Intersect, {12, 0, 20, 5}}}},
      {"intersect a region with a hole",
       {{Op::Unite, {0, 0, 12, 12}}, {Op::Subtract, {4, 4, 8, 8}}, {Op::IntersectRegion, {2, 2, 10, 6}}}},
      {"region union and subtraction",
       {{Op::UniteRegion, {0, 0, 6, 6}}, {Op::UniteRegion, {4, 4, 12, 9}}, {Op::SubtractRegion, {3, 0, 5, 20}}}},
      {"offset moves every rectangle",
       {{Op::Unite, {0, 0, 4, 4}}, {Op::Unite, {10, 10, 12, 14}}, {Op::Offset, {-3, 5, 0, 0}}}},
      {"cross of two bars then a cut",
       {{Op::Unite, {8, 0, 12, 20}}, {Op::Unite, {0, 8, 20, 12}}, {Op::Subtract, {9, 9, 11, 11}},
        {Op::Unite, {9, 9, 10, 10}}}},
      {"clear empties", {{Op::Unite, {0, 0, 4, 4}}, {Op::Clear, {0, 0, 0, 0}}, {Op::Unite, {1, 1, 2, 2}}}},
  };
  return cases;
}

TEST(Region, TableOfCasesMatchesThePixelGrid) {
  for (const RegionCase& c : Cases()) {
    Region region;
    Grid grid;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      Apply(region, c.steps[i]);
      grid.apply(c.steps[i]);
      // Comparing after each step makes a failure name the step that broke the region, such as
      // "hole in the middle step 1".
      ExpectSame(region, grid, std::string(c.name) + " step " + std::to_string(i));
    }
  }
}

TEST(Region, NeighboursMergeIntoFewRectangles) {
  Region strip;
  for (int x = 0; x < 30; x += 3) strip.unite(RECT{x, 0, x + 3, 5});
  // Ten pieces, each 3 wide, touch edge to edge from 0 to 30 and must join into one rectangle.
  EXPECT_EQ(strip.rects().size(), 1u);
  Region square(RECT{0, 0, 10, 10});
  square.subtract(RECT{3, 3, 6, 6});
  // A hole in the middle leaves one piece above, one below and one on each side.
  EXPECT_EQ(square.rects().size(), 4u);
  square.unite(RECT{3, 3, 6, 6});
  // Filling the hole need not give a single rectangle back; up to three, such as top, middle and
  // bottom bands, are accepted.
  EXPECT_LE(square.rects().size(), 3u);
  EXPECT_TRUE(square.intersects(RECT{9, 9, 20, 20}));
  // The square's right edge is exclusive, so a rectangle starting at x = 10 only touches it, while
  // one starting at (9, 9) shares its last pixel.
  EXPECT_FALSE(square.intersects(RECT{10, 0, 20, 20}));
  EXPECT_TRUE(Region(RECT{4, 4, 2, 9}).isEmpty());
}

// Many random operations, as update regions see them, still agree with the grid and stay small.
TEST(Region, RandomSequencesMatchThePixelGrid) {
  // The fixed seed repeats the same sequence on each run, so a failing round can be reproduced.
  std::mt19937 random(12345);
  // Coordinates from -4 to 36 stay inside the grid's -8 to 40, so no part of a rectangle falls
  // where the grid cannot see it.
  std::uniform_int_distribution<int> coordinate(-4, 36), opPick(0, 5);
  for (int round = 0; round < 20; ++round) {
    Region region;
    Grid grid;
    for (int i = 0; i < 25; ++i) {
      // Separate initialisers run from left to right, which fixes which number goes to which side.
      // As arguments of one function call their order would be unspecified.
      int x0 = coordinate(random), x1 = coordinate(random), y0 = coordinate(random), y1 = coordinate(random);
      // Sorting avoids inverted rectangles, but equal coordinates still produce empty ones now and
      // then.
      if (x0 > x1) std::swap(x0, x1);
      if (y0 > y1) std::swap(y0, y1);
      const Step step{static_cast<Op>(opPick(random)), RECT{x0, y0, x1, y1}};
      Apply(region, step);
      grid.apply(step);
    }
    ExpectSame(region, grid, "round " + std::to_string(round));
    // This catches a region that stays correct but keeps splitting; the count must stay below 60
    // after 25 operations.
    EXPECT_LT(region.rects().size(), 60u);
  }
}

}  // namespace
