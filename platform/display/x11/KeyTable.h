// The key table: X keysyms to the interface's key codes (the numbers of the Windows virtual keys),
// the character a key typed, and X's key and button state to the interface's modifier bits. Plain
// functions of their arguments, kept apart from the event translation that reads them from the
// server, so that the table can be checked without one.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/display/display.h"

namespace platform::display::x11::detail {

// The key code for an unshifted keysym (an X KeySym); 0 for keys the window layer has no code for
// (their typed text is still reported).
KeyCode keyCodeOf(unsigned long keysym);

// The Unicode character a key typed, from what XLookupString made of it: its text in Latin-1
// (control characters included, as Windows' WM_CHAR has them), else the keysym it looked up, which
// carries the code point of characters beyond Latin-1. 0 when the key typed nothing.
std::uint32_t characterOf(std::string_view latin1, unsigned long typedKeysym);

// The Modifier bits of the state an X key, button or pointer event carries.
std::uint32_t modifiersOf(unsigned state);

}  // namespace platform::display::x11::detail
