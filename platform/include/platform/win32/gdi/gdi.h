// The drawing half of the Win32 subset: device contexts, bitmaps and DIBs, brushes and pens, fonts
// and text, 3-D edges, icons, system colours and metrics. Names, signatures and values are those of
// the Win32 API; the narrow (A) functions also go by their plain names, as in an ANSI build.
#pragma once

#include "platform/win32/windef.h"

// ---------------------------------------------------------------------------------------------
// Bitmaps and device-independent bitmaps

struct BITMAPINFOHEADER {
  // Holds the size of this header, 40, and must be set before the structure is passed on; readers
  // use it to tell header versions apart and to find the colour table behind it.
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;  // > 0: bottom-up rows; < 0: top-down rows
  WORD biPlanes;
  // Together with biWidth this fixes the row length, since DIB rows are padded to 4 bytes:
  // ((biWidth * biBitCount + 31) / 32) * 4. Three pixels at 24 bits hold 9 bytes of data but take
  // 12, so stepping by width * 3 would skew the picture.
  WORD biBitCount;
  DWORD biCompression;
  // May be 0 for BI_RGB, so compute the size from the row length and the absolute value of
  // biHeight instead of relying on it.
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  // For palette formats, 0 stands for the full table of the bit depth, such as 256 entries at 8
  // bits, not for an empty one.
  DWORD biClrUsed;
  DWORD biClrImportant;
};
using LPBITMAPINFOHEADER = BITMAPINFOHEADER*;
// The header is read and written as raw bytes, so its layout is fixed: nine 4-byte fields and two
// WORDs make 40. The check fails if LONG or DWORD becomes 8 bytes wide, as a plain long is on
// 64-bit Linux.
static_assert(sizeof(BITMAPINFOHEADER) == 40);

// Blue comes first in memory, while a COLORREF keeps red in its lowest byte. Pure red is
// 0x000000FF as a COLORREF, but an RGBQUAD read as a little-endian DWORD gives 0x00FF0000, so red
// and blue must be swapped when converting.
struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};
static_assert(sizeof(RGBQUAD) == 4);

struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  // Declared with one entry but used as the start of a table of any length. Allocate for the real
  // count: 256 colours need 40 + 256 * 4 = 1064 bytes, whereas sizeof(BITMAPINFO) covers only 44.
  RGBQUAD bmiColors[1];
};
using LPBITMAPINFO = BITMAPINFO*;

// What GetObject reports for a bitmap.
struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  // Bytes from one row to the next, padding included; step by this and not by the width times the
  // pixel size.
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  // Null for a device-dependent bitmap, whose pixels can't be reached through a pointer; only a
  // DIB section reports an address here.
  LPVOID bmBits;
};

inline constexpr DWORD BI_RGB = 0;
inline constexpr UINT DIB_RGB_COLORS = 0;

// Raster operations (BitBlt, StretchBlt).
inline constexpr DWORD SRCCOPY = 0x00CC0020;

// Stretch modes (SetStretchBltMode).
inline constexpr int BLACKONWHITE = 1;
inline constexpr int WHITEONBLACK = 2;
inline constexpr int COLORONCOLOR = 3;
inline constexpr int HALFTONE = 4;
inline constexpr int STRETCH_ANDSCANS = BLACKONWHITE;
inline constexpr int STRETCH_ORSCANS = WHITEONBLACK;
inline constexpr int STRETCH_DELETESCANS = COLORONCOLOR;
inline constexpr int STRETCH_HALFTONE = HALFTONE;

// AlphaBlend (per-pixel alpha is premultiplied, as the API requires).
struct BLENDFUNCTION {
  BYTE BlendOp;
  BYTE BlendFlags;
  // Scales the whole source on top of any per-pixel alpha. 255 leaves the per-pixel alpha alone to
  // decide, and 0 makes the source invisible.
  BYTE SourceConstantAlpha;
  BYTE AlphaFormat;
};
inline constexpr BYTE AC_SRC_OVER = 0x00;
// Goes in AlphaFormat, not BlendFlags. It requires a 32-bit source whose colours are already
// multiplied by alpha: half-transparent pure red is stored as alpha 128 with red 128, not red 255.
inline constexpr BYTE AC_SRC_ALPHA = 0x01;

