#include "dialogs/LintelDlg.h"

#include <cstdio>

#include "app/ProductInfo.h"
#include "app/resource.h"
#include "blocking/BlockCommand.h"
#include "blocking/HostsFile.h"
#include "blocking/SystemHelpers.h"
#include "controls/ScreenScale.h"
#include "dialogs/AboutDlg.h"
#include "dialogs/ShadedBackground.h"
#include "update/UpdateCheck.h"

namespace {

// The maker's pages that the links open.
constexpr char kProductPageNoScheme[] = MAKER_HOST PRODUCT_PAGE_PATH;
constexpr char kProductPage[] = "http://" MAKER_HOST PRODUCT_PAGE_PATH;
constexpr char kDownloadPage[] = "http://" MAKER_HOST DOWNLOAD_PAGE_PATH;

constexpr char kMessageCaption[] = "Corvane Blocker";

// Text colours of the status labels.
constexpr COLORREF kStatusCaptionColor = RGB(32, 32, 32);
constexpr COLORREF kBlockedColor = RGB(255, 0, 0);
constexpr COLORREF kUnblockedColor = RGB(0, 102, 255);

// Both shade-button placements this dialog uses.
constexpr int kIconLeft = 256;    // BS_LEFT
constexpr int kIconCenter = 768;  // BS_CENTER

}  // namespace

BEGIN_MESSAGE_MAP(CLintelDlg, CDialog)
ON_WM_SYSCOMMAND()
ON_WM_PAINT()
ON_WM_CTLCOLOR()
ON_WM_QUERYDRAGICON()
ON_BN_CLICKED(IDOK, &CLintelDlg::OnBlockCorvane)
ON_MESSAGE(WM_LINK_CLICKED, &CLintelDlg::OnLinkClicked)
ON_WM_SIZE()
ON_WM_ERASEBKGND()
ON_BN_CLICKED(IDC_CLOSE_BUTTON, &CLintelDlg::OnCloseButton)
ON_BN_CLICKED(IDC_HELP_BUTTON, &CLintelDlg::OnHelpButton)
ON_BN_CLICKED(IDC_UNBLOCK_BUTTON, &CLintelDlg::OnUnblockButton)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CLintelDlg::CLintelDlg(CWnd* /*pParent*/)
    : CDialog(IDD_CORVANEBLOCKER_DIALOG, nullptr),
      m_hIcon(AfxGetApp()->LoadIcon(IDR_MAINFRAME)),
      m_bInitialized(FALSE),
      m_bResizing(FALSE),
      m_nBannerWidth(0),
      m_nBannerHeight(0) {}

// The controls go before the fonts they draw with: members are destroyed in reverse order, and
// the fonts are declared first.
CLintelDlg::~CLintelDlg() = default;

void CLintelDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_SHOW_HELP, m_linkShowHelp);
  DDX_Control(pDX, IDC_ABOUT_LINK, m_linkAbout);
  DDX_Control(pDX, IDOK, m_btnAction);
  DDX_Control(pDX, IDC_NEW_VERSION, m_linkNewVersion);
  DDX_Control(pDX, IDC_CLOSE_BUTTON, m_btnClose);
  DDX_Control(pDX, IDC_HELP_BUTTON, m_btnHelp);
  DDX_Control(pDX, IDC_STATUS_BUTTON, m_btnStatus);
  DDX_Control(pDX, IDC_STATUS_CAPTION, m_lblStatusCaption);
  DDX_Control(pDX, IDC_BLOCKED, m_lblBlocked);
  DDX_Control(pDX, IDC_UNBLOCK_BUTTON, m_btnUnblock);
  DDX_Control(pDX, IDC_UNBLOCKED, m_lblUnblocked);
  DDX_Control(pDX, IDC_MORE_TOOLS, m_linkMoreTools);
  DDX_Control(pDX, IDC_BANNER, m_picBanner);
}

// ---------------------------------------------------------------------------------------------
// Initialisation

