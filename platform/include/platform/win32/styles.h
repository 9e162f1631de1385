/* The styles of windows, dialogs, buttons and static controls, and the dialog command identifiers:
   the constants that the program's code and its resource script both use, written once for both.
   The resource compiler reads this file through its preprocessor (winres.h includes it), so it
   holds nothing but C preprocessor definitions. The values carry no L suffix: on Linux a long is
   64 bits, where Windows' is 32. */
#ifndef PLATFORM_WIN32_STYLES_H
#define PLATFORM_WIN32_STYLES_H

/* Window styles */
#define WS_OVERLAPPED       0x00000000
#define WS_TILED            (WS_OVERLAPPED)
#define WS_POPUP            0x80000000
#define WS_CHILD            0x40000000
#define WS_CHILDWINDOW      (WS_CHILD)
#define WS_MINIMIZE         0x20000000
#define WS_ICONIC           (WS_MINIMIZE)
#define WS_VISIBLE          0x10000000
#define WS_DISABLED         0x08000000
#define WS_CLIPSIBLINGS     0x04000000
#define WS_CLIPCHILDREN     0x02000000
#define WS_MAXIMIZE         0x01000000
#define WS_CAPTION          0x00C00000 /* WS_BORDER | WS_DLGFRAME */
#define WS_BORDER           0x00800000
#define WS_DLGFRAME         0x00400000
#define WS_VSCROLL          0x00200000
#define WS_HSCROLL          0x00100000
#define WS_SYSMENU          0x00080000
#define WS_THICKFRAME       0x00040000
#define WS_SIZEBOX          (WS_THICKFRAME)
#define WS_GROUP            0x00020000
#define WS_TABSTOP          0x00010000
#define WS_MINIMIZEBOX      0x00020000
#define WS_MAXIMIZEBOX      0x00010000
#define WS_OVERLAPPEDWINDOW \
  (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_POPUPWINDOW      (WS_POPUP | WS_BORDER | WS_SYSMENU)

/* Extended window styles */
#define WS_EX_DLGMODALFRAME  0x00000001
#define WS_EX_NOPARENTNOTIFY 0x00000004
#define WS_EX_TOPMOST        0x00000008
#define WS_EX_ACCEPTFILES    0x00000010
#define WS_EX_TRANSPARENT    0x00000020
#define WS_EX_TOOLWINDOW     0x00000080
#define WS_EX_WINDOWEDGE     0x00000100
#define WS_EX_CLIENTEDGE     0x00000200
#define WS_EX_CONTEXTHELP    0x00000400
#define WS_EX_CONTROLPARENT  0x00010000
#define WS_EX_STATICEDGE     0x00020000
#define WS_EX_APPWINDOW      0x00040000
#define WS_EX_LAYERED        0x00080000
#define WS_EX_NOACTIVATE     0x08000000

/* Dialog styles */
#define DS_ABSALIGN      0x0001
#define DS_FIXEDSYS      0x0008
#define DS_SETFONT       0x0040
#define DS_SHELLFONT     (DS_SETFONT | DS_FIXEDSYS)
#define DS_MODALFRAME    0x0080
#define DS_NOIDLEMSG     0x0100
#define DS_SETFOREGROUND 0x0200
#define DS_CONTROL       0x0400
#define DS_CENTER        0x0800
#define DS_CENTERMOUSE   0x1000
#define DS_CONTEXTHELP   0x2000

/* Button styles */
#define BS_PUSHBUTTON      0x00000000
#define BS_DEFPUSHBUTTON   0x00000001
#define BS_CHECKBOX        0x00000002
#define BS_AUTOCHECKBOX    0x00000003
#define BS_RADIOBUTTON     0x00000004
#define BS_3STATE          0x00000005
#define BS_AUTO3STATE      0x00000006
#define BS_GROUPBOX        0x00000007
#define BS_USERBUTTON      0x00000008
#define BS_AUTORADIOBUTTON 0x00000009
#define BS_PUSHBOX         0x0000000A
#define BS_OWNERDRAW       0x0000000B
#define BS_TYPEMASK        0x0000000F
#define BS_LEFTTEXT        0x00000020
#define BS_RIGHTBUTTON     (BS_LEFTTEXT)
#define BS_ICON            0x00000040
#define BS_BITMAP          0x00000080
#define BS_LEFT            0x00000100
#define BS_RIGHT           0x00000200
#define BS_CENTER          0x00000300
#define BS_TOP             0x00000400
#define BS_BOTTOM          0x00000800
#define BS_VCENTER         0x00000C00
#define BS_PUSHLIKE        0x00001000
#define BS_MULTILINE       0x00002000
#define BS_NOTIFY          0x00004000
#define BS_FLAT            0x00008000

/* Static control styles */
#define SS_LEFT            0x00000000
#define SS_CENTER          0x00000001
#define SS_RIGHT           0x00000002
#define SS_ICON            0x00000003
#define SS_SIMPLE          0x0000000B
#define SS_LEFTNOWORDWRAP  0x0000000C
#define SS_OWNERDRAW       0x0000000D
#define SS_BITMAP          0x0000000E
#define SS_ETCHEDHORZ      0x00000010
#define SS_ETCHEDVERT      0x00000011
#define SS_ETCHEDFRAME     0x00000012
#define SS_TYPEMASK        0x0000001F
#define SS_REALSIZECONTROL 0x00000040
#define SS_NOPREFIX        0x00000080
#define SS_NOTIFY          0x00000100
#define SS_CENTERIMAGE     0x00000200
#define SS_REALSIZEIMAGE   0x00000800
#define SS_SUNKEN          0x00001000
#define SS_ENDELLIPSIS     0x00004000

/* Dialog command identifiers, also MessageBox's results */
#define IDOK     1
#define IDCANCEL 2
#define IDABORT  3
#define IDRETRY  4
#define IDIGNORE 5
#define IDYES    6
#define IDNO     7

#endif
