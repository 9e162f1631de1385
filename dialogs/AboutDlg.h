// CAboutDlg: the About box. A shaded background like the main dialog's, the product's title in a
// bold font, and a link to the maker's web site.
#pragma once

#include "controls/ShadeDib.h"
#include "controls/StaticHyperLink.h"
#include "platform/mfc.h"

class CAboutDlg : public CDialog {
 public:
  CAboutDlg();
  ~CAboutDlg() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;

  afx_msg void OnPaint();
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);

  DECLARE_MESSAGE_MAP()

  CShadeDib m_dibBackground;
  CStatic m_lblTitle;
  CStaticHyperLink m_linkWebSite;

 private:
  // The logo's side in pixels at 96 DPI.
  static constexpr int kLogoSize = 64;

  void ShowSharpLogo();

  // The title's font; it outlives the title label, whose window goes with the dialog's.
  CFont m_fontTitle;
  // The logo drawn for a scaled screen, when the dialog shows it.
  CBitmap m_bmpLogo;
};
