// The accessible objects of the layer's windows, read in-process through ATK with no bus: the role,
// name, description, states and action of each control class and style, the top-level windows'
// roles and states, the actions' messages, and the signals the bridge turns into events.
#include <string>
#include <vector>

#include "headless_fixture.h"
#include "platform/win32/controls/controls.h"
#include "platform/win32/controls/controls_internal.h"

#include "platform/accessibility/accessibility_testing.h"

namespace {

using platform::accessibility::ObjectForTesting;
using platform::accessibility::RootForTesting;

std::string Name(AtkObject* o) { return atk_object_get_name(o) ? atk_object_get_name(o) : ""; }
std::string Description(AtkObject* o) {
  return atk_object_get_description(o) ? atk_object_get_description(o) : "";
}

std::vector<AtkStateType> States(AtkObject* o) {
  std::vector<AtkStateType> out;
  AtkStateSet* set = atk_object_ref_state_set(o);
  for (int s = 0; s < ATK_STATE_LAST_DEFINED; ++s) {
    if (atk_state_set_contains_state(set, static_cast<AtkStateType>(s)))
      out.push_back(static_cast<AtkStateType>(s));
  }
  g_object_unref(set);
  return out;
}

bool Has(AtkObject* o, AtkStateType s) {
  const auto all = States(o);
  return std::find(all.begin(), all.end(), s) != all.end();
}

std::string ActionName(AtkObject* o) {
  if (!ATK_IS_ACTION(o) || atk_action_get_n_actions(ATK_ACTION(o)) == 0) return "";
  return atk_action_get_name(ATK_ACTION(o), 0);
}

std::string Text(AtkObject* o) {
  gchar* text = atk_text_get_text(ATK_TEXT(o), 0, -1);
  std::string out = text ? text : "";
  g_free(text);
  return out;
}

// Signals an object sent, as "signal:detail value" lines.
struct Recorder {
  std::vector<std::string> lines;

  static void onState(AtkObject*, const gchar* name, gboolean value, gpointer self) {
    static_cast<Recorder*>(self)->lines.push_back(std::string("state:") + name + (value ? " 1" : " 0"));
  }
  static void onText(AtkObject*, gint, gint, const gchar* text, gpointer self, const char* kind) {
    static_cast<Recorder*>(self)->lines.push_back(std::string(kind) + " " + text);
  }
  static void onInsert(AtkObject* o, gint a, gint b, const gchar* t, gpointer self) {
    onText(o, a, b, t, self, "insert");
  }
  static void onRemove(AtkObject* o, gint a, gint b, const gchar* t, gpointer self) {
    onText(o, a, b, t, self, "remove");
  }
  static void onName(GObject* o, GParamSpec*, gpointer self) {
    static_cast<Recorder*>(self)->lines.push_back("name " + Name(ATK_OBJECT(o)));
  }
  static void onChild(AtkObject*, guint, gpointer child, gpointer self) {
    static_cast<Recorder*>(self)->lines.push_back("child " + Name(ATK_OBJECT(child)));
  }
  static void onWindow(AtkObject* o, gpointer self) {
    static_cast<Recorder*>(self)->lines.push_back("window " + Name(o));
  }

  void watch(AtkObject* o) {
    g_signal_connect(o, "state-change", G_CALLBACK(onState), this);
    if (ATK_IS_TEXT(o)) {
      g_signal_connect(o, "text-insert", G_CALLBACK(onInsert), this);
      g_signal_connect(o, "text-remove", G_CALLBACK(onRemove), this);
    }
    g_signal_connect(o, "notify::accessible-name", G_CALLBACK(onName), this);
    g_signal_connect(o, "children-changed::add", G_CALLBACK(onChild), this);
    if (ATK_IS_WINDOW(o)) {
      g_signal_connect(o, "activate", G_CALLBACK(onWindow), this);
    }
  }
  void unwatch(AtkObject* o) { g_signal_handlers_disconnect_by_data(o, this); }
  bool saw(const std::string& line) const {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
};

class AccessibilityTest : public uitest::HeadlessFixture {
 protected:
  void SetUp() override {
    HeadlessFixture::SetUp();
    platform::controls::EnsureControlClasses();
    platform::accessibility::StartForTesting();
    m_frame = createWindow(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, {100, 100, 600, 500}, nullptr, 0,
                           0, "Blocker");
    pumpUntilIdle();
  }
  void TearDown() override {
    platform::accessibility::StopForTesting();
    HeadlessFixture::TearDown();
  }