BOOL CLintelDlg::OnInitDialog() {
  CDialog::OnInitDialog();

  AddAboutToSystemMenu();
  SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
  SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));

  GetHostsFilePath(m_szHostsFile);

  ConfigureLinks();
  ConfigureButtons();
  CreateStatusFonts();
  RefreshBlockStatus();

  // The banner's reference size is the size of its bitmap, which the picture control took on
  // when it was created; from here on the banner follows the client width.
  CRect rcBanner;
  m_picBanner.GetClientRect(&rcBanner);
  m_nBannerWidth = rcBanner.right - rcBanner.left;
  m_nBannerHeight = rcBanner.bottom - rcBanner.top;
  m_bInitialized = TRUE;
  FitBannerToClientWidth();

  // Once per run, in the background: the worker reaches the notice label only through what
  // OpenUpdateNotice records, and never once the dialog has gone.
  OpenUpdateNotice(this);
  AfxBeginThread(UpdateCheckThreadProc, this, THREAD_PRIORITY_NORMAL, 0, 0, nullptr);

  // The focus goes to the first control in tab order, the action button.
  return TRUE;
}

void CLintelDlg::AddAboutToSystemMenu() {
  CMenu* pSysMenu = GetSystemMenu(FALSE);
  if (pSysMenu == nullptr) return;
  CString strAboutMenu;
  strAboutMenu.LoadString(IDS_ABOUTBOX);
  if (strAboutMenu.IsEmpty()) return;
  pSysMenu->AppendMenu(MF_SEPARATOR);
  pSysMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, strAboutMenu);
}

void CLintelDlg::CreateDialogFont(CFont& font, int nHeight, int nWeight, LPCTSTR lpszFace) {
  font.CreateFont(ScaleToScreen(nHeight), 0, 0, 0, nWeight, FALSE, FALSE, FALSE, ANSI_CHARSET,
                  OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, 0, lpszFace);
}

void CLintelDlg::ConfigureLinks() {
  CreateDialogFont(m_fontLinkSemiBold, 12, FW_SEMIBOLD, "Tahoma");
  m_linkShowHelp.SetFont(&m_fontLinkSemiBold);
  m_linkAbout.SetFont(&m_fontLinkSemiBold);

  // The About link only tells the dialog: no URL, no tip.
  m_linkAbout.SetNotifyParent(TRUE);

  m_linkShowHelp.SetLinkUrl(kProductPageNoScheme);
  m_linkShowHelp.EnableLinkTip(TRUE);
  m_linkShowHelp.SetLinkTipText("Click here to get the latest version of 'CorvaneBlocker'");

  CreateDialogFont(m_fontLinkBold, 12, FW_BOLD, "MS Shell Dlg");
  m_linkNewVersion.SetFont(&m_fontLinkBold);
  m_linkNewVersion.SetLinkUrl(kProductPage);
  m_linkNewVersion.EnableLinkTip(TRUE);
  m_linkNewVersion.SetLinkColor(RGB(255, 255, 255));
  m_linkNewVersion.SetLinkTipText("Download New version of Corvane Blocker");

  m_linkMoreTools.SetFont(&m_fontLinkBold);
  m_linkMoreTools.SetLinkUrl(kDownloadPage);
  m_linkMoreTools.EnableLinkTip(TRUE);
  m_linkMoreTools.SetLinkColor(RGB(96, 96, 96));
  m_linkMoreTools.SetHoverColor(RGB(255, 0, 0));
  m_linkMoreTools.SetLinkTipText("Get 100's of other Free Security Tools from Quenfort");
}

void CLintelDlg::SetDialogCaptionColors(CxShadeButton& button) {
  button.SetCaptionColors(RGB(0, 0, 0), RGB(255, 0, 0));
}

void CLintelDlg::ConfigureButtons() {
  m_btnAction.SetCaptionFont("Tahoma", ScaleToScreen(19), FW_HEAVY, FALSE, FALSE);
  m_btnAction.SetTipTexts("Block Corvane on your system", "");
  m_btnAction.PrepareShades();
  SetDialogCaptionColors(m_btnAction);
  m_btnAction.SetIcon(IDI_BLOCK, kIconLeft, IDI_BLOCK_DISABLED, IDI_BLOCK_HOVER, 8);

  m_btnStatus.SetTipTexts("Current Corvane Status", "");
  m_btnStatus.PrepareShades();
  SetDialogCaptionColors(m_btnStatus);
  m_btnStatus.SetIcon(IDI_UNBLOCKED, kIconCenter, IDI_UNBLOCKED, IDI_UNBLOCKED_HOVER, 4);

  m_btnHelp.SetTipTexts("Get more help on Corvane Blocker Tool", "");
  m_btnHelp.PrepareShades();
  SetDialogCaptionColors(m_btnHelp);
  m_btnHelp.SetIcon(IDI_HELP, kIconCenter, IDI_HELP, IDI_HELP_HOVER, 4);
}

