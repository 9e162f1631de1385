// Message maps: the tables that route a window message, a command or a reflected notification to a
// member function, and the macros that build them in the MFC manner:
//
//   BEGIN_MESSAGE_MAP(CMyDlg, CDialog)
//     ON_WM_PAINT()
//     ON_BN_CLICKED(IDOK, &CMyDlg::OnOK)
//     ON_MESSAGE(WM_MY_NOTE, &CMyDlg::OnMyNote)
//   END_MESSAGE_MAP()
//
// Each entry carries a small function that cracks wParam/lParam into the handler's arguments and
// calls it on the object, so dispatch needs no casts between member-function types. Handlers named
// by an argument are written as `&Class::Handler`, as standard C++ requires.
#pragma once

#include "platform/win32/windows.h"

class CCmdTarget;

// The message being dispatched, as one entry's cracker sees it. `message` is the message as it
// arrived (a reflected WM_CTLCOLORSTATIC is still WM_CTLCOLORSTATIC here); `result` is what the
// window procedure returns when the entry reports the message handled.
struct AFX_MSGCALL {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  LRESULT result;
};

// Calls the handler of one entry; FALSE means "not handled" (a reflected colour handler that
// returned no brush, an _EX handler that returned FALSE), so processing goes on as if there were
// no entry.
using AFX_PMSGCRACK = BOOL (*)(CCmdTarget* target, AFX_MSGCALL& call);

struct AFX_MSGMAP_ENTRY {
  UINT nMessage;      // window message, WM_COMMAND, or a reflected key (WM_REFLECT_BASE + message)
  UINT nCode;         // control notification code (WM_COMMAND entries)
  UINT nID;           // first control or command ID (WM_COMMAND entries)
  UINT nLastID;       // last ID of the range
  AFX_PMSGCRACK pfn;  // null ends the table
};

struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

// The key under which every WM_CTLCOLORxxx is looked up (MFC maps them all to one handler), and
// the offset that marks a message reflected from a parent back to the control that sent it.
inline constexpr UINT WM_CTLCOLOR = 0x0019;
inline constexpr UINT WM_REFLECT_BASE = 0xBC00;

#define afx_msg

// ---------------------------------------------------------------------------------------------
// Declaring and defining a map

#define DECLARE_MESSAGE_MAP()                   \
 protected:                                     \
  static const AFX_MSGMAP* GetThisMessageMap(); \
  const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                      \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                                 \
    using ThisClass [[maybe_unused]] = theClass;                                    \
    using TheBaseClass = baseClass;                                                 \
    static const AFX_MSGMAP_ENTRY messageEntries[] = {

#define END_MESSAGE_MAP()                                                                      \
  {0, 0, 0, 0, nullptr}};                                                                      \
  static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &messageEntries[0]}; \
  return &messageMap;                                                                          \
  }

// One entry whose cracker runs `body` with `self` (the object as ThisClass) and `call`.
#define AFX_MSG_ENTRY(msg, code, id, lastId, ...)                                  \
  {msg, code, id, lastId, [](CCmdTarget* target, AFX_MSGCALL& call) -> BOOL {      \
     [[maybe_unused]] ThisClass* self = static_cast<ThisClass*>(target);           \
     [[maybe_unused]] AFX_MSGCALL& c = call;                                       \
     __VA_ARGS__                                                                   \
   }},

// ---------------------------------------------------------------------------------------------
// Window messages

#define ON_WM_CREATE() \
  AFX_MSG_ENTRY(WM_CREATE, 0, 0, 0, \
    c.result = self->OnCreate(reinterpret_cast<LPCREATESTRUCT>(c.lParam)); return TRUE;)
#define ON_WM_DESTROY() AFX_MSG_ENTRY(WM_DESTROY, 0, 0, 0, self->OnDestroy(); return TRUE;)
#define ON_WM_NCDESTROY() AFX_MSG_ENTRY(WM_NCDESTROY, 0, 0, 0, self->OnNcDestroy(); return TRUE;)
#define ON_WM_CLOSE() AFX_MSG_ENTRY(WM_CLOSE, 0, 0, 0, self->OnClose(); return TRUE;)
#define ON_WM_PAINT() AFX_MSG_ENTRY(WM_PAINT, 0, 0, 0, self->OnPaint(); return TRUE;)
#define ON_WM_ERASEBKGND() \
  AFX_MSG_ENTRY(WM_ERASEBKGND, 0, 0, 0, \
    c.result = self->OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(c.wParam))); return TRUE;)
