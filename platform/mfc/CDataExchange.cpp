#include "platform/mfc/CDataExchange.h"

#include "platform/mfc/CWnd.h"

CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

HWND CDataExchange::PrepareCtrl(int nIDC) {
  HWND hWndCtrl = nullptr;
  if (m_pDlgWnd) m_pDlgWnd->GetDlgItem(nIDC, &hWndCtrl);
  m_hWndLastControl = hWndCtrl;
  return hWndCtrl;
}

void CDataExchange::Fail() { m_bFailed = TRUE; }

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
  if (!pDX || rControl.m_hWnd) return;  // bound by an earlier exchange: nothing to do
  const HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
  if (!hWndCtrl || !rControl.SubclassWindow(hWndCtrl)) pDX->Fail();
}
