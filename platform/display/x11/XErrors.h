// X errors on the backend's connection. Xlib's default handler ends the program, but errors of
// requests that race with the server (focusing a window that was just unmapped, a grab on a window
// not yet viewable) must not. The backend's handler only keeps the error's code, for the one
// request whose failure does matter to it: attaching shared memory (SharedImage).
#pragma once

namespace platform::display::x11::detail {

// Installs the handler that records errors, and the one that ends the program at once when the
// connection is lost. Xlib's handlers serve every connection of the process.
void installErrorRecorder();

// Forget the last error before a request whose failure is checked, then sync and read it.
void forgetLastXError();
int lastXErrorCode();

}  // namespace platform::display::x11::detail
