// The window half of the Win32 subset: window classes and windows, messages and message loops,
// timers, painting, mouse and keyboard input, focus, capture and cursors. Names, signatures and
// values are those of the Win32 API; the narrow (A) functions also go by their plain names, as in an
// ANSI build. The layer's own calls, which the program never sees, are in user_internal.h.
#pragma once

#include "platform/win32/styles.h"
#include "platform/win32/user/rect.h"
#include "platform/win32/windef.h"
#include "platform/win32/winerror.h"

// ---------------------------------------------------------------------------------------------
// Window messages

inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_MOVE = 0x0003;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_ENABLE = 0x000A;
inline constexpr UINT WM_SETREDRAW = 0x000B;
inline constexpr UINT WM_SETTEXT = 0x000C;
inline constexpr UINT WM_GETTEXT = 0x000D;
inline constexpr UINT WM_GETTEXTLENGTH = 0x000E;
// On Windows this message comes from a pending update region rather than from a queue entry. A
// handler that neither validates the area nor calls BeginPaint leaves the region pending, so the
// message comes straight back.
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
// Ends the message loop: GetMessageA returns 0 when it takes this one out. It has no target
// window, so it is handled in the loop and not in a window procedure.
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_ERASEBKGND = 0x0014;
inline constexpr UINT WM_SYSCOLORCHANGE = 0x0015;
inline constexpr UINT WM_SHOWWINDOW = 0x0018;
inline constexpr UINT WM_ACTIVATEAPP = 0x001C;
inline constexpr UINT WM_CANCELMODE = 0x001F;
inline constexpr UINT WM_SETCURSOR = 0x0020;
inline constexpr UINT WM_MOUSEACTIVATE = 0x0021;
inline constexpr UINT WM_GETMINMAXINFO = 0x0024;
inline constexpr UINT WM_ICONERASEBKGND = 0x0027;
inline constexpr UINT WM_NEXTDLGCTL = 0x0028;
inline constexpr UINT WM_DRAWITEM = 0x002B;
inline constexpr UINT WM_MEASUREITEM = 0x002C;
inline constexpr UINT WM_SETFONT = 0x0030;
inline constexpr UINT WM_GETFONT = 0x0031;
inline constexpr UINT WM_QUERYDRAGICON = 0x0037;
inline constexpr UINT WM_WINDOWPOSCHANGING = 0x0046;
inline constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
inline constexpr UINT WM_NOTIFY = 0x004E;
inline constexpr UINT WM_CONTEXTMENU = 0x007B;
inline constexpr UINT WM_STYLECHANGING = 0x007C;
inline constexpr UINT WM_STYLECHANGED = 0x007D;
inline constexpr UINT WM_GETICON = 0x007F;
inline constexpr UINT WM_SETICON = 0x0080;
// Arrives before WM_CREATE, and a FALSE result makes the creation fail. It is the usual place to
// tie an object to its window, because lParam already points to the CREATESTRUCTA.
inline constexpr UINT WM_NCCREATE = 0x0081;
// Comes after WM_DESTROY, once the children are gone. Per-window data is best released here, since
// messages can still arrive between the two.
inline constexpr UINT WM_NCDESTROY = 0x0082;
inline constexpr UINT WM_NCCALCSIZE = 0x0083;
inline constexpr UINT WM_NCHITTEST = 0x0084;
inline constexpr UINT WM_NCPAINT = 0x0085;
inline constexpr UINT WM_NCACTIVATE = 0x0086;
inline constexpr UINT WM_GETDLGCODE = 0x0087;
// The non-client mouse messages keep the order of the client ones: WM_LBUTTONDOWN is 0x0200 + 1
// and WM_NCLBUTTONDOWN is 0x00A0 + 1. Their wParam holds a hit-test code instead of MK_ flags, and
// their lParam holds screen coordinates.
inline constexpr UINT WM_NCMOUSEMOVE = 0x00A0;
inline constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
inline constexpr UINT WM_NCLBUTTONUP = 0x00A2;
inline constexpr UINT WM_NCLBUTTONDBLCLK = 0x00A3;
inline constexpr UINT WM_NCRBUTTONDOWN = 0x00A4;
inline constexpr UINT WM_NCRBUTTONUP = 0x00A5;
inline constexpr UINT WM_NCRBUTTONDBLCLK = 0x00A6;
inline constexpr UINT WM_NCMBUTTONDOWN = 0x00A7;
inline constexpr UINT WM_NCMBUTTONUP = 0x00A8;
inline constexpr UINT WM_NCMBUTTONDBLCLK = 0x00A9;
// A range bound with the same value as WM_KEYDOWN, so the two cannot both be case labels in one
// switch. With WM_KEYLAST it forms a filter range for GetMessageA or PeekMessageA.
inline constexpr UINT WM_KEYFIRST = 0x0100;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_DEADCHAR = 0x0103;
inline constexpr UINT WM_SYSKEYDOWN = 0x0104;
inline constexpr UINT WM_SYSKEYUP = 0x0105;
inline constexpr UINT WM_SYSCHAR = 0x0106;
inline constexpr UINT WM_SYSDEADCHAR = 0x0107;
inline constexpr UINT WM_KEYLAST = 0x0109;
inline constexpr UINT WM_INITDIALOG = 0x0110;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_SYSCOMMAND = 0x0112;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_HSCROLL = 0x0114;
inline constexpr UINT WM_VSCROLL = 0x0115;
inline constexpr UINT WM_INITMENU = 0x0116;
inline constexpr UINT WM_INITMENUPOPUP = 0x0117;
inline constexpr UINT WM_MENUSELECT = 0x011F;
inline constexpr UINT WM_MENUCHAR = 0x0120;
inline constexpr UINT WM_ENTERIDLE = 0x0121;
inline constexpr UINT WM_CHANGEUISTATE = 0x0127;
inline constexpr UINT WM_UPDATEUISTATE = 0x0128;
inline constexpr UINT WM_QUERYUISTATE = 0x0129;
// The seven WM_CTLCOLOR messages run in the same order as the CTLCOLOR_ kinds, so message -
// WM_CTLCOLORMSGBOX gives the kind: 0x0138 - 0x0132 = 6, which is CTLCOLOR_STATIC. Inserting or
// reordering a value in either list would break that.
inline constexpr UINT WM_CTLCOLORMSGBOX = 0x0132;
inline constexpr UINT WM_CTLCOLOREDIT = 0x0133;
inline constexpr UINT WM_CTLCOLORLISTBOX = 0x0134;
inline constexpr UINT WM_CTLCOLORBTN = 0x0135;
inline constexpr UINT WM_CTLCOLORDLG = 0x0136;
inline constexpr UINT WM_CTLCOLORSCROLLBAR = 0x0137;
inline constexpr UINT WM_CTLCOLORSTATIC = 0x0138;
// Lower bound of the client mouse messages, equal to WM_MOUSEMOVE. The range up to WM_MOUSELAST
// leaves out the WM_NC mouse messages, which lie at 0x00A0 and above, and WM_MOUSELEAVE at 0x02A3.
inline constexpr UINT WM_MOUSEFIRST = 0x0200;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
inline constexpr UINT WM_MBUTTONDOWN = 0x0207;
inline constexpr UINT WM_MBUTTONUP = 0x0208;
inline constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
// Unlike the client button messages, this one carries screen coordinates in lParam, so they need
// ScreenToClient before they are compared with client positions.
inline constexpr UINT WM_MOUSEWHEEL = 0x020A;
inline constexpr UINT WM_MOUSELAST = 0x020E;
inline constexpr UINT WM_PARENTNOTIFY = 0x0210;
inline constexpr UINT WM_ENTERMENULOOP = 0x0211;
inline constexpr UINT WM_EXITMENULOOP = 0x0212;
// Goes to the window that loses the capture, also when that window called ReleaseCapture itself.
// Drag code that cleans up here must therefore expect to be entered from within its own
// ReleaseCapture call.
inline constexpr UINT WM_CAPTURECHANGED = 0x0215;
inline constexpr UINT WM_MOVING = 0x0216;
inline constexpr UINT WM_ENTERSIZEMOVE = 0x0231;
inline constexpr UINT WM_EXITSIZEMOVE = 0x0232;
inline constexpr UINT WM_NCMOUSEHOVER = 0x02A0;
inline constexpr UINT WM_MOUSEHOVER = 0x02A1;
inline constexpr UINT WM_NCMOUSELEAVE = 0x02A2;
// Comes only after a TrackMouseEvent request with TME_LEAVE, and one request gives one message.
// Hover code has to ask again when the mouse next moves over the window.
inline constexpr UINT WM_MOUSELEAVE = 0x02A3;
// Values from here up to 0x7FFF belong to the window class that defines them, so the same number
// can mean different things to two controls. Messages shared across a whole program start at
// WM_APP.
inline constexpr UINT WM_USER = 0x0400;
inline constexpr UINT WM_APP = 0x8000;

