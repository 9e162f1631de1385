// Text layout for DrawText and TextOut: mnemonic prefixes, line breaking, tab expansion and end
// ellipses, measured with a font's advance widths. Pure functions, no drawing.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/gdi/gdi.h"

namespace platform::gdi {

// Text with a flag per character: underlined as a mnemonic ("&x").
struct MarkedText {
  std::string text;
  std::vector<bool> underlined;  // same length as text
};

// DrawText's prefix rule: "&x" shows x underlined and drops the '&'; "&&" shows one '&'; a lone
// '&' at the end is dropped.
MarkedText StripPrefixes(std::string_view text);
MarkedText Unmarked(std::string_view text);

using AdvanceFunction = std::function<int(unsigned char)>;

struct LayoutOptions {
  bool expandTabs = false;
  int tabWidth = 0;  // pixels between tab stops
};

// Pen positions before each character and after the last (size n + 1, starting at 0).
std::vector<int> PenPositions(std::string_view text, const AdvanceFunction& advance, const LayoutOptions& options);
int TextWidth(std::string_view text, const AdvanceFunction& advance, const LayoutOptions& options);

// Splits into lines: at CR, LF and CR LF unless `singleLine`; with `wordBreak`, also between
// words so that each line fits `maxWidth` (a word wider than that keeps a line of its own).
std::vector<MarkedText> BreakLines(const MarkedText& text, bool singleLine, bool wordBreak, int maxWidth,
                                   const AdvanceFunction& advance, const LayoutOptions& options);

// Shortens a line that is wider than `maxWidth` and ends it with "...".
void AddEndEllipsis(MarkedText& line, int maxWidth, const AdvanceFunction& advance, const LayoutOptions& options);

}  // namespace platform::gdi
