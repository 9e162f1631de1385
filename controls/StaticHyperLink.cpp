#include "controls/StaticHyperLink.h"

BEGIN_MESSAGE_MAP(CStaticHyperLink, CStatic)
  ON_WM_MOUSEMOVE()
  ON_WM_SETCURSOR()
  ON_WM_CAPTURECHANGED()
  ON_CONTROL_REFLECT(STN_CLICKED, &CStaticHyperLink::OnClicked)
  ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

CStaticHyperLink::CStaticHyperLink() = default;

// The underlined font and the tooltip window go with their members; the published address goes
// before the text it points to.
CStaticHyperLink::~CStaticHyperLink() {
  if (m_hWnd != nullptr) ::RemoveProp(m_hWnd, LAYER_PROP_LINK_URL);
}

void CStaticHyperLink::PreSubclassWindow() {
  // With SS_NOTIFY the static reports clicks and takes the mouse over its whole rectangle.
  SetWindowLong(m_hWnd, GWL_STYLE, static_cast<LONG>(GetStyle() | SS_NOTIFY));

  // An underlined copy of the control's font. A control without a font of its own draws with the
  // system's GUI font, so the link underlines that one instead.
  HFONT hFont = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
  if (hFont == nullptr) hFont = reinterpret_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  LOGFONT lf{};
  if (hFont != nullptr && GetObject(hFont, sizeof(LOGFONT), &lf) != 0) {
    lf.lfUnderline = 1;
    if (m_fontUnderline.CreateFontIndirect(&lf))
      SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(static_cast<HFONT>(m_fontUnderline)), TRUE);
  }

  CStatic::PreSubclassWindow();

  m_hHandCursor = LoadCursor(nullptr, IDC_HAND);
  SendMessage(STM_SETIMAGE, IMAGE_CURSOR, reinterpret_cast<LPARAM>(m_hHandCursor));

  // Each label has a tooltip control of its own, so every label can use the same tool ID. The
  // tool's area is the client rectangle as it is now.
  if (m_tipCtrl.Create(this, TTS_ALWAYSTIP)) {
    CRect rcClient;
    GetClientRect(&rcClient);
    m_tipCtrl.AddTool(this, "", &rcClient, kToolId);
    m_tipCtrl.ShowWindow(SW_HIDE);
  }
}

void CStaticHyperLink::SetLinkUrl(CString strUrl) {
  m_strUrl = strUrl;
  PublishLinkUrl();
}

void CStaticHyperLink::SetLinkColor(COLORREF crColor) { m_crNormal = crColor; }
void CStaticHyperLink::SetHoverColor(COLORREF crColor) { m_crHover = crColor; }
void CStaticHyperLink::EnableLinkTip(BOOL bEnable) { m_bTipEnabled = bEnable != FALSE; }
void CStaticHyperLink::SetNotifyParent(BOOL bNotify) {
  m_bNotifyParent = bNotify != FALSE;
  PublishLinkUrl();
}

void CStaticHyperLink::PublishLinkUrl() {
  if (m_hWnd == nullptr) return;
  if (m_bNotifyParent || m_strUrl.IsEmpty()) {
    ::RemoveProp(m_hWnd, LAYER_PROP_LINK_URL);
  } else {
    ::SetProp(m_hWnd, LAYER_PROP_LINK_URL, const_cast<LPTSTR>(static_cast<LPCTSTR>(m_strUrl)));
  }
}

void CStaticHyperLink::SetLinkTipText(LPCTSTR lpszText) {
  // A text given before the tip is enabled is not kept for later.
  if (!m_bTipEnabled) return;
  m_tipCtrl.UpdateTipText(lpszText, this, kToolId);
}

BOOL CStaticHyperLink::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  return CStatic::OnNotify(wParam, lParam, pResult);
}

BOOL CStaticHyperLink::PreTranslateMessage(MSG* pMsg) {
  // The tooltip sees every message first; it picks out the mouse messages it needs. With the tip
  // not enabled the tool has no text and nothing shows.
  if (m_tipCtrl.m_hWnd != nullptr) m_tipCtrl.SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(pMsg));
  return CStatic::PreTranslateMessage(pMsg);
}

void CStaticHyperLink::RedrawNow() { InvalidateWithBackground(RDW_UPDATENOW); }

void CStaticHyperLink::InvalidateWithBackground(UINT nFlags) {
  CWnd* pParent = GetParent();
  if (pParent == nullptr) {
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | nFlags);
    return;
  }
  CRect rcLabel;
  GetWindowRect(&rcLabel);
  pParent->ScreenToClient(&rcLabel);
  pParent->RedrawWindow(&rcLabel, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | nFlags);
}

void CStaticHyperLink::OnMouseMove(UINT /*nFlags*/, CPoint point) {
  Default();
  if (!m_bHover) {
    m_bHover = true;
    RedrawNow();
    // The capture keeps the moves coming after the pointer leaves, which is how leaving is seen.
    SetCapture();
    return;
  }
  CRect rcClient;
  GetClientRect(&rcClient);
  if (rcClient.PtInRect(point)) return;
  m_bHover = false;
  ReleaseCapture();
  RedrawNow();
}

void CStaticHyperLink::OnCaptureChanged(CWnd* pWnd) {
  // Another window took the capture (a dialog the click opened, a menu): the pointer's leaving
  // would never be seen, so the hover ends here.
  Default();
  if (!m_bHover || (pWnd != nullptr && pWnd->m_hWnd == m_hWnd)) return;
  m_bHover = false;
  RedrawNow();
}

BOOL CStaticHyperLink::OnSetCursor(CWnd* /*pWnd*/, UINT /*nHitTest*/, UINT /*message*/) {
  ::SetCursor(m_hHandCursor);
  return TRUE;
}

HBRUSH CStaticHyperLink::CtlColor(CDC* pDC, UINT /*nCtlColor*/) {
  pDC->SetTextColor(m_bHover ? m_crHover : m_crNormal);
  // No background box: the parent's painting shows through behind the text.
  pDC->SetBkMode(TRANSPARENT);
  return reinterpret_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
}

void CStaticHyperLink::OnClicked() {
  if (m_bNotifyParent) {
    if (CWnd* pParent = GetParent()) pParent->SendMessage(WM_LINK_CLICKED, static_cast<WPARAM>(GetDlgCtrlID()), 0);
  } else {
    OpenLinkUrl(m_strUrl);
  }
  InvalidateWithBackground(0);
}

void CStaticHyperLink::OpenLinkUrl(CString strUrl) {
  // A failure to open the page is not reported; the link simply does nothing then.
  ShellExecute(nullptr, "open", strUrl, nullptr, nullptr, SW_SHOWMINIMIZED);
  SetCapture();
}