// WM_SIZE wParam.
inline constexpr WPARAM SIZE_RESTORED = 0;
inline constexpr WPARAM SIZE_MINIMIZED = 1;
inline constexpr WPARAM SIZE_MAXIMIZED = 2;
inline constexpr WPARAM SIZE_MAXSHOW = 3;
inline constexpr WPARAM SIZE_MAXHIDE = 4;

// WM_ACTIVATE LOWORD(wParam).
inline constexpr WORD WA_INACTIVE = 0;
inline constexpr WORD WA_ACTIVE = 1;
inline constexpr WORD WA_CLICKACTIVE = 2;

// WM_MOUSEACTIVATE results.
inline constexpr LRESULT MA_ACTIVATE = 1;
// The results ending in ANDEAT also discard the mouse message that caused the activation, so the
// click does not reach the window.
inline constexpr LRESULT MA_ACTIVATEANDEAT = 2;
inline constexpr LRESULT MA_NOACTIVATE = 3;
inline constexpr LRESULT MA_NOACTIVATEANDEAT = 4;

// WM_SETICON / WM_GETICON wParam.
inline constexpr WPARAM ICON_SMALL = 0;
inline constexpr WPARAM ICON_BIG = 1;

// WM_SHOWWINDOW lParam (why a window is shown or hidden; 0 = ShowWindow).
inline constexpr LPARAM SW_PARENTCLOSING = 1;
inline constexpr LPARAM SW_PARENTOPENING = 3;

// WM_GETDLGCODE results.
inline constexpr LRESULT DLGC_WANTARROWS = 0x0001;
inline constexpr LRESULT DLGC_WANTTAB = 0x0002;
inline constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
// Shares its bit with DLGC_WANTALLKEYS. A control can decide key by key, because the lParam of
// WM_GETDLGCODE points to the MSG in question, or is 0 for a general query.
inline constexpr LRESULT DLGC_WANTMESSAGE = 0x0004;
inline constexpr LRESULT DLGC_HASSETSEL = 0x0008;
inline constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
inline constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;
inline constexpr LRESULT DLGC_RADIOBUTTON = 0x0040;
inline constexpr LRESULT DLGC_WANTCHARS = 0x0080;
inline constexpr LRESULT DLGC_STATIC = 0x0100;
inline constexpr LRESULT DLGC_BUTTON = 0x2000;

// WM_CTLCOLOR kinds as MFC's OnCtlColor reports them (nCtlColor).
inline constexpr UINT CTLCOLOR_MSGBOX = 0;
inline constexpr UINT CTLCOLOR_EDIT = 1;
inline constexpr UINT CTLCOLOR_LISTBOX = 2;
inline constexpr UINT CTLCOLOR_BTN = 3;
inline constexpr UINT CTLCOLOR_DLG = 4;
inline constexpr UINT CTLCOLOR_SCROLLBAR = 5;
inline constexpr UINT CTLCOLOR_STATIC = 6;

// WM_CHANGEUISTATE / WM_UPDATEUISTATE: LOWORD(wParam) the action, HIWORD(wParam) the elements;
// WM_QUERYUISTATE answers the elements that are hidden.
inline constexpr WORD UIS_SET = 1;
inline constexpr WORD UIS_CLEAR = 2;
inline constexpr WORD UIS_INITIALIZE = 3;
// These elements are named for what they hide, so clearing one shows it. A wParam of 0x00010002
// holds UISF_HIDEFOCUS in the high word and UIS_CLEAR in the low word, and makes focus rectangles
// visible.
inline constexpr WORD UISF_HIDEFOCUS = 0x1;
inline constexpr WORD UISF_HIDEACCEL = 0x2;
inline constexpr WORD UISF_ACTIVE = 0x4;

// WM_SYSCOMMAND wParam (compare wParam & 0xFFF0; the low four bits are the system's).
inline constexpr WPARAM SC_SIZE = 0xF000;
// A drag of the caption can arrive as 0xF012; 0xF012 & 0xFFF0 gives 0xF010, which matches, whereas
// comparing the raw wParam would miss it.
inline constexpr WPARAM SC_MOVE = 0xF010;
inline constexpr WPARAM SC_MINIMIZE = 0xF020;
inline constexpr WPARAM SC_MAXIMIZE = 0xF030;
inline constexpr WPARAM SC_CLOSE = 0xF060;
inline constexpr WPARAM SC_MOUSEMENU = 0xF090;
inline constexpr WPARAM SC_KEYMENU = 0xF100;
inline constexpr WPARAM SC_RESTORE = 0xF120;
inline constexpr WPARAM SC_DEFAULT = 0xF160;
inline constexpr WPARAM SC_CONTEXTHELP = 0xF180;

