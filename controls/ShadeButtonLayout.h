// Where the shade button puts its icon, its caption and its dotted focus frame. Pure arithmetic
// on rectangles, kept apart from the window so that the numbers can be checked on their own.
#pragma once

#include "platform/win32/windows.h"

// Icon placement: BS_LEFT puts the icon left of the caption; every other request (BS_RIGHT
// included) centres the icon with the caption below it.
int ShadeIconPlacement(int nRequested);

// The icon box in client coordinates for an icon whose hot spot is (xHotspot, yHotspot); icons
// have their hot spot at the centre, so the icon is twice the hot spot wide and high. A left icon
// sits nMargin + nLeftIndent from the left edge; a centred one at the middle of the window.
// Either is centred vertically, but never pushed above the top edge.
RECT ShadeIconBox(DWORD xHotspot, DWORD yHotspot, int nPlacement, int nLeftIndent, int nMargin, int nWindowWidth,
                  int nWindowHeight);

// The caption box for the item rectangle: inset nMargin + 2 from the left and right edges, and
// moved off the icon when there is one (right of a left icon, below a centred one).
RECT ShadeCaptionBox(const RECT& rcItem, int nMargin, bool bHasIcon, int nPlacement, const RECT& rcIconBox);

// The two dotted lines of the focus frame: the horizontal one spans the width less both margins
// and one pixel, the vertical one the height less both margins; neither is ever empty.
SIZE ShadeFocusLineHSize(int nWindowWidth, int nMargin);
SIZE ShadeFocusLineVSize(int nWindowHeight, int nMargin);

// Where the four lines of the focus frame go for the rectangle rc (the item rectangle as drawn,
// possibly already inset by a default-button edge): the frame lies nMargin inside it. False when
// the margin is 0 or less, which means no focus frame.
struct ShadeFocusFrame {
  POINT top;
  POINT bottom;
  POINT left;
  POINT right;
};
bool ShadeFocusFramePlace(const RECT& rc, int nMargin, ShadeFocusFrame* pFrame);
