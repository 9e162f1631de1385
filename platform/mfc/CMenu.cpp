#include "platform/mfc/CMenu.h"

#include <memory>
#include <unordered_map>
#include <utility>

#include "platform/mfc/CWnd.h"

namespace {

// The wrappers FromHandle hands out, one per menu handle and thread. Menus are few (the window
// menus of the program's dialogs), so a wrapper lives until its menu is gone and is then
// recycled on the next lookup.
thread_local std::unordered_map<HMENU, std::unique_ptr<CMenu>> t_wrappers;

}  // namespace

CMenu::~CMenu() {
  if (m_owned) DestroyMenu();
}

CMenu* CMenu::FromHandle(HMENU hMenu) {
  if (!hMenu) return nullptr;
  std::erase_if(t_wrappers, [](const auto& item) { return !::IsMenu(item.first); });
  auto& wrapper = t_wrappers[hMenu];
  if (!wrapper) {
    wrapper = std::make_unique<CMenu>();
    wrapper->m_hMenu = hMenu;
  }
  return wrapper.get();
}

BOOL CMenu::CreatePopupMenu() {
  if (m_hMenu) return FALSE;
  m_hMenu = ::CreatePopupMenu();
  m_owned = m_hMenu != nullptr;
  return m_owned;
}

BOOL CMenu::DestroyMenu() {
  if (!m_hMenu) return FALSE;
  const BOOL result = ::DestroyMenu(m_hMenu);
  m_hMenu = nullptr;
  m_owned = false;
  return result;
}

BOOL CMenu::Attach(HMENU hMenu) {
  if (m_hMenu || !hMenu) return FALSE;
  m_hMenu = hMenu;
  m_owned = true;  // an attached menu belongs to the object, as in MFC
  return TRUE;
}

HMENU CMenu::Detach() {
  m_owned = false;
  return std::exchange(m_hMenu, nullptr);
}

BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem) {
  return ::AppendMenuA(m_hMenu, nFlags, nIDNewItem, lpszNewItem);
}

UINT CMenu::EnableMenuItem(UINT nIDEnableItem, UINT nEnable) {
  return ::EnableMenuItem(m_hMenu, nIDEnableItem, nEnable);
}

UINT CMenu::GetMenuState(UINT nID, UINT nFlags) const { return ::GetMenuState(m_hMenu, nID, nFlags); }
int CMenu::GetMenuItemCount() const { return ::GetMenuItemCount(m_hMenu); }
UINT CMenu::GetMenuItemID(int nPos) const { return ::GetMenuItemID(m_hMenu, nPos); }

int CMenu::GetMenuString(UINT nIDItem, LPTSTR lpString, int nMaxCount, UINT nFlags) const {
  return ::GetMenuStringA(m_hMenu, nIDItem, lpString, nMaxCount, nFlags);
}

BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect) {
  return ::TrackPopupMenu(m_hMenu, nFlags, x, y, 0, pWnd ? pWnd->GetSafeHwnd() : nullptr, lpRect);
}
