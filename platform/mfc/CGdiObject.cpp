#include "platform/mfc/CGdiObject.h"

#include "platform/mfc/AfxState.h"

CGdiObject::~CGdiObject() { DeleteObject(); }

CGdiObject* CGdiObject::FromHandle(HGDIOBJ hObject) { return platform::mfc::TempGdiObject(hObject); }

BOOL CGdiObject::Attach(HGDIOBJ hObject) {
  if (m_hObject || !hObject) return FALSE;
  m_hObject = hObject;
  m_bStock = false;
  return TRUE;
}

BOOL CGdiObject::AttachNew(HGDIOBJ hObject) {
  if (Attach(hObject)) return TRUE;
  if (hObject) ::DeleteObject(hObject);
  return FALSE;
}

HGDIOBJ CGdiObject::Detach() {
  const HGDIOBJ hObject = m_hObject;
  m_hObject = nullptr;
  m_bStock = false;
  return hObject;
}

BOOL CGdiObject::DeleteObject() {
  if (!m_hObject) return FALSE;
  const bool stock = m_bStock;
  const HGDIOBJ hObject = Detach();
  return stock ? TRUE : ::DeleteObject(hObject);
}

int CGdiObject::GetObject(int nCount, LPVOID lpObject) const {
  return ::GetObjectA(m_hObject, nCount, lpObject);
}

UINT CGdiObject::GetObjectType() const { return ::GetObjectType(m_hObject); }

BOOL CGdiObject::CreateStockObject(int nIndex) {
  if (!Attach(::GetStockObject(nIndex))) return FALSE;
  m_bStock = true;
  return TRUE;
}