// ---------------------------------------------------------------------------------------------
// Hit-test codes (WM_NCHITTEST results, WM_SETCURSOR LOWORD(lParam), WM_NC* mouse wParam)

inline constexpr LRESULT HTERROR = -2;
// Tells the system to go on looking in windows of the same thread that lie underneath. It is
// negative, so a hit-test result has to stay in a signed type.
inline constexpr LRESULT HTTRANSPARENT = -1;
inline constexpr LRESULT HTNOWHERE = 0;
inline constexpr LRESULT HTCLIENT = 1;
inline constexpr LRESULT HTCAPTION = 2;
inline constexpr LRESULT HTSYSMENU = 3;
inline constexpr LRESULT HTMENU = 5;
inline constexpr LRESULT HTMINBUTTON = 8;
inline constexpr LRESULT HTMAXBUTTON = 9;
// The sizing edges and corners occupy 10 to 17 without a gap, so a range test from HTLEFT to
// HTBOTTOMRIGHT covers the eight of them.
inline constexpr LRESULT HTLEFT = 10;
inline constexpr LRESULT HTRIGHT = 11;
inline constexpr LRESULT HTTOP = 12;
inline constexpr LRESULT HTTOPLEFT = 13;
inline constexpr LRESULT HTTOPRIGHT = 14;
inline constexpr LRESULT HTBOTTOM = 15;
inline constexpr LRESULT HTBOTTOMLEFT = 16;
inline constexpr LRESULT HTBOTTOMRIGHT = 17;
inline constexpr LRESULT HTBORDER = 18;
inline constexpr LRESULT HTCLOSE = 20;
// The same value as HTMINBUTTON, so a switch can name just one of the two; HTZOOM and HTMAXBUTTON
// are alike.
inline constexpr LRESULT HTREDUCE = HTMINBUTTON;
inline constexpr LRESULT HTZOOM = HTMAXBUTTON;

// ---------------------------------------------------------------------------------------------
// Mouse and keyboard

// Mouse message wParam flags.
inline constexpr WPARAM MK_LBUTTON = 0x0001;
inline constexpr WPARAM MK_RBUTTON = 0x0002;
inline constexpr WPARAM MK_SHIFT = 0x0004;
inline constexpr WPARAM MK_CONTROL = 0x0008;
inline constexpr WPARAM MK_MBUTTON = 0x0010;

// The distance for one wheel notch. Devices with a finer wheel report smaller steps, so code that
// divides by this value should carry the remainder over: three steps of 40 make one notch,
// although 40 / 120 on its own is 0.
inline constexpr int WHEEL_DELTA = 120;
// HIWORD gives an unsigned word, and the cast to short brings the sign back. For a wParam of
// 0xFF880000 the high word is 0xFF88, or 65416, which becomes -120: one notch towards the user.
constexpr short GET_WHEEL_DELTA_WPARAM(WPARAM wp) { return static_cast<short>(HIWORD(wp)); }
// The low word holds the MK_ flags. It has to be split off for WM_MOUSEWHEEL because the high word
// carries the distance; in the client button messages those flags stand in wParam directly.
constexpr WORD GET_KEYSTATE_WPARAM(WPARAM wp) { return LOWORD(wp); }

// Virtual-key codes. Letters and digits are their upper-case ASCII codes ('A'..'Z', '0'..'9').
inline constexpr int VK_LBUTTON = 0x01;
inline constexpr int VK_RBUTTON = 0x02;
inline constexpr int VK_CANCEL = 0x03;
inline constexpr int VK_MBUTTON = 0x04;
inline constexpr int VK_BACK = 0x08;
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_CLEAR = 0x0C;
inline constexpr int VK_RETURN = 0x0D;
// Key messages carry this code for either Shift key, and likewise VK_CONTROL and VK_MENU (Alt).
// The left and right codes from VK_LSHIFT on are for asking GetKeyState or GetAsyncKeyState which
// side is down.
inline constexpr int VK_SHIFT = 0x10;
inline constexpr int VK_CONTROL = 0x11;
inline constexpr int VK_MENU = 0x12;
inline constexpr int VK_PAUSE = 0x13;
inline constexpr int VK_CAPITAL = 0x14;
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_SPACE = 0x20;
// Codes from here on overlap with printable characters: 0x27 is VK_RIGHT in WM_KEYDOWN but an
// apostrophe in WM_CHAR. The wParam of the two messages must not go through the same comparison.
inline constexpr int VK_PRIOR = 0x21;
inline constexpr int VK_NEXT = 0x22;
inline constexpr int VK_END = 0x23;
inline constexpr int VK_HOME = 0x24;
inline constexpr int VK_LEFT = 0x25;
inline constexpr int VK_UP = 0x26;
inline constexpr int VK_RIGHT = 0x27;
inline constexpr int VK_DOWN = 0x28;
inline constexpr int VK_SNAPSHOT = 0x2C;
inline constexpr int VK_INSERT = 0x2D;
inline constexpr int VK_DELETE = 0x2E;
inline constexpr int VK_HELP = 0x2F;
inline constexpr int VK_LWIN = 0x5B;
inline constexpr int VK_RWIN = 0x5C;
inline constexpr int VK_APPS = 0x5D;
// The keypad digits are consecutive, so code - VK_NUMPAD0 gives the digit: 0x65 - 0x60 = 5. They
// differ from the codes of the digit row, '0' to '9'.
inline constexpr int VK_NUMPAD0 = 0x60;
inline constexpr int VK_NUMPAD9 = 0x69;
inline constexpr int VK_MULTIPLY = 0x6A;
inline constexpr int VK_ADD = 0x6B;
inline constexpr int VK_SUBTRACT = 0x6D;
inline constexpr int VK_DECIMAL = 0x6E;
inline constexpr int VK_DIVIDE = 0x6F;
// The function keys are consecutive too: VK_F1 + 4 is 0x74, which is VK_F5.
inline constexpr int VK_F1 = 0x70;
inline constexpr int VK_F2 = 0x71;
inline constexpr int VK_F3 = 0x72;
inline constexpr int VK_F4 = 0x73;
inline constexpr int VK_F5 = 0x74;
inline constexpr int VK_F6 = 0x75;
inline constexpr int VK_F7 = 0x76;
inline constexpr int VK_F8 = 0x77;
inline constexpr int VK_F9 = 0x78;
inline constexpr int VK_F10 = 0x79;
inline constexpr int VK_F11 = 0x7A;
inline constexpr int VK_F12 = 0x7B;
inline constexpr int VK_NUMLOCK = 0x90;
inline constexpr int VK_SCROLL = 0x91;
inline constexpr int VK_LSHIFT = 0xA0;
inline constexpr int VK_RSHIFT = 0xA1;
inline constexpr int VK_LCONTROL = 0xA2;
inline constexpr int VK_RCONTROL = 0xA3;
inline constexpr int VK_LMENU = 0xA4;
inline constexpr int VK_RMENU = 0xA5;
// Which character a numbered OEM key yields depends on the keyboard layout. Text input should come
// from WM_CHAR, not from these codes.
inline constexpr int VK_OEM_1 = 0xBA;
inline constexpr int VK_OEM_PLUS = 0xBB;
inline constexpr int VK_OEM_COMMA = 0xBC;
inline constexpr int VK_OEM_MINUS = 0xBD;
inline constexpr int VK_OEM_PERIOD = 0xBE;
inline constexpr int VK_OEM_2 = 0xBF;
inline constexpr int VK_OEM_3 = 0xC0;
inline constexpr int VK_OEM_4 = 0xDB;
inline constexpr int VK_OEM_5 = 0xDC;
inline constexpr int VK_OEM_6 = 0xDD;
inline constexpr int VK_OEM_7 = 0xDE;

