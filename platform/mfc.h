// The one include of the program: the Win32 and MFC subset that the layer provides on Linux.
// Built against the real MFC, this file would reduce to <afxwin.h> and friends.
#pragma once

#include "platform/win32/windows.h"
#include "platform/mfc/afxwin.h"