// ---------------------------------------------------------------------------------------------
// Device contexts and objects

HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
// Pass the window's or screen's DC here. A fresh memory DC holds a 1 by 1 monochrome bitmap, so a
// bitmap made compatible with it is monochrome too.
HBITMAP CreateCompatibleBitmap(HDC dc, int cx, int cy);
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
// Returns the object that was selected before. Keep it and select it back before deleting your own
// object or the DC, because an object must not be deleted while a DC still uses it. A bitmap can
// be selected into only one memory DC at a time.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
BOOL DeleteObject(HGDIOBJ object);
HGDIOBJ GetStockObject(int index);
int GetObjectA(HGDIOBJ object, int size, LPVOID buffer);
DWORD GetObjectType(HGDIOBJ object);
HGDIOBJ GetCurrentObject(HDC dc, UINT type);
int SaveDC(HDC dc);
// A positive savedDc is a level returned by SaveDC, a negative one counts back from the latest, so
// -1 undoes the last save. Levels saved after the restored one are discarded with it.
BOOL RestoreDC(HDC dc, int savedDc);
int GetDeviceCaps(HDC dc, int index);

// The handle types are distinct here, so the object calls also take each kind directly (on Windows
// HGDIOBJ is void* and converts implicitly).
inline HGDIOBJ SelectObject(HDC dc, HBITMAP o) { return SelectObject(dc, reinterpret_cast<HGDIOBJ>(o)); }
// The cast picks the HGDIOBJ function declared above; without it the call would resolve to this
// overload again and recurse. The result is still an HGDIOBJ, so callers cast it back to the kind
// they selected.
inline HGDIOBJ SelectObject(HDC dc, HFONT o) { return SelectObject(dc, reinterpret_cast<HGDIOBJ>(o)); }
inline HGDIOBJ SelectObject(HDC dc, HBRUSH o) { return SelectObject(dc, reinterpret_cast<HGDIOBJ>(o)); }
inline HGDIOBJ SelectObject(HDC dc, HPEN o) { return SelectObject(dc, reinterpret_cast<HGDIOBJ>(o)); }
inline BOOL DeleteObject(HBITMAP o) { return DeleteObject(reinterpret_cast<HGDIOBJ>(o)); }
inline BOOL DeleteObject(HFONT o) { return DeleteObject(reinterpret_cast<HGDIOBJ>(o)); }
inline BOOL DeleteObject(HBRUSH o) { return DeleteObject(reinterpret_cast<HGDIOBJ>(o)); }
inline BOOL DeleteObject(HPEN o) { return DeleteObject(reinterpret_cast<HGDIOBJ>(o)); }
// Only fonts and bitmaps have a typed overload; handles of another kind have to be cast to HGDIOBJ
// first.
inline int GetObjectA(HFONT o, int size, LPVOID buffer) {
  return GetObjectA(reinterpret_cast<HGDIOBJ>(o), size, buffer);
}
inline int GetObjectA(HBITMAP o, int size, LPVOID buffer) {
  return GetObjectA(reinterpret_cast<HGDIOBJ>(o), size, buffer);
}
// Forwards the handle with its own type, so overload resolution picks the matching GetObjectA.
// Being a template, it serves each handle kind that GetObjectA accepts without a wrapper for each.
template <class Handle>
inline int GetObject(Handle o, int size, LPVOID buffer) { return GetObjectA(o, size, buffer); }

// Object types (GetObjectType, GetCurrentObject).
inline constexpr UINT OBJ_PEN = 1;
inline constexpr UINT OBJ_BRUSH = 2;
inline constexpr UINT OBJ_DC = 3;
inline constexpr UINT OBJ_FONT = 6;
inline constexpr UINT OBJ_BITMAP = 7;
// A memory DC reports this value rather than OBJ_DC, so code that accepts both kinds has to test
// for both.
inline constexpr UINT OBJ_MEMDC = 10;

// Stock objects (GetStockObject); never deleted.
inline constexpr int WHITE_BRUSH = 0;
inline constexpr int LTGRAY_BRUSH = 1;
inline constexpr int GRAY_BRUSH = 2;
inline constexpr int DKGRAY_BRUSH = 3;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;
inline constexpr int HOLLOW_BRUSH = NULL_BRUSH;
inline constexpr int WHITE_PEN = 6;
inline constexpr int BLACK_PEN = 7;
inline constexpr int NULL_PEN = 8;
inline constexpr int SYSTEM_FONT = 13;
inline constexpr int SYSTEM_FIXED_FONT = 16;
inline constexpr int DEFAULT_GUI_FONT = 17;

