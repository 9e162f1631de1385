// CToolTipCtrl: the tooltip control (tooltips_class32). Tools are windows (TTF_IDISHWND, the whole
// client area) or rectangles of a window with an ID of their own; the owner relays mouse messages
// with RelayEvent so that the control can time and show its tips.
#pragma once

#include "platform/mfc/CWnd.h"

class CToolTipCtrl : public CWnd {
 public:
  CToolTipCtrl() = default;

  // A popup owned by pParentWnd's window, with WS_POPUP and the TTS_ bits of dwStyle.
  BOOL Create(CWnd* pParentWnd, DWORD dwStyle = 0);

  // Without lpRectTool and nIDTool the tool is pWnd's whole client area (TTF_IDISHWND, the tool
  // ID being pWnd's handle); otherwise the rectangle of pWnd's client area with ID nIDTool.
  BOOL AddTool(CWnd* pWnd, LPCTSTR lpszText = LPSTR_TEXTCALLBACK, LPCRECT lpRectTool = nullptr,
               UINT_PTR nIDTool = 0);
  void UpdateTipText(LPCTSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool = 0);

  void RelayEvent(LPMSG lpMsg);
  void Activate(BOOL bActivate);
  void Pop();
  void Update();
  int SetMaxTipWidth(int iWidth);
  // dwDuration: TTDT_INITIAL, TTDT_AUTOPOP, TTDT_RESHOW or TTDT_AUTOMATIC; iTime in milliseconds.
  void SetDelayTime(DWORD dwDuration, int iTime);
  void SetDelayTime(UINT nDelay);

 private:
  void fillToolInfo(TOOLINFO& ti, CWnd* pWnd, UINT_PTR nIDTool) const;
};
