// Xlib for the backend's own sources. X.h defines FocusIn, FocusOut, Expose and CursorShape, among
// others, as macros, which would rename the interface's event kinds and cursor shapes wherever they
// are spelt after it. The names the backend uses get spellings of their own here, before Xlib's
// headers come in; the backend's sources include Xlib only through this header, after the layer's
// headers that use those names.
#pragma once

#include "platform/display/display.h"

namespace platform::display::x11::detail {

constexpr EventKind kMouseMove = EventKind::MouseMove;
constexpr EventKind kButtonDown = EventKind::ButtonDown;
constexpr EventKind kButtonUp = EventKind::ButtonUp;
constexpr EventKind kWheel = EventKind::Wheel;
constexpr EventKind kPointerLeft = EventKind::PointerLeft;
constexpr EventKind kKeyDown = EventKind::KeyDown;
constexpr EventKind kKeyUp = EventKind::KeyUp;
constexpr EventKind kFocusIn = EventKind::FocusIn;
constexpr EventKind kFocusOut = EventKind::FocusOut;
constexpr EventKind kCloseRequest = EventKind::CloseRequest;
constexpr EventKind kExpose = EventKind::Expose;
constexpr EventKind kIconified = EventKind::Iconified;
constexpr EventKind kRestored = EventKind::Restored;
constexpr EventKind kConfigured = EventKind::Configured;
constexpr EventKind kKeyboardState = EventKind::KeyboardState;
using Shape = CursorShape;

}  // namespace platform::display::x11::detail

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XShm.h>
#include <X11/keysym.h>