  HWND control(const char* cls, const char* text, DWORD style, int id = 0, RECT r = {10, 10, 110, 40}) {
    return CreateWindowExA(0, cls, text, WS_CHILD | style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                           m_frame, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
  }

  HWND m_frame = nullptr;
};

// One control of each class and style the layer has.
struct Case {
  const char* cls;
  const char* text;
  DWORD style;
  AtkRole role;
  const char* name;
  const char* action;
  bool focusable;
  bool isDefault;
};

TEST_F(AccessibilityTest, EachControlClassAndStyleHasItsRoleNameAndAction) {
  const Case cases[] = {
      {WC_BUTTON, "&Block Corvane", BS_DEFPUSHBUTTON | WS_TABSTOP, ATK_ROLE_PUSH_BUTTON, "Block Corvane",
       "click", true, true},
      {WC_BUTTON, "Close", BS_PUSHBUTTON, ATK_ROLE_PUSH_BUTTON, "Close", "click", true, false},
      {WC_BUTTON, "Shade", BS_OWNERDRAW, ATK_ROLE_PUSH_BUTTON, "Shade", "click", true, false},
      {WC_BUTTON, "Remember", BS_AUTOCHECKBOX, ATK_ROLE_CHECK_BOX, "Remember", "", true, false},
      {WC_BUTTON, "One", BS_AUTORADIOBUTTON, ATK_ROLE_RADIO_BUTTON, "One", "", true, false},
      {WC_BUTTON, "Status", BS_GROUPBOX, ATK_ROLE_PANEL, "Status", "", false, false},
      {WC_STATIC, "Save && &quit", SS_LEFT, ATK_ROLE_LABEL, "Save & quit", "", false, false},
      {WC_STATIC, "a&b", SS_CENTER | SS_NOPREFIX, ATK_ROLE_LABEL, "a&b", "", false, false},
      {WC_STATIC, "About", SS_LEFT | SS_NOTIFY, ATK_ROLE_LINK, "About", "jump", false, false},
      {WC_STATIC, "", SS_BITMAP, ATK_ROLE_IMAGE, "", "", false, false},
      {WC_STATIC, "", SS_ICON | SS_NOTIFY, ATK_ROLE_IMAGE, "", "", false, false},
      {WC_STATIC, "", SS_ETCHEDHORZ, ATK_ROLE_SEPARATOR, "", "", false, false},
      {WC_STATIC, "", SS_ETCHEDVERT, ATK_ROLE_SEPARATOR, "", "", false, false},
      {WC_STATIC, "", SS_ETCHEDFRAME, ATK_ROLE_PANEL, "", "", false, false},
      {WC_STATIC, "Chart", SS_OWNERDRAW, ATK_ROLE_DRAWING_AREA, "Chart", "", false, false},
      {WC_STATIC, "Right", SS_RIGHT, ATK_ROLE_LABEL, "Right", "", false, false},
      {WC_BUTTON, "Maybe", BS_3STATE, ATK_ROLE_CHECK_BOX, "Maybe", "", true, false},
      {WC_BUTTON, "Two", BS_RADIOBUTTON, ATK_ROLE_RADIO_BUTTON, "Two", "", true, false},
      {WC_STATIC, "Tab stop", SS_LEFT | WS_TABSTOP, ATK_ROLE_LABEL, "Tab stop", "", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cls) + " \"" + c.text + "\"");
    HWND hwnd = control(c.cls, c.text, WS_VISIBLE | c.style);
    AtkObject* o = ObjectForTesting(hwnd);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(atk_object_get_role(o), c.role);
    EXPECT_EQ(Name(o), c.name);
    EXPECT_EQ(ActionName(o), c.action);
    EXPECT_EQ(Has(o, ATK_STATE_FOCUSABLE), c.focusable);
    EXPECT_EQ(Has(o, ATK_STATE_DEFAULT), c.isDefault);
    EXPECT_TRUE(Has(o, ATK_STATE_ENABLED) && Has(o, ATK_STATE_SENSITIVE));
    EXPECT_TRUE(Has(o, ATK_STATE_VISIBLE) && Has(o, ATK_STATE_SHOWING));
    EXPECT_EQ(atk_object_get_parent(o), ObjectForTesting(m_frame));
    DestroyWindow(hwnd);
  }
  // A window class of the program's own is a plain panel with its text as name.
  AtkObject* own =
      ObjectForTesting(createWindow(WS_CHILD | WS_VISIBLE, {0, 0, 50, 50}, m_frame, 0, 0, "Area"));
  EXPECT_EQ(atk_object_get_role(own), ATK_ROLE_PANEL);
  EXPECT_EQ(Name(own), "Area");
  EXPECT_EQ(ActionName(own), "");
}

TEST_F(AccessibilityTest, TheTreeHoldsTheApplicationItsWindowsAndTheirControlsWhereTheyAre) {
  HWND first = control(WC_BUTTON, "First", WS_VISIBLE, 1, {10, 20, 110, 50});
  HWND second = control(WC_STATIC, "Second", WS_VISIBLE, 2, {10, 60, 110, 80});
  AtkObject* root = RootForTesting();
  EXPECT_EQ(atk_object_get_role(root), ATK_ROLE_APPLICATION);
  ASSERT_EQ(atk_object_get_n_accessible_children(root), 1);
  AtkObject* frame = atk_object_ref_accessible_child(root, 0);
  EXPECT_EQ(frame, ObjectForTesting(m_frame));
  EXPECT_EQ(atk_object_get_role(frame), ATK_ROLE_FRAME);
  EXPECT_EQ(Name(frame), "Blocker");
  ASSERT_EQ(atk_object_get_n_accessible_children(frame), 2);
  AtkObject* child = atk_object_ref_accessible_child(frame, 1);
  EXPECT_EQ(child, ObjectForTesting(second));
  EXPECT_EQ(atk_object_get_index_in_parent(ObjectForTesting(first)), 0);
  EXPECT_EQ(atk_object_get_index_in_parent(child), 1);

  RECT r{};
  GetWindowRect(second, &r);
  gint x = 0, y = 0, w = 0, h = 0;
  atk_component_get_extents(ATK_COMPONENT(child), &x, &y, &w, &h, ATK_XY_SCREEN);
  EXPECT_EQ((std::vector<gint>{x, y, w, h}), (std::vector<gint>{r.left, r.top, 100, 20}));
  atk_component_get_extents(ATK_COMPONENT(child), &x, &y, &w, &h, ATK_XY_PARENT);
  RECT frameRect{};
  GetWindowRect(m_frame, &frameRect);
  EXPECT_EQ(x, r.left - frameRect.left);
  g_object_unref(child);
  g_object_unref(frame);

  // Tooltips and menus are no windows of their own on the bus.
  CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASS, nullptr, WS_POPUP, 0, 0, 0, 0, m_frame, nullptr, nullptr,
                  nullptr);
  EXPECT_EQ(atk_object_get_n_accessible_children(root), 1);
}

TEST_F(AccessibilityTest, AControlWithoutTextIsNamedByTheLabelBeforeItElseByItsTooltip) {
  control(WC_STATIC, "&Status:", WS_VISIBLE | SS_LEFT);
  HWND labelled = control(WC_BUTTON, "", WS_VISIBLE | BS_OWNERDRAW);
  HWND help = control(WC_BUTTON, "", WS_VISIBLE | BS_OWNERDRAW);
  HWND block = control(WC_BUTTON, "Block", WS_VISIBLE | BS_PUSHBUTTON);
  HWND tip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASS, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0,
                             m_frame, nullptr, nullptr, nullptr);
  for (auto [tool, text] : {std::pair{help, "Get more help"}, std::pair{block, "Blocks the service"}}) {
    TOOLINFO ti{};
    ti.cbSize = sizeof ti;
    ti.uFlags = TTF_IDISHWND;
    ti.hwnd = m_frame;
    ti.uId = reinterpret_cast<UINT_PTR>(tool);
    ti.lpszText = const_cast<LPSTR>(text);
    ASSERT_TRUE(SendMessageA(tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti)));
  }
  EXPECT_EQ(Name(ObjectForTesting(labelled)), "Status:");
  EXPECT_EQ(Name(ObjectForTesting(help)), "Get more help");
  EXPECT_EQ(Description(ObjectForTesting(help)), "");
  EXPECT_EQ(Name(ObjectForTesting(block)), "Block");
  EXPECT_EQ(Description(ObjectForTesting(block)), "Blocks the service");
  EXPECT_EQ(Text(ObjectForTesting(block)), "Block");
}

