#include "dialogs/ShadedBackground.h"

void PaintShadedBackground(CDC& dc, CShadeDib& dib, ShadeStyle style, int w, int h) {
  RenderShade(dib, style, w, h);
  CDC memDC;
  memDC.CreateCompatibleDC(&dc);
  CBitmap bmpOffscreen;
  bmpOffscreen.CreateCompatibleBitmap(&dc, w, h);
  CBitmap* pOldBitmap = memDC.SelectObject(&bmpOffscreen);
  dib.DrawAt(memDC.GetSafeHdc(), 0, 0);
  dc.BitBlt(0, 0, w, h, &memDC, 0, 0, SRCCOPY);
  // The memory context gets its own bitmap back before both go, the off-screen bitmap first.
  memDC.SelectObject(pOldBitmap);
}
