// The dialogs' own backgrounds: a shaded picture of the whole client area, rendered afresh at every
// paint and put on the screen through an off-screen bitmap in one copy, so that nothing flickers.
#pragma once

#include "controls/ShadeDib.h"
#include "controls/ShadeRender.h"
#include "platform/mfc.h"

// Renders `dib` in `style` at w x h and copies it to the paint context at (0, 0); the paint's
// clipping limits the copy to what needs painting. A surface that cannot be allocated leaves the
// blank off-screen bitmap to be copied.
void PaintShadedBackground(CDC& dc, CShadeDib& dib, ShadeStyle style, int w, int h);
