// CLintelDlg: the main dialog. A banner with three small links over its lower edge; a group box
// holding the status display (a caption, the "BLOCKED" and "UNBLOCKED" labels and a large status
// picture) and the action button that blocks or unblocks; a footer link and a help button. It
// paints a shaded background of its own and starts the once-per-run update check.
#pragma once

#include "blocking/HostsFileEditor.h"
#include "controls/ShadeDib.h"
#include "controls/StaticHyperLink.h"
#include "controls/xShadeButton.h"
#include "platform/mfc.h"

class CLintelDlg : public CDialog, public CHostsFileEditor {
 public:
  // The parent argument is accepted for the usual MFC form; the dialog always runs without one.
  explicit CLintelDlg(CWnd* pParent = nullptr);
  ~CLintelDlg() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;

  // The status display and the block command.
  void ShowBlockStatus(BOOL blocked);
  void RefreshBlockStatus();
  afx_msg void OnBlockCorvane();
  afx_msg void OnHelpButton();
  afx_msg void OnUnblockButton();

  // The system menu, the links and the hidden close button.
  afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
  afx_msg HCURSOR OnQueryDragIcon();
  afx_msg LRESULT OnLinkClicked(WPARAM wParam, LPARAM lParam);
  afx_msg void OnCloseButton();
  afx_msg void OnDestroy();
  void RunAboutDialog();

  // Layout and painting.
  afx_msg void OnSize(UINT nType, int cx, int cy);
  void ResizeControls(int cx, int cy);
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);

  DECLARE_MESSAGE_MAP()

  CFont m_fontStatusCaption;
  CFont m_fontStatusValue;
  CFont m_fontLinkSemiBold;
  CFont m_fontLinkBold;
  HICON m_hIcon;
  BOOL m_bInitialized;
  BOOL m_bResizing;
  CStatic m_picBanner;
  int m_nBannerWidth;
  int m_nBannerHeight;
  CBitmap m_bmpBannerScaled;  // the banner at the client width on a scaled screen
  CStaticHyperLink m_linkShowHelp;
  CStaticHyperLink m_linkAbout;
  CShadeDib m_dibBackground;
  CxShadeButton m_btnAction;
  CStaticHyperLink m_linkNewVersion;
  CxShadeButton m_btnClose;
  CxShadeButton m_btnHelp;
  CxShadeButton m_btnStatus;
  CStatic m_lblStatusCaption;
  CStatic m_lblBlocked;
  CxShadeButton m_btnUnblock;
  CStatic m_lblUnblocked;
  CStaticHyperLink m_linkMoreTools;

 private:
  // Creates one of the dialog's fonts with the parameters they all share.
  static void CreateDialogFont(CFont& font, int nHeight, int nWeight, LPCTSTR lpszFace);
  // Gives a shade button the caption colours every button of this dialog uses.
  static void SetDialogCaptionColors(CxShadeButton& button);
  static void RepaintNow(CWnd& control);
  void AddAboutToSystemMenu();
  void ConfigureLinks();
  void ConfigureButtons();
  void CreateStatusFonts();
  void FitBannerToClientWidth();
  void ScaleBannerPicture(int cx, int cy);
  void ShowCommandResult(LPCTSTR lpszText, UINT nIcon);
};
