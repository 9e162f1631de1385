// The shade generator: textured backgrounds in the system's button colours. A picture is an 8-bit
// CShadeDib whose 256-colour palette runs from the button shadow through the button face to the
// button highlight; a style lays the palette indices out and sprinkles them with noise from rand,
// drawn afresh on every call. The main dialog uses Barrel, the About dialog and the shade buttons
// Cushion.
#pragma once

#include "controls/ShadeDib.h"

enum ShadeStyle : int {
  Grain = 0,            // flat mid-tone noise; also every value outside 1 to 8
  Diagonal = 1,         // light top-left to dark bottom-right
  Vertical = 2,         // light top row to dark bottom row
  Horizontal = 3,       // light left column to dark right column
  VerticalBevel = 4,    // cubic ramp top to bottom: flat middle, steep edges
  HorizontalBevel = 5,  // cubic ramp left to right
  Cushion = 6,          // both cubic ramps: light top-left corner, dark bottom-right corner
  Barrel = 7,           // softer vertical ramp with a light left band and a dark right band
  Brushed = 8,          // 200 random diagonal strokes over a diagonal ramp
};

// Recreates the surface as an 8-bit picture of width x height in the given style. A surface that
// cannot be allocated is left without an image.
void RenderShade(CShadeDib& dib, ShadeStyle style, int nWidth, int nHeight);

// The pieces of RenderShade, for pictures that need them separately (the shade buttons keep some
// surfaces untinted): the palette ramp from shadow (entry 0) through face to highlight (entry 255),
// and the pixels of a style for the surface's own size, drawing the same noise in the same order.
void WriteShadePalette(CShadeDib& dib, COLORREF highlight, COLORREF face, COLORREF shadow);
void FillShadePixels(CShadeDib& dib, ShadeStyle style);
