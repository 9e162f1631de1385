#include "controls/ScreenScale.h"

int GetScreenDpi() {
  HDC hdc = ::GetDC(nullptr);
  const int nDpi = ::GetDeviceCaps(hdc, LOGPIXELSY);
  ::ReleaseDC(nullptr, hdc);
  return nDpi;
}

int ScaleToScreen(int nPixelsAt96) { return ::MulDiv(nPixelsAt96, GetScreenDpi(), 96); }
