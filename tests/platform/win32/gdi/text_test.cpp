// Fonts and text: height semantics, the face mapping, extents, DrawText's placement, breaking,
// prefixes, clipping and results, TextOut alignment, and the narrow code page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "gdi_test_support.h"
#include "platform/win32/gdi/FontEngine.h"

namespace {

using gdi_test::Canvas;
using gdi_test::MetricsOf;
using gdi_test::ScopedFont;

// DrawInto and the TextOut test clear the canvas to this colour before each measured picture, so
// nothing left by an earlier draw enters the next ink bounds or pixel comparison.
constexpr COLORREF kWhite = RGB(255, 255, 255);

// ---- heights and metrics ------------------------------------------------------------------

struct HeightCase {
  const char* face;
  int height;
};

// lfHeight > 0 is the cell height (tmHeight); lfHeight < 0 is the em height, which is the cell
// without its internal leading.
TEST(Fonts, HeightIsTheCellOrTheEmHeight) {
  // Verdana takes the same number both ways: 16 must give a cell of exactly 16 rows, while -16
  // must give an em of 16 and therefore a taller cell.
  const HeightCase cases[] = {{"MS Shell Dlg", -11}, {"MS Shell Dlg", -8}, {"Tahoma", -13}, {"Tahoma", -24},
                              {"MS Shell Dlg", 12},  {"MS Shell Dlg", 16}, {"MS Shell Dlg", 21}, {"Tahoma", 24},
                              {"Tahoma", 28},        {"Verdana", 16},      {"Verdana", -16}};
  // Only metrics and extents are read here, so the canvas can be tiny; nothing is drawn on it.
  Canvas canvas(4, 4);
  for (const auto& [face, height] : cases) {
    SCOPED_TRACE(std::string(face) + " " + std::to_string(height));
    // The font lives for one iteration, so both the metrics and the extent below are read while
    // this case's font is in place.
    ScopedFont font(canvas.dc(), height, FW_NORMAL, face);
    const TEXTMETRICA tm = MetricsOf(canvas.dc());
    if (height > 0) {
      EXPECT_EQ(tm.tmHeight, height);
    } else {
      // For -11 the cell minus its internal leading must be exactly 11. The cell height itself is
      // left open, but the next check demands at least one row of leading.
      EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, -height);
      EXPECT_GT(tm.tmHeight, -height);
    }
    // Ascent and descent must split the cell with no row lost or counted twice, because the
    // placement tests find the baseline at top + tmAscent.
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
    SIZE size{};
    ASSERT_TRUE(GetTextExtentPoint32A(canvas.dc(), "Hg", 2, &size));
    // The extent's height is the full cell and not the height of these two letters. The DrawText
    // tests rely on that when they count lines in units of tmHeight.
    EXPECT_EQ(size.cy, tm.tmHeight);
  }
}

