// Xlib stays out of the test's own file, whose platform headers its macros would clash with.
#pragma once

namespace e2e {

// From now on an X request that fails (a window that is just going away) fails quietly.
void IgnoreXErrors();

}  // namespace e2e