// Mouse tracking (TrackMouseEvent / _TrackMouseEvent).
inline constexpr DWORD TME_HOVER = 0x00000001;
inline constexpr DWORD TME_LEAVE = 0x00000002;
inline constexpr DWORD TME_NONCLIENT = 0x00000010;
// Turns the call round: instead of starting to track, TrackMouseEvent fills the structure with the
// current request.
inline constexpr DWORD TME_QUERY = 0x40000000;
// Combined with the kind to be stopped, as in TME_CANCEL | TME_LEAVE.
inline constexpr DWORD TME_CANCEL = 0x80000000;
inline constexpr DWORD HOVER_DEFAULT = 0xFFFFFFFF;

// Both input and output of TrackMouseEvent. cbSize has to hold the size of the structure before
// the call, also when TME_QUERY is set. dwHoverTime is in milliseconds, or HOVER_DEFAULT, and
// matters just for TME_HOVER.
struct TRACKMOUSEEVENT {
  DWORD cbSize;
  DWORD dwFlags;
  HWND hwndTrack;
  DWORD dwHoverTime;
};
using LPTRACKMOUSEEVENT = TRACKMOUSEEVENT*;

// Standard cursors (LoadCursor with a null instance). Their handles are shared: never destroyed.
#define IDC_ARROW MAKEINTRESOURCEA(32512)
// MAKEINTRESOURCEA puts an integer into a pointer type. The result can be passed as the name to
// LoadCursorA but must not be read as a string.
#define IDC_IBEAM MAKEINTRESOURCEA(32513)
#define IDC_WAIT MAKEINTRESOURCEA(32514)
#define IDC_CROSS MAKEINTRESOURCEA(32515)
#define IDC_SIZEALL MAKEINTRESOURCEA(32646)
#define IDC_NO MAKEINTRESOURCEA(32648)
#define IDC_HAND MAKEINTRESOURCEA(32649)

// ---------------------------------------------------------------------------------------------
// Window styles: in styles.h, which the resource compiler reads too.

// Class styles.
inline constexpr UINT CS_VREDRAW = 0x0001;
// Invalidates the whole client area when its width changes, as CS_VREDRAW does for the height.
// Without them a resize leaves the old content valid, which spoils drawing that is centred or
// scaled to the window.
inline constexpr UINT CS_HREDRAW = 0x0002;
// Without this style a fast second click arrives as another WM_LBUTTONDOWN, and the window gets no
// WM_LBUTTONDBLCLK.
inline constexpr UINT CS_DBLCLKS = 0x0008;
inline constexpr UINT CS_OWNDC = 0x0020;
inline constexpr UINT CS_CLASSDC = 0x0040;
inline constexpr UINT CS_PARENTDC = 0x0080;
inline constexpr UINT CS_NOCLOSE = 0x0200;
inline constexpr UINT CS_SAVEBITS = 0x0800;
inline constexpr UINT CS_GLOBALCLASS = 0x4000;
inline constexpr UINT CS_DROPSHADOW = 0x00020000;

// The literal is too large for a signed 32-bit int and so is unsigned; the cast turns it into the
// lowest int, -2147483648. It is a marker and not a coordinate, so it must not enter position
// arithmetic.
inline constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);

// ---------------------------------------------------------------------------------------------
// Owner-drawn items and the standard controls' values that window code passes around

inline constexpr UINT ODT_MENU = 1;
inline constexpr UINT ODT_LISTBOX = 2;
inline constexpr UINT ODT_COMBOBOX = 3;
inline constexpr UINT ODT_BUTTON = 4;
inline constexpr UINT ODT_STATIC = 5;

// The ODA_ values say why an item is being drawn, the ODS_ values what it should look like
// afterwards. Both are bit sets and have to be tested with &, since several can be set at once.
inline constexpr UINT ODA_DRAWENTIRE = 0x0001;
inline constexpr UINT ODA_SELECT = 0x0002;
inline constexpr UINT ODA_FOCUS = 0x0004;

inline constexpr UINT ODS_SELECTED = 0x0001;
inline constexpr UINT ODS_GRAYED = 0x0002;
inline constexpr UINT ODS_DISABLED = 0x0004;
inline constexpr UINT ODS_CHECKED = 0x0008;
inline constexpr UINT ODS_FOCUS = 0x0010;
inline constexpr UINT ODS_DEFAULT = 0x0020;
inline constexpr UINT ODS_HOTLIGHT = 0x0040;
inline constexpr UINT ODS_INACTIVE = 0x0080;
inline constexpr UINT ODS_NOACCEL = 0x0100;
inline constexpr UINT ODS_NOFOCUSRECT = 0x0200;

// The lParam of WM_DRAWITEM points to this. The handler draws into hDC within rcItem, and has to
// put back the objects it selected there before it returns, because the device context is not its
// own.
struct DRAWITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  // The index of a list or combo box item, or the identifier of a menu item. An empty list box
  // that gets the focus reports -1, which reads as 0xFFFFFFFF in this unsigned field, so check it
  // before using it as an index.
  UINT itemID;
  UINT itemAction;
  UINT itemState;
  // The control's window, but for ODT_MENU this is the menu's handle in a window handle's type;
  // check CtlType before passing it to a window function.
  HWND hwndItem;
  HDC hDC;
  RECT rcItem;
  ULONG_PTR itemData;
};
using LPDRAWITEMSTRUCT = DRAWITEMSTRUCT*;

