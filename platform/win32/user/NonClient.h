// The non-client area the layer draws itself: frame thickness, caption layout, hit-testing, the
// frame painter and the caption's mouse loops (close and minimize boxes, dragging). Windows 10 look:
// a white caption with the title, minimize and close glyphs, and a 1-pixel border.
#pragma once

#include "platform/win32/user/user.h"

namespace platform::user::detail {

// The default WM_NCHITTEST answer for a screen point.
LRESULT nonClientHitTest(HWND hwnd, POINT screen);

// The default WM_NCPAINT: draws the frame, caption and border of the window.
void paintFrame(HWND hwnd);

// Follows a press on a caption box until the button comes up; true when it came up over the
// same box (the box then acts).
bool trackCaptionButton(HWND hwnd, LRESULT hit);

// Moves the window until the move is accepted: a drag ends when the button comes up; a move
// from the keyboard (the window menu's Move) takes the arrows and the pointer and ends with Enter
// or a click. Escape puts the window back in both.
void moveLoop(HWND hwnd, bool byKeyboard);

// The default WM_NCMOUSEMOVE (and, with HTNOWHERE, WM_NCMOUSELEAVE): lights the caption box under
// the pointer, as Windows 10 does, until the pointer leaves it.
void hoverCaptionBox(HWND hwnd, LRESULT hit);

}  // namespace platform::user::detail