// Device capabilities (GetDeviceCaps).
inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int BITSPIXEL = 12;
inline constexpr int PLANES = 14;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;

// Clipping. Region complexity as the clip calls report it.
inline constexpr int RGN_ERROR = 0;
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
inline constexpr int COMPLEXREGION = 3;
// Can only shrink the clip region, as can ExcludeClipRect. To widen it again, bracket the drawing
// with SaveDC and RestoreDC. The right and bottom edges lie outside the rectangle.
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
int GetClipBox(HDC dc, LPRECT rect);

// ---------------------------------------------------------------------------------------------
// Pixels, blits and DIBs

int SetDIBitsToDevice(HDC dc, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc,
                      UINT startScan, UINT scanLines, const void* bits, const BITMAPINFO* info,
                      UINT colorUse);
// Returns the previous mode, which the caller can put back afterwards, or 0 on failure; no mode
// has the value 0.
int SetStretchBltMode(HDC dc, int mode);
int GetStretchBltMode(HDC dc);
BOOL BitBlt(HDC dest, int x, int y, int cx, int cy, HDC src, int xSrc, int ySrc, DWORD rop);
BOOL StretchBlt(HDC dest, int xDest, int yDest, int wDest, int hDest, HDC src, int xSrc, int ySrc,
                int wSrc, int hSrc, DWORD rop);
// Both rectangles have their own size, so this can stretch as well as blend. The blend settings go
// by value, as the last argument, where BitBlt and StretchBlt take a raster operation.
BOOL AlphaBlend(HDC dest, int xDest, int yDest, int wDest, int hDest, HDC src, int xSrc, int ySrc,
                int wSrc, int hSrc, BLENDFUNCTION blend);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC dc, int x, int y);

// Can't be mistaken for a real colour, because an RGB COLORREF has a zero top byte: white is
// 0x00FFFFFF. GetPixel returns it for a point outside the clip region.
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// ---------------------------------------------------------------------------------------------
// Brushes, pens, rectangles, lines

HBRUSH CreateSolidBrush(COLORREF color);
// Leaves out the right column and bottom row, so a rectangle from 0 to 10 fills pixels 0 to 9 and
// adjoining rectangles don't overlap.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
// Draws by XOR, so a second call with the same rectangle erases the first. Unpaired calls leave
// stray dots or remove a focus mark that should stay.
BOOL DrawFocusRect(HDC dc, const RECT* rect);

inline constexpr int PS_SOLID = 0;
inline constexpr int PS_DOT = 2;
inline constexpr int PS_NULL = 5;
// The caller owns the pen and deletes it once it is no longer selected. A dotted pen needs a width
// of at most 1; wider ones come out solid.
HPEN CreatePen(int style, int width, COLORREF color);
BOOL MoveToEx(HDC dc, int x, int y, LPPOINT previous);
// Stops short of the end point but makes it the new current position: from (0,0) to (10,0) it
// paints x = 0 to 9, and the next segment starts at 10. A closed outline drawn this way therefore
// has no pixel drawn twice.
BOOL LineTo(HDC dc, int x, int y);
// Outlines with the selected pen and fills with the selected brush; select NULL_BRUSH for an
// outline alone or NULL_PEN for a fill alone.
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);

// ---------------------------------------------------------------------------------------------
// 3-D edges (DrawEdge)

inline constexpr UINT BDR_RAISEDOUTER = 0x0001;
inline constexpr UINT BDR_SUNKENOUTER = 0x0002;
inline constexpr UINT BDR_RAISEDINNER = 0x0004;
inline constexpr UINT BDR_SUNKENINNER = 0x0008;
// An edge is built from an outer and an inner line, each either raised or sunken. The combinations
// below name one bit from each pair, except BDR_OUTER and BDR_INNER, which hold both bits of their
// pair and so serve as masks.
inline constexpr UINT BDR_OUTER = BDR_RAISEDOUTER | BDR_SUNKENOUTER;
inline constexpr UINT BDR_INNER = BDR_RAISEDINNER | BDR_SUNKENINNER;
inline constexpr UINT BDR_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
inline constexpr UINT BDR_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
inline constexpr UINT EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;  // 0x5
inline constexpr UINT EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;  // 0xA
inline constexpr UINT EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER;  // 0x6
inline constexpr UINT EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER;    // 0x9

