// The X11 backend's key table: which keysyms become which Windows virtual-key codes, which
// character a key typed, and which modifier bits an X key or button state carries.
#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

#include "platform/display/x11/KeyTable.h"

// Xlib's names after the interface's: its macros would rename some of them.
#include <X11/X.h>
#include <X11/keysym.h>

namespace {

namespace display = platform::display;
using platform::display::x11::detail::characterOf;
using platform::display::x11::detail::keyCodeOf;
using platform::display::x11::detail::modifiersOf;

TEST(KeyTable, KeysymsBecomeWindowsVirtualKeyCodes) {
  struct Row {
    const char* name;
    KeySym keysym;
    display::KeyCode vk;  // the Windows virtual-key number
  };
  const Row rows[] = {
      {"a", XK_a, 'A'},
      {"z", XK_z, 'Z'},
      {"A (shifted)", XK_A, 'A'},
      {"0", XK_0, '0'},
      {"9", XK_9, '9'},
      {"BackSpace", XK_BackSpace, 0x08},
      {"Tab", XK_Tab, 0x09},
      {"Shift+Tab", XK_ISO_Left_Tab, 0x09},
      {"Return", XK_Return, 0x0D},
      {"keypad Enter", XK_KP_Enter, 0x0D},
      {"Escape", XK_Escape, 0x1B},
      {"space", XK_space, 0x20},
      {"Left", XK_Left, 0x25},
      {"Up", XK_Up, 0x26},
      {"Right", XK_Right, 0x27},
      {"Down", XK_Down, 0x28},
      {"Delete", XK_Delete, 0x2E},
      {"F1", XK_F1, 0x70},
      {"F12", XK_F12, 0x7B},
      {"left Shift", XK_Shift_L, 0x10},
      {"right Shift", XK_Shift_R, 0x10},
      {"right Control", XK_Control_R, 0x11},
      {"left Alt", XK_Alt_L, 0x12},
      {"Meta", XK_Meta_L, 0x12},
      {"Menu", XK_Menu, 0x5D},
      // Keys without a code of the layer: only their text, if any, reaches it.
      {"F13", XK_F13, 0},
      {"keypad 1", XK_KP_1, 0},
      {"e acute", XK_eacute, 0},
      {"Super", XK_Super_L, 0},
      {"no symbol", NoSymbol, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(keyCodeOf(row.keysym), row.vk);
  }
}

TEST(KeyTable, CharacterIsTheTypedLatin1ByteElseTheKeysymsCodePoint) {
  struct Row {
    const char* name;
    std::string_view latin1;  // what XLookupString wrote
    KeySym typed;             // the keysym it looked up
    std::uint32_t character;
  };
  const Row rows[] = {
      {"a", "a", XK_a, 'a'},
      {"Shift+a", "A", XK_A, 'A'},
      {"Ctrl+c", "\x03", XK_c, 0x03},
      {"Return", "\r", XK_Return, 0x0D},
      {"e acute, above 0x7F", "\xE9", XK_eacute, 0xE9},
      {"Unicode keysym U+20AC, beyond Latin-1", "", 0x010020AC, 0x20AC},
      {"Left, no text", "", XK_Left, 0},
      {"F1, no text", "", XK_F1, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(characterOf(row.latin1, row.typed), row.character);
  }
}

TEST(KeyTable, StateBecomesModifierBits) {
  struct Row {
    const char* name;
    unsigned state;
    std::uint32_t modifiers;
  };
  const Row rows[] = {
      {"Shift", ShiftMask, display::ModShift},
      {"Control", ControlMask, display::ModControl},
      {"Alt", Mod1Mask, display::ModAlt},
      {"button 1", Button1Mask, display::ModLeftButton},
      {"button 2 is the middle one", Button2Mask, display::ModMiddleButton},
      {"button 3 is the right one", Button3Mask, display::ModRightButton},
      {"Caps Lock, Num Lock and Super carry nothing", LockMask | Mod2Mask | Mod4Mask, 0},
      {"Shift+Control with button 1", ShiftMask | ControlMask | Button1Mask,
       display::ModShift | display::ModControl | display::ModLeftButton},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(modifiersOf(row.state), row.modifiers);
  }
}

}  // namespace
