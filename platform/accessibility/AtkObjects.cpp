// The ATK object types: the application, and one type for every window, whose answers are read
// from the window when asked (nothing is copied that could go stale). Top-level windows add the
// AtkWindow interface, whose signals the bridge turns into window events. Actions are posted as the
// messages a mouse click makes, so that the program's own handlers run unchanged, from its
// message loop and not from inside the bus's call.
#include <algorithm>
#include <string>

#include "platform/accessibility/Tree.h"

namespace platform::accessibility {
namespace {

// ---------------------------------------------------------------------------------------------
// The application

struct CbApplication {
  // The parent instance comes first, so a pointer to this struct is also a valid AtkObject
  // pointer; GObject's casts depend on that layout.
  AtkObject parent;
};
struct CbApplicationClass {
  AtkObjectClass parentClass;
};

G_DEFINE_TYPE(CbApplication, cb_application, ATK_TYPE_OBJECT)

void cb_application_init(CbApplication* /*self*/) {}

// The string belongs to the tree, so the pointer is good only while the tree lives. Without a tree
// the name is empty rather than null.
const gchar* applicationName(AtkObject* /*object*/) {
  Tree* tree = CurrentTree();
  return tree ? tree->applicationName().c_str() : "";
}

gint applicationChildCount(AtkObject* /*object*/) {
  Tree* tree = CurrentTree();
  return tree ? static_cast<gint>(tree->topLevels().size()) : 0;
}

// ATK's ref_child hands the caller a reference of its own. objectFor returns a pointer covered by
// the tree's single reference, so one is added here; without it the caller's unref would take the
// tree's. The result is null for an index out of range or a window that gets no object.
AtkObject* applicationChild(AtkObject* /*object*/, gint index) {
  Tree* tree = CurrentTree();
  if (!tree || index < 0 || static_cast<std::size_t>(index) >= tree->topLevels().size()) return nullptr;
  AtkObject* child = tree->objectFor(tree->topLevels()[static_cast<std::size_t>(index)]);
  return child ? ATK_OBJECT(g_object_ref(child)) : nullptr;
}

void cb_application_class_init(CbApplicationClass* klass) {
  AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
  atk->get_name = applicationName;
  atk->get_n_children = applicationChildCount;
  atk->ref_child = applicationChild;
}

// ---------------------------------------------------------------------------------------------
// A window

struct Strings {
  // ATK's name and description getters return a const pointer that the caller does not free, so
  // the text needs a home that outlives the call. These two members are that home, and the next
  // query of the same kind overwrites it.
  std::string name;
  std::string description;
  Told told;
};

struct CbWindow {
  AtkObject parent;
  // Null from init until NewWindowObject sets it, and null again after MarkDefunct, so the methods
  // test it before asking the window anything.
  HWND hwnd;
  bool topLevel;
  // Held by pointer because GObject allocates instances as zeroed memory and runs no C++
  // constructors or destructors; cb_window_init creates it and windowFinalize deletes it.
  Strings* strings;
};
struct CbWindowClass {
  AtkObjectClass parentClass;
};

void componentInit(AtkComponentIface* iface);
void actionInit(AtkActionIface* iface);
void textInit(AtkTextIface* iface);

// The three interfaces registered here are inherited by the types derived from this one, so
// top-level windows and links answer them with the same functions.
G_DEFINE_TYPE_WITH_CODE(CbWindow, cb_window, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, componentInit)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, actionInit)
                                G_IMPLEMENT_INTERFACE(ATK_TYPE_TEXT, textInit))

// Top-level windows: the same, with the window interface.
struct CbTopLevel {
  CbWindow parent;
};
struct CbTopLevelClass {
  CbWindowClass parentClass;
};

void windowInit(AtkWindowIface* /*iface*/) {}

// AtkWindow is an interface of signals with no functions to fill in, which is why windowInit is
// empty. Implementing it is still required: the tree emits "create", "destroy", "activate" and
// "deactivate" by name on these objects.
G_DEFINE_TYPE_WITH_CODE(CbTopLevel, cb_top_level, cb_window_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_WINDOW, windowInit))