// Button messages, notifications and states (the styles are in styles.h).
inline constexpr UINT BM_GETCHECK = 0x00F0;
inline constexpr UINT BM_SETCHECK = 0x00F1;
// Returns the check state together with the BST_PUSHED and BST_FOCUS bits, whereas BM_GETCHECK
// returns the check state alone.
inline constexpr UINT BM_GETSTATE = 0x00F2;
inline constexpr UINT BM_SETSTATE = 0x00F3;
inline constexpr UINT BM_SETSTYLE = 0x00F4;
inline constexpr UINT BM_CLICK = 0x00F5;
inline constexpr UINT BM_GETIMAGE = 0x00F6;
inline constexpr UINT BM_SETIMAGE = 0x00F7;

// In WM_COMMAND the notification is the high word of wParam and the control's identifier the low
// word. A menu command also has 0 in the high word, so a null lParam, where a control puts its
// handle, tells the two apart.
inline constexpr WORD BN_CLICKED = 0;
inline constexpr WORD BN_PAINT = 1;
inline constexpr WORD BN_HILITE = 2;
inline constexpr WORD BN_PUSHED = BN_HILITE;
inline constexpr WORD BN_UNHILITE = 3;
inline constexpr WORD BN_UNPUSHED = BN_UNHILITE;
inline constexpr WORD BN_DISABLE = 4;
inline constexpr WORD BN_DBLCLK = 5;
inline constexpr WORD BN_DOUBLECLICKED = BN_DBLCLK;
// The focus notifications reach the parent only if the button has the BS_NOTIFY style.
inline constexpr WORD BN_SETFOCUS = 6;
inline constexpr WORD BN_KILLFOCUS = 7;

// The low two bits form one value from 0 to 2, while the constants from BST_PUSHED on are separate
// flags. A state of 0x000D is BST_FOCUS + BST_PUSHED + BST_CHECKED, and masking it with 0x0003
// leaves 1, BST_CHECKED.
inline constexpr UINT BST_UNCHECKED = 0x0000;
inline constexpr UINT BST_CHECKED = 0x0001;
inline constexpr UINT BST_INDETERMINATE = 0x0002;
inline constexpr UINT BST_PUSHED = 0x0004;
inline constexpr UINT BST_FOCUS = 0x0008;
inline constexpr UINT BST_HOT = 0x0200;

// Static control messages and notifications (the styles are in styles.h).
inline constexpr UINT STM_SETIMAGE = 0x0172;
inline constexpr UINT STM_GETIMAGE = 0x0173;
// Static controls send their notifications only with the SS_NOTIFY style. The value equals
// BN_CLICKED, so the identifier or handle has to show which kind of control sent it.
inline constexpr WORD STN_CLICKED = 0;
inline constexpr WORD STN_DBLCLK = 1;
inline constexpr WORD STN_ENABLE = 2;
inline constexpr WORD STN_DISABLE = 3;

// These select the kind of image both in LoadImageA's type argument and in the wParam of
// STM_SETIMAGE and BM_SETIMAGE. The handle passed along must be of the same kind.
inline constexpr UINT IMAGE_BITMAP = 0;
inline constexpr UINT IMAGE_ICON = 1;
inline constexpr UINT IMAGE_CURSOR = 2;

// WM_NOTIFY header.
struct NMHDR {
  // This header comes first in the larger notification structures, so the lParam of WM_NOTIFY can
  // be read as an NMHDR at first. Cast it to a larger type only after hwndFrom or idFrom and code
  // have shown which one it is.
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
};
using LPNMHDR = NMHDR*;

// ---------------------------------------------------------------------------------------------
// Structures

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

// Describes a class for RegisterClassA. Start from a zeroed structure, since fields left unset
// would otherwise hold stray handles and sizes.
struct WNDCLASSA {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  // Extra bytes reserved for each window of the class; they start as zero. A pointer stored at
  // index 0 with SetWindowLongPtrA needs sizeof(LONG_PTR) bytes here, 8 in a 64-bit build.
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  // With a null cursor the window has to set one itself whenever the mouse moves into it, normally
  // while handling WM_SETCURSOR.
  HCURSOR hCursor;
  HBRUSH hbrBackground;  // a brush, or a system colour index + 1 (COLOR_BTNFACE + 1)
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
};
using WNDCLASS = WNDCLASSA;
using LPWNDCLASSA = WNDCLASSA*;

// WNDCLASSA with a size field in front and a small icon at the end, so the two are not
// interchangeable through a cast. cbSize must be sizeof(WNDCLASSEXA) before RegisterClassExA is
// called.
struct WNDCLASSEXA {
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
  HICON hIconSm;
};
using WNDCLASSEX = WNDCLASSEXA;

// The lParam of WM_NCCREATE and WM_CREATE points to this. The fields are the arguments of
// CreateWindowExA in reverse order, so cy comes before cx and y before x; an initialiser that
// lists them in the usual order would swap them.
struct CREATESTRUCTA {
  // The last argument of CreateWindowExA, handed through to the window procedure. It is the way to
  // give a new window its object pointer before the creating call has returned.
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  // Signed here, though CreateWindowExA takes a DWORD: with WS_POPUP (0x80000000) the value is
  // negative. Test bits with & rather than comparing sizes.
  LONG style;
  LPCSTR lpszName;
  LPCSTR lpszClass;
  DWORD dwExStyle;
};
using CREATESTRUCT = CREATESTRUCTA;
using LPCREATESTRUCTA = CREATESTRUCTA*;
using LPCREATESTRUCT = CREATESTRUCTA*;

struct MSG {
  // Null for a message posted to the thread instead of to a window. DispatchMessageA has no
  // procedure to call for it, so the loop must handle such a message itself.
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  // The cursor position in screen coordinates when the message was posted, which may differ from
  // what GetCursorPos reports by the time it is handled.
  POINT pt;
};
using LPMSG = MSG*;
using PMSG = MSG*;

// BeginPaint fills this in, and the same structure goes back to EndPaint. rcPaint bounds the area
// to redraw, in client coordinates; a TRUE fErase means the background still has to be erased by
// the handler.
struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};
using LPPAINTSTRUCT = PAINTSTRUCT*;

// The lParam of WM_WINDOWPOSCHANGING and WM_WINDOWPOSCHANGED. In the first message the handler may
// edit the fields to alter the move. Look at flags first: with SWP_NOMOVE x and y carry no
// meaning, with SWP_NOSIZE cx and cy.
struct WINDOWPOS {
  HWND hwnd;
  HWND hwndInsertAfter;
  int x;
  int y;
  int cx;
  int cy;
  UINT flags;
};
using LPWINDOWPOS = WINDOWPOS*;

