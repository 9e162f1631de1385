/*
 * Starts MFC for the control tests and runs the dialog they work on. Creating the dialog leads to
 * OnInitDialog, whose base call binds the members to their windows through DoDataExchange; only
 * then are links and buttons configured. Afterwards button clicks collect in m_clicks and link
 * notifications in m_linkNotes, where the tests read them.
 */
#include "controls_dialog.h"

#include <gtest/gtest.h>

namespace controlstest {

void StartTestApp() {
  // Both statics are set up on the first call only, and the application object must exist before
  // AfxWinInit runs. A failed start is remembered, so later calls fail as well.
  static CWinApp app;
  static const BOOL started = [] {
    char commandLine[] = "";
    return AfxWinInit(::GetModuleHandleA(nullptr), nullptr, commandLine, SW_SHOWNORMAL);
  }();
  ASSERT_TRUE(started);
}

BEGIN_MESSAGE_MAP(ControlsDialog, CDialog)
  ON_WM_CTLCOLOR()
  ON_MESSAGE(WM_LINK_CLICKED, &ControlsDialog::OnLinkClicked)
END_MESSAGE_MAP()

void ControlsDialog::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  // Subclasses the control on the first exchange, so each ID must exist in the dialog template.
  DDX_Control(pDX, kLinkAbout, m_linkAbout);
  DDX_Control(pDX, kAction, m_btnAction);
  DDX_Control(pDX, kLinkNew, m_linkNew);
  DDX_Control(pDX, kHelp, m_btnHelp);
  DDX_Control(pDX, kStatus, m_btnStatus);
  DDX_Control(pDX, kCheck, m_chk);
  DDX_Control(pDX, kCheckPushLike, m_chkPushLike);
  DDX_Control(pDX, kRadio1, m_radio1);
  DDX_Control(pDX, kRadio2, m_radio2);
  DDX_Control(pDX, kRadio3, m_radio3);
  DDX_Control(pDX, kLinkMore, m_linkMore);
  DDX_Control(pDX, kAlignLeft, m_alignLeft);
  DDX_Control(pDX, kAlignRight, m_alignRight);
  DDX_Control(pDX, kAlignCentre, m_alignCentre);
  DDX_Control(pDX, kAlignDefault, m_alignDefault);
}

BOOL ControlsDialog::OnInitDialog() {
  // Must come first: it triggers the data exchange that gives the members the windows used below.
  CDialog::OnInitDialog();

  m_linkAbout.SetNotifyParent(TRUE);
  m_linkNew.SetLinkUrl("http://www.example.org/corvane-blocker-tool.php");
  m_linkNew.EnableLinkTip(TRUE);
  m_linkNew.SetLinkColor(RGB(255, 255, 255));
  // The tip has to be enabled before this call, as a text set earlier is ignored.
  m_linkNew.SetLinkTipText("Download New version of Corvane Blocker");
  m_linkMore.SetLinkUrl("http://www.example.org/download.php");
  m_linkMore.EnableLinkTip(TRUE);
  m_linkMore.SetLinkColor(RGB(96, 96, 96));
  m_linkMore.SetHoverColor(RGB(255, 0, 0));
  m_linkMore.SetLinkTipText("Get 100's of other Free Security Tools from Quenfort");

  m_btnAction.SetCaptionFont("Tahoma", 19, FW_HEAVY, FALSE, FALSE);
  m_btnAction.SetTipTexts("Block Corvane on your system", "");
  m_btnAction.PrepareShades();
  m_btnAction.SetCaptionColors(RGB(0, 0, 0), RGB(255, 0, 0));
  // The icon numbers are main, disabled and hover, in that order around the placement. With indent
  // 8 and the margin of 4, the icon starts at x = 12.
  m_btnAction.SetIcon(151, BS_LEFT, 152, 153, 8);

  m_btnStatus.SetTipTexts("Current Corvane Status", "");
  m_btnStatus.PrepareShades();
  m_btnStatus.SetCaptionColors(RGB(0, 0, 0), RGB(255, 0, 0));
  // 768 is BS_CENTER, for which the indent is not used: a 128-pixel icon in a button 144 wide
  // starts at 144 / 2 - 64 = 8.
  m_btnStatus.SetIcon(158, 768, 158, 160, 4);

  m_btnHelp.SetTipTexts("Get more help on Corvane Blocker Tool", "");
  m_btnHelp.PrepareShades();
  m_btnHelp.SetCaptionColors(RGB(0, 0, 0), RGB(255, 0, 0));
  m_btnHelp.SetIcon(147, 768, 147, 148, 4);

  for (ShadeProbe* pButton : {&m_chk, &m_chkPushLike, &m_radio1, &m_radio2, &m_radio3, &m_alignLeft, &m_alignRight,
                              &m_alignCentre, &m_alignDefault}) {
    pButton->SetTipTexts("Off", "On");
    pButton->PrepareShades();
    pButton->SetCaptionColors(RGB(0, 0, 0), RGB(255, 0, 0));
  }
  return TRUE;
}

BOOL ControlsDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  // Every button click is recorded and kept here, so that OK does not end the dialog. The links'
  // STN_CLICKED has the same code and goes on to be reflected to them.
  const HWND hControl = reinterpret_cast<HWND>(lParam);
  // The cast tells buttons from links, and a handle with no permanent object gives null and goes
  // to the base class. kAction equals IDOK, so passing its click on would reach OnOK.
  if (HIWORD(wParam) == BN_CLICKED && dynamic_cast<CxShadeButton*>(CWnd::FromHandlePermanent(hControl)) != nullptr) {
    m_clicks.push_back(LOWORD(wParam));
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

LRESULT ControlsDialog::OnLinkClicked(WPARAM wParam, LPARAM lParam) {
  m_linkNotes.emplace_back(wParam, lParam);
  return 0;
}

HBRUSH ControlsDialog::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  // As the main dialog does: the base class first, so that the links colour themselves.
  return CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
}

}  // namespace controlstest
