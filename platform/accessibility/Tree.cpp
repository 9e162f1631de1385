#include "platform/accessibility/Tree.h"

#include <algorithm>
#include <utility>

namespace platform::accessibility {

namespace {

Tree* g_tree = nullptr;

bool isTopLevel(HWND hwnd) { return (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD) == 0; }

std::string classOf(HWND hwnd) {
  char cls[256] = "";
  GetClassNameA(hwnd, cls, sizeof cls);
  return cls;
}

bool isLabel(HWND hwnd) { return RoleOf(GatherFacts(hwnd)) == ATK_ROLE_LABEL; }

// Two sibling labels whose rectangles meet stand for one text at that place to a sighted user.
bool sameSpot(HWND a, HWND b) {
  RECT ra{}, rb{}, both{};
  return GetWindowRect(a, &ra) && GetWindowRect(b, &rb) && IntersectRect(&both, &ra, &rb);
}

// The sibling label at the same spot as `label` that is visible (or hidden), if there is one.
HWND labelAtSameSpot(HWND label, bool visible) {
  HWND parent = GetParent(label);
  if (!parent || !isLabel(label)) return nullptr;
  for (HWND other = GetWindow(parent, GW_CHILD); other; other = GetWindow(other, GW_HWNDNEXT)) {
    const bool otherVisible = (GetWindowLongA(other, GWL_STYLE) & WS_VISIBLE) != 0;
    if (other != label && otherVisible == visible && isLabel(other) && sameSpot(label, other)) return other;
  }
  return nullptr;
}

// A text is told as replaced whole: the old text removed, the new one inserted.
void tellTextReplaced(AtkObject* object, const std::string& old, const std::string& now) {
  if (!old.empty()) {
    g_signal_emit_by_name(object, "text-remove", 0, static_cast<gint>(g_utf8_strlen(old.c_str(), -1)),
                          old.c_str());
  }
  if (!now.empty()) {
    g_signal_emit_by_name(object, "text-insert", 0, static_cast<gint>(g_utf8_strlen(now.c_str(), -1)),
                          now.c_str());
  }
}

}  // namespace

Tree* CurrentTree() { return g_tree; }

Tree::Tree(std::string applicationName)
    : m_applicationName(std::move(applicationName)),
      m_thread(user::CurrentThreadId()),
      m_root(NewApplicationObject()) {
  g_tree = this;
}

Tree::~Tree() {
  for (auto& [hwnd, object] : m_objects) {
    MarkDefunct(object);
    g_object_unref(object);
  }
  g_object_unref(m_root);
  if (g_tree == this) g_tree = nullptr;
}

AtkObject* Tree::existing(HWND hwnd) const {
  const auto it = m_objects.find(hwnd);
  return it == m_objects.end() ? nullptr : it->second;
}

AtkObject* Tree::objectFor(HWND hwnd) {
  if (!hwnd) return nullptr;
  if (AtkObject* object = existing(hwnd)) return object;
  if (!IsWindow(hwnd) || GetWindowThreadProcessId(hwnd, nullptr) != m_thread) return nullptr;
  const bool topLevel = isTopLevel(hwnd);
  AtkObject* parent = nullptr;
  if (topLevel) {
    if (std::find(m_topLevels.begin(), m_topLevels.end(), hwnd) == m_topLevels.end()) return nullptr;
    parent = m_root;
  } else {
    parent = objectFor(GetParent(hwnd));
    if (!parent) return nullptr;
  }
  AtkObject* object = NewWindowObject(hwnd, topLevel);
  atk_object_set_parent(object, parent);
  m_objects.emplace(hwnd, object);
  // Clients hear of changes from here on.
  const WindowFacts facts = GatherFacts(hwnd);
  Told& told = ToldOf(object);
  told.states = StatesOf(facts);
  told.name = atk_object_get_name(object);
  if (HasReadableText(facts)) told.text = told.name;
  return object;
}

void Tree::onWindowEvent(user::WindowEvent event, HWND hwnd) {
  if (user::CurrentThreadId() != m_thread) return;
  using user::WindowEvent;
  switch (event) {
    case WindowEvent::Created:
      created(hwnd);
      break;
    case WindowEvent::Destroyed:
      destroyed(hwnd);
      break;
    case WindowEvent::TextChanged:
      textChanged(hwnd);
      break;
    case WindowEvent::FocusChanged:
      focusChanged(hwnd);
      break;
    case WindowEvent::ActiveChanged:
      activeChanged(hwnd);
      break;
    case WindowEvent::StateChanged:
      if (AtkObject* object = existing(hwnd); object && !ObjectFitsWindow(object, hwnd)) {
        // A style change made it another kind of control (a static that now reports clicks is a
        // link): clients let go of the old object and meet the new one.
        destroyed(hwnd);
        created(hwnd);
        break;
      }
      [[fallthrough]];
    case WindowEvent::Shown:
    case WindowEvent::Hidden:
      if (AtkObject* object = existing(hwnd)) refreshStates(object);
      if (event != WindowEvent::StateChanged) visibilityChanged(hwnd, event == WindowEvent::Shown);
      // A window enabled or disabled may be the owner of a modal window, whose state follows.
      refreshTopLevels();
      break;
  }
}

void Tree::created(HWND hwnd) {
  if (GetWindowThreadProcessId(hwnd, nullptr) != m_thread) return;
  if (isTopLevel(hwnd)) {
    if (!IsListedTopLevel(classOf(hwnd))) return;
    m_topLevels.push_back(hwnd);
    AtkObject* object = objectFor(hwnd);
    if (!object) return;
    g_signal_emit_by_name(m_root, "children-changed::add", static_cast<gint>(m_topLevels.size() - 1), object);
    g_signal_emit_by_name(object, "create");
    return;
  }
  // A new control of a window clients know of: they hear of it. Others are made when asked for.
  AtkObject* parent = existing(GetParent(hwnd));
  if (!parent) return;
  AtkObject* object = objectFor(hwnd);
  if (!object) return;
  g_signal_emit_by_name(parent, "children-changed::add", atk_object_get_index_in_parent(object), object);
}

void Tree::destroyed(HWND hwnd) {
  if (m_focus == hwnd) m_focus = nullptr;
  if (m_active == hwnd) m_active = nullptr;
  const auto top = std::find(m_topLevels.begin(), m_topLevels.end(), hwnd);
  const auto it = m_objects.find(hwnd);
  AtkObject* object = it == m_objects.end() ? nullptr : it->second;
  if (object) {
    MarkDefunct(object);
    atk_object_notify_state_change(object, ATK_STATE_DEFUNCT, TRUE);
  }
  if (top != m_topLevels.end()) {
    const auto index = static_cast<gint>(top - m_topLevels.begin());
    m_topLevels.erase(top);
    if (object) {
      g_signal_emit_by_name(m_root, "children-changed::remove", index, object);
      g_signal_emit_by_name(object, "destroy");
    }
  } else if (object) {
    if (AtkObject* parent = atk_object_get_parent(object); parent && parent != m_root) {
      g_signal_emit_by_name(parent, "children-changed::remove", -1, object);
    }
  }
  if (object) {
    m_objects.erase(it);
    g_object_unref(object);
  }
}

void Tree::textChanged(HWND hwnd) {
  AtkObject* object = existing(hwnd);
  if (!object) return;
  Told& told = ToldOf(object);
  const WindowFacts facts = GatherFacts(hwnd);
  const std::string name = atk_object_get_name(object);
  if (HasReadableText(facts)) {
    const std::string old = std::exchange(told.text, name);
    if (old != name) tellTextReplaced(object, old, name);
  }
  if (told.name != name) {
    told.name = name;
    g_object_notify(G_OBJECT(object), "accessible-name");
  }
}

// A dialog may show one of two labels at one place (a status that reads one word or another): a
// sighted user sees the text there change. The label that shows now is told as that text changing,
// whichever of the two calls comes first; each window keeps its own object, as it would on Windows.
void Tree::visibilityChanged(HWND hwnd, bool shown) {
  if (shown) {
    // Shown first: the other still shows until it is hidden, and is told then.
    if (IsWindowVisible(hwnd) && !labelAtSameSpot(hwnd, true)) {
      if (HWND hidden = labelAtSameSpot(hwnd, false)) labelReplaced(hwnd, hidden);
    }
  } else if (HWND visible = labelAtSameSpot(hwnd, true); visible && IsWindowVisible(visible)) {
    labelReplaced(visible, hwnd);
  }
}

void Tree::labelReplaced(HWND shown, HWND hidden) {
  AtkObject* object = existing(shown);
  if (!object) return;
  Told& told = ToldOf(object);
  const std::string before = ToUtf8(NameOf(GatherFacts(hidden), nullptr));
  const std::string now = atk_object_get_name(object);
  if (before == now) return;
  tellTextReplaced(object, before, now);
  told.text = now;
  told.name = now;
  g_object_notify(G_OBJECT(object), "accessible-name");
}

void Tree::focusChanged(HWND hwnd) {
  const HWND old = std::exchange(m_focus, hwnd);
  if (AtkObject* previous = existing(old); previous && old != hwnd) refreshStates(previous);
  AtkObject* object = objectFor(hwnd);
  if (!object) return;
  StateBits focused;
  focused.set(ATK_STATE_FOCUSED);
  refreshStates(object, focused);
  // The bridge still sends its own focus event from ATK's focus tracker, which older clients
  // listen to beside the state change.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  atk_focus_tracker_notify(object);
  G_GNUC_END_IGNORE_DEPRECATIONS
}

void Tree::activeChanged(HWND hwnd) {
  const HWND old = std::exchange(m_active, hwnd);
  if (AtkObject* previous = existing(old); previous && old != hwnd) {
    g_signal_emit_by_name(previous, "deactivate");
    refreshStates(previous);
  }
  AtkObject* object = objectFor(hwnd);
  if (!object) return;
  g_signal_emit_by_name(object, "activate");
  StateBits active;
  active.set(ATK_STATE_ACTIVE);
  refreshStates(object, active);
}

void Tree::refreshStates(AtkObject* object, StateBits alwaysTell) {
  HWND hwnd = WindowOfObject(object);
  if (!hwnd || !IsWindow(hwnd)) return;
  Told& told = ToldOf(object);
  const StateBits now = StatesOf(GatherFacts(hwnd));
  const StateBits changed = (now ^ told.states) | (alwaysTell & now);
  told.states = now;
  for (int s = 0; s < ATK_STATE_LAST_DEFINED; ++s) {
    const auto bit = static_cast<std::size_t>(s);
    if (changed.test(bit))
      atk_object_notify_state_change(object, static_cast<AtkStateType>(s), now.test(bit));
  }
}

void Tree::refreshTopLevels() {
  for (HWND top : m_topLevels) {
    if (AtkObject* object = existing(top)) refreshStates(object);
  }
}

}  // namespace platform::accessibility
