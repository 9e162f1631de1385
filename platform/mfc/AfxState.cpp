/*
 * Holds each thread's window map, temporary wrappers and current message in one thread-local
 * ThreadState, reached through state(). A Temp lookup passes through temp() to TempMap::get, which
 * stamps a new wrapper with the current dispatch depth. DispatchScope raises that depth, and its
 * destructor releases what was made at it. Once a thread's state is destroyed, state() returns
 * null, so each function that uses it has to cope with that.
 */
#include "platform/mfc/AfxState.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

#include "platform/mfc/CBitmap.h"
#include "platform/mfc/CBrush.h"
#include "platform/mfc/CDC.h"
#include "platform/mfc/CFont.h"
#include "platform/mfc/CGdiObject.h"
#include "platform/mfc/CWnd.h"

namespace platform::mfc {
namespace {

// Wrappers of one kind, keyed by handle, each tagged with the dispatch depth it was made at.
template <class Object, class Handle>
class TempMap {
 public:
  // A handle has one wrapper at a time. Asking again returns the same object and keeps its first
  // depth, so a wrapper made at depth 1 and requested again at depth 2 survives the end of the
  // inner dispatch.
  template <class Wrap>
  Object* get(Handle handle, int depth, Wrap wrap) {
    auto [it, inserted] = m_items.try_emplace(handle);
    if (inserted) {
      it->second.object = std::make_unique<Object>();
      it->second.depth = depth;
      wrap(*it->second.object, handle);
    }
    return it->second.object.get();
  }

  // Deletes the wrappers made at `depth` or deeper. `unwrap` clears the handle first, so that the
  // wrapper's destructor leaves the object it referred to alone.
  template <class Unwrap>
  void release(int depth, Unwrap unwrap) {
    std::erase_if(m_items, [&](auto& item) {
      // With depth 2, wrappers tagged 0 and 1 stay and those tagged 2 or more go.
      if (item.second.depth < depth) return false;
      unwrap(*item.second.object);
      return true;
    });
  }

  std::size_t size() const { return m_items.size(); }

 private:
  struct Item {
    // Held by pointer, so the address handed out stays the same when the map rehashes.
    std::unique_ptr<Object> object;
    int depth = 0;
  };
  std::unordered_map<Handle, Item> m_items;
};

void unwrapWnd(CWnd& w) { w.m_hWnd = nullptr; }
// Both handles are cleared because CDC's destructor deletes the DC that m_hDC still names.
void unwrapDC(CDC& dc) { dc.m_hDC = dc.m_hAttribDC = nullptr; }
void unwrapGdi(CGdiObject& o) { o.m_hObject = nullptr; }

struct ThreadState {
  // Plain pointers, not owned: nothing here deletes a permanent CWnd.
  std::unordered_map<HWND, CWnd*> permanent;
  TempMap<CWnd, HWND> wnds;
  TempMap<CDC, HDC> dcs;
  TempMap<CGdiObject, HGDIOBJ> gdiObjects;
  TempMap<CFont, HFONT> fonts;
  TempMap<CBitmap, HBITMAP> bitmaps;
  TempMap<CBrush, HBRUSH> brushes;
  MSG current{};
  int depth = 0;  // nesting of AfxWndProc dispatches
  CWinThread* thread = nullptr;

  void releaseTemps(int fromDepth) {
    wnds.release(fromDepth, unwrapWnd);
    dcs.release(fromDepth, unwrapDC);
    gdiObjects.release(fromDepth, unwrapGdi);
    fonts.release(fromDepth, unwrapGdi);
    bitmaps.release(fromDepth, unwrapGdi);
    brushes.release(fromDepth, unwrapGdi);
  }

