// The controls' own calls, which are not Win32: the dialog manager and the MFC core register the
// classes and map a template's class atoms through them. The program does not include this header.
#pragma once

#include "platform/win32/controls/controls.h"

namespace platform::controls {

// Registers Button, Static and tooltips_class32 unless they are registered already (the layer's
// classes are forgotten when a test resets the thread, so every creator calls this first).
void EnsureControlClasses();

// The class a dialog template's control names: atoms 0x80 Button and 0x82 Static, or a name.
// Returns the registered name to create (nullptr for an atom this layer does not provide).
LPCSTR ControlClassForAtom(WORD atom);

}  // namespace platform::controls
