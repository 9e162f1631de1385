// Small wrappers of system services for the block command and the help button.
#pragma once

#include "app/ProductInfo.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/shell/shell.h"

// The product's help page; the main dialog's download link points there too.
inline constexpr char HELP_PAGE_URL[] = "http://" MAKER_HOST PRODUCT_PAGE_PATH;

// TRUE when lpszPath names an existing file, not a folder, whose read-only attribute is set.
BOOL IsFileReadOnly(LPCSTR lpszPath);

// Sets (bReadOnly TRUE) or clears the read-only attribute of a file, keeping its other
// attributes. FALSE for a missing path, a folder, or a refused change.
BOOL SetFileReadOnly(LPCSTR lpszPath, BOOL bReadOnly);

// Opens the help page in whatever program the desktop has for web pages.
HINSTANCE LaunchInternetExplorer();
