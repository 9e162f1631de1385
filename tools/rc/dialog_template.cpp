/*
 * Serializes a dialog as an extended dialog template, field after field through one BinaryWriter;
 * the format holds no offsets, so a reader finds each field only by the size of those before it,
 * and the order of the writes is the format.
 */
#include "tools/rc/dialog_template.h"

#include "tools/rc/binary_writer.h"

namespace platform::rc {

namespace {

void writeNameOrOrdinal(BinaryWriter& out, const NameOrOrdinal& field) {
  if (field.isOrdinal) {
    out.u16(0xFFFF);
    out.u16(field.ordinal);
  } else {
    out.utf16z(field.text);  // an absent field is the lone terminating zero
  }
}

void writeRect(BinaryWriter& out, std::int16_t x, std::int16_t y, std::int16_t cx, std::int16_t cy) {
  for (std::int16_t v : {x, y, cx, cy}) out.u16(static_cast<std::uint16_t>(v));
}

}  // namespace

std::vector<std::uint8_t> WriteDialogTemplate(const DialogTemplate& dialog) {
  BinaryWriter out;
  out.u16(1);       // dlgVer
  out.u16(0xFFFF);  // signature of an extended template
  out.u32(dialog.helpId);
  out.u32(dialog.exStyle);
  out.u32(dialog.style);
  out.u16(static_cast<std::uint16_t>(dialog.controls.size()));
  writeRect(out, dialog.x, dialog.y, dialog.cx, dialog.cy);
  out.u16(0);  // no menu
  out.u16(0);  // the predefined dialog class
  out.utf16z(dialog.caption);
  // Readers expect this block exactly when the style contains DS_SETFONT. The style is written as
  // given, so hasFont has to agree with it.
  if (dialog.hasFont) {
    out.u16(dialog.pointSize);
    out.u16(dialog.weight);
    out.u8(dialog.italic);
    out.u8(dialog.charset);
    out.utf16z(dialog.face);
  }
  for (const DialogControl& control : dialog.controls) {
    // Each control starts on a 4-byte boundary, and the texts before it can end on any even
    // offset.
    out.align(4);
    out.u32(control.helpId);
    out.u32(control.exStyle);
    out.u32(control.style);
    writeRect(out, control.x, control.y, control.cx, control.cy);
    out.u32(control.id);
    writeNameOrOrdinal(out, control.windowClass);
    writeNameOrOrdinal(out, control.title);
    out.u16(0);  // no creation data
  }
  return out.take();
}

}  // namespace platform::rc
