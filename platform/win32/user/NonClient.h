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

// Moves the window with the mouse until the button comes up (Escape puts it back).
void moveLoop(HWND hwnd);

// The default WM_NCMOUSEMOVE (and, with HTNOWHERE, WM_NCMOUSELEAVE): lights the caption box under
// the pointer, as Windows 10 does, until the pointer leaves it.
void hoverCaptionBox(HWND hwnd, LRESULT hit);

}  // namespace platform::user::detail