TEST_F(AccessibilityTest, StatesFollowTheWindow) {
  HWND button = control(WC_BUTTON, "Go", WS_VISIBLE | WS_DISABLED | BS_PUSHBUTTON);
  HWND hidden = control(WC_STATIC, "Later", SS_LEFT);
  AtkObject* b = ObjectForTesting(button);
  EXPECT_FALSE(Has(b, ATK_STATE_ENABLED) || Has(b, ATK_STATE_SENSITIVE));
  AtkObject* h = ObjectForTesting(hidden);
  EXPECT_FALSE(Has(h, ATK_STATE_VISIBLE) || Has(h, ATK_STATE_SHOWING));

  Recorder r;
  r.watch(b);
  r.watch(h);
  EnableWindow(button, TRUE);
  SetFocus(button);
  ShowWindow(hidden, SW_SHOW);
  pumpUntilIdle();
  EXPECT_TRUE(r.saw("state:enabled 1") && r.saw("state:sensitive 1")) << testing::PrintToString(r.lines);
  EXPECT_TRUE(r.saw("state:focused 1"));
  EXPECT_TRUE(r.saw("state:showing 1") && r.saw("state:visible 1"));
  EXPECT_TRUE(Has(b, ATK_STATE_FOCUSED));
  r.unwatch(b);
  r.unwatch(h);

  AtkObject* frame = ObjectForTesting(m_frame);
  EXPECT_TRUE(Has(frame, ATK_STATE_ACTIVE));
  EXPECT_FALSE(Has(frame, ATK_STATE_MODAL));
}

