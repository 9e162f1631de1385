// The shell32 subset of the layer: ShellExecuteA with the "open" verb, which hands web pages to
// the desktop's opener (xdg-open), and IsUserAnAdmin. The layer's own side of it, which the program never
// sees, is in shell_testing.h.
#pragma once

#include "platform/win32/windef.h"

// ShellExecute results at or below 32 are errors.
inline constexpr int SE_ERR_FNF = 2;
inline constexpr int SE_ERR_PNF = 3;
inline constexpr int SE_ERR_ACCESSDENIED = 5;
inline constexpr int SE_ERR_OOM = 8;
inline constexpr int SE_ERR_NOASSOC = 31;

// "open" (or no verb) with a URL starts xdg-open with the URL as its one argument, through
// fork/exec without a shell, and does not wait for the browser. As Windows does after its other
// interpretations fail, a scheme-less address that begins with "www." gets "http://"; another
// scheme-less name opens only when it names an existing file. When the program runs as root on
// behalf of a user (PKEXEC_UID or SUDO_UID), the page opens as that user, never as root.
// lpParameters, lpDirectory and nShowCmd mean nothing to a web page and are not passed on.
// Returns a value above 32 on success, otherwise SE_ERR_FNF, SE_ERR_ACCESSDENIED, SE_ERR_OOM or
// SE_ERR_NOASSOC (an unknown verb, or no opener installed).
HINSTANCE ShellExecuteA(HWND hwnd, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR lpParameters, LPCSTR lpDirectory,
                        INT nShowCmd);
inline HINSTANCE ShellExecute(HWND hwnd, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR lpParameters,
                              LPCSTR lpDirectory, INT nShowCmd) {
  return ShellExecuteA(hwnd, lpOperation, lpFile, lpParameters, lpDirectory, nShowCmd);
}

// TRUE when the process runs with administrator rights (Windows: an elevated token of the
// Administrators group). Here: when it runs as root, the only user that may change the system's files.
BOOL IsUserAnAdmin();
