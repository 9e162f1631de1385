// Reads a DIALOGEX template back by its documented layout, independently of the writer, so that
// the tests see what a dialog manager would see. Reading past the end throws.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace testsupport {

// Walks a dialog template once from front to back and turns it into plain structs that tests can
// compare. read() takes the header, then the optional font block, then as many controls as the
// header announced, and the private helpers all advance one shared cursor, so the order of the
// calls is the layout itself. Values such as version and signature are stored without being
// checked.
struct TemplateField {
  bool isOrdinal = false;
  std::uint16_t ordinal = 0;
  std::u16string text;
};

struct TemplateControl {
  std::size_t offset = 0;  // from the template's start
  std::uint32_t helpId = 0, exStyle = 0, style = 0;
  std::int16_t x = 0, y = 0, cx = 0, cy = 0;
  std::uint32_t id = 0;
  TemplateField windowClass, title;
  std::uint16_t extraCount = 0;
};

struct TemplateDialog {
  std::uint16_t version = 0, signature = 0;
  std::uint32_t helpId = 0, exStyle = 0, style = 0;
  std::uint16_t itemCount = 0;
  std::int16_t x = 0, y = 0, cx = 0, cy = 0;
  TemplateField menu, windowClass;
  std::u16string title;
  std::uint16_t pointSize = 0, weight = 0;
  std::uint8_t italic = 0, charset = 0;
  std::u16string face;
  std::vector<TemplateControl> controls;
  std::size_t size = 0;  // bytes read
};

class TemplateReader {
 public:
  explicit TemplateReader(std::span<const std::uint8_t> data) : m_data(data) {}

  TemplateDialog read() {
    TemplateDialog d;
    d.version = u16();
    d.signature = u16();
    d.helpId = u32();
    d.exStyle = u32();
    d.style = u32();
    d.itemCount = u16();
    d.x = s16(), d.y = s16(), d.cx = s16(), d.cy = s16();
    d.menu = field();
    d.windowClass = field();
    d.title = text();
    // Without this bit the font values take up no bytes, so reading them anyway would shift every
    // control.
    if (d.style & 0x40) {  // DS_SETFONT
      d.pointSize = u16();
      d.weight = u16();
      d.italic = u8();
      d.charset = u8();
      d.face = text();
    }
    for (int i = 0; i < d.itemCount; ++i) {
      // Rounds up to a multiple of 4 counted from the template's start, not from its memory
      // address: 61 becomes 64, and 64 stays.
      m_at = (m_at + 3) & ~std::size_t{3};
      TemplateControl c;
      c.offset = m_at;
      c.helpId = u32();
      c.exStyle = u32();
      c.style = u32();
      c.x = s16(), c.y = s16(), c.cx = s16(), c.cy = s16();
      c.id = u32();
      c.windowClass = field();
      c.title = field();
      c.extraCount = u16();
      m_at += c.extraCount;
      d.controls.push_back(c);
    }
    d.size = m_at;
    return d;
  }

 private:
  std::uint8_t u8() {
    if (m_at >= m_data.size()) throw std::out_of_range("template ends early");
    return m_data[m_at++];
  }
  std::uint16_t u16() { return static_cast<std::uint16_t>(u8() | (u8() << 8)); }
  std::int16_t s16() { return static_cast<std::int16_t>(u16()); }
  std::uint32_t u32() { return u16() | (static_cast<std::uint32_t>(u16()) << 16); }
  std::u16string text() {
    std::u16string s;
    // The terminating zero is consumed but not stored, so an empty string still advances two
    // bytes.
    for (char16_t c = u16(); c != 0; c = u16()) s.push_back(c);
    return s;
  }
  // The first word decides the form: 0 is an empty field, 0xFFFF announces an ordinal in the next
  // word, and anything else is already the text's first character.
  TemplateField field() {
    TemplateField f;
    const std::uint16_t first = u16();
    if (first == 0xFFFF) {
      f.isOrdinal = true;
      f.ordinal = u16();
    } else if (first != 0) {
      f.text.push_back(first);
      f.text += text();
    }
    return f;
  }

  // Not owned, so the bytes must outlive the reader.
  std::span<const std::uint8_t> m_data;
  std::size_t m_at = 0;
};

}  // namespace testsupport
