// The Win32 subset of the layer, as one include (what <windows.h> is to a Windows program).
#pragma once

#include "platform/win32/windef.h"
#include "platform/win32/winerror.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/shell/shell.h"
#include "platform/win32/dnsapi/dnsapi.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/user.h"
#include "platform/win32/controls/controls.h"
#include "platform/win32/dialogs/dialogs.h"
#include "platform/win32/winhttp/winhttp.h"
#include "platform/win32/resources/resources.h"
