// CMenu: a wrapper of a menu handle. The layer's programs only reach menus through the window
// menu (CWnd::GetSystemMenu), so this is a thin wrapper of the handle; temporary objects from
// FromHandle live like the other temporary wrappers.
#pragma once

#include "platform/win32/windows.h"

class CWnd;

class CMenu {
 public:
  HMENU m_hMenu = nullptr;

  CMenu() = default;
  CMenu(const CMenu&) = delete;
  CMenu& operator=(const CMenu&) = delete;
  // A menu created by CreatePopupMenu or attached is destroyed with its object (Detach first to
  // keep it); the wrappers from FromHandle never destroy theirs.
  ~CMenu();

  static CMenu* FromHandle(HMENU hMenu);
  operator HMENU() const { return m_hMenu; }
  HMENU GetSafeHmenu() const { return m_hMenu; }

  BOOL CreatePopupMenu();
  BOOL DestroyMenu();
  BOOL Attach(HMENU hMenu);
  HMENU Detach();

  BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = nullptr);
  UINT EnableMenuItem(UINT nIDEnableItem, UINT nEnable);
  UINT GetMenuState(UINT nID, UINT nFlags) const;
  int GetMenuItemCount() const;
  UINT GetMenuItemID(int nPos) const;
  int GetMenuString(UINT nIDItem, LPTSTR lpString, int nMaxCount, UINT nFlags) const;
  BOOL TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect = nullptr);

 private:
  bool m_owned = false;
};