TEST(Fonts, TheDialogFontGivesTheUsualDialogBaseUnits) {
  Canvas canvas(4, 4);
  SelectObject(canvas.dc(), GetStockObject(DEFAULT_GUI_FONT));
  const TEXTMETRICA tm = MetricsOf(canvas.dc());
  SIZE size{};
  // The width check below takes twice the average letter width (cx / 26), then adds 1 and halves
  // to round. An extent of 300 gives 11, then 12 / 2 = 6; anything from 286 to 337 passes.
  GetTextExtentPoint32A(canvas.dc(), "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &size);
  // Dialog units come from these: 8-point MS Shell Dlg at 96 DPI is 6 x 13 on Windows.
  EXPECT_EQ((size.cx / 26 + 1) / 2, 6);
  EXPECT_EQ(tm.tmHeight, 13);
}

TEST(Fonts, WidthWeightAndUnderlineShowInTheMetrics) {
  Canvas canvas(4, 4);
  SIZE regular{}, bold{};
  {
    ScopedFont font(canvas.dc(), 16, FW_NORMAL, "Tahoma");
    GetTextExtentPoint32A(canvas.dc(), "Corvane Blocker", 15, &regular);
    EXPECT_EQ(MetricsOf(canvas.dc()).tmWeight, FW_NORMAL);
  }
  {
    // The last argument asks for an underline, which must come back as tmUnderlined 1. Face,
    // height and string match the regular case, so the two extents can be compared.
    ScopedFont font(canvas.dc(), 16, FW_BOLD, "Tahoma", ANTIALIASED_QUALITY, FALSE, TRUE);
    GetTextExtentPoint32A(canvas.dc(), "Corvane Blocker", 15, &bold);
    const TEXTMETRICA tm = MetricsOf(canvas.dc());
    EXPECT_EQ(tm.tmWeight, FW_BOLD);
    EXPECT_EQ(tm.tmUnderlined, 1);
  }
  EXPECT_GT(bold.cx, regular.cx);
  // A non-zero width asks for that average character width instead of the one that follows from
  // the height, so 10 must come back unchanged.
  HFONT wide = CreateFontA(-11, 10, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Tahoma");
  HGDIOBJ old = SelectObject(canvas.dc(), wide);
  EXPECT_EQ(MetricsOf(canvas.dc()).tmAveCharWidth, 10);
  // The previous font goes back in first, because a GDI object must not be deleted while a DC
  // still has it selected.
  SelectObject(canvas.dc(), old);
  DeleteObject(wide);
}

TEST(Fonts, CreateFontKeepsItsFourteenParametersInTheLogFont) {
  // The numeric arguments are all different (21, 3, 4, 5, 7, 8, 0x22), so two fields swapped on
  // the way into the LOGFONT would show up below.
  HFONT font = CreateFontA(21, 3, 4, 5, FW_EXTRABOLD, TRUE, TRUE, TRUE, ANSI_CHARSET, 7, 8, ANTIALIASED_QUALITY,
                           0x22, "A face name that is longer than thirty-one characters");
  LOGFONTA lf{};
  // GetObjectA returns the number of bytes it stored. The ANSI structure is five 4-byte LONGs,
  // eight single bytes and a 32-byte name: 20 + 8 + 32 = 60, so LONG has to be 32 bits wide here
  // too.
  ASSERT_EQ(GetObjectA(font, sizeof lf, &lf), 60);
  EXPECT_EQ(lf.lfHeight, 21);
  EXPECT_EQ(lf.lfWidth, 3);
  EXPECT_EQ(lf.lfEscapement, 4);
  EXPECT_EQ(lf.lfOrientation, 5);
  EXPECT_EQ(lf.lfWeight, FW_EXTRABOLD);
  EXPECT_EQ(lf.lfItalic, 1);
  EXPECT_EQ(lf.lfUnderline, 1);
  EXPECT_EQ(lf.lfStrikeOut, 1);
  EXPECT_EQ(lf.lfOutPrecision, 7);
  EXPECT_EQ(lf.lfClipPrecision, 8);
  EXPECT_EQ(lf.lfQuality, ANTIALIASED_QUALITY);
  EXPECT_EQ(lf.lfPitchAndFamily, 0x22);
  // The name field has 32 bytes including the terminator, so a longer face name is cut to 31
  // characters and still ends in a null.
  EXPECT_EQ(std::strlen(lf.lfFaceName), 31u);
  // A font made from a LOGFONT read back this way is the same font (the hyperlink label's
  // underlined copy).
  lf.lfUnderline = 0;
  HFONT copy = CreateFontIndirectA(&lf);
  LOGFONTA back{};
  GetObjectA(copy, sizeof back, &back);
  // A byte comparison works because the structure has no padding and the cut name fills its field,
  // which leaves no unused bytes that could differ.
  EXPECT_EQ(std::memcmp(&lf, &back, sizeof lf), 0);
  DeleteObject(font);
  DeleteObject(copy);
  // A null LOGFONT must give a null handle and not a default font.
  EXPECT_EQ(CreateFontIndirectA(nullptr), nullptr);
}

struct FaceCase {
  const char* face;
  int weight;
  BYTE italic;
  // This text must occur in the path of the chosen font file. The entries ending in a dot accept
  // only the regular face: "DejaVuSans." does not occur in "DejaVuSans-Bold.ttf".
  const char* fileStem;
};

TEST(Fonts, DialogFacesUseLiberationSansOthersDejaVuSans) {
  // The lower-case "tahoma" shows that faces match without regard to case. Semibold already
  // selects the bold file, and an empty or unlisted face falls through to DejaVu Sans, which has a
  // bold variant of its own.
  const FaceCase cases[] = {{"MS Shell Dlg", FW_NORMAL, 0, "LiberationSans-Regular"},
                            {"MS Shell Dlg 2", FW_NORMAL, 0, "LiberationSans-Regular"},
                            {"tahoma", FW_NORMAL, 0, "LiberationSans-Regular"},
                            {"MS Sans Serif", FW_NORMAL, 0, "LiberationSans-Regular"},
                            {"Arial", FW_NORMAL, 0, "LiberationSans-Regular"},
                            {"Tahoma", FW_SEMIBOLD, 0, "LiberationSans-Bold"},
                            {"MS Shell Dlg", FW_EXTRABOLD, 0, "LiberationSans-Bold"},
                            {"Arial", FW_NORMAL, 1, "LiberationSans-Italic"},
                            {"Courier New", FW_NORMAL, 0, "DejaVuSans."},
                            {"", FW_NORMAL, 0, "DejaVuSans."},
                            {"Segoe UI", FW_BOLD, 0, "DejaVuSans-Bold"}};
  for (const FaceCase& c : cases) {
    LOGFONTA lf{};
    lf.lfHeight = -11;
    lf.lfWeight = c.weight;
    lf.lfItalic = c.italic;
    // The structure starts zeroed and at most 31 characters are copied, so the last byte stays
    // null and the name is terminated.
    std::strncpy(lf.lfFaceName, c.face, LF_FACESIZE - 1);
    // The engine is asked directly, without a DC, because a LOGFONT read back through GDI holds
    // the requested face and not the file that was picked for it.
    auto font = platform::gdi::FontEngine::instance().realize(lf);
    ASSERT_TRUE(font) << c.face;
    EXPECT_NE(font->file().find(c.fileStem), std::string::npos) << c.face << " -> " << font->file();
  }
}

// Windows-1252 differs from Latin-1 only between 0x80 and 0x9F, so most samples come from that
// range. Bytes outside it, such as 0x41 and 0xE9, keep their own number as the code point.
TEST(CodePage, NarrowTextIsWindows1252) {
  using platform::gdi::UnicodeFromCp1252;
  EXPECT_EQ(UnicodeFromCp1252(0x41), U'A');
  EXPECT_EQ(UnicodeFromCp1252(0x80), U'\u20AC');
  EXPECT_EQ(UnicodeFromCp1252(0x85), U'\u2026');
  EXPECT_EQ(UnicodeFromCp1252(0x93), U'\u201C');
  EXPECT_EQ(UnicodeFromCp1252(0x99), U'\u2122');
  EXPECT_EQ(UnicodeFromCp1252(0x9F), U'\u0178');
  EXPECT_EQ(UnicodeFromCp1252(0x81), char32_t{0x81});  // unassigned: kept
  EXPECT_EQ(UnicodeFromCp1252(0xA9), U'\u00A9');
  EXPECT_EQ(UnicodeFromCp1252(0xE9), U'\u00E9');
  // The euro sign is a real glyph of its own, not the missing-glyph box of an unassigned byte.
  Canvas a(40, 20), b(40, 20);
  // Both canvases have the same size and font, so their pixel buffers can be compared directly and
  // a difference can only come from the glyphs.
  ScopedFont fa(a.dc(), -11, FW_NORMAL, "Tahoma"), fb(b.dc(), -11, FW_NORMAL, "Tahoma");
  TextOutA(a.dc(), 2, 2, "\x80", 1);
  TextOutA(b.dc(), 2, 2, "E", 1);
  EXPECT_TRUE(a.inkBounds());
  EXPECT_NE(a.surface().pixels, b.surface().pixels);
}

// ---- DrawText placement ---------------------------------------------------------------------

struct Drawn {
  // Right and bottom are exclusive: an opaque cell that starts at 20 and is w wide ends at 20 + w.
  // All four stay zero when the draw left no ink.
  RECT ink{};
  int result = 0;
};

// The rectangle is passed by value, so a change DrawTextA makes to it never reaches the caller.
// The length -1 means the text is null-terminated. The picture stays on the canvas, and several
// tests compare its pixels after this returns.
Drawn DrawInto(Canvas& canvas, const char* text, RECT rect, UINT format) {
  canvas.clear(kWhite);
  Drawn d;
  d.result = DrawTextA(canvas.dc(), text, -1, &rect, format);
  const auto ink = canvas.inkBounds();
  if (ink) d.ink = *ink;
  return d;
}

class DrawTextFixture : public ::testing::Test {
 protected:
  // Transparent mode leaves only glyph pixels as ink; tests that want the whole cell switch to
  // OPAQUE. The metrics are read after the font member exists, so tm describes that font.
  DrawTextFixture() : canvas(200, 60), font(canvas.dc(), -11, FW_NORMAL, "MS Shell Dlg") {
    SetBkMode(canvas.dc(), TRANSPARENT);
    tm = MetricsOf(canvas.dc());
  }
  // Measures through GetTextExtentPoint32A, which gives the DrawText tests an independent
  // prediction. An '&' counts as an ordinary character here, and an empty string has to give 0 for
  // the baseline test.
  int extent(const char* text) {
    SIZE s{};
    GetTextExtentPoint32A(canvas.dc(), text, static_cast<int>(std::strlen(text)), &s);
    return s.cx;
  }
  // The canvas has to be declared before the font: the font is built on its DC, and members are
  // destroyed in reverse order, so the DC outlives the font.
  Canvas canvas;
  ScopedFont font;
  TEXTMETRICA tm{};
};

TEST_F(DrawTextFixture, HorizontalAlignmentMovesTheTextByTheFreeSpace) {
  const RECT r{10, 5, 190, 55};
  const char* text = "Block Corvane";
  // The rectangle is 180 wide. A text of 70 would leave 110 free, so centring shifts it by 55 and
  // right alignment by 110.
  const int free = (r.right - r.left) - extent(text);
  const Drawn left = DrawInto(canvas, text, r, DT_LEFT | DT_SINGLELINE);
  const Drawn center = DrawInto(canvas, text, r, DT_CENTER | DT_SINGLELINE);
  const Drawn right = DrawInto(canvas, text, r, DT_RIGHT | DT_SINGLELINE);
  // Comparing ink with ink cancels the first glyph's side bearing, so these differences can be
  // exact.
  EXPECT_EQ(center.ink.left - left.ink.left, free / 2);
  EXPECT_EQ(right.ink.left - left.ink.left, free);
  EXPECT_EQ(center.ink.top, left.ink.top);
  // Centred ink sits in the middle of the rectangle, give or take the glyphs' side bearings.
  EXPECT_NEAR((center.ink.left + center.ink.right) / 2.0, (r.left + r.right) / 2.0, 1.5);
}

TEST_F(DrawTextFixture, VerticalAlignmentAndTheResultsItReturns) {
  const RECT r{10, 5, 190, 55};
  const int height = r.bottom - r.top;
  const Drawn top = DrawInto(canvas, "Status", r, DT_SINGLELINE);
  const Drawn middle = DrawInto(canvas, "Status", r, DT_SINGLELINE | DT_VCENTER);
  const Drawn bottom = DrawInto(canvas, "Status", r, DT_SINGLELINE | DT_BOTTOM);
  // The division is an integer one. A 13-row cell in the 50-row rectangle starts 18 rows down, and
  // the result checked below is 18 + 13 = 31.
  EXPECT_EQ(middle.ink.top - top.ink.top, (height - tm.tmHeight) / 2);
  EXPECT_EQ(bottom.ink.top - top.ink.top, height - tm.tmHeight);
  EXPECT_EQ(top.result, tm.tmHeight);
  // With DT_VCENTER or DT_BOTTOM the result is the offset from the top to the text's bottom.
  EXPECT_EQ(middle.result, (height - tm.tmHeight) / 2 + tm.tmHeight);
  EXPECT_EQ(bottom.result, height);
  // Without DT_SINGLELINE vertical centring does not apply.
  const Drawn multi = DrawInto(canvas, "Status", r, DT_VCENTER);
  EXPECT_EQ(multi.ink.top, top.ink.top);
  // The ink stays inside the cell: nothing above the top or below top + tmHeight.
  EXPECT_GE(top.ink.top, r.top);
  EXPECT_LE(top.ink.bottom, r.top + tm.tmHeight);
}

TEST_F(DrawTextFixture, GlyphsShareOneBaseline) {
  const std::string text = "HxEzmnkwvA";
  DrawInto(canvas, text.c_str(), RECT{4, 4, 190, 40}, DT_SINGLELINE | DT_NOPREFIX);
  const int baseline = 4 + tm.tmAscent;
  // Within each letter's advance, the lowest dark row is the one just above the baseline: none
  // of these letters descends, and none may sit higher or lower than the others.
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The letter's columns run from the width of the text before it to the width including it. For
    // the first letter the prefix is empty and the range starts at 4.
    const int x0 = 4 + extent(text.substr(0, i).c_str()), x1 = 4 + extent(text.substr(0, i + 1).c_str());
    int lowest = -1;
    for (int x = x0; x < x1; ++x) {
      for (int y = 0; y < canvas.height(); ++y) {
        // The threshold counts only clearly dark pixels, so faint antialiasing that spills below
        // the baseline or over from a neighbour is ignored.
        if (GetRValue(canvas.at(x, y)) < 160) lowest = std::max(lowest, y);
      }
    }
    // Row 4 + tmAscent is the first one below the baseline, so the feet belong one row higher. A
    // letter without any dark pixel leaves -1 and fails too.
    EXPECT_EQ(lowest, baseline - 1) << "letter " << text[i];
  }
}

TEST_F(DrawTextFixture, CalcRectMeasuresWithoutDrawing) {
  // The starting right and bottom are too small for the text, so both must be overwritten while
  // left and top stay put.
  RECT single{10, 10, 20, 20};
  EXPECT_EQ(DrawTextA(canvas.dc(), "Unblock Corvane", -1, &single, DT_SINGLELINE | DT_CALCRECT), tm.tmHeight);
  EXPECT_EQ(single.left, 10);
  EXPECT_EQ(single.right, 10 + extent("Unblock Corvane"));
  EXPECT_EQ(single.bottom, 10 + tm.tmHeight);
  EXPECT_FALSE(canvas.inkBounds());

  // The width has room for "one two" but not for "three four", which the assertion confirms first.
  // The text therefore breaks into three lines: "one two", "three" and "four".
  const int width = extent("one two") + 2;
  ASSERT_GT(extent("three four"), width);
  RECT wrapped{0, 0, width, 0};
  EXPECT_EQ(DrawTextA(canvas.dc(), "one two three four", -1, &wrapped, DT_WORDBREAK | DT_CALCRECT), 3 * tm.tmHeight);
  EXPECT_EQ(wrapped.bottom, 3 * tm.tmHeight);
  // The widest line sets the right edge, and the space at which a line broke is not counted in it.
  EXPECT_EQ(wrapped.right, std::max({extent("one two"), extent("three"), extent("four")}));

  // A word wider than the rectangle widens it; shorter lines narrow it.
  RECT narrow{0, 0, 10, 0};
  DrawTextA(canvas.dc(), "Unbreakable", -1, &narrow, DT_WORDBREAK | DT_CALCRECT);
  EXPECT_EQ(narrow.right, extent("Unbreakable"));
  RECT roomy{0, 0, 500, 0};
  DrawTextA(canvas.dc(), "short", -1, &roomy, DT_WORDBREAK | DT_CALCRECT);
  EXPECT_EQ(roomy.right, extent("short"));
}

TEST_F(DrawTextFixture, LineBreaksAndSingleLine) {
  RECT r{0, 0, 100, 0};
  // "\r\n" is one break, and a lone '\n' or '\r' is one as well, so the text makes four lines: a,
  // b, c and d.
  EXPECT_EQ(DrawTextA(canvas.dc(), "a\r\nb\nc\rd", -1, &r, DT_CALCRECT), 4 * tm.tmHeight);
  RECT one{0, 0, 100, 0};
  EXPECT_EQ(DrawTextA(canvas.dc(), "a\r\nb\nc", -1, &one, DT_CALCRECT | DT_SINGLELINE), tm.tmHeight);
  // DT_EXPANDTABS puts the text after a tab at the next stop, every eight average characters.
  RECT tabbed{0, 0, 300, 0};
  DrawTextA(canvas.dc(), "a\tb", -1, &tabbed, DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS);
  // The "a" ends before the first stop, so "b" starts exactly there. An average width of 5 would
  // put it at 40.
  EXPECT_EQ(tabbed.right, 8 * tm.tmAveCharWidth + extent("b"));
  // Wrapped lines are drawn one under the other.
  const int width = extent("one two") + 2;
  const Drawn d = DrawInto(canvas, "one two three", RECT{0, 0, width, 60}, DT_WORDBREAK);
  // Ink of the first line cannot pass tmHeight, so ink below it proves that the second line was
  // drawn.
  EXPECT_GT(d.ink.bottom, tm.tmHeight);
  EXPECT_LE(d.ink.bottom, 2 * tm.tmHeight);
  EXPECT_EQ(d.result, 2 * tm.tmHeight);
}

TEST_F(DrawTextFixture, PrefixUnderlinesTheNextCharacterOnly) {
  const RECT r{4, 4, 190, 40};
  const Drawn plain = DrawInto(canvas, "File", r, DT_SINGLELINE);
  // This is a copy, which is needed because each later DrawInto overwrites the canvas.
  const auto plainPixels = canvas.surface().pixels;
  const Drawn prefixed = DrawInto(canvas, "&File", r, DT_SINGLELINE);
  const int baseline = r.top + tm.tmAscent;
  const int fWidth = extent("F");
  int changed = 0;
  for (int y = 0; y < canvas.height(); ++y) {
    for (int x = 0; x < canvas.width(); ++x) {
      // The saved pixels are stored row by row, so (x, y) is at y * width + x. Whatever differs
      // from the plain picture must be the underline.
      if (canvas.surface().at(x, y) == plainPixels[static_cast<std::size_t>(y) * canvas.width() + x]) continue;
      ++changed;
      EXPECT_GE(y, baseline) << "only below the baseline";
      EXPECT_GE(x, r.left);
      EXPECT_LT(x, r.left + fWidth) << "only under the F";
    }
  }
  // The line must span the F's advance, with one pixel of tolerance.
  EXPECT_GE(changed, fWidth - 1);
  EXPECT_EQ(prefixed.result, plain.result);

  // "&&" shows one ampersand; DT_NOPREFIX shows the text as it is.
  DrawInto(canvas, "A&&B", r, DT_SINGLELINE);
  const auto doubled = canvas.surface().pixels;
  DrawInto(canvas, "A&B", r, DT_SINGLELINE | DT_NOPREFIX);
  EXPECT_EQ(doubled, canvas.surface().pixels);
  const Drawn verbatim = DrawInto(canvas, "&File", r, DT_SINGLELINE | DT_NOPREFIX);
  EXPECT_EQ(verbatim.ink.right - verbatim.ink.left, plain.ink.right - plain.ink.left + extent("&"));

  // DT_HIDEPREFIX drops the underline, DT_PREFIXONLY draws nothing but it.
  DrawInto(canvas, "&File", r, DT_SINGLELINE | DT_HIDEPREFIX);
  EXPECT_EQ(canvas.surface().pixels, plainPixels);
  const Drawn only = DrawInto(canvas, "&File", r, DT_SINGLELINE | DT_PREFIXONLY);
  EXPECT_GE(only.ink.top, baseline);
  EXPECT_LE(only.ink.right, r.left + fWidth);
  RECT calc{0, 0, 0, 0};
  DrawTextA(canvas.dc(), "&File", -1, &calc, DT_SINGLELINE | DT_CALCRECT);
  EXPECT_EQ(calc.right, extent("File"));
}

TEST_F(DrawTextFixture, ClipsToTheRectangleUnlessNoClip) {
  const char* text = "Corvane Blocker gjy";
  // The rectangle is 30 by 10, smaller than the text in both directions: an 11-pixel em alone is
  // taller than 10 rows.
  const RECT r{10, 10, 40, 20};
  const Drawn clipped = DrawInto(canvas, text, r, DT_SINGLELINE);
  EXPECT_GE(clipped.ink.left, r.left);
  EXPECT_LE(clipped.ink.right, r.right);
  EXPECT_LE(clipped.ink.bottom, r.bottom);
  const Drawn free = DrawInto(canvas, text, r, DT_SINGLELINE | DT_NOCLIP);
  EXPECT_GT(free.ink.right, r.right + 20);
  EXPECT_GT(free.ink.bottom, r.bottom);
}

TEST_F(DrawTextFixture, EndEllipsisShortensTheLineToFit) {
  // There is one pixel to spare after "ABC...". A fourth letter would not fit, so exactly three
  // must remain in front of the dots.
  const RECT r{0, 0, extent("ABC...") + 1, 20};
  DrawInto(canvas, "ABCDEFGHIJ", r, DT_SINGLELINE | DT_END_ELLIPSIS);
  const auto withEllipsis = canvas.surface().pixels;
  DrawInto(canvas, "ABC...", RECT{0, 0, 200, 20}, DT_SINGLELINE);
  EXPECT_EQ(withEllipsis, canvas.surface().pixels);
}

TEST_F(DrawTextFixture, OpaqueModeFillsTheTextCellsWithTheBackgroundColour) {
  SetBkMode(canvas.dc(), OPAQUE);
  SetBkColor(canvas.dc(), RGB(0, 0, 255));
  const Drawn d = DrawInto(canvas, "Tip", RECT{20, 10, 190, 50}, DT_SINGLELINE);
  // The filled background counts as ink, so the bounds are exactly the text cell, free of side
  // bearings and smaller than the rectangle passed in.
  EXPECT_EQ(d.ink.left, 20);
  EXPECT_EQ(d.ink.top, 10);
  EXPECT_EQ(d.ink.right, 20 + extent("Tip"));
  EXPECT_EQ(d.ink.bottom, 10 + tm.tmHeight);
  EXPECT_EQ(canvas.at(20, 10), RGB(0, 0, 255));
}

TEST_F(DrawTextFixture, AntialiasedTextHasGreyLevelsNonAntialiasedHasNone) {
  auto levels = [&](BYTE quality) {
    ScopedFont f(canvas.dc(), 16, FW_NORMAL, "Tahoma", quality);
    DrawInto(canvas, "Gray scale", RECT{0, 0, 200, 40}, DT_SINGLELINE);
    int mid = 0;
    for (int y = 0; y < canvas.height(); ++y) {
      for (int x = 0; x < canvas.width(); ++x) {
        const BYTE g = GetGValue(canvas.at(x, y));
        // Text is black on white, so one channel is enough: any value strictly between 0 and 255
        // is a blended edge pixel.
        mid += g != 0 && g != 255;
      }
    }
    return mid;
  };
  EXPECT_GT(levels(ANTIALIASED_QUALITY), 20);
  EXPECT_EQ(levels(NONANTIALIASED_QUALITY), 0);
}

TEST_F(DrawTextFixture, UnderlinedFontDrawsALineUnderTheWholeText) {
  ScopedFont underlined(canvas.dc(), -11, FW_NORMAL, "MS Shell Dlg", ANTIALIASED_QUALITY, FALSE, TRUE);
  const Drawn d = DrawInto(canvas, "link", RECT{10, 4, 190, 40}, DT_SINGLELINE);
  const int baseline = 4 + tm.tmAscent;
  int row = -1;
  for (int y = baseline; y < 4 + tm.tmHeight && row < 0; ++y) {
    bool full = true;
    // Each column must be pure black, including the gaps between letters, so the glyphs alone
    // cannot pass for the line.
    for (int x = 10; x < 10 + extent("link"); ++x) full = full && canvas.at(x, y) == RGB(0, 0, 0);
    if (full) row = y;
  }
  EXPECT_GE(row, baseline) << "a solid line below the baseline across the text's width";
  // The line starts at the text origin, so the ink begins exactly at 10 and not at the first
  // glyph's bearing.
  EXPECT_EQ(d.ink.left, 10);
}

// ---- TextOut ----------------------------------------------------------------------------------

TEST_F(DrawTextFixture, TextOutFollowsTheTextAlignment) {
  const int w = extent("Hi");
  canvas.clear(kWhite);
  // With an opaque background the ink bounds are the whole cell, which lets the alignment be
  // checked to the pixel.
  SetBkMode(canvas.dc(), OPAQUE);
  SetBkColor(canvas.dc(), RGB(0, 255, 0));
  TextOutA(canvas.dc(), 50, 20, "Hi", 2);
  auto cell = canvas.inkBounds();
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->left, 50);
  EXPECT_EQ(cell->top, 20);
  EXPECT_EQ(cell->right, 50 + w);
  EXPECT_EQ(cell->bottom, 20 + tm.tmHeight);

  canvas.clear(kWhite);
  // The point (50, 30) is now the cell's right edge and its baseline, so the top lies tmAscent
  // rows above 30.
  SetTextAlign(canvas.dc(), TA_RIGHT | TA_BASELINE);
  TextOutA(canvas.dc(), 50, 30, "Hi", 2);
  cell = canvas.inkBounds();
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->right, 50);
  EXPECT_EQ(cell->top, 30 - tm.tmAscent);

  canvas.clear(kWhite);
  // With TA_UPDATECP the coordinates given to TextOutA are ignored. Each call starts at the
  // current position and advances it: 5, then 5 + w, then 5 + 2w.
  SetTextAlign(canvas.dc(), TA_LEFT | TA_TOP | TA_UPDATECP);
  MoveToEx(canvas.dc(), 5, 5, nullptr);
  TextOutA(canvas.dc(), 0, 0, "Hi", 2);
  TextOutA(canvas.dc(), 0, 0, "Hi", 2);
  cell = canvas.inkBounds();
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->left, 5);
  EXPECT_EQ(cell->right, 5 + 2 * w);
  SetTextAlign(canvas.dc(), TA_LEFT | TA_TOP);
}

TEST_F(DrawTextFixture, ExtTextOutOpaqueRectangleWithoutText) {
  SetBkColor(canvas.dc(), RGB(12, 34, 56));
  // Right and bottom are exclusive, so the fill covers 6 columns by 3 rows, the 18 pixels counted
  // below.
  RECT r{3, 4, 9, 7};
  EXPECT_TRUE(ExtTextOutA(canvas.dc(), 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr));
  EXPECT_EQ(canvas.countOf(RGB(12, 34, 56)), 18);
  EXPECT_EQ(canvas.at(3, 4), RGB(12, 34, 56));
}

}  // namespace