  ~ThreadState();
};

// Set once the thread's state is destroyed: objects with static storage (a global CWnd, the
// application object) outlive the main thread's thread-local state and must find it gone rather
// than touch a destroyed map.
thread_local bool t_stateGone = false;

ThreadState::~ThreadState() {
  // Has to run before the members are destroyed. Left to the maps' own destructors, the wrappers
  // would die with their handles still set.
  releaseTemps(0);
  t_stateGone = true;
}

ThreadState* state() {
  // Tested before the thread-local object is named, as that object may already be destroyed.
  if (t_stateGone) return nullptr;
  thread_local ThreadState s;
  return &s;
}

template <class Object, class Handle, class Wrap>
Object* temp(TempMap<Object, Handle> ThreadState::*map, Handle handle, Wrap wrap) {
  ThreadState* s = state();
  // A null handle gets no wrapper, so the maps hold no entry for null.
  if (!handle || !s) return nullptr;
  return (s->*map).get(handle, s->depth, wrap);
}

void wrapGdi(CGdiObject& o, HGDIOBJ h) { o.m_hObject = h; }

}  // namespace

CWnd* FindPermanentWnd(HWND hWnd) {
  ThreadState* s = state();
  if (!s || !hWnd) return nullptr;
  const auto it = s->permanent.find(hWnd);
  return it == s->permanent.end() ? nullptr : it->second;
}

void AddPermanentWnd(HWND hWnd, CWnd* wnd) {
  // A second add for the same handle replaces the earlier object.
  if (ThreadState* s = state()) s->permanent[hWnd] = wnd;
}

void RemovePermanentWnd(HWND hWnd) {
  if (ThreadState* s = state()) s->permanent.erase(hWnd);
}

CWnd* TempWnd(HWND hWnd) {
  return temp(&ThreadState::wnds, hWnd, [](CWnd& w, HWND h) { w.m_hWnd = h; });
}

CDC* TempDC(HDC hDC) {
  return temp(&ThreadState::dcs, hDC, [](CDC& dc, HDC h) { dc.m_hDC = dc.m_hAttribDC = h; });
}

CGdiObject* TempGdiObject(HGDIOBJ hObject) { return temp(&ThreadState::gdiObjects, hObject, wrapGdi); }

CFont* TempFont(HFONT hFont) {
  return temp(&ThreadState::fonts, hFont,
              [](CFont& f, HFONT h) { wrapGdi(f, reinterpret_cast<HGDIOBJ>(h)); });
}

CBitmap* TempBitmap(HBITMAP hBitmap) {
  return temp(&ThreadState::bitmaps, hBitmap,
              [](CBitmap& b, HBITMAP h) { wrapGdi(b, reinterpret_cast<HGDIOBJ>(h)); });
}

CBrush* TempBrush(HBRUSH hBrush) {
  return temp(&ThreadState::brushes, hBrush,
              [](CBrush& b, HBRUSH h) { wrapGdi(b, reinterpret_cast<HGDIOBJ>(h)); });
}

void DeleteIdleTemps() {
  ThreadState* s = state();
  // Inside a dispatch nothing is deleted, since code further up the stack may still use a wrapper
  // made before it.
  if (s && s->depth == 0) s->releaseTemps(0);
}

std::size_t TempObjectCount() {
  const ThreadState* s = state();
  if (!s) return 0;
  return s->wnds.size() + s->dcs.size() + s->gdiObjects.size() + s->fonts.size() + s->bitmaps.size() +
         s->brushes.size();
}

// The reference is to the thread's live slot, not a copy: a nested dispatch changes what it reads
// until that dispatch ends.
const MSG& CurrentMessage() {
  static const MSG none{};
  const ThreadState* s = state();
  return s ? s->current : none;
}

DispatchScope::DispatchScope(const MSG& msg) : m_saved{}, m_depth(0) {
  if (ThreadState* s = state()) {
    m_saved = s->current;
    s->current = msg;
    m_depth = ++s->depth;
  }
}

DispatchScope::~DispatchScope() {
  ThreadState* s = state();
  // Depth 0 means that the constructor found no state and changed nothing. Otherwise the outermost
  // scope has depth 1, releases wrappers tagged 1 or more, and sets the depth back to 0.
  if (!s || m_depth == 0) return;
  s->releaseTemps(m_depth);
  s->depth = m_depth - 1;
  s->current = m_saved;
}

CWinThread* CurrentThreadObject() {
  const ThreadState* s = state();
  return s ? s->thread : nullptr;
}

void SetCurrentThreadObject(CWinThread* thread) {
  if (ThreadState* s = state()) s->thread = thread;
}

}  // namespace platform::mfc
