/*
 * Translates X input values into the interface's numbers with three functions that share no state.
 * Letters, digits and F1 to F12 are mapped by arithmetic on contiguous keysym ranges, other keys
 * by a switch, and the modifier state bit by bit.
 */
#include "platform/display/x11/KeyTable.h"

#include "platform/display/x11/XlibHeaders.h"

namespace platform::display::x11::detail {

KeyCode keyCodeOf(unsigned long keysym) {
  const KeySym sym = keysym;
  // Lower-case keysyms fold onto the capital's code: XK_c is two past XK_a and gives 'A' + 2, the
  // same as XK_C.
  if (sym >= XK_a && sym <= XK_z) return static_cast<KeyCode>('A' + (sym - XK_a));
  if (sym >= XK_A && sym <= XK_Z) return static_cast<KeyCode>(sym);
  if (sym >= XK_0 && sym <= XK_9) return static_cast<KeyCode>(sym);
  // Needs the codes from keys::F1 on to be consecutive: XK_F5 gives keys::F1 + 4.
  if (sym >= XK_F1 && sym <= XK_F12) return static_cast<KeyCode>(keys::F1 + (sym - XK_F1));
  switch (sym) {
    case XK_BackSpace:
      return keys::Backspace;
    case XK_Tab:
    // Shift+Tab usually arrives as this keysym, so it shares Tab's code.
    case XK_ISO_Left_Tab:
      return keys::Tab;
    case XK_Return:
    case XK_KP_Enter:
      return keys::Return;
    case XK_Shift_L:
    case XK_Shift_R:
      return keys::Shift;
    case XK_Control_L:
    case XK_Control_R:
      return keys::Control;
    case XK_Alt_L:
    case XK_Alt_R:
    case XK_Meta_L:
    case XK_Meta_R:
      return keys::Alt;
    case XK_Pause:
      return keys::Pause;
    case XK_Caps_Lock:
      return keys::CapsLock;
    case XK_Escape:
      return keys::Escape;
    case XK_space:
      return keys::Space;
    case XK_Prior:
      return keys::PageUp;
    case XK_Next:
      return keys::PageDown;
    case XK_End:
      return keys::End;
    case XK_Home:
      return keys::Home;
    case XK_Left:
      return keys::Left;
    case XK_Up:
      return keys::Up;
    case XK_Right:
      return keys::Right;
    case XK_Down:
      return keys::Down;
    case XK_Insert:
      return keys::Insert;
    case XK_Delete:
      return keys::Delete;
    case XK_Menu:
      return keys::Menu;
    default:
      return 0;
  }
}

std::uint32_t characterOf(std::string_view latin1, unsigned long typedKeysym) {
  // The cast keeps bytes from 0x80 up from being sign-extended: 0xE9 gives 233.
  if (latin1.size() == 1) return static_cast<unsigned char>(latin1.front());
  // Keysyms beyond Latin-1 are 0x01000000 plus the code point.
  const bool unicode = (typedKeysym & 0xFF000000UL) == 0x01000000UL;
  // Empty or longer text ends here: 0x010020AC gives 0x20AC, while a keysym without the prefix,
  // such as XK_Left, gives 0.
  return unicode ? static_cast<std::uint32_t>(typedKeysym & 0x00FFFFFFUL) : 0;
}

std::uint32_t modifiersOf(unsigned state) {
  std::uint32_t m = 0;
  if (state & ShiftMask) m |= ModShift;
  if (state & ControlMask) m |= ModControl;
  if (state & Mod1Mask) m |= ModAlt;
  if (state & Button1Mask) m |= ModLeftButton;
  if (state & Button3Mask) m |= ModRightButton;
  if (state & Button2Mask) m |= ModMiddleButton;
  return m;
}

}  // namespace platform::display::x11::detail
