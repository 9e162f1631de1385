// CxShadeButton: an owner-drawn push button that paints itself from shaded pictures prepared
// once: a noisy cushion in the system's button colours, a lighter variant under the mouse and
// while pressed, an icon left of the caption or centred above it, a caption in its own font and
// colours, 3-D or flat edges and a dotted focus frame. It follows the mouse (hover look with
// leave tracking, the pushed look following the cursor while held), turns double clicks into
// presses, can act as a check box or a radio button when its template asks for one, and shows a
// tooltip of its own.
#pragma once

#include <memory>

#include "controls/ShadeDib.h"
#include "platform/mfc.h"

// Posted to the other controls of a radio-kind button's group when it becomes checked.
inline constexpr UINT WM_GROUP_UNCHECK = WM_USER + 256;

enum ShadeButtonKind : int {
  PushButton = 0,
  CheckBox = 2,
  RadioButton = 4,
};

class CxShadeButton : public CButton {
 public:
  CxShadeButton();
  ~CxShadeButton() override;

  // Set-up, called by the dialog once the template's button is attached.
  bool SetCaptionFont(CString strFaceName, int nHeight, int nWeight, BYTE bItalic, BYTE bUnderline);
  COLORREF SetCaptionColors(COLORREF crNormal, COLORREF crHover);
  void SetIcon(UINT nIcon, int nIconPlacement, UINT nIconDisabled, UINT nIconHover, int nLeftIndent);
  void PrepareShades();
  void SetTipTexts(CString strTipText, CString strCheckedTipText);
  void RelayToTip(UINT message, WPARAM wParam, LPARAM lParam);

 protected:
  void PreSubclassWindow() override;
  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg LRESULT OnMouseLeave(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnGroupUncheck(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnSetCheck(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnGetCheck(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

  CFont m_Font;
  std::unique_ptr<LOGFONT> m_LogFont;
  CString m_TipText;
  CString m_CheckedTipText;
  bool m_IsChecked = false;
  bool m_PushLike = false;
  ShadeButtonKind m_Kind = PushButton;
  CShadeDib m_ShadeNormal;
  CShadeDib m_ShadePressed;
  CShadeDib m_ShadeDisabled;
  CShadeDib m_ShadeHover;
  CShadeDib m_FocusLineH;
  CShadeDib m_FocusLineV;
  bool m_Hover = false;
  bool m_MouseDown = false;
  CToolTipCtrl m_TipCtrl;
  short m_FocusRectMargin = 4;
  COLORREF m_CaptionColor;
  COLORREF m_CaptionHoverColor;
  BOOL m_DrawEdges = TRUE;
  HICON m_IconMain = nullptr;
  HICON m_IconPressed = nullptr;
  HICON m_IconHover = nullptr;
  HICON m_IconDisabled = nullptr;
  RECT m_IconBox = {0, 0, 0, 0};
  UINT m_TextFormat = DT_CENTER;
  int m_IconPlacement = BS_CENTER;
  bool m_Flat = false;

 private:
  // Destroys the icons the button owns; the pressed icon, and a hover icon that is the main one,
  // share the main icon's handle and go with it.
  void ReleaseIcons();
  // The tooltip text that fits the check state.
  CString ShownTipText() const;
  // Arms (or with TME_CANCEL cancels) the one-shot WM_MOUSELEAVE tracking.
  BOOL TrackLeave(DWORD dwFlags);
  // What one drawing shows, read once from the item state and the button's flags; each drawing
  // step below paints its part from it.
  enum class ShadeFace { Disabled, Pressed, Normal };
  struct ShadeLook {
    ShadeFace face;  // pressed covers checked too
    bool hover;      // the mouse is over the button
    bool focus;      // ODS_FOCUS
    bool isDefault;  // ODS_DEFAULT
  };
  ShadeLook LookOf(UINT nItemState) const;

  // The press correction of DrawItem; true when it changed the pushed state instead of painting.
  bool CorrectPushedState();
  // The steps of DrawItem, in the order they paint.
  void DrawFace(CDC& dc, const ShadeLook& look, const CRect& rc) const;
  void DrawIcon(CDC& dc, const ShadeLook& look) const;
  // Returns the rectangle the focus frame lies in: rc, or inside a default button's double edge.
  CRect DrawFrame(CDC& dc, const ShadeLook& look, CRect rc) const;
  void DrawFocus(CDC& dc, const ShadeLook& look, const CRect& rc) const;
  void DrawCaption(CDC& dc, const ShadeLook& look, const CString& strCaption, CRect rcCaption) const;
  void DrawIconAt(CDC& dc, HICON hIcon, int dx, int dy, UINT nExtraFlags) const;
  void PostGroupUncheck();
};