// WM_NCCALCSIZE with wParam FALSE passes a RECT*: the window rectangle in, the client rectangle out.
struct NCCALCSIZE_PARAMS {
  // Used when wParam is TRUE. On entry: the new window rectangle, the old window rectangle and the
  // old client rectangle. On return the first one holds the new client rectangle.
  RECT rgrc[3];
  WINDOWPOS* lppos;
};

// WM_GETMINMAXINFO passes this already filled with default values, so a handler changes just the
// limits it cares about. The track sizes are those of the whole window, frame included.
struct MINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
};

// In WM_STYLECHANGING the handler may edit styleNew before it takes effect; in WM_STYLECHANGED the
// change is done. wParam tells which style is meant, GWL_STYLE or GWL_EXSTYLE.
struct STYLESTRUCT {
  DWORD styleOld;
  DWORD styleNew;
};

// ---------------------------------------------------------------------------------------------
// Window positions and the window tree

inline constexpr UINT SWP_NOSIZE = 0x0001;
// The NO flags switch parts of SetWindowPos off, so flags of 0 moves, resizes, reorders and
// activates at once. To change one thing, name the others: SWP_NOMOVE | SWP_NOZORDER |
// SWP_NOACTIVATE leaves a pure resize.
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOREDRAW = 0x0008;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;
// Has the frame worked out again through WM_NCCALCSIZE even when the size stays the same. It is
// needed after SetWindowLongA changes a frame style, because the old frame otherwise remains in
// place.
inline constexpr UINT SWP_FRAMECHANGED = 0x0020;
inline constexpr UINT SWP_DRAWFRAME = SWP_FRAMECHANGED;
inline constexpr UINT SWP_SHOWWINDOW = 0x0040;
inline constexpr UINT SWP_HIDEWINDOW = 0x0080;
inline constexpr UINT SWP_NOCOPYBITS = 0x0100;
inline constexpr UINT SWP_NOOWNERZORDER = 0x0200;
inline constexpr UINT SWP_NOREPOSITION = SWP_NOOWNERZORDER;
inline constexpr UINT SWP_NOSENDCHANGING = 0x0400;

// Macros rather than constexpr constants, because reinterpret_cast is not allowed in a constant
// expression. HWND_TOP is a null handle, so a zero insertAfter means the top of the order unless
// SWP_NOZORDER is given.
#define HWND_TOP (reinterpret_cast<HWND>(static_cast<LONG_PTR>(0)))
#define HWND_BOTTOM (reinterpret_cast<HWND>(static_cast<LONG_PTR>(1)))
#define HWND_TOPMOST (reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1)))
#define HWND_NOTOPMOST (reinterpret_cast<HWND>(static_cast<LONG_PTR>(-2)))

// GetWindow relations.
inline constexpr UINT GW_HWNDFIRST = 0;
inline constexpr UINT GW_HWNDLAST = 1;
// Next means the sibling below in the stacking order, so starting at GW_CHILD and repeating
// GW_HWNDNEXT walks the children from top to bottom.
inline constexpr UINT GW_HWNDNEXT = 2;
inline constexpr UINT GW_HWNDPREV = 3;
inline constexpr UINT GW_OWNER = 4;
inline constexpr UINT GW_CHILD = 5;
inline constexpr UINT GW_ENABLEDPOPUP = 6;

// GetAncestor.
inline constexpr UINT GA_PARENT = 1;
inline constexpr UINT GA_ROOT = 2;
inline constexpr UINT GA_ROOTOWNER = 3;

// Get/SetWindowLong indexes. Non-negative indexes address the cbWndExtra bytes of the window.
inline constexpr int GWL_WNDPROC = -4;
inline constexpr int GWL_HINSTANCE = -6;
inline constexpr int GWL_HWNDPARENT = -8;
inline constexpr int GWL_ID = -12;
inline constexpr int GWL_STYLE = -16;
inline constexpr int GWL_EXSTYLE = -20;
inline constexpr int GWL_USERDATA = -21;
// The GWLP_ indexes have the same values as their GWL_ partners; the difference lies in the
// function. In a 64-bit build a procedure or an object pointer needs the LongPtr calls, since a
// 32-bit LONG would cut it in half.
inline constexpr int GWLP_WNDPROC = -4;
inline constexpr int GWLP_HINSTANCE = -6;
inline constexpr int GWLP_HWNDPARENT = -8;
inline constexpr int GWLP_ID = -12;
inline constexpr int GWLP_USERDATA = -21;

// Get/SetClassLongPtr indexes.
inline constexpr int GCLP_HCURSOR = -12;
inline constexpr int GCLP_HICON = -14;
inline constexpr int GCLP_HBRBACKGROUND = -10;
inline constexpr int GCLP_WNDPROC = -24;
inline constexpr int GCL_STYLE = -26;

// RedrawWindow flags.
inline constexpr UINT RDW_INVALIDATE = 0x0001;
inline constexpr UINT RDW_INTERNALPAINT = 0x0002;
inline constexpr UINT RDW_ERASE = 0x0004;
inline constexpr UINT RDW_VALIDATE = 0x0008;
inline constexpr UINT RDW_NOINTERNALPAINT = 0x0010;
inline constexpr UINT RDW_NOERASE = 0x0020;
inline constexpr UINT RDW_NOCHILDREN = 0x0040;
inline constexpr UINT RDW_ALLCHILDREN = 0x0080;
// Makes RedrawWindow have the affected windows painted before it returns, instead of leaving
// WM_PAINT to the message loop. A caller must therefore be ready for its paint code to run inside
// this call.
inline constexpr UINT RDW_UPDATENOW = 0x0100;
inline constexpr UINT RDW_ERASENOW = 0x0200;
inline constexpr UINT RDW_FRAME = 0x0400;
inline constexpr UINT RDW_NOFRAME = 0x0800;

// PeekMessage options.
inline constexpr UINT PM_NOREMOVE = 0x0000;
// Takes the message out of the queue. WM_PAINT is the usual exception: it stays until its update
// region is validated, so a loop that waits for PeekMessageA to run dry must dispatch it.
inline constexpr UINT PM_REMOVE = 0x0001;
inline constexpr UINT PM_NOYIELD = 0x0002;

