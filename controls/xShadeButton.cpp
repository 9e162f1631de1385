#include "controls/xShadeButton.h"

#include <cstring>
#include <new>

#include "controls/ScreenScale.h"
#include "controls/ShadeButtonLayout.h"
#include "controls/ShadeRender.h"

BEGIN_MESSAGE_MAP(CxShadeButton, CButton)
  ON_WM_ERASEBKGND()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_KILLFOCUS()
  ON_WM_KEYDOWN()
  ON_MESSAGE(WM_MOUSELEAVE, &CxShadeButton::OnMouseLeave)
  ON_MESSAGE(WM_GROUP_UNCHECK, &CxShadeButton::OnGroupUncheck)
  ON_MESSAGE(BM_SETCHECK, &CxShadeButton::OnSetCheck)
  ON_MESSAGE(BM_GETCHECK, &CxShadeButton::OnGetCheck)
END_MESSAGE_MAP()

namespace {

// The call checks cbSize against the structure's size: 16 bytes in a 32-bit build, more where
// the window handle is 64 bits wide.
constexpr DWORD kTrackMouseEventSize = sizeof(TRACKMOUSEEVENT);

// The tooltip's lines wrap at this width (pixels at 96 DPI, in proportion on a scaled screen), so
// long tips do not run across the screen.
constexpr int kMaxTipWidth = 300;

// An icon group resource's directory (GRPICONDIR and its GRPICONDIRENTRY records).
#pragma pack(push, 2)
struct IconGroupEntry {
  BYTE bWidth;  // 0 for 256 pixels or more
  BYTE bHeight;
  BYTE bColorCount;
  BYTE bReserved;
  WORD wPlanes;
  WORD wBitCount;
  DWORD dwBytesInRes;
  WORD nId;
};
struct IconGroupHeader {
  WORD idReserved;
  WORD idType;
  WORD idCount;
};
#pragma pack(pop)

// The size a button picture has on a 96 DPI screen: its group's smallest image. The group's other
// images are the same picture drawn for scaled screens. 0 when the group cannot be read.
int IconSizeAt96(UINT nID) {
  HINSTANCE hInst = AfxGetResourceHandle();
  HRSRC hGroup = FindResource(hInst, MAKEINTRESOURCE(nID & 0xFFFF), RT_GROUP_ICON);
  if (hGroup == nullptr) return 0;
  const DWORD cbGroup = SizeofResource(hInst, hGroup);
  const BYTE* pGroup = static_cast<const BYTE*>(LockResource(LoadResource(hInst, hGroup)));
  if (pGroup == nullptr || cbGroup < sizeof(IconGroupHeader)) return 0;
  IconGroupHeader header;
  std::memcpy(&header, pGroup, sizeof header);
  int nSmallest = 0;
  for (WORD i = 0; i < header.idCount; ++i) {
    const DWORD offset = sizeof(IconGroupHeader) + i * sizeof(IconGroupEntry);
    if (offset + sizeof(IconGroupEntry) > cbGroup) break;
    IconGroupEntry entry;
    std::memcpy(&entry, pGroup + offset, sizeof entry);
    const int nWidth = entry.bWidth == 0 ? 256 : entry.bWidth;
    if (nSmallest == 0 || nWidth < nSmallest) nSmallest = nWidth;
  }
  return nSmallest;
}

// The button's picture at the screen's resolution: the group's image of that size when it has
// one, so that a scaled screen shows a picture drawn for it rather than a small one or a blurred one.
HICON LoadButtonIcon(UINT nID) {
  const int nSize = ScaleToScreen(IconSizeAt96(nID));
  return static_cast<HICON>(
      LoadImage(AfxGetResourceHandle(), MAKEINTRESOURCE(nID & 0xFFFF), IMAGE_ICON, nSize, nSize, 0));
}

}  // namespace

CxShadeButton::CxShadeButton()
    : m_CaptionColor(GetSysColor(COLOR_BTNTEXT)),
      // Until the dialog sets its colours, the caption keeps its colour under the mouse.
      m_CaptionHoverColor(m_CaptionColor) {}

CxShadeButton::~CxShadeButton() {
  m_Font.DeleteObject();
  m_LogFont.reset();
  ReleaseIcons();
}

