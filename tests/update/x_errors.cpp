#include "x_errors.h"

#include <X11/Xlib.h>

namespace e2e {

void IgnoreXErrors() {
  // Xlib's default handler ends the process; a window looked at just as its program ends is no
  // reason for that.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
}

}  // namespace e2e
