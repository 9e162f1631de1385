// The dialog manager of the Win32 subset: dialogs from DIALOGEX templates in memory, their modal
// loop, keyboard interface (IsDialogMessage) and default processing (DefDlgProc); the window menu
// with its popup; and MessageBox. Names, signatures and values are those of the Win32 API.
#pragma once

#include "platform/win32/controls/controls.h"
#include "platform/win32/styles.h"
#include "platform/win32/user/user.h"

// Default push button messages.
inline constexpr UINT DM_GETDEFID = WM_USER + 0;
// The number is private to dialog windows: TTM_ACTIVATE is also WM_USER + 1, so the class of the
// receiving window decides what it means.
inline constexpr UINT DM_SETDEFID = WM_USER + 1;
// Sits in the high word of the DM_GETDEFID result, above the button's ID: ID 1 comes back as
// 0x534B0001. Take the low word before using the ID.
inline constexpr WORD DC_HASDEFID = 0x534B;

// WM_ENTERIDLE wParam: what runs the idle loop.
inline constexpr WPARAM MSGF_DIALOGBOX = 0;
inline constexpr WPARAM MSGF_MENU = 2;

using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

// The classic template header. Extended templates (dlgVer 1, signature 0xFFFF) are passed through
// the same pointer type, as on Windows.
#pragma pack(push, 2)
struct DLGTEMPLATE {
  // An extended template starts with the WORDs 1 and 0xFFFF, so on a little-endian machine this
  // field reads 0xFFFF0001 for one; check for that before reading the fields below. Packing to 2
  // bytes keeps the header at 18 bytes (4 + 4 + 5 * 2); natural alignment would pad it to 20 and
  // misplace the data that follows.
  DWORD style;
  DWORD dwExtendedStyle;
  WORD cdit;
  short x;
  short y;
  short cx;
  short cy;
};
#pragma pack(pop)
using LPCDLGTEMPLATEA = const DLGTEMPLATE*;
using LPCDLGTEMPLATE = LPCDLGTEMPLATEA;

// Creates a modeless dialog and returns at once, so the caller's own message loop has to pass
// messages through IsDialogMessage for the keyboard interface to work. Such a dialog is closed
// with DestroyWindow; EndDialog belongs to the modal call below.
HWND CreateDialogIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND owner,
                                DLGPROC dialogProc, LPARAM initParam);
// Returns only after the dialog procedure has called EndDialog, whose result becomes the return
// value. Since -1 reports a failure to create the dialog, avoid it as a result of your own.
INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND owner,
                                DLGPROC dialogProc, LPARAM initParam);
BOOL EndDialog(HWND dialog, INT_PTR result);
// Calls the dialog's own DLGPROC first, so calling it from inside that procedure recurses.
LRESULT DefDlgProcA(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL IsDialogMessageA(HWND dialog, LPMSG msg);
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);
// Converts dialog units to pixels with the dialog's own font: x by a quarter of the base width, y
// by an eighth of the base height. With base units of 8 by 16, a 50 by 14 button becomes 100 by 28
// pixels.
BOOL MapDialogRect(HWND dialog, LPRECT rect);
LONG GetDialogBaseUnits();
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
UINT GetDlgItemTextA(HWND dialog, int id, LPSTR text, int maxCount);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);

inline HWND CreateDialogIndirectParam(HINSTANCE i, LPCDLGTEMPLATEA t, HWND o, DLGPROC p, LPARAM l) {
  return CreateDialogIndirectParamA(i, t, o, p, l);
}
inline INT_PTR DialogBoxIndirectParam(HINSTANCE i, LPCDLGTEMPLATEA t, HWND o, DLGPROC p, LPARAM l) {
  return DialogBoxIndirectParamA(i, t, o, p, l);
}
inline LRESULT DefDlgProc(HWND d, UINT m, WPARAM w, LPARAM l) { return DefDlgProcA(d, m, w, l); }
inline BOOL IsDialogMessage(HWND d, LPMSG m) { return IsDialogMessageA(d, m); }
inline LRESULT SendDlgItemMessage(HWND d, int id, UINT m, WPARAM w, LPARAM l) {
  return SendDlgItemMessageA(d, id, m, w, l);
}
inline BOOL SetDlgItemText(HWND d, int id, LPCSTR t) { return SetDlgItemTextA(d, id, t); }
inline UINT GetDlgItemText(HWND d, int id, LPSTR t, int n) { return GetDlgItemTextA(d, id, t, n); }