void cb_top_level_init(CbTopLevel* /*self*/) {}
void cb_top_level_class_init(CbTopLevelClass* /*klass*/) {}

CbWindow* asWindow(gpointer object) {
  return G_TYPE_CHECK_INSTANCE_CAST(object, cb_window_get_type(), CbWindow);
}

HWND hwndOf(gpointer object) { return asWindow(object)->hwnd; }

// GObject runs this for derived types too, before their own init, so a link or top-level window
// already has its strings when its own init starts.
void cb_window_init(CbWindow* self) {
  self->hwnd = nullptr;
  self->topLevel = false;
  self->strings = new Strings;
}

void windowFinalize(GObject* object) {
  delete asWindow(object)->strings;
  // Chaining up is required in finalize: the parent class releases what it holds itself. It comes
  // last, while the instance is still whole for the line above.
  G_OBJECT_CLASS(cb_window_parent_class)->finalize(object);
}

// The sibling just before the window in Z-order, whose label may name it.
bool previousFacts(HWND hwnd, WindowFacts& facts) {
  HWND previous = GetWindow(hwnd, GW_HWNDPREV);
  if (!previous) return false;
  facts = GatherFacts(previous);
  return true;
}

// Top-level windows skip the sibling lookup: their neighbour in Z-order is another window, not a
// label inside the same parent. For the first child there is no previous sibling either, and
// NameOf gets null.
std::string nameOf(HWND hwnd, const WindowFacts& facts) {
  WindowFacts previous;
  const bool hasPrevious = !facts.topLevel && previousFacts(hwnd, previous);
  return ToUtf8(NameOf(facts, hasPrevious ? &previous : nullptr));
}

const gchar* windowName(AtkObject* object) {
  CbWindow* self = asWindow(object);
  // Once the window is gone the stored name is returned as it stands. MarkDefunct has put the last
  // told name there, so a client can still read it.
  if (!self->hwnd || !IsWindow(self->hwnd)) return self->strings->name.c_str();
  self->strings->name = nameOf(self->hwnd, GatherFacts(self->hwnd));
  return self->strings->name.c_str();
}

const gchar* windowDescription(AtkObject* object) {
  CbWindow* self = asWindow(object);
  if (!self->hwnd || !IsWindow(self->hwnd)) return self->strings->description.c_str();
  const WindowFacts facts = GatherFacts(self->hwnd);
  // The name passed in is worked out without the previous sibling, so it can differ from what
  // windowName returns for the same control.
  self->strings->description = ToUtf8(DescriptionOf(facts, NameOf(facts, nullptr)));
  return self->strings->description.c_str();
}

AtkRole windowRole(AtkObject* object) {
  HWND hwnd = hwndOf(object);
  if (!hwnd || !IsWindow(hwnd)) return ATK_ROLE_INVALID;
  return RoleOf(GatherFacts(hwnd));
}

// Walks the siblings in Z-order from the first child and yields null when the index runs past the
// last. A negative index would give the first child, so windowChild rejects those beforehand.
HWND nthChild(HWND parent, gint index) {
  HWND child = GetWindow(parent, GW_CHILD);
  for (gint i = 0; child && i < index; ++i) child = GetWindow(child, GW_HWNDNEXT);
  return child;
}

