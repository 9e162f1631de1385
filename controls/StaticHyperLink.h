// CStaticHyperLink: a static text that behaves like a web link. It draws its window text in its
// own colour, switches colour while the pointer is over it, shows the hand cursor and a tooltip,
// and on a click either opens its URL through the shell or tells its parent with
// WM_LINK_CLICKED.
#pragma once

#include "platform/mfc.h"

// Sent to the parent of a label in notify mode: wParam is the label's control ID, lParam 0.
inline constexpr UINT WM_LINK_CLICKED = WM_USER + 101;

class CStaticHyperLink : public CStatic {
 public:
  CStaticHyperLink();
  ~CStaticHyperLink() override;

  void SetLinkUrl(CString strUrl);
  void SetLinkColor(COLORREF crColor);
  void SetHoverColor(COLORREF crColor);
  void EnableLinkTip(BOOL bEnable);
  void SetLinkTipText(LPCTSTR lpszText);
  void SetNotifyParent(BOOL bNotify);

 protected:
  void PreSubclassWindow() override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

  void OpenLinkUrl(CString strUrl);

  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  afx_msg void OnCaptureChanged(CWnd* pWnd);
  afx_msg void OnClicked();
  afx_msg HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
  DECLARE_MESSAGE_MAP()

  bool m_bNotifyParent = false;
  HCURSOR m_hHandCursor = nullptr;
  bool m_bTipEnabled = false;
  bool m_bHover = false;
  CFont m_fontUnderline;
  CToolTipCtrl m_tipCtrl;
  CString m_strUrl;
  COLORREF m_crHover = RGB(255, 0, 0);
  COLORREF m_crNormal = RGB(240, 255, 220);

 private:
  // The tool the label registers with its own tooltip control.
  static constexpr UINT kToolId = 1001;
  // Repaints the whole label at once, so that the colour change shows while the pointer moves.
  void RedrawNow();
  // Invalidates the parent's area under the label (and so the label): the parent paints the
  // background there first, so the transparent text is never drawn over its own earlier text.
  void InvalidateWithBackground(UINT nFlags);
  // Tells assistive tools, through a window property, the page a click opens; a label that only
  // notifies its parent opens none.
  void PublishLinkUrl();
};