inline constexpr UINT BF_LEFT = 0x0001;
inline constexpr UINT BF_TOP = 0x0002;
inline constexpr UINT BF_RIGHT = 0x0004;
inline constexpr UINT BF_BOTTOM = 0x0008;
inline constexpr UINT BF_TOPLEFT = BF_TOP | BF_LEFT;
inline constexpr UINT BF_TOPRIGHT = BF_TOP | BF_RIGHT;
inline constexpr UINT BF_BOTTOMLEFT = BF_BOTTOM | BF_LEFT;
inline constexpr UINT BF_BOTTOMRIGHT = BF_BOTTOM | BF_RIGHT;
inline constexpr UINT BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM;  // 0xF
inline constexpr UINT BF_MIDDLE = 0x0800;
inline constexpr UINT BF_ADJUST = 0x2000;

// The rectangle isn't const because BF_ADJUST shrinks it to the area inside the edge. With
// EDGE_RAISED and BF_RECT | BF_ADJUST, (0,0,100,20) becomes (2,2,98,18), one pixel per line on
// each side.
BOOL DrawEdge(HDC dc, LPRECT rect, UINT edge, UINT flags);

// ---------------------------------------------------------------------------------------------
// Fonts

inline constexpr int LF_FACESIZE = 32;

struct LOGFONTA {
  LONG lfHeight;  // > 0: cell height; < 0: character (em) height; 0: default
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  // Includes the terminating zero, which leaves 31 characters for the name.
  CHAR lfFaceName[LF_FACESIZE];
};
// Five LONGs, eight BYTEs and the 32-character name: 20 + 8 + 32 = 60, without padding.
static_assert(sizeof(LOGFONTA) == 60);
using LOGFONT = LOGFONTA;
using LPLOGFONTA = LOGFONTA*;
using LPLOGFONT = LOGFONTA*;

struct TEXTMETRICA {
  // Ascent plus descent, including the internal leading. A font asked for with lfHeight -12 has
  // tmHeight - tmInternalLeading = 12, so with 3 pixels of leading tmHeight is 15. Lines of text
  // are spaced by tmHeight + tmExternalLeading.
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
};
using TEXTMETRIC = TEXTMETRICA;
using LPTEXTMETRICA = TEXTMETRICA*;
using LPTEXTMETRIC = TEXTMETRICA*;

inline constexpr int FW_DONTCARE = 0;
inline constexpr int FW_THIN = 100;
inline constexpr int FW_EXTRALIGHT = 200;
inline constexpr int FW_ULTRALIGHT = FW_EXTRALIGHT;
inline constexpr int FW_LIGHT = 300;
inline constexpr int FW_NORMAL = 400;
inline constexpr int FW_REGULAR = FW_NORMAL;
inline constexpr int FW_MEDIUM = 500;
inline constexpr int FW_SEMIBOLD = 600;
inline constexpr int FW_DEMIBOLD = FW_SEMIBOLD;
inline constexpr int FW_BOLD = 700;
inline constexpr int FW_EXTRABOLD = 800;
inline constexpr int FW_ULTRABOLD = FW_EXTRABOLD;
inline constexpr int FW_HEAVY = 900;
inline constexpr int FW_BLACK = FW_HEAVY;

inline constexpr BYTE ANSI_CHARSET = 0;
inline constexpr BYTE DEFAULT_CHARSET = 1;

inline constexpr BYTE OUT_DEFAULT_PRECIS = 0;
inline constexpr BYTE CLIP_DEFAULT_PRECIS = 0;

inline constexpr BYTE DEFAULT_QUALITY = 0;
inline constexpr BYTE DRAFT_QUALITY = 1;
inline constexpr BYTE PROOF_QUALITY = 2;
inline constexpr BYTE NONANTIALIASED_QUALITY = 3;
inline constexpr BYTE ANTIALIASED_QUALITY = 4;
inline constexpr BYTE CLEARTYPE_QUALITY = 5;
inline constexpr BYTE CLEARTYPE_NATURAL_QUALITY = 6;

