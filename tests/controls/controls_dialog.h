// A dialog with shade buttons and hyperlink labels, bound and configured the way the main dialog
// does it, for the control tests. The probes open the controls' state to the tests and count
// their drawings; the dialog records the notifications it gets.
#pragma once

#include <utility>
#include <vector>

#include "controls/StaticHyperLink.h"
#include "controls/xShadeButton.h"
#include "platform/mfc.h"

namespace controlstest {

inline constexpr UINT kDialogId = 200;
inline constexpr int kAction = 1, kStatus = 1002, kHelp = 1001;
inline constexpr int kCheck = 1100, kCheckPushLike = 1101, kRadio1 = 1110, kRadio2 = 1111, kRadio3 = 1112;
inline constexpr int kLinkAbout = 1011, kLinkMore = 1020, kLinkNew = 1012;
inline constexpr int kAlignLeft = 1200, kAlignRight = 1201, kAlignCentre = 1202, kAlignDefault = 1203;

class ShadeProbe : public CxShadeButton {
 public:
  using CxShadeButton::m_CaptionColor;
  using CxShadeButton::m_CaptionHoverColor;
  using CxShadeButton::m_DrawEdges;
  using CxShadeButton::m_Flat;
  using CxShadeButton::m_FocusLineH;
  using CxShadeButton::m_FocusLineV;
  using CxShadeButton::m_FocusRectMargin;
  using CxShadeButton::m_Hover;
  using CxShadeButton::m_IconBox;
  using CxShadeButton::m_IconDisabled;
  using CxShadeButton::m_IconHover;
  using CxShadeButton::m_IconMain;
  using CxShadeButton::m_IconPlacement;
  using CxShadeButton::m_IconPressed;
  using CxShadeButton::m_IsChecked;
  using CxShadeButton::m_Kind;
  using CxShadeButton::m_MouseDown;
  using CxShadeButton::m_PushLike;
  using CxShadeButton::m_ShadeDisabled;
  using CxShadeButton::m_ShadeHover;
  using CxShadeButton::m_ShadeNormal;
  using CxShadeButton::m_ShadePressed;
  using CxShadeButton::m_TextFormat;
  using CxShadeButton::m_TipCtrl;

  int m_nDraws = 0;
  UINT m_nLastState = 0;

 protected:
  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override {
    ++m_nDraws;
    m_nLastState = lpDrawItemStruct->itemState;
    CxShadeButton::DrawItem(lpDrawItemStruct);
  }
};

class LinkProbe : public CStaticHyperLink {
 public:
  using CStaticHyperLink::m_bHover;
  using CStaticHyperLink::m_bNotifyParent;
  using CStaticHyperLink::m_crHover;
  using CStaticHyperLink::m_crNormal;
  using CStaticHyperLink::m_fontUnderline;
  using CStaticHyperLink::m_hHandCursor;
  using CStaticHyperLink::m_tipCtrl;
  using CStaticHyperLink::PreTranslateMessage;
};

// Starts the test program's application object once, as the real program's start-up does, so
// that the controls find their icons through AfxGetResourceHandle().
void StartTestApp();

class ControlsDialog : public CDialog {
 public:
  ControlsDialog() : CDialog(kDialogId) {}

  ShadeProbe m_btnAction, m_btnStatus, m_btnHelp, m_chk, m_chkPushLike, m_radio1, m_radio2, m_radio3;
  // Plain push buttons whose styles ask for each horizontal caption alignment.
  ShadeProbe m_alignLeft, m_alignRight, m_alignCentre, m_alignDefault;
  LinkProbe m_linkAbout, m_linkMore, m_linkNew;
  std::vector<UINT> m_clicks;                         // IDs of BN_CLICKED, in order
  std::vector<std::pair<WPARAM, LPARAM>> m_linkNotes;  // WM_LINK_CLICKED arguments

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  afx_msg LRESULT OnLinkClicked(WPARAM wParam, LPARAM lParam);
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  DECLARE_MESSAGE_MAP()
};

}  // namespace controlstest