// Counts direct children in the same Z-order walk as nthChild, hidden ones included. The count,
// the index lookup and windowIndexInParent must agree on that order, or clients would reach the
// wrong child.
gint windowChildCount(AtkObject* object) {
  HWND hwnd = hwndOf(object);
  if (!hwnd) return 0;
  gint count = 0;
  for (HWND child = GetWindow(hwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) ++count;
  return count;
}

AtkObject* windowChild(AtkObject* object, gint index) {
  HWND hwnd = hwndOf(object);
  Tree* tree = CurrentTree();
  if (!hwnd || !tree || index < 0) return nullptr;
  HWND child = nthChild(hwnd, index);
  AtkObject* result = child ? tree->objectFor(child) : nullptr;
  return result ? ATK_OBJECT(g_object_ref(result)) : nullptr;
}

gint windowIndexInParent(AtkObject* object) {
  CbWindow* self = asWindow(object);
  Tree* tree = CurrentTree();
  if (!self->hwnd || !tree) return -1;
  // A top-level window's index is its place in the tree's list, matching applicationChild, and not
  // its Z-order, which changes as windows are activated.
  if (self->topLevel) {
    const auto& tops = tree->topLevels();
    for (std::size_t i = 0; i < tops.size(); ++i) {
      if (tops[i] == self->hwnd) return static_cast<gint>(i);
    }
    return -1;
  }
  // The number of siblings before the window is its zero-based index: with two ahead of it, the
  // loop ends at 2.
  gint index = 0;
  for (HWND h = GetWindow(self->hwnd, GW_HWNDPREV); h; h = GetWindow(h, GW_HWNDPREV)) ++index;
  return index;
}

AtkStateSet* windowStates(AtkObject* object) {
  AtkStateSet* set = atk_state_set_new();
  HWND hwnd = hwndOf(object);
  if (!hwnd || !IsWindow(hwnd)) {
    // A window that is gone reports this state alone, since its other states can no longer be
    // read. The caller owns the returned set.
    atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
    return set;
  }
  const StateBits bits = StatesOf(GatherFacts(hwnd));
  // Bit positions in StateBits are the AtkStateType values themselves, so the index is cast
  // straight to a state.
  for (int s = 0; s < ATK_STATE_LAST_DEFINED; ++s) {
    if (bits.test(static_cast<std::size_t>(s))) atk_state_set_add_state(set, static_cast<AtkStateType>(s));
  }
  return set;
}

AtkAttributeSet* windowAttributes(AtkObject* object) {
  // The window class, as a tool on Windows would see it.
  HWND hwnd = hwndOf(object);
  if (!hwnd) return nullptr;
  char cls[256] = "";
  GetClassNameA(hwnd, cls, sizeof cls);
  // The caller releases the list with ATK's attribute-set free function, which uses g_free on the
  // name, the value and the struct; hence g_malloc and g_strdup here, never new or a literal.
  auto* attribute = static_cast<AtkAttribute*>(g_malloc(sizeof(AtkAttribute)));
  attribute->name = g_strdup("window-class");
  attribute->value = g_strdup(cls);
  return g_slist_prepend(nullptr, attribute);
}

void cb_window_class_init(CbWindowClass* klass) {
  // Derived types start from a copy of this class struct, so links and top-level windows inherit
  // these slots; the link type replaces finalize and chains back to this one.
  G_OBJECT_CLASS(klass)->finalize = windowFinalize;
  AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
  atk->get_name = windowName;
  atk->get_description = windowDescription;
  atk->get_role = windowRole;
  atk->get_n_children = windowChildCount;
  atk->ref_child = windowChild;
  atk->get_index_in_parent = windowIndexInParent;
  atk->ref_state_set = windowStates;
  atk->get_attributes = windowAttributes;
}

// ---------------------------------------------------------------------------------------------
// Component: where the window is, and the keyboard focus

void componentExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height,
                      AtkCoordType type) {
  *x = *y = *width = *height = 0;
  HWND hwnd = hwndOf(component);
  RECT r{};
  // GetWindowRect gives screen coordinates. If there is no window or the call fails, the four
  // outputs keep the zeros set above.
  if (!hwnd || !GetWindowRect(hwnd, &r)) return;
  POINT origin{0, 0};
  if (type == ATK_XY_WINDOW) {
    // Positions become relative to the root window's outer corner: a control at screen x 340 in a
    // window at x 300 is reported at 40.
    RECT top{};
    GetWindowRect(GetAncestor(hwnd, GA_ROOT), &top);
    origin = {top.left, top.top};
  } else if (type == ATK_XY_PARENT && (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD)) {
    // Restricted to WS_CHILD windows because GetParent can return the owner of a popup, which is
    // not its container. Other windows keep the zero origin, so their position stays in screen
    // coordinates.
    RECT parent{};
    GetWindowRect(GetParent(hwnd), &parent);
    origin = {parent.left, parent.top};
  }
  *x = r.left - origin.x;
  *y = r.top - origin.y;
  *width = r.right - r.left;
  *height = r.bottom - r.top;
}

