// The one include of the program: the Win32 and MFC subset that the layer provides on Linux.
// Built against the real MFC, this file would reduce to <afxwin.h> and friends.
#pragma once

#include "platform/mfc/afxwin.h"
#include "platform/win32/windows.h"
// Last, so that the runtime's rand, srand and _stricmp replace the C library's in the program's
// code and nowhere else: the program sees the one generator its shades are drawn from.
#include "platform/win32/crt/crt.h"
