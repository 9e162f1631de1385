// CDialog: a dialog box from a DIALOGEX template in the module's resources, run modally by
// DoModal or created modelessly by Create. The dialog window is attached to the object from its
// first message, so every message (WM_INITDIALOG included) goes through the message map; what no
// handler takes reaches the dialog manager's default processing (DefDlgProc) through Default().
#pragma once

#include "platform/mfc/CDataExchange.h"
#include "platform/mfc/CWnd.h"

class CDialog : public CWnd {
 public:
  CDialog() = default;
  explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
  explicit CDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd = nullptr);

  // Runs the dialog modally with its owner disabled. Returns the value given to EndDialog, or -1
  // when the template is missing or the window could not be created.
  virtual INT_PTR DoModal();
  // Creates the dialog modelessly from the template: the window exists and WM_INITDIALOG has run
  // when it returns TRUE; the caller's message loop drives it. FALSE when the template is missing
  // or the window could not be created.
  BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
  // Ends a modal dialog; DoModal returns nResult once the current message is handled.
  void EndDialog(int nResult);

  // Exchanges data between the controls and the object: FALSE fills the controls (DoDataExchange
  // in "load" direction), TRUE reads them back. FALSE when validation failed.
  BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

  // Moves the focus to the next (or previous) control with WS_TABSTOP, as Tab does.
  void NextDlgCtrl() const;
  void PrevDlgCtrl() const;
  void GotoDlgCtrl(CWnd* pWndCtrl);

  BOOL PreTranslateMessage(MSG* pMsg) override;
  // FALSE when the template places the dialog itself (DS_CENTER, DS_CENTERMOUSE, DS_ABSALIGN).
  BOOL CheckAutoCenter() override;

  // Runs at WM_INITDIALOG: fills the controls (UpdateData(FALSE)). TRUE lets the dialog manager
  // give the focus to the first tab stop.
  virtual BOOL OnInitDialog();

 protected:
  UINT m_nIDHelp = 0;
  LPCTSTR m_lpszTemplateName = nullptr;
  CWnd* m_pParentWnd = nullptr;

  virtual void DoDataExchange(CDataExchange* pDX);
  // IDOK: reads the controls back (UpdateData(TRUE)) and ends the dialog with IDOK.
  virtual void OnOK();
  // IDCANCEL (Escape, the close box): ends the dialog with IDCANCEL.
  virtual void OnCancel();

  DECLARE_MESSAGE_MAP()

 private:
  friend INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR m_nModalResult = -1;
  bool m_bModalEnded = false;
};

// The dialog procedure of every CDialog: FALSE for everything but WM_INITDIALOG, which runs
// OnInitDialog; the messages themselves reach the map through AfxWndProc.
INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
