// Compares a picture a test drew with a reference picture kept in the repository, so that a
// change to the drawing fails the test instead of only changing a PNG nobody looks at.
//
// When a drawing is changed on purpose, run the test with CB_UPDATE_REFERENCES=1 in the
// environment: it then writes the new reference in place of comparing, and the change to the
// committed PNG shows in the review.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace testsupport {

struct ImageTolerance {
  // Channels (alpha included) that differ by at most this much count as equal.
  int channel = 0;
  // How many pixels may differ by more than `channel`.
  double pixelShare = 0.0;
};

// Text drawn through FreeType may shift by a level or two of grey, and an edge pixel here and
// there, with another build of the font or the library: galleries with text allow that much.
inline constexpr ImageTolerance kTextTolerance{8, 0.005};

// Compares the PNG at `actualPath` with `referencePath`. On a mismatch, writes a picture of the
// differing pixels beside the actual one (its name ending "-diff.png") and says where they are.
::testing::AssertionResult MatchesReference(const std::string& actualPath, const std::string& referencePath,
                                            ImageTolerance tolerance = {});

}  // namespace testsupport