inline constexpr BYTE DEFAULT_PITCH = 0;
inline constexpr BYTE FF_DONTCARE = 0;

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                  DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCSTR faceName);
HFONT CreateFontIndirectA(const LOGFONTA* logFont);
// Measures the font selected into the DC at that moment, as GetTextExtentPoint32 does, so select
// the font first.
BOOL GetTextMetricsA(HDC dc, LPTEXTMETRICA metrics);
// Takes an explicit byte count, so the text needs no terminating zero, and measures one line only;
// for wrapped text use DrawText with DT_CALCRECT.
BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, LPSIZE size);

inline HFONT CreateFont(int height, int width, int escapement, int orientation, int weight,
                        DWORD italic, DWORD underline, DWORD strikeOut, DWORD charSet,
                        DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                        DWORD pitchAndFamily, LPCSTR faceName) {
  return CreateFontA(height, width, escapement, orientation, weight, italic, underline, strikeOut,
                     charSet, outPrecision, clipPrecision, quality, pitchAndFamily, faceName);
}
inline HFONT CreateFontIndirect(const LOGFONTA* logFont) { return CreateFontIndirectA(logFont); }
inline BOOL GetTextMetrics(HDC dc, LPTEXTMETRICA metrics) { return GetTextMetricsA(dc, metrics); }
inline BOOL GetTextExtentPoint32(HDC dc, LPCSTR text, int count, LPSIZE size) {
  return GetTextExtentPoint32A(dc, text, count, size);
}

// ---------------------------------------------------------------------------------------------
// Text

inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;

inline constexpr UINT TA_NOUPDATECP = 0;
inline constexpr UINT TA_UPDATECP = 1;
inline constexpr UINT TA_LEFT = 0;
inline constexpr UINT TA_RIGHT = 2;
// Alignments are values within bit groups, not single flags: TA_CENTER (6) contains TA_RIGHT (2),
// and TA_BASELINE (24) contains TA_BOTTOM (8). Test with the group's mask, as in (align & 6) ==
// TA_CENTER.
inline constexpr UINT TA_CENTER = 6;
inline constexpr UINT TA_TOP = 0;
inline constexpr UINT TA_BOTTOM = 8;
inline constexpr UINT TA_BASELINE = 24;

// Fills the rectangle with the background colour whatever the background mode is. With no text it
// serves as a plain rectangle fill that needs no brush.
inline constexpr UINT ETO_OPAQUE = 0x0002;
inline constexpr UINT ETO_CLIPPED = 0x0004;

// Returns the previous colour, as the other setters here return their previous setting, so a
// caller can restore the DC by passing that value back.
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
UINT SetTextAlign(HDC dc, UINT align);
UINT GetTextAlign(HDC dc);
BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int count);
BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count,
                 const INT* dx);
// A count of -1 measures the text up to its terminating zero. The rectangle is both input and
// output: DT_CALCRECT writes the needed size into it and draws nothing.
int DrawTextA(HDC dc, LPCSTR text, int count, LPRECT rect, UINT format);

inline BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int count) {
  return TextOutA(dc, x, y, text, count);
}
inline BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text,
                       UINT count, const INT* dx) {
  return ExtTextOutA(dc, x, y, options, rect, text, count, dx);
}
inline int DrawText(HDC dc, LPCSTR text, int count, LPRECT rect, UINT format) {
  return DrawTextA(dc, text, count, rect, format);
}

inline constexpr UINT DT_TOP = 0x00000000;
inline constexpr UINT DT_LEFT = 0x00000000;
inline constexpr UINT DT_CENTER = 0x00000001;
inline constexpr UINT DT_RIGHT = 0x00000002;
// Takes effect only together with DT_SINGLELINE, as does DT_BOTTOM; wrapped text has to be
// measured with DT_CALCRECT and placed by hand.
inline constexpr UINT DT_VCENTER = 0x00000004;
inline constexpr UINT DT_BOTTOM = 0x00000008;
inline constexpr UINT DT_WORDBREAK = 0x00000010;
inline constexpr UINT DT_SINGLELINE = 0x00000020;
inline constexpr UINT DT_EXPANDTABS = 0x00000040;
inline constexpr UINT DT_NOCLIP = 0x00000100;
inline constexpr UINT DT_CALCRECT = 0x00000400;
// Without this, an & is dropped and underlines the next character, so text from outside the
// program needs it to show its ampersands.
inline constexpr UINT DT_NOPREFIX = 0x00000800;
inline constexpr UINT DT_END_ELLIPSIS = 0x00008000;
inline constexpr UINT DT_HIDEPREFIX = 0x00100000;
inline constexpr UINT DT_PREFIXONLY = 0x00200000;