gboolean componentGrabFocus(AtkComponent* component) {
  HWND hwnd = hwndOf(component);
  if (!hwnd || !IsWindowEnabled(hwnd)) return FALSE;
  if (asWindow(component)->topLevel) return SetForegroundWindow(hwnd);
  SetFocus(hwnd);
  // The focus is read back because SetFocus returns the previously focused window, which may be
  // null even on success.
  return GetFocus() == hwnd;
}

AtkLayer componentLayer(AtkComponent* component) {
  return asWindow(component)->topLevel ? ATK_LAYER_WINDOW : ATK_LAYER_WIDGET;
}

void componentInit(AtkComponentIface* iface) {
  iface->get_extents = componentExtents;
  iface->grab_focus = componentGrabFocus;
  iface->get_layer = componentLayer;
}

// ---------------------------------------------------------------------------------------------
// Action: a button's click, a link's jump

ActionKind actionOf(gpointer action) {
  HWND hwnd = hwndOf(action);
  return hwnd && IsWindow(hwnd) ? ActionOf(GatherFacts(hwnd)) : ActionKind::None;
}

gint actionCount(AtkAction* action) { return actionOf(action) == ActionKind::None ? 0 : 1; }

const gchar* actionName(AtkAction* action, gint index) {
  if (index != 0) return nullptr;
  switch (actionOf(action)) {
    case ActionKind::Click:
      return "click";
    case ActionKind::Jump:
      return "jump";
    case ActionKind::None:
      break;
  }
  return nullptr;
}

const gchar* actionDescription(AtkAction* action, gint index) {
  if (index != 0) return nullptr;
  switch (actionOf(action)) {
    case ActionKind::Click:
      return "Clicks the button";
    case ActionKind::Jump:
      return "Follows the link";
    case ActionKind::None:
      break;
  }
  return nullptr;
}

gboolean actionDo(AtkAction* action, gint index) {
  HWND hwnd = hwndOf(action);
  const ActionKind kind = actionOf(action);
  // The order matters: actionOf gives None for a null or destroyed window, so IsWindowEnabled is
  // reached only with a window that existed a moment ago. A disabled control refuses, as it would
  // a mouse click.
  if (index != 0 || kind == ActionKind::None || !IsWindowEnabled(hwnd)) return FALSE;
  if (kind == ActionKind::Click) {
    // BM_CLICK is the button's own click: WM_LBUTTONDOWN and WM_LBUTTONUP, then BN_CLICKED.
    return PostMessageA(hwnd, BM_CLICK, 0, 0);
  }
  // A link is a static that reports clicks: the press and release a mouse makes at its middle.
  RECT client{};
  // A client rectangle starts at 0,0, so half of right and bottom is the middle: a 120 by 20 link
  // is pressed at 60,10. MAKELPARAM puts x in the low word and y in the high word, as mouse
  // messages expect.
  GetClientRect(hwnd, &client);
  const LPARAM middle = MAKELPARAM(static_cast<WORD>(client.right / 2), static_cast<WORD>(client.bottom / 2));
  // The press is queued before the release, and the release is not posted if the press failed.
  // TRUE means the messages were queued, not that the program has handled them.
  return PostMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, middle) &&
         PostMessageA(hwnd, WM_LBUTTONUP, 0, middle);
}

void actionInit(AtkActionIface* iface) {
  iface->get_n_actions = actionCount;
  iface->get_name = actionName;
  iface->get_description = actionDescription;
  iface->do_action = actionDo;
}

// ---------------------------------------------------------------------------------------------
// Text: what a label, a link or a button shows, one line

