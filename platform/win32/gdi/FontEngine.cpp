/*
 * Turns a LOGFONTA into a sized FreeType face with Windows-style metrics, and single bytes into
 * glyph coverage. A font object asks the engine, which answers from its cache or loads the font:
 * it picks a family, finds a file, opens it, then derives size and metrics from the face's design
 * units. Glyphs are rendered later, on first use, through the code page 1252 mapping. The engine's
 * lock covers the cache and the opening of faces, while each realized font has its own lock for
 * its glyphs. Fonts share ownership of the FreeType library, so it stays open as long as one of
 * them lives.
 */
#include "platform/win32/gdi/FontEngine.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/win32/gdi/GdiObject.h"

namespace platform::gdi {
namespace {

// Covers bytes 0x80 to 0x9F, where code page 1252 differs from Latin-1. Bytes without a character,
// such as 0x81, map to themselves.
constexpr char32_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::string Lower(const char* text, std::size_t max) {
  // The length is bounded because a face name that fills its field may have no terminator.
  std::string s(text, strnlen(text, max));
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Windows' dialog faces and their relatives are metric-close to Liberation Sans.
const char* MappedFamily(const LOGFONTA& lf) {
  // Written in lower case because the requested name is lowered before comparing. Any other name,
  // \"System\" and \"Fixedsys\" included, ends up as DejaVu Sans.
  static const char* const kSansFaces[] = {"ms shell dlg", "ms shell dlg 2", "tahoma", "ms sans serif",
                                           "arial"};
  const std::string face = Lower(lf.lfFaceName, LF_FACESIZE);
  for (const char* name : kSansFaces) {
    if (face == name) return "Liberation Sans";
  }
  return "DejaVu Sans";
}

// Weight and slant describe the face that was found, not the one asked for. load() compares the
// two to decide whether bold or italic must be synthesized.
struct FaceMatch {
  std::string file;
  int index = 0;
  int weight = FC_WEIGHT_REGULAR;
  int slant = FC_SLANT_ROMAN;
};

std::optional<FaceMatch> MatchFace(const char* family, bool bold, bool italic) {
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return std::nullopt;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // Substitution has to run after the wishes are added and before matching, since it fills in
  // configured aliases and defaults around them.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return std::nullopt;
  std::optional<FaceMatch> found;
  FcChar8* file = nullptr;
  if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
    FaceMatch m;
    // Copied into a string because fontconfig's text belongs to `match`, which is destroyed below.
    // A property missing from the match keeps the FaceMatch default.
    m.file = reinterpret_cast<const char*>(file);
    FcPatternGetInteger(match, FC_INDEX, 0, &m.index);
    FcPatternGetInteger(match, FC_WEIGHT, 0, &m.weight);
    FcPatternGetInteger(match, FC_SLANT, 0, &m.slant);
    found = m;
  }
  FcPatternDestroy(match);
  return found;
}

// Where Debian's font packages (the program's dependencies) put the faces it maps to, by regular,
// bold, italic and bold italic. Opening the file straight away spares fontconfig's set-up (parsing
// its configuration and loading its caches), which costs more than all the rest of the text.
struct KnownFamily {
  const char* family;
  const char* files[4];
};
constexpr KnownFamily kKnownFamilies[] = {
    {"Liberation Sans",
     {"/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
      "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf",
      "/usr/share/fonts/truetype/liberation/LiberationSans-Italic.ttf",
      "/usr/share/fonts/truetype/liberation/LiberationSans-BoldItalic.ttf"}},
    {"DejaVu Sans",
     {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
      "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
      "/usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf",
      "/usr/share/fonts/truetype/dejavu/DejaVuSans-BoldOblique.ttf"}},
};

// The face of `family` in the asked style from its known file, left open in `opened`, when that
// file is there and holds exactly that face; otherwise fontconfig is asked.
std::optional<FaceMatch> KnownFace(FT_Library library, const char* family, bool bold, bool italic,
                                   FT_Face& opened) {
  for (const KnownFamily& known : kKnownFamilies) {
    if (std::strcmp(known.family, family) != 0) continue;
    // Bold adds 1 and italic adds 2, so bold italic picks entry 3, matching the order of the
    // table.
    const char* file = known.files[(bold ? 1 : 0) + (italic ? 2 : 0)];
    FT_Face face = nullptr;
    // A missing file is no error: `opened` stays untouched and load() turns to fontconfig.
    if (FT_New_Face(library, file, 0, &face) != 0) return std::nullopt;
    const bool same = face->family_name != nullptr && std::strcmp(face->family_name, family) == 0 &&
                      ((face->style_flags & FT_STYLE_FLAG_BOLD) != 0) == bold &&
                      ((face->style_flags & FT_STYLE_FLAG_ITALIC) != 0) == italic;
    if (!same) {
      FT_Done_Face(face);
      return std::nullopt;
    }
    // Ownership of the face passes to the caller only here; a face that fails the check has been
    // closed above.
    opened = face;
    FaceMatch m;
    m.file = file;
    m.weight = bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR;
    m.slant = italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN;
    return m;
  }
  return std::nullopt;
}

// The key holds the fields that shape the result, with the style flags reduced to 0 or 1. Regular
// Arial at height -11 with character set 1 gives \"arial|-11|0|400|000|0|1\". Fields left out,
// such as lfEscapement, do not create separate fonts.
std::string CacheKey(const LOGFONTA& lf) {
  return Lower(lf.lfFaceName, LF_FACESIZE) + '|' + std::to_string(lf.lfHeight) + '|' +
         std::to_string(lf.lfWidth) + '|' + std::to_string(lf.lfWeight) + '|' +
         std::to_string(lf.lfItalic != 0) + std::to_string(lf.lfUnderline != 0) +
         std::to_string(lf.lfStrikeOut != 0) + '|' + std::to_string(lf.lfQuality) + '|' +
         std::to_string(lf.lfCharSet);
}

// Rounds up, for a non-negative `a` and a positive `b`: 10 / 4 gives 3.
long CeilDiv(long a, long b) { return (a + b - 1) / b; }
// Rounds to nearest with halves away from zero, so 5 / 2 gives 3 and -5 / 2 gives -3. Plain
// integer division would cut both towards zero.
long RoundDiv(long a, long b) { return a >= 0 ? (a + b / 2) / b : -((-a + b / 2) / b); }

// The vertical extent Windows uses for a TrueType face: the OS/2 "win" ascent and descent.
void VerticalExtent(FT_Face face, long& ascent, long& descent) {
  ascent = face->ascender;
  // FreeType gives the descender as a negative number below the baseline, while the OS/2 win
  // descent is positive, hence the sign change. These values stand when the table is absent or its
  // extent is zero.
  descent = -face->descender;
  if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
      os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
    ascent = os2->usWinAscent;
    descent = os2->usWinDescent;
  }
}

}  // namespace