void CLintelDlg::CreateStatusFonts() {
  CreateDialogFont(m_fontStatusCaption, 21, FW_EXTRABOLD, "MS Shell Dlg");
  CreateDialogFont(m_fontStatusValue, 24, FW_EXTRABOLD, "Tahoma");
  m_lblStatusCaption.SetFont(&m_fontStatusCaption);
  m_lblBlocked.SetFont(&m_fontStatusValue);
  m_lblUnblocked.SetFont(&m_fontStatusValue);
}

// ---------------------------------------------------------------------------------------------
// Status display and block command

void CLintelDlg::RepaintNow(CWnd& control) {
  control.InvalidateRect(nullptr, TRUE);
  control.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CLintelDlg::ShowBlockStatus(BOOL blocked) {
  if (blocked) {
    m_btnStatus.SetTipTexts("Current Corvane Status: BLOCKED", "");
    m_btnStatus.SetIcon(IDI_BLOCKED, kIconCenter, IDI_BLOCKED, IDI_BLOCKED_HOVER, 4);
  } else {
    m_btnStatus.SetTipTexts("Current Corvane Status: UNBLOCKED", "");
    m_btnStatus.SetIcon(IDI_UNBLOCKED, kIconCenter, IDI_UNBLOCKED, IDI_UNBLOCKED_HOVER, 4);
  }
  RepaintNow(m_btnStatus);

  m_lblUnblocked.ShowWindow(blocked ? SW_HIDE : SW_SHOWNORMAL);
  m_lblBlocked.ShowWindow(blocked ? SW_SHOWNORMAL : SW_HIDE);

  if (blocked) {
    m_btnAction.SetTipTexts("Unblock Corvane on your system", "");
    m_btnAction.SetWindowText("Unblock Corvane");
    m_btnAction.SetIcon(IDI_UNBLOCK, kIconLeft, IDI_UNBLOCK_DISABLED, IDI_UNBLOCK_HOVER, 8);
  } else {
    m_btnAction.SetTipTexts("Block Corvane on your system", "");
    m_btnAction.SetWindowText("Block Corvane");
    m_btnAction.SetIcon(IDI_BLOCK, kIconLeft, IDI_BLOCK_DISABLED, IDI_BLOCK_HOVER, 8);
  }
  RepaintNow(m_btnAction);
}

void CLintelDlg::RefreshBlockStatus() { ShowBlockStatus(CheckDNSInFile()); }

void CLintelDlg::ShowCommandResult(LPCTSTR lpszText, UINT nIcon) {
  MessageBox(lpszText, kMessageCaption, MB_OK | nIcon);
}

void CLintelDlg::OnBlockCorvane() {
  // The caption names the action; it is always one of the two texts ShowBlockStatus sets.
  char szCaption[256] = "";
  m_btnAction.GetWindowText(szCaption, sizeof szCaption);
  const BOOL bBlock = _stricmp(szCaption, "block corvane") == 0;

  if (!RunBlockCommand(*this, bBlock)) {
    ShowCommandResult(bBlock ? BLOCK_FAILED : UNBLOCK_FAILED, MB_ICONERROR);
    return;
  }
  ShowBlockStatus(bBlock);
  char szMessage[512];
  std::snprintf(szMessage, sizeof szMessage, "%s\n\n%s", bBlock ? BLOCK_SUCCEEDED : UNBLOCK_SUCCEEDED,
                RESTART_HINT);
  ShowCommandResult(szMessage, MB_ICONINFORMATION);
}

void CLintelDlg::OnHelpButton() { LaunchInternetExplorer(); }

// The hidden button's click does nothing.
void CLintelDlg::OnUnblockButton() {}

// ---------------------------------------------------------------------------------------------
// System menu, links, closing

void CLintelDlg::RunAboutDialog() {
  CAboutDlg dlgAbout;
  dlgAbout.DoModal();
}

void CLintelDlg::OnSysCommand(UINT nID, LPARAM lParam) {
  if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
    RunAboutDialog();
  } else {
    CDialog::OnSysCommand(nID, lParam);
  }
}

HCURSOR CLintelDlg::OnQueryDragIcon() { return static_cast<HCURSOR>(m_hIcon); }

