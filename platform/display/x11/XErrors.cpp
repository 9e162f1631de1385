#include "platform/display/x11/XErrors.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "platform/display/x11/XlibHeaders.h"

namespace platform::display::x11::detail {

namespace {

std::atomic<int> g_lastErrorCode{0};

int recordXError(Display*, XErrorEvent* error) {
  g_lastErrorCode = error->error_code;
  return 0;
}

// The connection is gone: the X server ended (a Wayland session's XWayland ends with its
// compositor) or dropped it. Xlib's own handler calls exit(), whose clean-up waits for the window
// layer's lock that the message loop noticing the loss holds, so the program would hang for good
// instead of ending. It ends at once, with the status and much the words Xlib's handler gives.
[[noreturn]] int connectionLost(Display* display) {
  std::fprintf(stderr, "X connection to %s broken (explicit kill or server shutdown).\n",
               DisplayString(display));
  std::fflush(nullptr);
  ::_exit(1);
}

}  // namespace

void installErrorRecorder() {
  XSetErrorHandler(recordXError);
  XSetIOErrorHandler(connectionLost);
}

void forgetLastXError() { g_lastErrorCode = 0; }

int lastXErrorCode() { return g_lastErrorCode; }

}  // namespace platform::display::x11::detail