char32_t UnicodeFromCp1252(unsigned char byte) {
  return byte >= 0x80 && byte <= 0x9F ? kCp1252High[byte - 0x80] : static_cast<char32_t>(byte);
}

void RealizedFont::FaceDeleter::operator()(void* face) const { FT_Done_Face(static_cast<FT_Face>(face)); }

RealizedFont::~RealizedFont() = default;

const Glyph& RealizedFont::glyph(unsigned char byte) {
  // The face has a single glyph slot that each load overwrites, so loading, rendering and copying
  // must happen under one lock.
  std::lock_guard lock(m_mutex);
  auto& slot = m_glyphs[byte];
  if (slot) return *slot;
  // Stored even when loading fails, so a bad byte becomes an empty glyph and is not tried again.
  // If only the rendering fails, the advance is kept.
  Glyph g;
  auto face = static_cast<FT_Face>(m_face.get());
  // Control characters have no picture and take no room.
  if (byte >= 0x20) {
    const FT_UInt index = FT_Get_Char_Index(face, UnicodeFromCp1252(byte));
    const FT_Int32 target = m_monochrome ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL;
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | target) == 0) {
      FT_GlyphSlot slotPtr = face->glyph;
      // Emboldening comes before the advance is read because it widens the glyph's advance too.
      if (m_synthBold) FT_GlyphSlot_Embolden(slotPtr);
      if (m_synthItalic) FT_GlyphSlot_Oblique(slotPtr);
      // The advance is in 1/64 pixel and is rounded to the nearest pixel: 500 becomes (500 + 32)
      // >> 6 = 8.
      g.advance = static_cast<int>((slotPtr->advance.x + 32) >> 6);
      if (FT_Render_Glyph(slotPtr, m_monochrome ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) == 0) {
        const FT_Bitmap& bm = slotPtr->bitmap;
        g.width = static_cast<int>(bm.width);
        g.height = static_cast<int>(bm.rows);
        g.left = slotPtr->bitmap_left;
        g.top = slotPtr->bitmap_top;
        g.coverage.resize(static_cast<std::size_t>(g.width) * g.height);
        for (int y = 0; y < g.height; ++y) {
          // Rows are stepped by the pitch, which can exceed the bytes that the width needs.
          const unsigned char* row = bm.buffer + static_cast<long>(y) * bm.pitch;
          for (int x = 0; x < g.width; ++x) {
            const bool mono = bm.pixel_mode == FT_PIXEL_MODE_MONO;
            // One-bit pixels are spread to 0 or 255, so text drawing sees one byte per pixel in
            // both modes.
            g.coverage[static_cast<std::size_t>(y) * g.width + x] =
                mono ? ((row[x / 8] & (0x80 >> (x % 8))) ? 255 : 0) : row[x];
          }
        }
      }
    }
  }
  slot = std::move(g);
  return *slot;
}

