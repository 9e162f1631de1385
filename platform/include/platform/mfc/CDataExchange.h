// CDataExchange and the DDX_ routines that DoDataExchange calls: binding dialog items to member
// control objects (DDX_Control) in both directions of UpdateData.
#pragma once

#include "platform/win32/windows.h"

class CWnd;

class CDataExchange {
 public:
  CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate);

  BOOL m_bSaveAndValidate;  // TRUE: controls to members; FALSE: members to controls
  CWnd* m_pDlgWnd;          // the dialog (or window) whose items are exchanged

  // The item being exchanged, for error reporting; NULL when the ID names no item.
  HWND PrepareCtrl(int nIDC);
  // Ends an exchange that failed validation: UpdateData returns FALSE.
  void Fail();

  BOOL m_bFailed = FALSE;
  HWND m_hWndLastControl = nullptr;
};

// Subclasses the dialog item nIDC with rControl (its PreSubclassWindow runs) the first time; later
// calls, with the control already bound, do nothing.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