std::string readableText(gpointer text) {
  HWND hwnd = hwndOf(text);
  if (!hwnd || !IsWindow(hwnd)) return {};
  const WindowFacts facts = GatherFacts(hwnd);
  // The text interface exists on every window object, so a control without readable text answers
  // with an empty string and a length of 0.
  if (!HasReadableText(facts)) return {};
  // The text as the control shows it: a mnemonic's '&' is not read.
  WindowFacts bare = facts;
  // Cleared on a copy, so that a tooltip cannot end up as the control's text.
  bare.tip.clear();
  return ToUtf8(NameOf(bare, nullptr));
}

// A character offset as a byte offset into UTF-8 text, clamped to its ends (-1: the end).
const gchar* atOffset(const std::string& text, gint offset) {
  // ATK counts characters while the string holds bytes: in "née", offset 2 is byte 3, because é
  // takes two bytes. The returned pointer points into the given string, which must outlive it.
  const glong length = g_utf8_strlen(text.c_str(), -1);
  if (offset < 0 || offset > length) offset = static_cast<gint>(length);
  return g_utf8_offset_to_pointer(text.c_str(), offset);
}

gchar* textRange(AtkText* atkText, gint start, gint end) {
  const std::string text = readableText(atkText);
  const gchar* from = atOffset(text, start);
  const gchar* to = atOffset(text, end);
  // A reversed range gives an empty string instead of a negative length. For "Open file", 5 and -1
  // give "file". The caller frees the copy.
  if (to < from) to = from;
  return g_strndup(from, static_cast<gsize>(to - from));
}

gint textLength(AtkText* atkText) {
  return static_cast<gint>(g_utf8_strlen(readableText(atkText).c_str(), -1));
}

gunichar textCharacter(AtkText* atkText, gint offset) {
  const std::string text = readableText(atkText);
  // An offset equal to the length is refused too, as no character starts there; 0 stands for none.
  if (offset < 0 || offset >= g_utf8_strlen(text.c_str(), -1)) return 0;
  return g_utf8_get_char(atOffset(text, offset));
}

// The word around `offset` (a run of non-spaces), else the whole text for lines and larger.
gchar* textAtOffset(AtkText* atkText, gint offset, AtkTextGranularity granularity, gint* start, gint* end) {
  const std::string text = readableText(atkText);
  const gint length = static_cast<gint>(g_utf8_strlen(text.c_str(), -1));
  // Clamping allows the offset just past the last character, where a caret can stand. CHAR then
  // gives an empty range, and WORD gives the word that ends there.
  offset = std::clamp(offset, 0, length);
  gint from = 0;
  gint to = length;
  if (granularity == ATK_TEXT_GRANULARITY_CHAR) {
    from = offset;
    to = std::min(offset + 1, length);
  } else if (granularity == ATK_TEXT_GRANULARITY_WORD) {
    auto spaceAt = [&](gint i) { return g_unichar_isspace(g_utf8_get_char(atOffset(text, i))); };
    // The start moves back to just after a space and the end moves on to the next one. In "Open
    // file", offset 6 gives 5 to 9, "file"; offset 4, the space itself, gives 0 to 4, "Open".
    // Between two spaces the range is empty.
    from = offset;
    while (from > 0 && !spaceAt(from - 1)) --from;
    to = offset;
    while (to < length && !spaceAt(to)) ++to;
  }
  *start = from;
  *end = to;
  // The reported start and end are in characters, but the copy needs a byte length, so both are
  // turned into pointers and subtracted.
  const gchar* a = atOffset(text, from);
  return g_strndup(a, static_cast<gsize>(atOffset(text, to) - a));
}

void textInit(AtkTextIface* iface) {
  iface->get_text = textRange;
  iface->get_character_count = textLength;
  iface->get_character_at_offset = textCharacter;
  iface->get_string_at_offset = textAtOffset;
}

// ---------------------------------------------------------------------------------------------
// A link: a window object that also stands for a hyperlink, whose URL is the address the control
// publishes for assistive tools (see LinkUrlOf). Its one anchor is the link object itself.