FontEngine& FontEngine::instance() {
  static FontEngine engine;
  return engine;
}

FontEngine::FontEngine() {
  FT_Library library = nullptr;
  // If FreeType cannot start, m_library stays empty and each later load returns null.
  if (FT_Init_FreeType(&library) == 0) {
    m_library.reset(library, [](void* lib) { FT_Done_FreeType(static_cast<FT_Library>(lib)); });
  }
}

FontEngine::FontconfigSession::FontconfigSession() { FcInit(); }
FontEngine::FontconfigSession::~FontconfigSession() { FcFini(); }

std::shared_ptr<RealizedFont> FontEngine::realize(const LOGFONTA& logFont) {
  // Held through load() as well, because opening faces on a shared FreeType library must be
  // serialized. It also keeps two threads from loading the same key twice.
  std::lock_guard lock(m_mutex);
  const std::string key = CacheKey(logFont);
  if (auto it = m_cache.find(key); it != m_cache.end()) return it->second;
  auto font = load(logFont);
  // Failures are not cached, so a later request tries again.
  if (font) m_cache.emplace(key, font);
  return font;
}

std::shared_ptr<RealizedFont> FontEngine::load(const LOGFONTA& lf) {
  if (!m_library) return nullptr;
  const LONG weight = lf.lfWeight == FW_DONTCARE ? FW_NORMAL : lf.lfWeight;
  // FW_SEMIBOLD and heavier take the bold face, as Windows picks the bold face of a family that
  // has only regular and bold.
  const bool bold = weight >= FW_SEMIBOLD;
  const bool italic = lf.lfItalic != 0;
  const char* family = MappedFamily(lf);
  FT_Face face = nullptr;
  auto match = KnownFace(static_cast<FT_Library>(m_library.get()), family, bold, italic, face);
  if (!match) {
    // Fontconfig is started only once a known file has failed, and the session is then kept for
    // later fonts.
    if (!m_fontconfig) m_fontconfig.emplace();
    match = MatchFace(family, bold, italic);
    if (!match) match = MatchFace("DejaVu Sans", bold, italic);
  }
  if (!match) return nullptr;

  // KnownFace may have left the face open already; only a fontconfig match still has to be opened.
  if (!face &&
      FT_New_Face(static_cast<FT_Library>(m_library.get()), match->file.c_str(), match->index, &face) != 0) {
    return nullptr;
  }
  std::shared_ptr<RealizedFont> font(new RealizedFont());
  font->m_library = m_library;
  font->m_face.reset(face);
  font->m_file = match->file;
  FT_Select_Charmap(face, FT_ENCODING_UNICODE);
  // Bold is faked only when the match is lighter than demi-bold, so a true bold face is not
  // thickened twice. Italic likewise is slanted only when the match is upright.
  font->m_synthBold = bold && match->weight < FC_WEIGHT_DEMIBOLD;
  font->m_synthItalic = italic && match->slant == FC_SLANT_ROMAN;
  font->m_monochrome = lf.lfQuality == NONANTIALIASED_QUALITY;

  // A face that is not scalable can report 0 units, which would divide by zero below.
  const long upem = face->units_per_EM > 0 ? face->units_per_EM : 2048;
  long ascentUnits = 0, descentUnits = 0;
  VerticalExtent(face, ascentUnits, descentUnits);
  const long extentUnits = std::max(1L, ascentUnits + descentUnits);

  // lfHeight > 0 asks for the cell height (ascent + descent), < 0 for the em height; 0 takes
  // the 8-point dialog size. The em size is in 26.6 pixels so a cell height is met exactly.
  // Heights beyond any screen are limited, so that a wild value cannot make giant glyphs.
  constexpr long kMaxHeight = 2048;
  const long requested =
      lf.lfHeight == 0 ? FontHeightForPoints(8) : std::clamp<long>(lf.lfHeight, -kMaxHeight, kMaxHeight);
  long ppem64, ascent, descent;
  if (requested > 0) {
    // With 2048 units per em and a win extent of 1900 + 500, a height of 16 gives an em of 874/64,
    // about 13.7 pixels. The ascent rounds to 13 and the descent takes the remaining 3, so the sum
    // is exactly 16.
    ppem64 = std::max(1L, RoundDiv(requested * upem * 64, extentUnits));
    ascent = RoundDiv(requested * ascentUnits, extentUnits);
    descent = requested - ascent;
  } else {
    const long em = -requested;
    // The em is met exactly and the cell follows from it. For -11 with 1854 and 434 units at 2048
    // per em, the ascent rounds up to 10 and the descent to 3, a cell of 13 pixels.
    ppem64 = em * 64;
    ascent = CeilDiv(ascentUnits * em, upem);
    descent = CeilDiv(descentUnits * em, upem);
  }
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  const bool hasOs2 = os2 && os2->version != 0xFFFF;
  const long avgUnits = hasOs2 && os2->xAvgCharWidth > 0 ? os2->xAvgCharWidth : upem / 2;
  long xppem64 = ppem64;
  if (lf.lfWidth > 0 && lf.lfWidth <= kMaxHeight) {
    // lfWidth asks for an average character width: stretch the em horizontally to match it.
    xppem64 = std::max(1L, RoundDiv(lf.lfWidth * upem * 64, avgUnits));
  }
  // At 72 DPI one point equals one pixel, so the sizes in 1/64 point act as pixel sizes.
  FT_Set_Char_Size(face, xppem64, ppem64, 72, 72);

  TEXTMETRICA& tm = font->m_metrics;
  tm.tmAscent = ascent;
  tm.tmDescent = descent;
  tm.tmHeight = ascent + descent;
  // What the cell has beyond the em: 13 - 11 = 2 in the case of lfHeight -11 above.
  tm.tmInternalLeading = tm.tmHeight - RoundDiv(ppem64, 64);
  const long lineGapUnits = face->height - (face->ascender - face->descender);
  // The face's own line spacing less the win extent. A negative rest, where the win extent is
  // already larger, becomes 0 in the next step.
  const long externalUnits = (face->ascender - face->descender + std::max(0L, lineGapUnits)) - extentUnits;
  tm.tmExternalLeading = std::max(0L, RoundDiv(externalUnits * ppem64, upem * 64));
  // Dividing by upem * 64 removes the design units and the 1/64 scale together: 904 units at
  // 704/64 pixels and 2048 per em give 5.
  tm.tmAveCharWidth = std::max(1L, RoundDiv(avgUnits * xppem64, upem * 64));
  tm.tmMaxCharWidth = std::max(1L, CeilDiv(face->max_advance_width * xppem64, upem * 64));
  tm.tmWeight = weight;
  tm.tmOverhang = 0;
  tm.tmDigitizedAspectX = 96;
  tm.tmDigitizedAspectY = 96;
  tm.tmFirstChar = 0x20;
  tm.tmLastChar = 0xFF;
  tm.tmDefaultChar = 0x1F;
  tm.tmBreakChar = 0x20;
  tm.tmItalic = italic ? 1 : 0;
  tm.tmUnderlined = lf.lfUnderline ? 1 : 0;
  tm.tmStruckOut = lf.lfStrikeOut ? 1 : 0;
  // Variable pitch (the bit means "not fixed"), vector, TrueType, Swiss family.
  tm.tmPitchAndFamily = FT_IS_FIXED_WIDTH(face) ? 0x06 | 0x30 : 0x07 | 0x20;
  tm.tmCharSet = lf.lfCharSet;

  const long thicknessPx64 = face->underline_thickness * ppem64 / upem;
  font->m_underlineThickness = std::max(1, static_cast<int>(RoundDiv(thicknessPx64, 64)));
  // FreeType gives the centre of the stroke, negative below the baseline, so the sign is turned to
  // get a distance downwards. Half the thickness is then taken off to reach the top edge, which is
  // kept at least one pixel below the baseline.
  const long underlineCentre64 = -face->underline_position * ppem64 / upem;
  font->m_underlineOffset =
      std::max(1, static_cast<int>(RoundDiv(underlineCentre64 - thicknessPx64 / 2, 64)));
  if (hasOs2 && os2->yStrikeoutSize > 0) {
    font->m_strikeOutThickness =
        std::max(1, static_cast<int>(RoundDiv(os2->yStrikeoutSize * ppem64, upem * 64)));
    // Measured upwards from the baseline, unlike the underline offset. Without OS/2 data a third
    // of the ascent is used.
    font->m_strikeOutOffset = static_cast<int>(RoundDiv(os2->yStrikeoutPosition * ppem64, upem * 64));
  } else {
    font->m_strikeOutThickness = font->m_underlineThickness;
    font->m_strikeOutOffset = static_cast<int>(tm.tmAscent / 3);
  }
  return font;
}

std::shared_ptr<RealizedFont> FontObject::realized() {
  std::lock_guard lock(m_mutex);
  // Asked of the engine once and then kept. A null result is not remembered as final, so the next
  // call tries again.
  if (!m_realized) m_realized = FontEngine::instance().realize(m_logFont);
  return m_realized;
}

}  // namespace platform::gdi
