// The accessible tree: one ATK object for the application and one for each window of the UI thread
// that a client has asked about or heard of, kept in step with the windows through the window
// layer's observer. Everything here runs on the UI thread, the one that made the tree: the window
// events of other threads are ignored, and ATK is called from the UI thread's message wait only.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/accessibility/WindowFacts.h"
#include "platform/win32/user/user_internal.h"

namespace platform::accessibility {

class Tree final : public user::WindowObserver {
 public:
  explicit Tree(std::string applicationName);
  ~Tree();
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;

  AtkObject* root() const { return m_root; }
  const std::string& applicationName() const { return m_applicationName; }
  // The window's object, made on first use; null for a window that is gone or not listed.
  AtkObject* objectFor(HWND hwnd);
  // The listed top-level windows, in the order they were made.
  const std::vector<HWND>& topLevels() const { return m_topLevels; }

  void onWindowEvent(user::WindowEvent event, HWND hwnd) override;

 private:
  void created(HWND hwnd);
  void destroyed(HWND hwnd);
  void textChanged(HWND hwnd);
  // A label that shows in the place of one that hid: told as the one text there changing.
  void labelReplaced(HWND shown, HWND hidden);
  void visibilityChanged(HWND hwnd, bool shown);
  void focusChanged(HWND hwnd);
  void activeChanged(HWND hwnd);
  // Tells the state changes since the object's states were last told; `alwaysTell` are told even
  // when unchanged (the object was made with them set, so no client has heard of them yet).
  void refreshStates(AtkObject* object, StateBits alwaysTell = {});
  void refreshTopLevels();
  AtkObject* existing(HWND hwnd) const;

  std::string m_applicationName;
  DWORD m_thread;
  AtkObject* m_root = nullptr;
  std::map<HWND, AtkObject*> m_objects;  // one reference each
  std::vector<HWND> m_topLevels;
  HWND m_focus = nullptr;
  HWND m_active = nullptr;
};

// The tree the ATK objects belong to (one per process); null before it is made.
Tree* CurrentTree();

// ATK objects of the window layer (AtkObjects.cpp).
AtkObject* NewApplicationObject();
AtkObject* NewWindowObject(HWND hwnd, bool topLevel);
// Whether the object is still of the type the window's kind asks for (a static that became a link
// needs another).
bool ObjectFitsWindow(AtkObject* object, HWND hwnd);
// The window behind an object; null once the window is gone.
HWND WindowOfObject(AtkObject* object);
void MarkDefunct(AtkObject* object);
// What was last told to clients about an object, so that only changes are told.
struct Told {
  std::string name;
  std::string text;
  StateBits states;
};
Told& ToldOf(AtkObject* object);

}  // namespace platform::accessibility
