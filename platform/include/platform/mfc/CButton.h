// CButton: the BUTTON control. An owner-draw button (BS_OWNERDRAW) draws itself in DrawItem, which
// the parent's WM_DRAWITEM reaches by reflection.
#pragma once

#include "platform/mfc/CWnd.h"

class CButton : public CWnd {
 public:
  CButton() = default;

  BOOL Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  // BM_GETSTATE / BM_SETSTATE: BST_PUSHED, BST_FOCUS, BST_CHECKED... and the pushed look.
  UINT GetState() const;
  void SetState(BOOL bHighlight);
  int GetCheck() const;
  void SetCheck(int nCheck);
  // The BS_ type and flags of the button's style; SetButtonStyle goes through BM_SETSTYLE.
  UINT GetButtonStyle() const;
  void SetButtonStyle(UINT nStyle, BOOL bRedraw = TRUE);
  HBITMAP SetBitmap(HBITMAP hBitmap);
  HBITMAP GetBitmap() const;
  HICON SetIcon(HICON hIcon);
  HICON GetIcon() const;

  // Draws an owner-draw button. The base class has nothing to draw.
  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);

 protected:
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};