#define ON_WM_SIZE() \
  AFX_MSG_ENTRY(WM_SIZE, 0, 0, 0, \
    self->OnSize(static_cast<UINT>(c.wParam), LOWORD(c.lParam), HIWORD(c.lParam)); return TRUE;)
#define ON_WM_SYSCOMMAND() \
  AFX_MSG_ENTRY(WM_SYSCOMMAND, 0, 0, 0, \
    self->OnSysCommand(static_cast<UINT>(c.wParam), c.lParam); return TRUE;)
#define ON_WM_QUERYDRAGICON() \
  AFX_MSG_ENTRY(WM_QUERYDRAGICON, 0, 0, 0, \
    c.result = reinterpret_cast<LRESULT>(self->OnQueryDragIcon()); return TRUE;)
#define ON_WM_TIMER() \
  AFX_MSG_ENTRY(WM_TIMER, 0, 0, 0, self->OnTimer(static_cast<UINT_PTR>(c.wParam)); return TRUE;)
#define ON_WM_SETFOCUS() \
  AFX_MSG_ENTRY(WM_SETFOCUS, 0, 0, 0, \
    self->OnSetFocus(CWnd::FromHandle(reinterpret_cast<HWND>(c.wParam))); return TRUE;)
#define ON_WM_KILLFOCUS() \
  AFX_MSG_ENTRY(WM_KILLFOCUS, 0, 0, 0, \
    self->OnKillFocus(CWnd::FromHandle(reinterpret_cast<HWND>(c.wParam))); return TRUE;)
#define ON_WM_SETCURSOR()                                                               \
  AFX_MSG_ENTRY(WM_SETCURSOR, 0, 0, 0,                                                  \
    c.result = self->OnSetCursor(CWnd::FromHandle(reinterpret_cast<HWND>(c.wParam)),    \
                                 LOWORD(c.lParam), HIWORD(c.lParam));                      \
    return TRUE;)
#define ON_WM_CAPTURECHANGED() \
  AFX_MSG_ENTRY(WM_CAPTURECHANGED, 0, 0, 0, \
    self->OnCaptureChanged(CWnd::FromHandle(reinterpret_cast<HWND>(c.lParam))); return TRUE;)
#define ON_WM_MOUSELEAVE() AFX_MSG_ENTRY(WM_MOUSELEAVE, 0, 0, 0, self->OnMouseLeave(); return TRUE;)

// Mouse buttons and moves: handler(UINT nFlags, CPoint point) with signed client coordinates.
#define AFX_MOUSE_ENTRY(msg, fn) \
  AFX_MSG_ENTRY(msg, 0, 0, 0, self->fn(static_cast<UINT>(c.wParam), CPoint(c.lParam)); return TRUE;)
#define ON_WM_MOUSEMOVE() AFX_MOUSE_ENTRY(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_LBUTTONDOWN() AFX_MOUSE_ENTRY(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() AFX_MOUSE_ENTRY(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() AFX_MOUSE_ENTRY(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() AFX_MOUSE_ENTRY(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() AFX_MOUSE_ENTRY(WM_RBUTTONUP, OnRButtonUp)

// Keys: handler(UINT nChar, UINT nRepCnt, UINT nFlags), repeat count and flags from lParam.
#define AFX_KEY_ENTRY(msg, fn)                                                                \
  AFX_MSG_ENTRY(msg, 0, 0, 0,                                                                 \
    self->fn(static_cast<UINT>(c.wParam), LOWORD(c.lParam), HIWORD(c.lParam)); return TRUE;)
#define ON_WM_KEYDOWN() AFX_KEY_ENTRY(WM_KEYDOWN, OnKeyDown)
#define ON_WM_KEYUP() AFX_KEY_ENTRY(WM_KEYUP, OnKeyUp)
#define ON_WM_CHAR() AFX_KEY_ENTRY(WM_CHAR, OnChar)