// ---------------------------------------------------------------------------------------------
// Icons and DrawState

struct ICONINFO {
  // TRUE for an icon, FALSE for a cursor. The hotspot counts only for a cursor, since an icon's is
  // its centre.
  BOOL fIcon;
  DWORD xHotspot;
  DWORD yHotspot;
  // When hbmColor is null the icon is monochrome and this bitmap is twice the icon's height: the
  // AND mask in the upper half, the XOR mask in the lower. Halve the height before taking it as
  // the icon's size.
  HBITMAP hbmMask;
  HBITMAP hbmColor;
};
using PICONINFO = ICONINFO*;

inline constexpr UINT DI_MASK = 0x0001;
inline constexpr UINT DI_IMAGE = 0x0002;
inline constexpr UINT DI_NORMAL = 0x0003;
inline constexpr UINT DI_DEFAULTSIZE = 0x0008;

// Copies both bitmaps, so the caller still owns and deletes the ones it passed in, and releases
// the icon with DestroyIcon rather than DeleteObject.
HICON CreateIconIndirect(PICONINFO info);
// Creates new bitmaps for hbmMask and hbmColor, and the caller must delete both; repeated calls
// leak handles otherwise.
BOOL GetIconInfo(HICON icon, PICONINFO info);
BOOL DestroyIcon(HICON icon);
HICON CopyIcon(HICON icon);
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);
// A zero cx or cy means the system icon size with DI_DEFAULTSIZE and the icon's own size without
// it. The step selects a frame of an animated cursor.
BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT step, HBRUSH flickerFree,
                UINT flags);

using DRAWSTATEPROC = BOOL (*)(HDC dc, LPARAM data, WPARAM wData, int cx, int cy);

inline constexpr UINT DST_COMPLEX = 0x0000;
inline constexpr UINT DST_TEXT = 0x0001;
inline constexpr UINT DST_PREFIXTEXT = 0x0002;
inline constexpr UINT DST_ICON = 0x0003;
inline constexpr UINT DST_BITMAP = 0x0004;
inline constexpr UINT DSS_NORMAL = 0x0000;
// The kind of data sits in the low four bits as a number and the state in the bits above, so one
// DST_ value is ORed with DSS_ flags. DST_ICON (3) equals DST_TEXT | DST_PREFIXTEXT, so compare
// the kind as a whole.
inline constexpr UINT DSS_DISABLED = 0x0020;
inline constexpr UINT DSS_MONO = 0x0080;

// DST_ICON: data = HICON; DST_BITMAP: data = HBITMAP; DST_TEXT / DST_PREFIXTEXT: data = the text,
// wData = its length (0 = up to the terminating zero); DST_COMPLEX: the callback draws.
BOOL DrawStateA(HDC dc, HBRUSH brush, DRAWSTATEPROC callback, LPARAM data, WPARAM wData, int x,
                int y, int cx, int cy, UINT flags);
inline BOOL DrawState(HDC dc, HBRUSH brush, DRAWSTATEPROC callback, LPARAM data, WPARAM wData,
                      int x, int y, int cx, int cy, UINT flags) {
  return DrawStateA(dc, brush, callback, data, wData, x, y, cx, cy, flags);
}

// ---------------------------------------------------------------------------------------------
// System colours and metrics (the Windows 10 defaults at 96 DPI)

