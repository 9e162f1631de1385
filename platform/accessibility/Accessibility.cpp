// Start-up: ATK's utility functions answered by the layer (the root, the toolkit, the signal
// listeners the bridge asks for), the GLib main context served from the window layer's message
// wait, and the bridge, which puts the tree on the accessibility bus.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/accessibility/Tree.h"
#include "platform/accessibility/accessibility_internal.h"
#include "platform/accessibility/accessibility_module_internal.h"
#include "platform/accessibility/accessibility_testing.h"
#include "platform/display/display.h"
#include "platform/win32/resources/resources_internal.h"

#include <dlfcn.h>

#ifndef CB_LAYER_VERSION
#define CB_LAYER_VERSION "0"
#endif

namespace platform::accessibility {

namespace {

constexpr char kToolkitName[] = "Corvane Win32 layer";

std::unique_ptr<Tree> g_tree;

// ---------------------------------------------------------------------------------------------
// AtkUtil: what a toolkit answers for ATK

AtkObject* utilRoot() { return g_tree ? g_tree->root() : nullptr; }
const gchar* utilToolkitName() { return kToolkitName; }
const gchar* utilToolkitVersion() { return CB_LAYER_VERSION; }

// The bridge listens to ATK signals by name ("Gtk:AtkObject:state-change", "Atk:AtkWindow:create"):
// an emission hook on the signal of that type, as toolkits do.
struct Listener {
  guint id = 0;
  guint signal = 0;
  gulong hook = 0;
};
std::vector<Listener> g_listeners;
guint g_nextListener = 1;

guint utilAddListener(GSignalEmissionHook listener, const gchar* eventType) {
  gchar** parts = g_strsplit(eventType, ":", 3);
  guint id = 0;
  if (g_strv_length(parts) == 3) {
    const GType type = g_type_from_name(parts[1]);
    if (type) {
      // A type's signals exist once its class, or an interface's default vtable, has been made.
      gpointer klass = G_TYPE_IS_CLASSED(type) ? g_type_class_ref(type) : nullptr;
      gpointer iface = G_TYPE_IS_INTERFACE(type) ? g_type_default_interface_ref(type) : nullptr;
      const guint signal = g_signal_lookup(parts[2], type);
      if (signal) {
        id = g_nextListener++;
        const gulong hook = g_signal_add_emission_hook(signal, 0, listener, g_strdup(eventType), g_free);
        g_listeners.push_back({id, signal, hook});
      }
      if (klass) g_type_class_unref(klass);
      if (iface) g_type_default_interface_unref(iface);
    }
  }
  g_strfreev(parts);
  return id;
}

void utilRemoveListener(guint id) {
  std::erase_if(g_listeners, [id](const Listener& l) {
    if (l.id != id) return false;
    g_signal_remove_emission_hook(l.signal, l.hook);
    return true;
  });
}

void installUtil() {
  auto* util = static_cast<AtkUtilClass*>(g_type_class_ref(ATK_TYPE_UTIL));
  util->get_root = utilRoot;
  util->get_toolkit_name = utilToolkitName;
  util->get_toolkit_version = utilToolkitVersion;
  util->add_global_event_listener = utilAddListener;
  util->remove_global_event_listener = utilRemoveListener;
  // The class stays referenced: its functions must stay ours.
}

// ---------------------------------------------------------------------------------------------
// The GLib main context, served from the message wait

class GlibWait final : public display::WaitSource {
 public:
  int prepare(std::vector<display::WaitDescriptor>& fds) override {
    GMainContext* context = g_main_context_default();
    // Only the thread that owns the context serves it, and not again from inside its own dispatch.
    if (m_dispatching || (!m_owner && !(m_owner = g_main_context_acquire(context)))) return -1;
    g_main_context_prepare(context, &m_priority);
    gint timeout = -1;
    gint count =
        g_main_context_query(context, m_priority, &timeout, m_fds.data(), static_cast<gint>(m_fds.size()));
    if (static_cast<std::size_t>(count) > m_fds.size()) {
      m_fds.resize(static_cast<std::size_t>(count));
      count = g_main_context_query(context, m_priority, &timeout, m_fds.data(), count);
    }
    m_count = count;
    m_prepared = true;
    for (gint i = 0; i < count; ++i) {
      fds.push_back({m_fds[static_cast<std::size_t>(i)].fd,
                     static_cast<short>(m_fds[static_cast<std::size_t>(i)].events), 0});
    }
    return timeout;
  }

  void dispatch(std::vector<display::WaitDescriptor>& fds) override {
    if (!m_prepared) return;
    m_prepared = false;
    for (gint i = 0; i < m_count && static_cast<std::size_t>(i) < fds.size(); ++i) {
      m_fds[static_cast<std::size_t>(i)].revents =
          static_cast<gushort>(fds[static_cast<std::size_t>(i)].revents);
    }
    GMainContext* context = g_main_context_default();
    if (g_main_context_check(context, m_priority, m_fds.data(), m_count)) {
      m_dispatching = true;
      g_main_context_dispatch(context);
      m_dispatching = false;
    }
  }

 private:
  bool m_owner = false;
  bool m_prepared = false;
  bool m_dispatching = false;
  gint m_priority = 0;
  gint m_count = 0;
  std::vector<GPollFD> m_fds = std::vector<GPollFD>(8);
};

GlibWait g_wait;

// The name the program goes by on the bus: its version block's description, as the Windows task
// list shows it, else the executable's name.
std::string applicationName(const std::string& description) {
  if (!description.empty()) return ToUtf8(description);
  return program_invocation_short_name;
}

// The bridge's one entry point, atk_bridge_adaptor_init (0: on the bus), from the library loaded
// now; null when it is not installed.
using BridgeInit = int (*)(int* argc, char*** argv);
BridgeInit loadBridge() {
  void* library = dlopen("libatk-bridge-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
  return library ? reinterpret_cast<BridgeInit>(dlsym(library, "atk_bridge_adaptor_init")) : nullptr;
}

void makeTree(const std::string& description) {
  installUtil();
  g_tree = std::make_unique<Tree>(applicationName(description));
  user::SetWindowObserver(g_tree.get());
}

// Starts the bridge and keeps the tree when the bus answers.
void startBridge(const std::string& description) {
  if (g_tree) return;
  const BridgeInit bridge = loadBridge();
  if (!bridge) return;
  makeTree(description);
  display::GetBackend().setWaitSource(&g_wait);
  if (bridge(nullptr, nullptr) != 0) {
    // No bus after all: nothing listens, so nothing is kept.
    display::GetBackend().setWaitSource(nullptr);
    user::SetWindowObserver(nullptr);
    g_tree.reset();
  }
}

}  // namespace

}  // namespace platform::accessibility

// The module's entry point, which the layer's start-up looks up once it decided that a bus may be
// there (accessibility_module_internal.h).
extern "C" void CbStartAccessibilityModule(const char* description) {
  platform::accessibility::startBridge(description ? description : "");
}

// The tests link this code straight in and start the tree without the bridge.
#ifndef CB_ACCESSIBILITY_MODULE

namespace platform::accessibility {

void StartForTesting() {
  if (!g_tree) makeTree(VersionDescription());
}

void StopForTesting() {
  user::SetWindowObserver(nullptr);
  g_tree.reset();
}

AtkObject* RootForTesting() { return g_tree ? g_tree->root() : nullptr; }
AtkObject* ObjectForTesting(HWND hwnd) { return g_tree ? g_tree->objectFor(hwnd) : nullptr; }

}  // namespace platform::accessibility

#endif  // CB_ACCESSIBILITY_MODULE
