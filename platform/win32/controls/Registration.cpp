// Registration of the standard control classes, done on first use as user32 and comctl32 have
// them ready before a program creates its first window.
#include <cstring>

#include "platform/win32/controls/ControlState.h"
#include "platform/win32/controls/controls_internal.h"

namespace platform::controls {

void EnsureControlClasses() {
  WNDCLASSA existing;
  if (!GetClassInfoA(nullptr, WC_BUTTONA, &existing)) detail::registerButtonClass();
  if (!GetClassInfoA(nullptr, WC_STATICA, &existing)) detail::registerStaticClass();
  if (!GetClassInfoA(nullptr, TOOLTIPS_CLASSA, &existing)) detail::registerTooltipClass();
}

LPCSTR ControlClassForAtom(WORD atom) {
  switch (atom) {
    case 0x0080: return WC_BUTTONA;
    case 0x0082: return WC_STATICA;
    default: return nullptr;
  }
}

}  // namespace platform::controls

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
  if (!init || init->dwSize != sizeof(INITCOMMONCONTROLSEX)) return FALSE;
  platform::controls::EnsureControlClasses();
  return TRUE;
}

void InitCommonControls() { platform::controls::EnsureControlClasses(); }
