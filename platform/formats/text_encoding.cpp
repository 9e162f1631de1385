/*
 * Converts code page 1252 or UTF-8 text to UTF-16, and UTF-16 back to code page 1252.
 * NarrowToUtf16 clears the output and picks the decoder by code page; the UTF-8 one stops at the
 * first malformed sequence, so `out` is complete only on success. Utf16ToAnsi searches the same
 * table that the forward direction indexes, so bytes survive a round trip.
 */
#include "platform/formats/text_encoding.h"

#include <array>
#include <cstdint>

namespace platform::rc {

namespace {

// Code page 1252 differs from Latin-1 only in 0x80..0x9F; the five bytes it leaves undefined map
// to the code points of the same value, as Windows converts them.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char16_t ansiToUtf16(unsigned char c) { return c >= 0x80 && c < 0xA0 ? kHighControls[c - 0x80] : c; }

bool utf8ToUtf16(std::string_view text, std::u16string& out, std::string& error) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte's high bits give the sequence length; 0 marks a stray continuation byte or a
    // lead of 0xF8 and above.
    int length = lead < 0x80           ? 1
                 : (lead >> 5) == 0x6  ? 2
                 : (lead >> 4) == 0xE  ? 3
                 : (lead >> 3) == 0x1E ? 4
                                       : 0;
    if (length == 0 || i + length > text.size()) {
      error = "malformed UTF-8 text";
      return false;
    }
    // The mask keeps the lead's payload bits, 0x0F for length 3. The bytes E2 82 AC build up as
    // 0x2, 0x82 and 0x20AC.
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) {
        error = "malformed UTF-8 text";
        return false;
      }
      code = (code << 6) | (next & 0x3F);
    }
    // Smallest code point that needs each length, so overlong forms are refused: C0 80 decodes to
    // 0, below the 0x80 that two bytes require.
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) {
      error = "malformed UTF-8 text";
      return false;
    }
    if (code >= 0x10000) {
      // The remaining 20 bits are split between two surrogates: 0x1F600 becomes 0xF600, then
      // 0xD83D and 0xDE00.
      code -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(code));
    }
    i += length;
  }
  return true;
}

}  // namespace

bool NarrowToUtf16(std::string_view text, unsigned codePage, std::u16string& out, std::string& error) {
  out.clear();
  if (codePage == kCodePageUtf8) return utf8ToUtf16(text, out, error);
  if (codePage != kCodePageAnsi) {
    error = "unsupported code page " + std::to_string(codePage);
    return false;
  }
  for (char c : text) out.push_back(ansiToUtf16(static_cast<unsigned char>(c)));
  return true;
}

std::string Utf16ToAnsi(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    // These ranges have the same values in both encodings. 0x80 to 0x9F must go through the table:
    // 0x0081 is found there, while 0x0085 is not and becomes '?'.
    if (c < 0x80 || (c >= 0xA0 && c < 0x100)) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    char mapped = '?';
    for (std::size_t k = 0; k < kHighControls.size(); ++k) {
      if (kHighControls[k] == c) mapped = static_cast<char>(0x80 + k);
    }
    // A surrogate pair is one character the code page lacks, so it becomes one '?'.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
      ++i;
    out.push_back(mapped);
  }
  return out;
}

}  // namespace platform::rc
