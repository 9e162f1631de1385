// Fonts and text: CreateFont, text metrics and extents, TextOut, ExtTextOut and DrawText.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/win32/gdi/DeviceContext.h"
#include "platform/win32/gdi/FontEngine.h"
#include "platform/win32/gdi/HandleTable.h"
#include "platform/win32/gdi/TextPainter.h"

using namespace platform::gdi;

namespace {

// Null when no font is selected or the selected one yields no realized font; the text functions
// then report failure.
std::shared_ptr<RealizedFont> FontOf(DeviceContext& dc) {
  return dc.state().font ? dc.state().font->realized() : nullptr;
}

TextStyle StyleOf(const DeviceContext& dc) {
  TextStyle style;
  style.color = PixelFromColor(dc.state().textColor);
  style.opaque = dc.state().bkMode == OPAQUE;
  style.background = PixelFromColor(dc.state().bkColor);
  return style;
}

// A negative count means the text ends at its zero byte. The view does not copy, so the caller's
// buffer must stay alive while it is used.
std::string_view TextView(LPCSTR text, int count) {
  if (!text) return {};
  return std::string_view(text, count < 0 ? std::strlen(text) : static_cast<std::size_t>(count));
}

RasterTarget ClippedTarget(DeviceContext& dc, const RECT& deviceClip) {
  // Works on a copy, so the DC's own clip is not narrowed by the call.
  Region clip = dc.clipRegion();
  clip.intersect(deviceClip);
  // RasterTarget needs a surface to refer to even when the DC has none. This one outlives the
  // call, and the empty region passed with it keeps drawing off it.
  static Surface empty;
  Surface* s = dc.surface();
  return RasterTarget(s ? *s : empty, s ? clip : Region(), dc.isMonochrome());
}

// Where TextOut puts the cell's top-left corner for the DC's text alignment, and where the
// current position moves with TA_UPDATECP.
POINT AlignedCell(DeviceContext& dc, int x, int y, int width, const TEXTMETRICA& tm) {
  // Works in logical coordinates throughout, as the current position does; callers convert the
  // result to device pixels.
  DcState& st = dc.state();
  const bool updateCp = (st.textAlign & TA_UPDATECP) != 0;
  if (updateCp) {
    x = st.position.x;
    y = st.position.y;
  }
  // TA_CENTER contains the bit of TA_RIGHT, so it serves as the mask and the result must be
  // compared as a whole.
  const UINT horizontal = st.textAlign & TA_CENTER;
  int left = x;
  if (horizontal == TA_CENTER) left = x - width / 2;
  if (horizontal == TA_RIGHT) left = x - width;
  int top = y;
  // TA_BASELINE contains the bit of TA_BOTTOM, so it is tested first and in full; otherwise
  // baseline text would be placed as bottom-aligned.
  if ((st.textAlign & TA_BASELINE) == TA_BASELINE) {
    top = y - tm.tmAscent;
  } else if (st.textAlign & TA_BOTTOM) {
    top = y - tm.tmHeight;
  }
  // Left-aligned text moves the position to its right end, right-aligned text to its left end;
  // centred text leaves it alone.
  if (updateCp && horizontal == TA_LEFT) st.position.x = x + width;
  if (updateCp && horizontal == TA_RIGHT) st.position.x = x - width;
  return POINT{left, top};
}

}  // namespace

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, LPCSTR faceName) {
  LOGFONTA lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = static_cast<BYTE>(italic);
  lf.lfUnderline = static_cast<BYTE>(underline);
  lf.lfStrikeOut = static_cast<BYTE>(strikeOut);
  lf.lfCharSet = static_cast<BYTE>(charSet);
  lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
  lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
  lf.lfQuality = static_cast<BYTE>(quality);
  lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
  // The structure starts zeroed and the last byte is never written, so a name that is too long is
  // cut but still terminated. A null name leaves the field empty.
  if (faceName) std::strncpy(lf.lfFaceName, faceName, LF_FACESIZE - 1);
  return CreateFontIndirectA(&lf);
}

HFONT CreateFontIndirectA(const LOGFONTA* logFont) {
  if (!logFont) return nullptr;
  // Copied so that the terminator can be forced without writing to the caller's structure.
  LOGFONTA lf = *logFont;
  lf.lfFaceName[LF_FACESIZE - 1] = '\0';
  return InsertObject<HFONT>(std::make_shared<FontObject>(lf));
}

BOOL GetTextMetricsA(HDC dc, LPTEXTMETRICA metrics) {
  auto context = FindDC(dc);
  if (!context || !metrics) return FALSE;
  auto font = FontOf(*context);
  if (!font) return FALSE;
  *metrics = font->metrics();
  return TRUE;
}

BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, LPSIZE size) {
  auto context = FindDC(dc);
  if (!context || !size || count < 0 || (!text && count > 0)) return FALSE;
  auto font = FontOf(*context);
  if (!font) return FALSE;
  const auto advance = [&](unsigned char c) { return font->advance(c); };
  size->cx = TextWidth(TextView(text, count), advance, {});
  size->cy = font->metrics().tmHeight;
  return TRUE;
}

BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int count) {
  auto context = FindDC(dc);
  if (!context || count < 0 || (!text && count > 0)) return FALSE;
  auto font = FontOf(*context);
  if (!font) return FALSE;
  RasterTarget target = context->target();
  TextPainter painter(target, *font);
  const MarkedText line = Unmarked(TextView(text, count));
  // The width must be known first, because centred and right-aligned text is placed by it.
  const POINT cell = AlignedCell(*context, x, y, painter.width(line), font->metrics());
  const POINT at = context->toDevice(cell.x, cell.y);
  painter.paintLine(line, at.x, at.y, StyleOf(*context));
  return TRUE;
}

BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count, const INT* dx) {
  auto context = FindDC(dc);
  if (!context || (!text && count > 0)) return FALSE;
  // The background is filled before the empty-text return and the font lookup, so a call without
  // text works as a plain rectangle fill.
  if ((options & ETO_OPAQUE) && rect) {
    context->target().fillRect(context->toDevice(*rect), PixelFromColor(context->state().bkColor));
  }
  if (count == 0) return TRUE;
  auto font = FontOf(*context);
  if (!font) return FALSE;
  RasterTarget target = (options & ETO_CLIPPED) && rect ? ClippedTarget(*context, context->toDevice(*rect))
                                                        : context->target();
  TextPainter painter(target, *font);
  const MarkedText line = Unmarked(TextView(text, static_cast<int>(count)));
  std::vector<int> positions;
  if (dx) {
    // Explicit advances replace the font's.
    positions.assign(1, 0);
    // Ends up with count + 1 entries: the start of each character and, last, the total width used
    // for alignment. Advances 5, 7, 6 give 0, 5, 12, 18.
    for (UINT i = 0; i < count; ++i) positions.push_back(positions.back() + dx[i]);
  } else {
    positions = PenPositions(line.text, painter.advanceFunction(), {});
  }
  TextStyle style = StyleOf(*context);
  if (options & ETO_OPAQUE) style.opaque = false;  // the rectangle is the background
  const POINT cell = AlignedCell(*context, x, y, positions.back(), font->metrics());
  const POINT at = context->toDevice(cell.x, cell.y);
  painter.paintLine(line, at.x, at.y, style, &positions);
  return TRUE;
}

int DrawTextA(HDC dc, LPCSTR text, int count, LPRECT rect, UINT format) {
  auto context = FindDC(dc);
  // Null text is accepted with a count of 0 alone; a negative count would need a string to
  // measure.
  if (!context || !rect || (!text && count != 0)) return 0;
  auto font = FontOf(*context);
  if (!font) return 0;
  const TEXTMETRICA& tm = font->metrics();
  const bool singleLine = (format & DT_SINGLELINE) != 0;
  const int rectWidth = rect->right - rect->left;
  LayoutOptions options;
  options.expandTabs = (format & DT_EXPANDTABS) != 0;
  options.tabWidth = 8 * tm.tmAveCharWidth;
  const auto advance = [&](unsigned char c) { return font->advance(c); };

  const std::string_view view = TextView(text, count);
  const MarkedText marked = (format & DT_NOPREFIX) ? Unmarked(view) : StripPrefixes(view);
  std::vector<MarkedText> lines =
      BreakLines(marked, singleLine, (format & DT_WORDBREAK) != 0, rectWidth, advance, options);
  const int lineHeight = tm.tmHeight;
  const int textHeight = static_cast<int>(lines.size()) * lineHeight;

  // Measuring returns before the ellipsis step and before any painting, and changes just the right
  // and bottom edges.
  if (format & DT_CALCRECT) {
    // The rectangle takes the text's size: the widest line and the lines' total height.
    int widest = 0;
    for (const MarkedText& line : lines) widest = std::max(widest, TextWidth(line.text, advance, options));
    rect->right = rect->left + widest;
    rect->bottom = rect->top + textHeight;
    return textHeight;
  }

  if (format & DT_END_ELLIPSIS) {
    for (MarkedText& line : lines) AddEndEllipsis(line, rectWidth, advance, options);
  }
  int top = rect->top;
  // Vertical alignment applies to single-line text only, and DT_BOTTOM wins over DT_VCENTER.
  const bool vertical = singleLine && (format & (DT_VCENTER | DT_BOTTOM));
  if (singleLine && (format & DT_BOTTOM)) {
    top = rect->bottom - lineHeight;
  } else if (singleLine && (format & DT_VCENTER)) {
    top = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
  }
  // For vertically aligned text this is the distance from the rectangle's top to the text's
  // bottom: a 16-pixel line centred in 30 pixels starts at 7 and returns 23. It must be computed
  // before the loop below, which moves `top`.
  const int returned = vertical ? top + lineHeight - rect->top : textHeight;

  // DT_NOCLIP lifts the limit of the rectangle; the DC's own target is used as it is.
  RasterTarget target = (format & DT_NOCLIP) ? context->target() : ClippedTarget(*context, context->toDevice(*rect));
  TextPainter painter(target, *font, options);
  TextStyle style = StyleOf(*context);
  style.glyphs = (format & DT_PREFIXONLY) == 0;
  // With DT_PREFIXONLY the background is switched off along with the glyphs, so what is already
  // there stays visible.
  if (!style.glyphs) style.opaque = false;
  style.mnemonics = (format & DT_HIDEPREFIX) == 0;
  for (const MarkedText& line : lines) {
    const int width = painter.width(line);
    int left = rect->left;
    // Each line is aligned by its own width, and DT_CENTER wins over DT_RIGHT. A line wider than
    // the rectangle sticks out on both sides when centred and on the left when right-aligned.
    if (format & DT_CENTER) {
      left = rect->left + (rectWidth - width) / 2;
    } else if (format & DT_RIGHT) {
      left = rect->right - width;
    }
    const POINT at = context->toDevice(left, top);
    painter.paintLine(line, at.x, at.y, style);
    top += lineHeight;
  }
  return returned;
}