TEST_F(AccessibilityTest, OwnedWindowsAreDialogsModalWhileTheirOwnerIsDisabledAndMessageBoxesAlerts) {
  Recorder r;
  r.watch(RootForTesting());
  HWND dialog =
      createWindow(WS_POPUP | WS_CAPTION | WS_VISIBLE, {150, 150, 450, 350}, m_frame, 0, 0, "About");
  pumpUntilIdle();
  EXPECT_TRUE(r.saw("child About")) << testing::PrintToString(r.lines);
  AtkObject* d = ObjectForTesting(dialog);
  EXPECT_EQ(atk_object_get_role(d), ATK_ROLE_DIALOG);
  EXPECT_FALSE(Has(d, ATK_STATE_MODAL));
  r.watch(d);
  EnableWindow(m_frame, FALSE);
  EXPECT_TRUE(Has(d, ATK_STATE_MODAL));
  EXPECT_TRUE(r.saw("state:modal 1")) << testing::PrintToString(r.lines);
  EXPECT_TRUE(Has(d, ATK_STATE_ACTIVE));
  EnableWindow(m_frame, TRUE);
  r.unwatch(d);

  HWND box = createWindow(WS_POPUP | WS_CAPTION, {150, 150, 450, 350}, m_frame, 0, 0, "Corvane Blocker");
  CreateWindowExA(0, WC_STATIC, "Done.", WS_CHILD | WS_VISIBLE, 10, 10, 200, 20, box,
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(0xFFFF)), nullptr, nullptr);
  EXPECT_EQ(atk_object_get_role(ObjectForTesting(box)), ATK_ROLE_ALERT);
  EXPECT_EQ(atk_object_get_n_accessible_children(RootForTesting()), 3);

  AtkObject* gone = ObjectForTesting(dialog);
  g_object_ref(gone);
  DestroyWindow(dialog);
  EXPECT_TRUE(Has(gone, ATK_STATE_DEFUNCT));
  EXPECT_EQ(atk_object_get_n_accessible_children(RootForTesting()), 2);
  g_object_unref(gone);
  r.unwatch(RootForTesting());
}

