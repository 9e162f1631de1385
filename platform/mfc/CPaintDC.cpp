#include "platform/mfc/CPaintDC.h"

#include "platform/mfc/CWnd.h"

CPaintDC::CPaintDC(CWnd* pWnd) : m_hWnd(pWnd ? pWnd->m_hWnd : nullptr) {
  Attach(::BeginPaint(m_hWnd, &m_ps));
}

CPaintDC::~CPaintDC() {
  if (!m_hDC) return;
  ::EndPaint(m_hWnd, &m_ps);
  Detach();
}