struct CbHyperlink {
  AtkHyperlink parent;
  AtkObject* link;  // weak: the link object owns its hyperlink
};
struct CbHyperlinkClass {
  AtkHyperlinkClass parentClass;
};

G_DEFINE_TYPE(CbHyperlink, cb_hyperlink, ATK_TYPE_HYPERLINK)

CbHyperlink* asHyperlink(gpointer object) {
  return G_TYPE_CHECK_INSTANCE_CAST(object, cb_hyperlink_get_type(), CbHyperlink);
}

void cb_hyperlink_init(CbHyperlink* self) { self->link = nullptr; }

void hyperlinkDispose(GObject* object) {
  CbHyperlink* self = asHyperlink(object);
  // Dispose can run more than once, so the pointer is cleared after use. The weak pointer must be
  // unregistered while the link still lives; otherwise GObject would later write null into this
  // hyperlink's freed memory.
  if (self->link) {
    g_object_remove_weak_pointer(G_OBJECT(self->link), reinterpret_cast<gpointer*>(&self->link));
    self->link = nullptr;
  }
  G_OBJECT_CLASS(cb_hyperlink_parent_class)->dispose(object);
}

// Null either when the link object is gone or when it outlived its window; a client may hold the
// hyperlink through both.
HWND hyperlinkWindow(AtkHyperlink* hyperlink) {
  AtkObject* link = asHyperlink(hyperlink)->link;
  HWND hwnd = link ? hwndOf(link) : nullptr;
  return hwnd && IsWindow(hwnd) ? hwnd : nullptr;
}

gchar* hyperlinkUri(AtkHyperlink* hyperlink, gint index) {
  HWND hwnd = hyperlinkWindow(hyperlink);
  if (index != 0 || !hwnd) return nullptr;
  return g_strdup(ToUtf8(LinkUrlOf(GatherFacts(hwnd))).c_str());
}

AtkObject* hyperlinkObject(AtkHyperlink* hyperlink, gint index) {
  // Returned without an added reference, since ATK's get_object, unlike ref_child, lends its
  // result.
  return index == 0 ? asHyperlink(hyperlink)->link : nullptr;
}

gint hyperlinkStart(AtkHyperlink* /*hyperlink*/) { return 0; }

// The anchor spans the link's entire text, from 0 to its character count, and shrinks to 0 once
// the link object is gone.
gint hyperlinkEnd(AtkHyperlink* hyperlink) {
  AtkObject* link = asHyperlink(hyperlink)->link;
  return link ? atk_text_get_character_count(ATK_TEXT(link)) : 0;
}

gboolean hyperlinkValid(AtkHyperlink* hyperlink) { return hyperlinkWindow(hyperlink) != nullptr; }
gint hyperlinkAnchors(AtkHyperlink* /*hyperlink*/) { return 1; }

void cb_hyperlink_class_init(CbHyperlinkClass* klass) {
  G_OBJECT_CLASS(klass)->dispose = hyperlinkDispose;
  AtkHyperlinkClass* atk = ATK_HYPERLINK_CLASS(klass);
  atk->get_uri = hyperlinkUri;
  atk->get_object = hyperlinkObject;
  atk->get_start_index = hyperlinkStart;
  atk->get_end_index = hyperlinkEnd;
  atk->is_valid = hyperlinkValid;
  atk->get_n_anchors = hyperlinkAnchors;
}

struct CbLink {
  CbWindow parent;
  AtkHyperlink* hyperlink;  // made when first asked for
};
struct CbLinkClass {
  CbWindowClass parentClass;
};

AtkHyperlink* linkHyperlink(AtkHyperlinkImpl* impl);

void hyperlinkImplInit(AtkHyperlinkImplIface* iface) { iface->get_hyperlink = linkHyperlink; }

// Deriving from the window type keeps component, action and text, and lets asWindow accept a link.
G_DEFINE_TYPE_WITH_CODE(CbLink, cb_link, cb_window_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_HYPERLINK_IMPL, hyperlinkImplInit))