inline constexpr int COLOR_SCROLLBAR = 0;
// As a class background brush an index is passed plus one, because index 0 would otherwise look
// like a null brush.
inline constexpr int COLOR_BACKGROUND = 1;
inline constexpr int COLOR_DESKTOP = COLOR_BACKGROUND;
inline constexpr int COLOR_ACTIVECAPTION = 2;
inline constexpr int COLOR_INACTIVECAPTION = 3;
inline constexpr int COLOR_MENU = 4;
inline constexpr int COLOR_WINDOW = 5;
inline constexpr int COLOR_WINDOWFRAME = 6;
inline constexpr int COLOR_MENUTEXT = 7;
inline constexpr int COLOR_WINDOWTEXT = 8;
inline constexpr int COLOR_CAPTIONTEXT = 9;
inline constexpr int COLOR_ACTIVEBORDER = 10;
inline constexpr int COLOR_INACTIVEBORDER = 11;
inline constexpr int COLOR_APPWORKSPACE = 12;
inline constexpr int COLOR_HIGHLIGHT = 13;
inline constexpr int COLOR_HIGHLIGHTTEXT = 14;
inline constexpr int COLOR_BTNFACE = 15;
inline constexpr int COLOR_3DFACE = COLOR_BTNFACE;
inline constexpr int COLOR_BTNSHADOW = 16;
inline constexpr int COLOR_3DSHADOW = COLOR_BTNSHADOW;
inline constexpr int COLOR_GRAYTEXT = 17;
inline constexpr int COLOR_BTNTEXT = 18;
inline constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
inline constexpr int COLOR_BTNHIGHLIGHT = 20;
inline constexpr int COLOR_BTNHILIGHT = COLOR_BTNHIGHLIGHT;
inline constexpr int COLOR_3DHIGHLIGHT = COLOR_BTNHIGHLIGHT;
inline constexpr int COLOR_3DHILIGHT = COLOR_BTNHIGHLIGHT;
inline constexpr int COLOR_3DDKSHADOW = 21;
inline constexpr int COLOR_3DLIGHT = 22;
inline constexpr int COLOR_INFOTEXT = 23;
inline constexpr int COLOR_INFOBK = 24;
inline constexpr int COLOR_HOTLIGHT = 26;
inline constexpr int COLOR_GRADIENTACTIVECAPTION = 27;
inline constexpr int COLOR_GRADIENTINACTIVECAPTION = 28;
inline constexpr int COLOR_MENUHILIGHT = 29;
inline constexpr int COLOR_MENUBAR = 30;

DWORD GetSysColor(int index);
// Being shared, it can be fetched for each paint without the create and delete pair that
// CreateSolidBrush(GetSysColor(index)) needs.
HBRUSH GetSysColorBrush(int index);  // shared, never deleted

inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CYCAPTION = 4;
inline constexpr int SM_CXBORDER = 5;
inline constexpr int SM_CYBORDER = 6;
inline constexpr int SM_CXDLGFRAME = 7;
inline constexpr int SM_CXFIXEDFRAME = SM_CXDLGFRAME;
inline constexpr int SM_CYDLGFRAME = 8;
inline constexpr int SM_CYFIXEDFRAME = SM_CYDLGFRAME;
inline constexpr int SM_CXICON = 11;
inline constexpr int SM_CYICON = 12;
inline constexpr int SM_CXCURSOR = 13;
inline constexpr int SM_CYCURSOR = 14;
inline constexpr int SM_CXSIZE = 30;
inline constexpr int SM_CYSIZE = 31;
inline constexpr int SM_CXFRAME = 32;
inline constexpr int SM_CXSIZEFRAME = SM_CXFRAME;
inline constexpr int SM_CYFRAME = 33;
inline constexpr int SM_CYSIZEFRAME = SM_CYFRAME;
// The size of the area around the first click in which the second must fall to count as a
// double-click, not a distance to either side.
inline constexpr int SM_CXDOUBLECLK = 36;
inline constexpr int SM_CYDOUBLECLK = 37;
inline constexpr int SM_CXEDGE = 45;
inline constexpr int SM_CYEDGE = 46;
inline constexpr int SM_CXSMICON = 49;
inline constexpr int SM_CYSMICON = 50;
inline constexpr int SM_CXDRAG = 68;
inline constexpr int SM_CYDRAG = 69;
inline constexpr int SM_CXFOCUSBORDER = 83;
inline constexpr int SM_CYFOCUSBORDER = 84;
inline constexpr int SM_CXPADDEDBORDER = 92;

int GetSystemMetrics(int index);