// GetQueueStatus kinds.
inline constexpr UINT QS_KEY = 0x0001;
inline constexpr UINT QS_MOUSEMOVE = 0x0002;
inline constexpr UINT QS_MOUSEBUTTON = 0x0004;
inline constexpr UINT QS_MOUSE = QS_MOUSEMOVE | QS_MOUSEBUTTON;
inline constexpr UINT QS_POSTMESSAGE = 0x0008;
inline constexpr UINT QS_TIMER = 0x0010;
inline constexpr UINT QS_PAINT = 0x0020;
inline constexpr UINT QS_SENDMESSAGE = 0x0040;
inline constexpr UINT QS_INPUT = QS_MOUSE | QS_KEY;
// Adds up to 0x7F: QS_INPUT is 0x07, and the other four kinds contribute 0x08, 0x10, 0x20 and
// 0x40.
inline constexpr UINT QS_ALLINPUT = QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_SENDMESSAGE;

// ---------------------------------------------------------------------------------------------
// Window classes and windows

ATOM RegisterClassA(const WNDCLASSA* wndClass);
ATOM RegisterClassExA(const WNDCLASSEXA* wndClass);
BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance);
BOOL GetClassInfoA(HINSTANCE instance, LPCSTR className, LPWNDCLASSA wndClass);
int GetClassNameA(HWND hwnd, LPSTR name, int maxCount);
ULONG_PTR GetClassLongPtrA(HWND hwnd, int index);
// Returns the previous value. The change applies to the class, so it reaches its other windows
// too; for a single window use SetWindowLongPtrA.
ULONG_PTR SetClassLongPtrA(HWND hwnd, int index, LONG_PTR value);

// The window procedure runs before this returns, for WM_NCCREATE and WM_CREATE among others, so a
// variable that receives the result is not set yet in those handlers. For a child window menuOrId
// is its identifier cast to HMENU. NULL means failure.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menuOrId, HINSTANCE instance,
                     LPVOID param);
// Destroys child and owned windows as well, and sends WM_DESTROY and WM_NCDESTROY before it
// returns. It must be called on the thread that created the window.
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
// TRUE only if the parents have WS_VISIBLE too, so a child of a hidden window counts as hidden
// although its own style bit is set.
BOOL IsWindowVisible(HWND hwnd);
BOOL IsWindowEnabled(HWND hwnd);
// The result is the earlier state and not success: nonzero when the window was disabled before the
// call.
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsChild(HWND parent, HWND hwnd);
BOOL IsIconic(HWND hwnd);
BOOL IsZoomed(HWND hwnd);
HWND GetParent(HWND hwnd);  // the parent of a child, the owner of a popup
HWND SetParent(HWND child, HWND newParent);
HWND GetAncestor(HWND hwnd, UINT flags);
HWND GetWindow(HWND hwnd, UINT relation);
HWND GetTopWindow(HWND hwnd);
HWND GetDesktopWindow();
// Looks through the direct children of dialog, which may be an ordinary window too. NULL when none
// has the identifier.
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND hwnd);
DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId);
using WNDENUMPROC = BOOL (*)(HWND, LPARAM);
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam);
BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM lParam);

LONG GetWindowLongA(HWND hwnd, int index);
// Returns the previous value, which may itself be 0. To tell that from a failure, call
// SetLastError(0) first and look at GetLastError when the result is 0.
LONG SetWindowLongA(HWND hwnd, int index, LONG value);
LONG_PTR GetWindowLongPtrA(HWND hwnd, int index);
// With GWLP_WNDPROC this replaces the window procedure. Keep the result and pass unhandled
// messages to it through CallWindowProcA; otherwise the control loses its built-in behaviour.
LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value);

BOOL SetWindowTextA(HWND hwnd, LPCSTR text);
// maxCount includes the terminating zero while the result does not. A text of 5 characters needs a
// buffer of GetWindowTextLengthA + 1 = 6.
int GetWindowTextA(HWND hwnd, LPSTR text, int maxCount);
int GetWindowTextLengthA(HWND hwnd);

// A window's property list: named data another part of the program (or a tool in the process)
// can read from the window without knowing its class. The list goes with the window.
BOOL SetPropA(HWND hwnd, LPCSTR name, HANDLE data);
HANDLE GetPropA(HWND hwnd, LPCSTR name);
// Returns the data that was attached and does not free what it points to; that remains the task of
// whoever set it.
HANDLE RemovePropA(HWND hwnd, LPCSTR name);
// The layer's own property name, not one of Windows: a control that acts as a link to a web page
// sets it to the page's address (the HANDLE is an LPCSTR the control keeps while the property is
// set), and the layer's accessibility tells assistive tools that address as the link's URL, as a
// program on Windows gives its link's address to them as the link's value.
inline constexpr char LAYER_PROP_LINK_URL[] = "LayerLinkUrl";

// Returns whether the window was visible before, so FALSE is not an error.
BOOL ShowWindow(HWND hwnd, int cmdShow);
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL BringWindowToTop(HWND hwnd);
// left and top are 0, so right and bottom are the client width and height. GetWindowRect gives
// screen coordinates instead, frame included.
BOOL GetClientRect(HWND hwnd, LPRECT rect);
BOOL GetWindowRect(HWND hwnd, LPRECT rect);
// Takes the wanted client rectangle and grows it to the window rectangle. With a client area at 0,
// 0 the new left and top can be negative, so take the size from right - left and bottom - top.
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle);
BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu);
BOOL ClientToScreen(HWND hwnd, LPPOINT point);
BOOL ScreenToClient(HWND hwnd, LPPOINT point);
// A null window stands for the screen. A RECT can be converted as two points with a count of 2,
// which keeps its size.
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count);
HWND WindowFromPoint(POINT point);
HWND ChildWindowFromPoint(HWND parent, POINT point);  // parent client coordinates

// ---------------------------------------------------------------------------------------------
// Messages and message loops

LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Returns after the message has been handled, so pointers to local data are fine in its
// parameters. PostMessageA returns at once, and by the time its message is handled such data may
// be gone.
LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessageA(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam);
// Does not leave the loop itself; it arranges for WM_QUIT, and exitCode arrives as the wParam of
// that message. It is normally called from the main window's WM_DESTROY.
void PostQuitMessage(int exitCode);
// Has three results: above 0 for a message, 0 for WM_QUIT and -1 for an error. A loop that tests
// for nonzero would go on after an error with a message that was not filled in.
BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax);
BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg);
// Posts the WM_CHAR that belongs to a key press and leaves msg as it is. It has to come before
// DispatchMessageA in the loop, or edit fields receive keys but no text.
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageA(const MSG* msg);
BOOL WaitMessage();
BOOL InSendMessage();
// What waits in the calling thread's queue, without taking anything out. Both words report the
// current state (the layer does not track what arrived since the last call).
DWORD GetQueueStatus(UINT flags);
LONG GetMessageTime();
// Packs screen x into the low word and y into the high word. Both are signed, since a monitor to
// the left of the main one has negative positions: 0xFFFB is -5, not 65531.
DWORD GetMessagePos();

