#include "platform/win32/gdi/TextLayout.h"

namespace platform::gdi {
namespace {

MarkedText Slice(const MarkedText& text, std::size_t begin, std::size_t end) {
  MarkedText out;
  out.text = text.text.substr(begin, end - begin);
  out.underlined.assign(text.underlined.begin() + static_cast<std::ptrdiff_t>(begin),
                        text.underlined.begin() + static_cast<std::ptrdiff_t>(end));
  return out;
}

void BreakParagraph(const MarkedText& text, std::size_t begin, std::size_t end, bool wordBreak, int maxWidth,
                    const AdvanceFunction& advance, const LayoutOptions& options, std::vector<MarkedText>& lines) {
  if (!wordBreak) {
    lines.push_back(Slice(text, begin, end));
    return;
  }
  const std::string& s = text.text;
  auto widthOf = [&](std::size_t a, std::size_t b) {
    return TextWidth(std::string_view(s).substr(a, b - a), advance, options);
  };
  std::size_t lineStart = begin, lineEnd = begin, pos = begin;
  while (pos < end) {
    std::size_t wordStart = pos;
    while (wordStart < end && s[wordStart] == ' ') ++wordStart;
    if (wordStart == end) break;
    std::size_t wordEnd = wordStart;
    while (wordEnd < end && s[wordEnd] != ' ') ++wordEnd;
    if (lineEnd == lineStart || widthOf(lineStart, wordEnd) <= maxWidth) {
      lineEnd = wordEnd;
      pos = wordEnd;
    } else {
      // The spaces at a wrap are consumed; the next line starts with the word.
      lines.push_back(Slice(text, lineStart, lineEnd));
      lineStart = lineEnd = pos = wordStart;
    }
  }
  lines.push_back(Slice(text, lineStart, lineEnd));
}

}  // namespace

MarkedText StripPrefixes(std::string_view text) {
  MarkedText out;
  bool underlineNext = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '&' && !underlineNext) {
      if (i + 1 < text.size() && text[i + 1] == '&') {
        out.text.push_back('&');
        out.underlined.push_back(false);
        ++i;
      } else {
        underlineNext = true;
      }
      continue;
    }
    out.text.push_back(c);
    out.underlined.push_back(underlineNext);
    underlineNext = false;
  }
  return out;
}

MarkedText Unmarked(std::string_view text) {
  return MarkedText{std::string(text), std::vector<bool>(text.size(), false)};
}

std::vector<int> PenPositions(std::string_view text, const AdvanceFunction& advance, const LayoutOptions& options) {
  std::vector<int> xs(text.size() + 1, 0);
  int x = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    xs[i] = x;
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\t' && options.expandTabs && options.tabWidth > 0) {
      x = (x / options.tabWidth + 1) * options.tabWidth;
    } else {
      x += advance(c);
    }
  }
  xs[text.size()] = x;
  return xs;
}

int TextWidth(std::string_view text, const AdvanceFunction& advance, const LayoutOptions& options) {
  return PenPositions(text, advance, options).back();
}

std::vector<MarkedText> BreakLines(const MarkedText& text, bool singleLine, bool wordBreak, int maxWidth,
                                   const AdvanceFunction& advance, const LayoutOptions& options) {
  std::vector<MarkedText> lines;
  const std::string& s = text.text;
  if (singleLine) {
    BreakParagraph(text, 0, s.size(), false, maxWidth, advance, options, lines);
    return lines;
  }
  std::size_t start = 0;
  for (std::size_t i = 0; i <= s.size(); ++i) {
    if (i < s.size() && s[i] != '\r' && s[i] != '\n') continue;
    BreakParagraph(text, start, i, wordBreak, maxWidth, advance, options, lines);
    if (i + 1 < s.size() && s[i] == '\r' && s[i + 1] == '\n') ++i;
    start = i + 1;
  }
  return lines;
}

void AddEndEllipsis(MarkedText& line, int maxWidth, const AdvanceFunction& advance, const LayoutOptions& options) {
  if (TextWidth(line.text, advance, options) <= maxWidth) return;
  const int dots = TextWidth("...", advance, options);
  const std::vector<int> xs = PenPositions(line.text, advance, options);
  std::size_t keep = line.text.size();
  while (keep > 0 && xs[keep] + dots > maxWidth) --keep;
  line.text.resize(keep);
  line.underlined.resize(keep);
  line.text += "...";
  line.underlined.insert(line.underlined.end(), 3, false);
}

}  // namespace platform::gdi