LRESULT CLintelDlg::OnLinkClicked(WPARAM wParam, LPARAM /*lParam*/) {
  if (wParam == IDC_ABOUT_LINK) RunAboutDialog();
  return 0;
}

void CLintelDlg::OnCloseButton() { OnCancel(); }

void CLintelDlg::OnDestroy() {
  // From here on the update worker leaves the dialog alone, whenever its check ends.
  CloseUpdateNotice(this);
  CDialog::OnDestroy();
}

// ---------------------------------------------------------------------------------------------
// Layout and painting

void CLintelDlg::OnSize(UINT nType, int cx, int cy) {
  CDialog::OnSize(nType, cx, cy);
  if (!m_bInitialized) return;
  if (nType != SIZE_RESTORED && nType != SIZE_MAXIMIZED) return;
  m_bResizing = TRUE;
  ResizeControls(cx, cy);
  m_bResizing = FALSE;
  InvalidateRect(nullptr, FALSE);
  UpdateWindow();
}

void CLintelDlg::ResizeControls(int cx, int /*cy*/) {
  // The banner spans the client width and keeps its bitmap's aspect ratio; the product comes first
  // so that the division truncates once.
  const int cyBanner = cx * m_nBannerHeight / m_nBannerWidth;
  m_picBanner.SetWindowPos(nullptr, 0, 0, cx, cyBanner, SWP_NOMOVE | SWP_NOZORDER | SWP_SHOWWINDOW);
  ScaleBannerPicture(cx, cyBanner);
}

void CLintelDlg::ScaleBannerPicture(int cx, int cy) {
  // At 96 DPI the picture shows pixel for pixel; on a scaled screen it is sized with the dialog
  // (the picture control then keeps the size just given to it). From 144 DPI on it is the picture
  // drawn for twice the resolution, which stays sharp; below that the 96 DPI one is stretched.
  const int nDpi = GetScreenDpi();
  if (nDpi <= 96) return;
  BITMAP bm{};
  if (m_bmpBannerScaled.GetSafeHandle() != nullptr && m_bmpBannerScaled.GetBitmap(&bm) && bm.bmWidth == cx &&
      bm.bmHeight == cy) {
    return;
  }
  const UINT nBitmap = nDpi >= kSharpPictureDpi ? IDB_BANNER_2X : IDB_BANNER;
  HBITMAP hScaled = static_cast<HBITMAP>(
      ::LoadImage(AfxGetResourceHandle(), MAKEINTRESOURCE(nBitmap), IMAGE_BITMAP, cx, cy, LR_DEFAULTCOLOR));
  if (hScaled == nullptr) return;
  m_picBanner.SetBitmap(hScaled);
  m_bmpBannerScaled.DeleteObject();
  m_bmpBannerScaled.Attach(hScaled);
}

void CLintelDlg::FitBannerToClientWidth() {
  CRect rcClient;
  GetClientRect(&rcClient);
  ResizeControls(rcClient.right - rcClient.left, rcClient.bottom - rcClient.top);
}

void CLintelDlg::OnPaint() {
  CPaintDC dc(this);
  if (m_bResizing) return;

  CRect rcClient;
  GetClientRect(&rcClient);
  const int w = rcClient.Width();
  const int h = rcClient.Height();

  if (IsIconic()) {
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
    const int x = (w - GetSystemMetrics(SM_CXICON) + 1) / 2;
    const int y = (h - GetSystemMetrics(SM_CYICON) + 1) / 2;
    dc.DrawIcon(x, y, m_hIcon);
    return;
  }

  // With the erase suppressed, the one copy of the finished picture is all the screen sees.
  PaintShadedBackground(dc, m_dibBackground, Barrel, w, h);
}

BOOL CLintelDlg::OnEraseBkgnd(CDC* /*pDC*/) { return TRUE; }

HBRUSH CLintelDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  HBRUSH hbr = CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
  COLORREF crText;
  switch (pWnd->GetDlgCtrlID()) {
    case IDC_STATUS_CAPTION:
      crText = kStatusCaptionColor;
      break;
    case IDC_BLOCKED:
      crText = kBlockedColor;
      break;
    case IDC_UNBLOCKED:
      crText = kUnblockedColor;
      break;
    default:
      return hbr;
  }
  pDC->SetTextColor(crText);
  pDC->SetBkMode(TRANSPARENT);
  return reinterpret_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
}