TEST_F(AccessibilityTest, ActionsPostWhatAClickMakesAndRunFromTheMessageLoop) {
  HWND button = control(WC_BUTTON, "Go", WS_VISIBLE | BS_PUSHBUTTON, 11);
  HWND link = control(WC_STATIC, "About", WS_VISIBLE | SS_NOTIFY, 12);
  HWND disabled = control(WC_BUTTON, "No", WS_VISIBLE | WS_DISABLED | BS_PUSHBUTTON, 13);
  pumpUntilIdle();
  clearLog();
  EXPECT_TRUE(atk_action_do_action(ATK_ACTION(ObjectForTesting(button)), 0));
  EXPECT_TRUE(atk_action_do_action(ATK_ACTION(ObjectForTesting(link)), 0));
  EXPECT_FALSE(atk_action_do_action(ATK_ACTION(ObjectForTesting(disabled)), 0));
  // Nothing has run yet: the bus's caller gets its answer first.
  EXPECT_EQ(countOf(m_frame, WM_COMMAND), 0);
  pumpUntilIdle();
  std::vector<WPARAM> commands;
  for (const auto& m : log()) {
    if (m.hwnd == m_frame && m.message == WM_COMMAND) commands.push_back(m.wParam);
  }
  EXPECT_EQ(commands, (std::vector<WPARAM>{MAKEWPARAM(11, BN_CLICKED), MAKEWPARAM(12, STN_CLICKED)}));
}

std::string Uri(AtkObject* o) {
  AtkHyperlink* link = atk_hyperlink_impl_get_hyperlink(ATK_HYPERLINK_IMPL(o));
  gchar* uri = atk_hyperlink_get_uri(link, 0);
  std::string out = uri ? uri : "(none)";
  g_free(uri);
  g_object_unref(link);
  return out;
}

TEST_F(AccessibilityTest, ALinkTellsTheAddressItsControlPublishesAsItsUrl) {
  static char page[] = "https://www.quenfort.com/downloads/";
  // A dialog's link starts as a plain label of the template and becomes a link when its control
  // adds SS_NOTIFY; it publishes its page after that.
  HWND tools = control(WC_STATIC, "More tools", WS_VISIBLE | SS_LEFT);
  EXPECT_FALSE(ATK_IS_HYPERLINK_IMPL(ObjectForTesting(tools)));
  Recorder r;
  r.watch(ObjectForTesting(m_frame));
  SetWindowLongA(tools, GWL_STYLE, GetWindowLongA(tools, GWL_STYLE) | SS_NOTIFY);
  SetPropA(tools, LAYER_PROP_LINK_URL, page);
  AtkObject* link = ObjectForTesting(tools);
  ASSERT_TRUE(ATK_IS_HYPERLINK_IMPL(link));
  EXPECT_TRUE(r.saw("child More tools")) << testing::PrintToString(r.lines);
  r.unwatch(ObjectForTesting(m_frame));
  EXPECT_EQ(Uri(link), page);
  AtkHyperlink* hyperlink = atk_hyperlink_impl_get_hyperlink(ATK_HYPERLINK_IMPL(link));
  EXPECT_EQ(atk_hyperlink_get_n_anchors(hyperlink), 1);
  EXPECT_EQ(atk_hyperlink_get_object(hyperlink, 0), link);
  EXPECT_EQ(atk_hyperlink_get_end_index(hyperlink), 10);
  EXPECT_TRUE(atk_hyperlink_is_valid(hyperlink));

  // A link that names no page (it only tells its dialog) has an empty URL; a label is no link,
  // whatever its properties say.
  HWND about = control(WC_STATIC, "About", WS_VISIBLE | SS_LEFT | SS_NOTIFY);
  EXPECT_EQ(Uri(ObjectForTesting(about)), "");
  HWND label = control(WC_STATIC, "Status", WS_VISIBLE | SS_LEFT);
  SetPropA(label, LAYER_PROP_LINK_URL, page);
  EXPECT_FALSE(ATK_IS_HYPERLINK_IMPL(ObjectForTesting(label)));

  DestroyWindow(tools);
  EXPECT_FALSE(atk_hyperlink_is_valid(hyperlink));
  g_object_unref(hyperlink);
}

