#include "platform/display/x11/XErrors.h"

#include <atomic>

#include "platform/display/x11/XlibHeaders.h"

namespace platform::display::x11::detail {

namespace {

std::atomic<int> g_lastErrorCode{0};

int recordXError(Display*, XErrorEvent* error) {
  g_lastErrorCode = error->error_code;
  return 0;
}

}  // namespace

void installErrorRecorder() { XSetErrorHandler(recordXError); }

void forgetLastXError() { g_lastErrorCode = 0; }

int lastXErrorCode() { return g_lastErrorCode; }

}  // namespace platform::display::x11::detail