CbLink* asLink(gpointer object) { return G_TYPE_CHECK_INSTANCE_CAST(object, cb_link_get_type(), CbLink); }

void cb_link_init(CbLink* self) { self->hyperlink = nullptr; }

AtkHyperlink* linkHyperlink(AtkHyperlinkImpl* impl) {
  CbLink* self = asLink(impl);
  if (!self->hyperlink) {
    self->hyperlink = ATK_HYPERLINK(g_object_new(cb_hyperlink_get_type(), nullptr));
    CbHyperlink* hyperlink = asHyperlink(self->hyperlink);
    hyperlink->link = ATK_OBJECT(self);
    // The registration sets the back pointer to null when the link is disposed of. A strong
    // reference would form a cycle with the link's own reference to the hyperlink, and neither
    // would be freed.
    g_object_add_weak_pointer(G_OBJECT(self), reinterpret_cast<gpointer*>(&hyperlink->link));
  }
  // The caller gets its own reference; the one from g_object_new stays with the link until
  // linkFinalize, so repeated calls return the same hyperlink.
  return ATK_HYPERLINK(g_object_ref(self->hyperlink));
}

void linkFinalize(GObject* object) {
  if (CbLink* self = asLink(object); self->hyperlink) g_object_unref(self->hyperlink);
  G_OBJECT_CLASS(cb_link_parent_class)->finalize(object);
}

void cb_link_class_init(CbLinkClass* klass) { G_OBJECT_CLASS(klass)->finalize = linkFinalize; }

// The object type a window gets: the kind of control it is now decides it.
GType typeFor(HWND hwnd, bool topLevel) {
  if (topLevel) return cb_top_level_get_type();
  return ActionOf(GatherFacts(hwnd)) == ActionKind::Jump ? cb_link_get_type() : cb_window_get_type();
}

}  // namespace

AtkObject* NewApplicationObject() {
  AtkObject* object = ATK_OBJECT(g_object_new(cb_application_get_type(), nullptr));
  atk_object_initialize(object, nullptr);
  // The application type installs no get_role, so ATK's default answers from this field.
  object->role = ATK_ROLE_APPLICATION;
  return object;
}

AtkObject* NewWindowObject(HWND hwnd, bool topLevel) {
  const GType type = typeFor(hwnd, topLevel);
  AtkObject* object = ATK_OBJECT(g_object_new(type, nullptr));
  CbWindow* self = asWindow(object);
  // Filled in after g_object_new, because cb_window_init has just set both fields to their empty
  // values. The caller owns the new reference; the tree sets the parent afterwards.
  self->hwnd = hwnd;
  self->topLevel = topLevel;
  atk_object_initialize(object, nullptr);
  return object;
}

bool ObjectFitsWindow(AtkObject* object, HWND hwnd) {
  // Compares exact types, using the top-level flag fixed at creation, so a mismatch means the
  // control turned into a link or stopped being one. The object must be a window object.
  return G_OBJECT_TYPE(object) == typeFor(hwnd, asWindow(object)->topLevel);
}

HWND WindowOfObject(AtkObject* object) {
  return G_TYPE_CHECK_INSTANCE_TYPE(object, cb_window_get_type()) ? hwndOf(object) : nullptr;
}

void MarkDefunct(AtkObject* object) {
  // The application object has no window or strings, so it is left alone.
  if (!G_TYPE_CHECK_INSTANCE_TYPE(object, cb_window_get_type())) return;
  CbWindow* self = asWindow(object);
  // What clients last heard stays readable while they let go of the object.
  self->strings->name = self->strings->told.name;
  // With the handle cleared, later queries cannot reach a different window that happens to get the
  // same handle value. The object itself lives on for as long as clients hold references.
  self->hwnd = nullptr;
}

// The reference points into the object's own strings, so it must not be used after the last
// reference to the object is dropped.
Told& ToldOf(AtkObject* object) { return asWindow(object)->strings->told; }

}  // namespace platform::accessibility