// ---------------------------------------------------------------------------------------------
// Menus: the window menu and popup menus.

inline constexpr UINT MF_STRING = 0x0000;
// Flags of value 0 can't be tested with &. An item is enabled when its state has neither MF_GRAYED
// nor MF_DISABLED set.
inline constexpr UINT MF_ENABLED = 0x0000;
inline constexpr UINT MF_BYCOMMAND = 0x0000;
inline constexpr UINT MF_UNCHECKED = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_DISABLED = 0x0002;
inline constexpr UINT MF_CHECKED = 0x0008;
inline constexpr UINT MF_POPUP = 0x0010;
inline constexpr UINT MF_BYPOSITION = 0x0400;
inline constexpr UINT MF_SEPARATOR = 0x0800;

// TrackPopupMenu flags (alignment to the point, and returning the choice instead of posting it).
inline constexpr UINT TPM_LEFTALIGN = 0x0000;
inline constexpr UINT TPM_TOPALIGN = 0x0000;
inline constexpr UINT TPM_RIGHTALIGN = 0x0008;
inline constexpr UINT TPM_BOTTOMALIGN = 0x0020;
inline constexpr UINT TPM_NONOTIFY = 0x0080;
inline constexpr UINT TPM_RETURNCMD = 0x0100;

HMENU GetSystemMenu(HWND hwnd, BOOL revert);
HMENU CreatePopupMenu();
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
// With MF_POPUP, idNewItem carries the submenu's HMENU instead of a command ID, which is why it is
// pointer-sized.
BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR idNewItem, LPCSTR newItem);
UINT EnableMenuItem(HMENU menu, UINT item, UINT enable);
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
int GetMenuItemCount(HMENU menu);
UINT GetMenuItemID(HMENU menu, int position);
int GetMenuStringA(HMENU menu, UINT item, LPSTR text, int maxCount, UINT flags);
// With TPM_RETURNCMD the BOOL holds the chosen command ID, and 0 when nothing was chosen, so never
// compare it with TRUE.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND hwnd, const RECT* ignored);

inline BOOL AppendMenu(HMENU m, UINT f, UINT_PTR id, LPCSTR t) { return AppendMenuA(m, f, id, t); }
inline int GetMenuString(HMENU m, UINT i, LPSTR t, int n, UINT f) { return GetMenuStringA(m, i, t, n, f); }

// ---------------------------------------------------------------------------------------------
// Message boxes.

inline constexpr UINT MB_OK = 0x00000000;
inline constexpr UINT MB_OKCANCEL = 0x00000001;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
inline constexpr UINT MB_YESNOCANCEL = 0x00000003;
inline constexpr UINT MB_YESNO = 0x00000004;
inline constexpr UINT MB_RETRYCANCEL = 0x00000005;
// The icon is a number in bits 4 to 7, not a set of flags: MB_ICONEXCLAMATION (0x30) contains the
// bits of both MB_ICONHAND and MB_ICONQUESTION. Compare type & 0xF0 as a whole; the button set in
// the low four bits works the same way.
inline constexpr UINT MB_ICONHAND = 0x00000010;
inline constexpr UINT MB_ICONERROR = MB_ICONHAND;
inline constexpr UINT MB_ICONSTOP = MB_ICONHAND;
inline constexpr UINT MB_ICONQUESTION = 0x00000020;
inline constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
inline constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
inline constexpr UINT MB_ICONASTERISK = 0x00000040;
inline constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
inline constexpr UINT MB_SYSTEMMODAL = 0x00001000;
inline constexpr UINT MB_TASKMODAL = 0x00002000;
inline constexpr UINT MB_SETFOREGROUND = 0x00010000;
inline constexpr UINT MB_TOPMOST = 0x00040000;

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
// As a function rather than a macro, the plain name leaves members such as CWnd::MessageBox alone.
// Inside CWnd the member hides it, so the global one needs the :: prefix there.
inline int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  return MessageBoxA(owner, text, caption, type);
}
