// The program's own pixel sizes (its fonts' heights, the banner picture, the tips' wrap width) are
// drawn for a 96 DPI screen. The program declares itself DPI-aware, so on a scaled screen it scales
// them itself, as the system scales its dialog units.
#pragma once

#include "platform/mfc.h"

// The screen's logical resolution, in dots per inch (96 on an unscaled screen).
int GetScreenDpi();

// A length drawn for 96 DPI, at the screen's resolution.
int ScaleToScreen(int nPixelsAt96);

// From this resolution on the dialogs show their pictures drawn for 192 DPI, shrunk to the size.
inline constexpr int kSharpPictureDpi = 144;
