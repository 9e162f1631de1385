// Where the shade button puts its icon, caption and focus frame, for the sizes the main dialog
// uses and the corner cases of the placement rules.
#include <gtest/gtest.h>

#include "controls/ShadeButtonLayout.h"

namespace {

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

struct IconCase {
  const char* name;
  DWORD hotspot;  // square icons: the hot spot is the centre
  int placement;
  int indent;
  int width;
  int height;
  RECT box;
  int placementUsed;
};

class IconBoxTest : public ::testing::TestWithParam<IconCase> {};

TEST_P(IconBoxTest, PlacesTheIcon) {
  const IconCase& c = GetParam();
  const RECT box = ShadeIconBox(c.hotspot, c.hotspot, c.placement, c.indent, 4, c.width, c.height);
  EXPECT_TRUE(SameRect(box, c.box)) << box.left << "," << box.top << "," << box.right << "," << box.bottom;
  EXPECT_EQ(ShadeIconPlacement(c.placement), c.placementUsed);
}

INSTANTIATE_TEST_SUITE_P(
    Placements, IconBoxTest,
    ::testing::Values(
        IconCase{"left_150x50", 16, 256, 8, 150, 50, {12, 9, 44, 41}, 256},
        IconCase{"centre_150x100", 16, 768, 4, 150, 100, {59, 34, 91, 66}, 768},
        // Too low a button: the vertical centring would go above the top edge.
        IconCase{"left_clamped_100x30", 16, 256, 8, 100, 30, {12, 0, 44, 32}, 256},
        // BS_RIGHT and anything else but BS_LEFT centre the icon; the indent is not used.
        IconCase{"right_means_centre", 16, 512, 40, 150, 100, {59, 34, 91, 66}, 768},
        IconCase{"zero_means_centre", 16, 0, 40, 150, 100, {59, 34, 91, 66}, 768},
        // Wider than the button: clamped to the left edge as well.
        IconCase{"centre_clamped_both", 65, 768, 4, 96, 84, {0, 0, 130, 130}, 768},
        // The main dialog's buttons: action 1 (215 x 49), status 1002 (144 x 137), help 1001 (35 x 31).
        IconCase{"action_button", 16, 256, 8, 215, 49, {12, 8, 44, 40}, 256},
        IconCase{"action_hover_size", 17, 256, 8, 215, 49, {12, 7, 46, 41}, 256},
        IconCase{"status_button", 64, 768, 4, 144, 137, {8, 4, 136, 132}, 768},
        IconCase{"help_button", 12, 768, 4, 35, 31, {5, 3, 29, 27}, 768}),
    [](const ::testing::TestParamInfo<IconCase>& info) { return std::string(info.param.name); });

TEST(ShadeCaptionBox, MovesOffTheIcon) {
  const RECT item = {0, 0, 100, 30};
  const RECT icon = {12, 0, 44, 32};
  EXPECT_TRUE(SameRect(ShadeCaptionBox(item, 4, false, 256, icon), RECT{6, 0, 94, 30}));
  EXPECT_TRUE(SameRect(ShadeCaptionBox(item, 4, true, 256, icon), RECT{38, 0, 94, 30}));
  // Centred: the caption goes below the icon box and keeps the margin and a pixel off the bottom.
  const RECT tall = {0, 0, 150, 100};
  const RECT centred = {59, 34, 91, 66};
  EXPECT_TRUE(SameRect(ShadeCaptionBox(tall, 4, true, 768, centred), RECT{6, 66, 144, 95}));
  // No icon: the placement does not matter.
  EXPECT_TRUE(SameRect(ShadeCaptionBox(tall, 0, false, 768, centred), RECT{2, 0, 148, 100}));
}

TEST(ShadeFocusFrame, LiesInsideTheMargin) {
  EXPECT_EQ(ShadeFocusLineHSize(100, 4).cx, 91);
  EXPECT_EQ(ShadeFocusLineHSize(100, 4).cy, 1);
  EXPECT_EQ(ShadeFocusLineVSize(30, 4).cx, 1);
  EXPECT_EQ(ShadeFocusLineVSize(30, 4).cy, 22);
  // Buttons smaller than their margins still get one-pixel lines.
  EXPECT_EQ(ShadeFocusLineHSize(8, 4).cx, 1);
  EXPECT_EQ(ShadeFocusLineVSize(6, 4).cy, 1);

  ShadeFocusFrame frame{};
  ASSERT_TRUE(ShadeFocusFramePlace(RECT{0, 0, 100, 30}, 4, &frame));
  EXPECT_EQ(frame.top.x, 5);
  EXPECT_EQ(frame.top.y, 4);
  EXPECT_EQ(frame.bottom.x, 5);
  EXPECT_EQ(frame.bottom.y, 26);
  EXPECT_EQ(frame.left.x, 4);
  EXPECT_EQ(frame.left.y, 5);
  EXPECT_EQ(frame.right.x, 96);
  EXPECT_EQ(frame.right.y, 5);

  // A default button's rectangle has already lost a pixel to its double edge.
  ASSERT_TRUE(ShadeFocusFramePlace(RECT{1, 1, 99, 29}, 4, &frame));
  EXPECT_EQ(frame.top.x, 6);
  EXPECT_EQ(frame.top.y, 5);
  EXPECT_EQ(frame.right.x, 95);

  EXPECT_FALSE(ShadeFocusFramePlace(RECT{0, 0, 100, 30}, 0, &frame));
  EXPECT_FALSE(ShadeFocusFramePlace(RECT{0, 0, 100, 30}, -2, &frame));
}

}  // namespace