void CxShadeButton::ReleaseIcons() {
  if (m_IconPressed != nullptr && m_IconPressed != m_IconMain) DestroyIcon(m_IconPressed);
  if (m_IconHover != nullptr && m_IconHover != m_IconMain) DestroyIcon(m_IconHover);
  if (m_IconDisabled != nullptr) DestroyIcon(m_IconDisabled);
  if (m_IconMain != nullptr) DestroyIcon(m_IconMain);
  m_IconMain = m_IconPressed = m_IconHover = m_IconDisabled = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Set-up

void CxShadeButton::PreSubclassWindow() {
  const DWORD dwStyle = GetStyle();
  m_Flat = (dwStyle & BS_FLAT) != 0;
  m_PushLike = (dwStyle & BS_PUSHLIKE) != 0;

  UINT nAlign = DT_CENTER;
  switch (dwStyle & (BS_LEFT | BS_RIGHT)) {
    case BS_LEFT: nAlign = DT_LEFT; break;
    case BS_RIGHT: nAlign = DT_RIGHT; break;
    default: break;
  }
  m_TextFormat = nAlign | DT_SINGLELINE | DT_VCENTER;

  // The kind comes from the button type in the low bits: check boxes have bits 0 and 1 set,
  // radio buttons bits 0 and 3; everything else is a push button, drawn push-like.
  const DWORD dwType = static_cast<DWORD>(GetWindowLong(m_hWnd, GWL_STYLE)) & 0xFFFF;
  if ((dwType & 0x3) == 0x3) {
    m_Kind = CheckBox;
  } else if ((dwType & 0x9) == 0x9) {
    m_Kind = RadioButton;
  } else {
    m_Kind = PushButton;
    m_PushLike = true;
  }
  if (!m_PushLike) m_DrawEdges = FALSE;

  CButton::PreSubclassWindow();
  ModifyStyle(0, BS_OWNERDRAW, 0);
}

bool CxShadeButton::SetCaptionFont(CString strFaceName, int nHeight, int nWeight, BYTE bItalic, BYTE bUnderline) {
  if (!m_LogFont) {
    m_LogFont.reset(new (std::nothrow) LOGFONT{});
    if (!m_LogFont) return false;
  }
  std::strncpy(m_LogFont->lfFaceName, strFaceName, 31);
  m_LogFont->lfFaceName[31] = '\0';
  m_LogFont->lfHeight = nHeight;
  m_LogFont->lfWeight = nWeight;
  m_LogFont->lfItalic = bItalic;
  m_LogFont->lfUnderline = bUnderline;

  m_Font.DeleteObject();
  return m_Font.CreateFontIndirect(m_LogFont.get()) != FALSE;
}

COLORREF CxShadeButton::SetCaptionColors(COLORREF crNormal, COLORREF crHover) {
  const COLORREF crPrevious = m_CaptionColor;
  m_CaptionColor = crNormal;
  m_CaptionHoverColor = crHover;
  return crPrevious;
}

void CxShadeButton::SetIcon(UINT nIcon, int nIconPlacement, UINT nIconDisabled, UINT nIconHover, int nLeftIndent) {
  ReleaseIcons();

  m_IconMain = LoadButtonIcon(nIcon);
  if (m_IconMain == nullptr) return;

  ICONINFO info{};
  if (!GetIconInfo(m_IconMain, &info)) {
    // An icon whose size cannot be read cannot be placed; the button goes without one.
    DestroyIcon(m_IconMain);
    m_IconMain = nullptr;
    return;
  }
  if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
  if (info.hbmMask != nullptr) DeleteObject(info.hbmMask);

  CRect rcWindow;
  GetWindowRect(&rcWindow);
  m_IconPlacement = ShadeIconPlacement(nIconPlacement);
  m_IconBox = ShadeIconBox(info.xHotspot, info.yHotspot, m_IconPlacement, nLeftIndent, m_FocusRectMargin,
                           rcWindow.Width(), rcWindow.Height());

  m_IconPressed = m_IconMain;
  m_IconHover = nIconHover != 0 ? LoadButtonIcon(nIconHover) : nullptr;
  if (m_IconHover == nullptr) m_IconHover = m_IconMain;
  // A disabled icon is a handle of its own even when it names the main icon's resource.
  m_IconDisabled = nIconDisabled != 0 ? LoadButtonIcon(nIconDisabled) : nullptr;
}

void CxShadeButton::PrepareShades() {
  CRect rcWindow;
  GetWindowRect(&rcWindow);
  const int nWidth = rcWindow.Width();
  const int nHeight = rcWindow.Height();
  const SIZE sizeH = ShadeFocusLineHSize(nWidth, m_FocusRectMargin);
  const SIZE sizeV = ShadeFocusLineVSize(nHeight, m_FocusRectMargin);

  m_FocusLineH.Create(sizeH.cx, sizeH.cy, 8);
  m_FocusLineV.Create(sizeV.cx, sizeV.cy, 8);
  m_ShadeNormal.Create(nWidth, nHeight, 8);

  const COLORREF crHighlight = GetSysColor(COLOR_BTNHIGHLIGHT);
  const COLORREF crFace = GetSysColor(COLOR_BTNFACE);
  const COLORREF crShadow = GetSysColor(COLOR_BTNSHADOW);
  WriteShadePalette(m_FocusLineH, crHighlight, crFace, crShadow);
  WriteShadePalette(m_FocusLineV, crHighlight, crFace, crShadow);
  WriteShadePalette(m_ShadeNormal, crHighlight, crFace, crShadow);
  m_ShadeNormal.TintPalette(RGB(240, 240, 240), 5);

  // The focus lines keep the untinted ramp, so their dots alternate between the exact shadow
  // colour (entry 0) and the exact highlight colour (entry 255), beginning with shadow.
  if (BYTE* pDots = m_FocusLineH.PixelData()) {
    for (int i = 0; i < m_FocusLineH.Width(); ++i) pDots[i] = (i % 2 == 0) ? 0 : 255;
  }
  if (BYTE* pDots = m_FocusLineV.PixelData()) {
    for (int i = 0; i < m_FocusLineV.Height(); ++i)
      pDots[static_cast<std::size_t>(i) * m_FocusLineV.Stride()] = (i % 2 == 0) ? 0 : 255;
  }
  FillShadePixels(m_ShadeNormal, Cushion);

  m_ShadeDisabled.CopyFrom(m_ShadeNormal);
  m_ShadeHover.CopyFrom(m_ShadeNormal);
  m_ShadeHover.TintPalette(crHighlight, 20);
  m_ShadePressed.CopyFrom(m_ShadeHover);
}

// ---------------------------------------------------------------------------------------------
// Drawing

BOOL CxShadeButton::OnEraseBkgnd(CDC* /*pDC*/) {
  // DrawItem covers every pixel; erasing first would only flicker.
  return TRUE;
}

bool CxShadeButton::CorrectPushedState() {
  if (!m_MouseDown || ::GetCapture() != m_hWnd) return false;
  POINT ptCursor;
  if (!GetCursorPos(&ptCursor)) return false;
  const bool bOver = ::WindowFromPoint(ptCursor) == m_hWnd;
  const bool bPushed = (GetState() & BST_PUSHED) != 0;
  if (bOver && !bPushed) {
    SendMessage(BM_SETSTATE, TRUE);
    return true;
  }
  if (!bOver && bPushed) {
    SendMessage(BM_SETSTATE, FALSE);
    return true;
  }
  return false;
}

void CxShadeButton::DrawIconAt(CDC& dc, HICON hIcon, int dx, int dy, UINT nExtraFlags) const {
  const CRect rcIcon(m_IconBox);
  dc.DrawState(CPoint(rcIcon.left + dx, rcIcon.top + dy), CSize(rcIcon.Width(), rcIcon.Height()), hIcon,
               DST_ICON | nExtraFlags, static_cast<HBRUSH>(nullptr));
}

CxShadeButton::ShadeLook CxShadeButton::LookOf(UINT nItemState) const {
  // The focus frame is a keyboard cue: while the window hides those (ODS_NOFOCUSRECT, until the
  // keyboard is used in it), a focused button shows none, as the system's own buttons do.
  const bool bFocusFrame = (nItemState & ODS_FOCUS) != 0 && (nItemState & ODS_NOFOCUSRECT) == 0;
  ShadeLook look{ShadeFace::Normal, m_Hover, bFocusFrame, (nItemState & ODS_DEFAULT) != 0};
  if (nItemState & ODS_DISABLED)
    look.face = ShadeFace::Disabled;
  else if ((nItemState & ODS_SELECTED) || m_IsChecked)
    look.face = ShadeFace::Pressed;
  return look;
}

void CxShadeButton::DrawFace(CDC& dc, const ShadeLook& look, const CRect& rc) const {
  const CShadeDib* pShade = &m_ShadeNormal;
  int nShift = 0;
  if (look.face == ShadeFace::Disabled) {
    pShade = &m_ShadeDisabled;
  } else if (look.face == ShadeFace::Pressed) {
    // With edges, the pressed picture lies one pixel right and down; the sunken edge covers the
    // row and the column it uncovers.
    pShade = &m_ShadePressed;
    nShift = m_DrawEdges ? 1 : 0;
  } else if (look.hover && m_ShadeNormal.HasImage() && m_ShadeHover.HasImage()) {
    pShade = &m_ShadeHover;
  }
  if (pShade->HasImage())
    pShade->DrawAt(dc, nShift, nShift);
  else
    dc.FillSolidRect(&rc, GetSysColor(COLOR_BTNFACE));
}

void CxShadeButton::DrawIcon(CDC& dc, const ShadeLook& look) const {
  switch (look.face) {
    case ShadeFace::Disabled:
      if (m_IconDisabled != nullptr)
        DrawIconAt(dc, m_IconDisabled, 0, 0, 0);
      else if (m_IconMain != nullptr)
        DrawIconAt(dc, m_IconMain, 0, 0, DSS_DISABLED);
      break;
    case ShadeFace::Pressed:
      if (m_IconPressed != nullptr) {
        const int nShift = m_PushLike ? 1 : 0;
        DrawIconAt(dc, m_IconPressed, nShift, nShift, 0);
      }
      break;
    case ShadeFace::Normal:
      if (m_IconHover != nullptr && look.hover)
        DrawIconAt(dc, m_IconHover, 0, 0, 0);
      else if (m_IconMain != nullptr)
        DrawIconAt(dc, m_IconMain, 0, 0, 0);
      break;
  }
}

CRect CxShadeButton::DrawFrame(CDC& dc, const ShadeLook& look, CRect rc) const {
  if (!m_DrawEdges) return rc;
  switch (look.face) {
    case ShadeFace::Disabled:
      if (!m_Flat) dc.DrawEdge(&rc, EDGE_RAISED, BF_RECT);
      break;
    case ShadeFace::Pressed:
      if (m_Flat)
        dc.Draw3dRect(&rc, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
      else
        dc.DrawEdge(&rc, EDGE_SUNKEN, BF_RECT);
      break;
    case ShadeFace::Normal:
      // A flat button shows its frame only under the mouse.
      if (m_Flat && !look.hover) break;
      if (look.isDefault) {
        dc.DrawEdge(&rc, EDGE_SUNKEN, BF_RECT);
        rc.DeflateRect(1, 1);
        dc.DrawEdge(&rc, EDGE_RAISED, BF_RECT);
      } else if (m_Flat) {
        dc.Draw3dRect(&rc, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
      } else {
        dc.DrawEdge(&rc, EDGE_RAISED, BF_RECT);
      }
      break;
  }
  return rc;
}

void CxShadeButton::DrawFocus(CDC& dc, const ShadeLook& look, const CRect& rc) const {
  ShadeFocusFrame frame;
  if (look.face == ShadeFace::Disabled || !look.focus || !ShadeFocusFramePlace(rc, m_FocusRectMargin, &frame))
    return;
  m_FocusLineH.DrawAt(dc, frame.top.x, frame.top.y);
  m_FocusLineH.DrawAt(dc, frame.bottom.x, frame.bottom.y);
  m_FocusLineV.DrawAt(dc, frame.left.x, frame.left.y);
  m_FocusLineV.DrawAt(dc, frame.right.x, frame.right.y);
}

void CxShadeButton::DrawCaption(CDC& dc, const ShadeLook& look, const CString& strCaption, CRect rcCaption) const {
  if (look.face == ShadeFace::Disabled) {
    // The grey caption gets a highlight copy one pixel right and down of it: the engraved look
    // of disabled text.
    dc.SetTextColor(GetSysColor(COLOR_BTNHIGHLIGHT));
    dc.DrawText(strCaption, strCaption.GetLength(), &rcCaption, m_TextFormat);
    dc.SetTextColor(GetSysColor(COLOR_GRAYTEXT));
    rcCaption.OffsetRect(-1, -1);
  } else {
    if (look.face == ShadeFace::Pressed && m_PushLike) rcCaption.OffsetRect(1, 1);
    dc.SetTextColor(look.hover ? m_CaptionHoverColor : m_CaptionColor);
  }
  dc.DrawText(strCaption, strCaption.GetLength(), &rcCaption, m_TextFormat);
}

void CxShadeButton::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
  // While a press is held, the pushed look follows the cursor; a change of it asks for a new
  // drawing by itself, so this one is skipped.
  if (CorrectPushedState()) return;

  CDC* pDC = CDC::FromHandle(lpDrawItemStruct->hDC);
  const ShadeLook look = LookOf(lpDrawItemStruct->itemState);
  CString strCaption;
  GetWindowText(strCaption);
  const CRect rc(lpDrawItemStruct->rcItem);
  const int nWidth = rc.Width();
  const int nHeight = rc.Height();

  // Everything is composed off screen and put on the screen with one copy.
  CDC dcMem;
  dcMem.CreateCompatibleDC(pDC);
  CBitmap bmpMem;
  bmpMem.CreateCompatibleBitmap(pDC, nWidth, nHeight);
  CBitmap* pOldBitmap = dcMem.SelectObject(&bmpMem);
  dcMem.SetBkMode(TRANSPARENT);

  CFont* pOldFont = nullptr;
  if (m_Font.GetSafeHandle() != nullptr)
    pOldFont = dcMem.SelectObject(const_cast<CFont*>(&m_Font));
  else
    dcMem.SelectStockObject(DEFAULT_GUI_FONT);

  DrawFace(dcMem, look, rc);
  DrawIcon(dcMem, look);
  const CRect rcFramed = DrawFrame(dcMem, look, rc);
  DrawFocus(dcMem, look, rcFramed);
  DrawCaption(dcMem, look, strCaption,
              ShadeCaptionBox(rc, m_FocusRectMargin, m_IconMain != nullptr, m_IconPlacement, m_IconBox));

  if (pOldFont != nullptr) dcMem.SelectObject(pOldFont);
  pDC->BitBlt(0, 0, nWidth, nHeight, &dcMem, 0, 0, SRCCOPY);
  dcMem.SelectObject(pOldBitmap);
  bmpMem.DeleteObject();
  dcMem.DeleteDC();
}

// ---------------------------------------------------------------------------------------------
// Tooltip

CString CxShadeButton::ShownTipText() const {
  return (m_IsChecked && !m_CheckedTipText.IsEmpty()) ? m_CheckedTipText : m_TipText;
}

void CxShadeButton::SetTipTexts(CString strTipText, CString strCheckedTipText) {
  m_TipText = strTipText;
  m_CheckedTipText = strCheckedTipText;
  const CString strShown = ShownTipText();

  if (m_TipCtrl.m_hWnd == nullptr) {
    if (!m_TipCtrl.Create(this, 0)) return;
    // No rectangle and tool ID 0: the whole button is the tool.
    if (m_TipCtrl.AddTool(this, strShown, nullptr, 0)) {
      m_TipCtrl.SendMessage(TTM_ACTIVATE, TRUE);
      m_TipCtrl.SendMessage(TTM_SETMAXTIPWIDTH, 0, ScaleToScreen(kMaxTipWidth));
    }
  } else {
    m_TipCtrl.UpdateTipText(strShown, this, 0);
  }
}

void CxShadeButton::RelayToTip(UINT message, WPARAM wParam, LPARAM lParam) {
  if (m_TipCtrl.m_hWnd == nullptr) return;
  MSG msg{};
  msg.hwnd = m_hWnd;
  msg.message = message;
  msg.wParam = wParam;
  msg.lParam = lParam;
  msg.time = 0;
  msg.pt = POINT{LOWORD(lParam), HIWORD(lParam)};
  m_TipCtrl.SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
}

// ---------------------------------------------------------------------------------------------
// Mouse and keyboard

BOOL CxShadeButton::TrackLeave(DWORD dwFlags) {
  TRACKMOUSEEVENT track{kTrackMouseEventSize, dwFlags, m_hWnd, 0};
  return _TrackMouseEvent(&track);
}

void CxShadeButton::OnLButtonDown(UINT nFlags, CPoint point) {
  RelayToTip(WM_LBUTTONDOWN, nFlags, MAKELPARAM(point.x, point.y));
  // No hover look while a press lasts; it returns with the first move after the release.
  if (m_Hover && TrackLeave(TME_CANCEL | TME_LEAVE)) m_Hover = false;
  Default();
  m_MouseDown = true;
}

void CxShadeButton::OnMouseMove(UINT nFlags, CPoint point) {
  RelayToTip(WM_MOUSEMOVE, nFlags, MAKELPARAM(point.x, point.y));
  if (m_MouseDown && ::GetCapture() == m_hWnd) {
    CPoint ptScreen = point;
    ClientToScreen(&ptScreen);
    const bool bInside = ::WindowFromPoint(ptScreen) == m_hWnd;
    const bool bPushed = (GetState() & BST_PUSHED) != 0;
    if (bPushed != bInside) {
      SendMessage(BM_SETSTATE, bInside ? TRUE : FALSE);
      Invalidate(TRUE);
    }
  } else if (!m_Hover) {
    if (TrackLeave(TME_LEAVE)) {
      m_Hover = true;
      Invalidate(TRUE);
    }
  }
  Default();
}

LRESULT CxShadeButton::OnMouseLeave(WPARAM /*wParam*/, LPARAM /*lParam*/) {
  m_Hover = false;
  Invalidate(TRUE);
  return 0;
}

void CxShadeButton::OnLButtonUp(UINT nFlags, CPoint point) {
  if (m_Kind != PushButton) {
    CPoint ptScreen = point;
    ClientToScreen(&ptScreen);
    // The check changes only for a release over the button that ends a press begun on it.
    if (::WindowFromPoint(ptScreen) == m_hWnd && m_MouseDown) {
      if (m_Kind == CheckBox)
        SendMessage(BM_SETCHECK, m_IsChecked ? FALSE : TRUE);
      else
        SendMessage(BM_SETCHECK, TRUE);
    }
  }
  if (m_TipCtrl.m_hWnd != nullptr) m_TipCtrl.SendMessage(TTM_UPDATE);
  RelayToTip(WM_LBUTTONUP, nFlags, MAKELPARAM(point.x, point.y));
  m_MouseDown = false;
  Default();
}

void CxShadeButton::OnLButtonDblClk(UINT nFlags, CPoint point) {
  // A double click is a second press, so the parent gets a second BN_CLICKED rather than a
  // double-click notification.
  SendMessage(WM_LBUTTONDOWN, nFlags, MAKELPARAM(point.x, point.y));
}

void CxShadeButton::OnKillFocus(CWnd* /*pNewWnd*/) {
  if (::GetCapture() == m_hWnd) {
    ReleaseCapture();
    m_MouseDown = false;
  }
  Default();
}

void CxShadeButton::OnKeyDown(UINT nChar, UINT /*nRepCnt*/, UINT /*nFlags*/) {
  // Every key-down of the space key counts, auto-repeats included.
  if (m_Kind != PushButton && nChar == VK_SPACE) {
    if (m_Kind == CheckBox)
      SendMessage(BM_SETCHECK, m_IsChecked ? FALSE : TRUE);
    else
      SendMessage(BM_SETCHECK, TRUE);
  }
  Default();
}

// ---------------------------------------------------------------------------------------------
// Check state

void CxShadeButton::PostGroupUncheck() {
  CWnd* pParent = GetParent();
  if (pParent == nullptr || m_hWnd == nullptr) return;
  const HWND hParent = pParent->m_hWnd;
  // The walk wraps around the group and normally comes back to this button. A hidden or disabled
  // button is skipped by the walk itself, so it also stops on the first control met twice.
  HWND hCtl = GetNextDlgGroupItem(hParent, m_hWnd, FALSE);
  const HWND hFirst = hCtl;
  while (hCtl != nullptr && hCtl != m_hWnd) {
    ::PostMessage(hCtl, WM_GROUP_UNCHECK, 0, 0);
    const HWND hNext = GetNextDlgGroupItem(hParent, hCtl, FALSE);
    if (hNext == hCtl || hNext == hFirst) break;  // nothing else qualifies, or the walk wrapped
    hCtl = hNext;
  }
}

LRESULT CxShadeButton::OnSetCheck(WPARAM wParam, LPARAM /*lParam*/) {
  // BST_INDETERMINATE counts as checked; a push button has no check state at all.
  m_IsChecked = wParam != 0 && m_Kind != PushButton;
  if (m_Kind == RadioButton && m_IsChecked) PostGroupUncheck();
  if (m_TipCtrl.m_hWnd != nullptr) {
    m_TipCtrl.SendMessage(TTM_POP);
    m_TipCtrl.UpdateTipText(ShownTipText(), this, 0);
  }
  Invalidate(TRUE);
  return 0;
}

LRESULT CxShadeButton::OnGetCheck(WPARAM /*wParam*/, LPARAM /*lParam*/) { return m_IsChecked ? 1 : 0; }

LRESULT CxShadeButton::OnGroupUncheck(WPARAM /*wParam*/, LPARAM /*lParam*/) {
  if (m_IsChecked) {
    m_IsChecked = false;
    if (m_TipCtrl.m_hWnd != nullptr) m_TipCtrl.UpdateTipText(m_TipText, this, 0);
    Invalidate(TRUE);
  }
  return 0;
}