// Setting the same window and id again replaces the timer. With a null hwnd the id is ignored and
// the result is the new one, which KillTimer then needs. A null proc means the timer arrives as
// WM_TIMER.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

// ---------------------------------------------------------------------------------------------
// Painting

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT paint);
// Must follow each BeginPaint, with the same structure. Device contexts from GetDC and GetWindowDC
// go back through ReleaseDC instead.
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint);
HDC GetDC(HWND hwnd);  // null: a DC for the screen, drawing nowhere
HDC GetWindowDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC dc);
// Adds to the update region and returns without painting; repeated calls merge into one WM_PAINT.
// A null rect means the whole client area.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase);
// Sends WM_PAINT straight to the window procedure if an update region is pending, and does nothing
// if there is none.
BOOL UpdateWindow(HWND hwnd);
BOOL RedrawWindow(HWND hwnd, const RECT* updateRect, HRGN updateRegion, UINT flags);

// ---------------------------------------------------------------------------------------------
// Input: focus, activation, capture, cursor, keyboard state

HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
BOOL SetForegroundWindow(HWND hwnd);
HWND GetForegroundWindow();
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
// Lasts until the next mouse move, when WM_SETCURSOR sets the cursor anew. A lasting change
// belongs in the handler of that message.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
BOOL GetCursorPos(LPPOINT point);
BOOL SetCursorPos(int x, int y);
// The high bit means the key is down, which makes the SHORT negative, so test for < 0. The low bit
// is the toggle state, as for VK_CAPITAL. The state matches the message being handled, whereas
// GetAsyncKeyState reports the present moment.
SHORT GetKeyState(int virtualKey);
SHORT GetAsyncKeyState(int virtualKey);
UINT GetDoubleClickTime();
BOOL TrackMouseEvent(LPTRACKMOUSEEVENT track);
BOOL _TrackMouseEvent(LPTRACKMOUSEEVENT track);
BOOL MessageBeep(UINT type);

// SystemParametersInfo: the one parameter the layer knows, the work area (the screen less the
// desktop's panels), into a RECT.
inline constexpr UINT SPI_GETWORKAREA = 0x0030;
// value is untyped, so nothing checks that it points to a RECT; for SPI_GETWORKAREA it must.
BOOL SystemParametersInfoA(UINT action, UINT param, PVOID value, UINT winIni);
inline BOOL SystemParametersInfo(UINT action, UINT param, PVOID value, UINT winIni) {
  return SystemParametersInfoA(action, param, value, winIni);
}

// ---------------------------------------------------------------------------------------------
// Plain names of the narrow functions, as an ANSI build has them.

inline ATOM RegisterClass(const WNDCLASSA* c) { return RegisterClassA(c); }
// The plain names are inline functions and not macros, so they obey scope: a class method called
// GetWindowText keeps its name and hides the function inside the class. A method that wants the
// function has to write ::GetWindowText.
inline ATOM RegisterClassEx(const WNDCLASSEXA* c) { return RegisterClassExA(c); }
inline BOOL UnregisterClass(LPCSTR name, HINSTANCE instance) { return UnregisterClassA(name, instance); }
inline BOOL GetClassInfo(HINSTANCE instance, LPCSTR name, LPWNDCLASSA c) {
  return GetClassInfoA(instance, name, c);
}
inline int GetClassName(HWND hwnd, LPSTR name, int maxCount) { return GetClassNameA(hwnd, name, maxCount); }
inline ULONG_PTR GetClassLongPtr(HWND hwnd, int index) { return GetClassLongPtrA(hwnd, index); }
inline ULONG_PTR SetClassLongPtr(HWND hwnd, int index, LONG_PTR value) {
  return SetClassLongPtrA(hwnd, index, value);
}
inline HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x,
                           int y, int width, int height, HWND parent, HMENU menuOrId,
                           HINSTANCE instance, LPVOID param) {
  return CreateWindowExA(exStyle, className, windowName, style, x, y, width, height, parent,
                         menuOrId, instance, param);
}
// There is no narrow function of its own behind this name: it is CreateWindowExA with an extended
// style of 0. CreateWindow goes through here as well.
inline HWND CreateWindowA(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                          int width, int height, HWND parent, HMENU menuOrId, HINSTANCE instance,
                          LPVOID param) {
  return CreateWindowExA(0, className, windowName, style, x, y, width, height, parent, menuOrId,
                         instance, param);
}
inline HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                         int height, HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param) {
  return CreateWindowA(className, windowName, style, x, y, width, height, parent, menuOrId,
                       instance, param);
}
inline LONG GetWindowLong(HWND hwnd, int index) { return GetWindowLongA(hwnd, index); }
inline LONG SetWindowLong(HWND hwnd, int index, LONG value) { return SetWindowLongA(hwnd, index, value); }
inline LONG_PTR GetWindowLongPtr(HWND hwnd, int index) { return GetWindowLongPtrA(hwnd, index); }
inline LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value) {
  return SetWindowLongPtrA(hwnd, index, value);
}
inline BOOL SetWindowText(HWND hwnd, LPCSTR text) { return SetWindowTextA(hwnd, text); }
inline int GetWindowText(HWND hwnd, LPSTR text, int maxCount) {
  return GetWindowTextA(hwnd, text, maxCount);
}
inline int GetWindowTextLength(HWND hwnd) { return GetWindowTextLengthA(hwnd); }
inline BOOL SetProp(HWND hwnd, LPCSTR name, HANDLE data) { return SetPropA(hwnd, name, data); }
inline HANDLE GetProp(HWND hwnd, LPCSTR name) { return GetPropA(hwnd, name); }
inline HANDLE RemoveProp(HWND hwnd, LPCSTR name) { return RemovePropA(hwnd, name); }
inline LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}
// Takes the procedure saved when a window was subclassed. Passing the window's current procedure
// instead would call the same code again without end.
inline LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return CallWindowProcA(proc, hwnd, msg, wParam, lParam);
}
inline LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return SendMessageA(hwnd, msg, wParam, lParam);
}
inline BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return PostMessageA(hwnd, msg, wParam, lParam);
}
inline BOOL PostThreadMessage(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
  return PostThreadMessageA(threadId, msg, wParam, lParam);
}
inline BOOL GetMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  return GetMessageA(msg, hwnd, filterMin, filterMax);
}
inline BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg) {
  return PeekMessageA(msg, hwnd, filterMin, filterMax, removeMsg);
}
inline LRESULT DispatchMessage(const MSG* msg) { return DispatchMessageA(msg); }
inline HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name) { return LoadCursorA(instance, name); }
