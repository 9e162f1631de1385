// Extended dialog templates (DIALOGEX) in the binary layout that the dialog manager reads: a
// header, the optional font block, then one DWORD-aligned item per control, all text UTF-16.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::rc {

// A template field that is absent, a number (0xFFFF followed by the ordinal), or text.
struct NameOrOrdinal {
  bool isOrdinal = false;
  std::uint16_t ordinal = 0;
  std::u16string text;  // empty and not an ordinal: the field is absent
};

struct DialogControl {
  std::uint32_t helpId = 0;
  std::uint32_t exStyle = 0;
  std::uint32_t style = 0;
  std::int16_t x = 0, y = 0, cx = 0, cy = 0;
  std::uint32_t id = 0;
  NameOrOrdinal windowClass;  // predefined classes as atoms 0x80 (Button) to 0x85 (ComboBox)
  NameOrOrdinal title;        // text, or the ordinal of an image resource
};

struct DialogTemplate {
  std::uint32_t helpId = 0;
  std::uint32_t exStyle = 0;
  std::uint32_t style = 0;
  std::int16_t x = 0, y = 0, cx = 0, cy = 0;
  std::u16string caption;
  bool hasFont = false;  // the font block is written, and is required, with DS_SETFONT
  std::uint16_t pointSize = 0;
  std::uint16_t weight = 0;
  std::uint8_t italic = 0;
  std::uint8_t charset = 0;
  std::u16string face;
  std::vector<DialogControl> controls;
};

std::vector<std::uint8_t> WriteDialogTemplate(const DialogTemplate& dialog);

}  // namespace platform::rc