TEST_F(AccessibilityTest, TextAndNameChangesAreTold) {
  HWND label = control(WC_STATIC, "UNBLOCKED", WS_VISIBLE | SS_LEFT);
  AtkObject* o = ObjectForTesting(label);
  Recorder r;
  r.watch(o);
  SetWindowTextA(label, "BLOCKED");
  EXPECT_EQ(r.lines, (std::vector<std::string>{"remove UNBLOCKED", "insert BLOCKED", "name BLOCKED"}));
  EXPECT_EQ(Text(o), "BLOCKED");
  EXPECT_EQ(atk_text_get_character_count(ATK_TEXT(o)), 7);
  gint start = 0, end = 0;
  gchar* word = atk_text_get_string_at_offset(ATK_TEXT(o), 2, ATK_TEXT_GRANULARITY_WORD, &start, &end);
  EXPECT_STREQ(word, "BLOCKED");
  g_free(word);
  r.unwatch(o);
}

// A status shown as one of two labels at one place: the label that shows in the other's place is
// told as the text there changing, whichever of the two calls comes first. A label shown elsewhere
// is only told as showing.
TEST_F(AccessibilityTest, ALabelShownInThePlaceOfAnotherIsToldAsItsTextChanging) {
  HWND blocked = control(WC_STATIC, "BLOCKED", SS_LEFT, 0, {85, 109, 210, 127});
  HWND unblocked = control(WC_STATIC, "UNBLOCKED", WS_VISIBLE | SS_LEFT, 0, {76, 110, 171, 128});
  HWND elsewhere = control(WC_STATIC, "Elsewhere", SS_LEFT, 0, {300, 10, 400, 30});
  Recorder toBlocked, toUnblocked, other;
  toBlocked.watch(ObjectForTesting(blocked));
  toUnblocked.watch(ObjectForTesting(unblocked));
  other.watch(ObjectForTesting(elsewhere));

  ShowWindow(unblocked, SW_HIDE);
  ShowWindow(blocked, SW_SHOWNORMAL);
  ShowWindow(elsewhere, SW_SHOWNORMAL);
  EXPECT_TRUE(toBlocked.saw("remove UNBLOCKED") && toBlocked.saw("insert BLOCKED") &&
              toBlocked.saw("name BLOCKED"))
      << testing::PrintToString(toBlocked.lines);
  EXPECT_FALSE(toUnblocked.saw("insert BLOCKED") || toUnblocked.saw("name BLOCKED"));
  EXPECT_TRUE(other.saw("state:showing 1"));
  EXPECT_FALSE(other.saw("name Elsewhere")) << testing::PrintToString(other.lines);

  // Back the other way, the new label shown before the old one is hidden.
  toUnblocked.lines.clear();
  ShowWindow(unblocked, SW_SHOWNORMAL);
  EXPECT_FALSE(toUnblocked.saw("name UNBLOCKED")) << "told while both show";
  ShowWindow(blocked, SW_HIDE);
  EXPECT_TRUE(toUnblocked.saw("remove BLOCKED") && toUnblocked.saw("insert UNBLOCKED") &&
              toUnblocked.saw("name UNBLOCKED"))
      << testing::PrintToString(toUnblocked.lines);
  for (HWND h : {blocked, unblocked, elsewhere}) {
    for (Recorder* r : {&toBlocked, &toUnblocked, &other}) r->unwatch(ObjectForTesting(h));
  }
}

}  // namespace
