// CGdiObject: owns one GDI object handle and deletes it with the object (DeleteObject), as MFC's
// GDI classes do. A GDI object must not be deleted while a DC still has it selected, so restore a
// DC's previous object before the wrapper goes.
#pragma once

#include "platform/win32/windows.h"

class CGdiObject {
 public:
  HGDIOBJ m_hObject = nullptr;

  CGdiObject() = default;
  CGdiObject(const CGdiObject&) = delete;
  CGdiObject& operator=(const CGdiObject&) = delete;
  virtual ~CGdiObject();

  operator HGDIOBJ() const { return m_hObject; }
  HGDIOBJ GetSafeHandle() const { return m_hObject; }

  // A temporary wrapper for a handle this object does not own (see AfxState.h); NULL for NULL.
  static CGdiObject* FromHandle(HGDIOBJ hObject);

  // Takes ownership of hObject; fails when the object already holds one or hObject is NULL.
  BOOL Attach(HGDIOBJ hObject);
  // Gives up the handle without deleting it.
  HGDIOBJ Detach();
  BOOL DeleteObject();
  int GetObject(int nCount, LPVOID lpObject) const;
  UINT GetObjectType() const;
  // Wraps a stock object; stock objects are never deleted, so the wrapper only refers to it.
  BOOL CreateStockObject(int nIndex);

 protected:
  // Takes a handle a Create function just made; when this object already holds one, the new
  // handle is deleted rather than leaked, and the call fails.
  BOOL AttachNew(HGDIOBJ hObject);

  // Stock objects are shared by everybody: the destructor must leave them alone.
  bool m_bStock = false;
};