// Every WM_CTLCOLORxxx, with nCtlColor telling which (CTLCOLOR_STATIC for WM_CTLCOLORSTATIC...).
#define ON_WM_CTLCOLOR()                                                                        \
  AFX_MSG_ENTRY(WM_CTLCOLOR, 0, 0, 0,                                                           \
    c.result = reinterpret_cast<LRESULT>(self->OnCtlColor(                                      \
        CDC::FromHandle(reinterpret_cast<HDC>(c.wParam)),                                       \
        CWnd::FromHandle(reinterpret_cast<HWND>(c.lParam)), c.message - WM_CTLCOLORMSGBOX));    \
    return TRUE;)
#define ON_WM_DRAWITEM()                                                                  \
  AFX_MSG_ENTRY(WM_DRAWITEM, 0, 0, 0,                                                     \
    self->OnDrawItem(static_cast<int>(c.wParam), reinterpret_cast<LPDRAWITEMSTRUCT>(c.lParam)); \
    c.result = TRUE; return TRUE;)

// Any message: LRESULT handler(WPARAM, LPARAM).
#define ON_MESSAGE(message, memberFxn)                                                 \
  AFX_MSG_ENTRY(message, 0, 0, 0,                                                      \
    c.result = (self->*static_cast<LRESULT (ThisClass::*)(WPARAM, LPARAM)>(memberFxn))( \
        c.wParam, c.lParam);                                                           \
    return TRUE;)

// ---------------------------------------------------------------------------------------------
// Commands and control notifications that reach the parent: void handler()

#define ON_COMMAND(id, memberFxn) \
  AFX_MSG_ENTRY(WM_COMMAND, 0, static_cast<UINT>(id), static_cast<UINT>(id), \
    (self->*static_cast<void (ThisClass::*)()>(memberFxn))(); return TRUE;)
#define ON_CONTROL(wNotifyCode, id, memberFxn)                                           \
  AFX_MSG_ENTRY(WM_COMMAND, static_cast<WORD>(wNotifyCode), static_cast<UINT>(id),       \
                static_cast<UINT>(id),                                                   \
    (self->*static_cast<void (ThisClass::*)()>(memberFxn))(); return TRUE;)
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(BN_DOUBLECLICKED, id, memberFxn)
#define ON_STN_CLICKED(id, memberFxn) ON_CONTROL(STN_CLICKED, id, memberFxn)
#define ON_STN_DBLCLK(id, memberFxn) ON_CONTROL(STN_DBLCLK, id, memberFxn)

// ---------------------------------------------------------------------------------------------
// Notifications reflected from the parent back to the control that sent them

// void handler(): the parent's own handler for this notification is then not called.
#define ON_CONTROL_REFLECT(wNotifyCode, memberFxn)                                    \
  AFX_MSG_ENTRY(WM_REFLECT_BASE + WM_COMMAND, static_cast<WORD>(wNotifyCode), 0, 0,   \
    (self->*static_cast<void (ThisClass::*)()>(memberFxn))(); return TRUE;)
// BOOL handler(): FALSE lets the parent handle the notification as well.
#define ON_CONTROL_REFLECT_EX(wNotifyCode, memberFxn)                                 \
  AFX_MSG_ENTRY(WM_REFLECT_BASE + WM_COMMAND, static_cast<WORD>(wNotifyCode), 0, 0,   \
    return (self->*static_cast<BOOL (ThisClass::*)()>(memberFxn))();)
// HBRUSH CtlColor(CDC*, UINT nCtlColor): a brush becomes the parent's answer; NULL leaves the
// message to the parent's default processing.
#define ON_WM_CTLCOLOR_REFLECT()                                                         \
  AFX_MSG_ENTRY(WM_REFLECT_BASE + WM_CTLCOLOR, 0, 0, 0,                                  \
    const HBRUSH brush = self->CtlColor(CDC::FromHandle(reinterpret_cast<HDC>(c.wParam)),  \
                                        c.message - WM_CTLCOLORMSGBOX);                  \
    if (!brush) return FALSE;                                                            \
    c.result = reinterpret_cast<LRESULT>(brush); return TRUE;)
// void DrawItem(LPDRAWITEMSTRUCT).
#define ON_WM_DRAWITEM_REFLECT()                                                          \
  AFX_MSG_ENTRY(WM_REFLECT_BASE + WM_DRAWITEM, 0, 0, 0,                                   \
    self->DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(c.lParam)); c.result = TRUE; return TRUE;)
