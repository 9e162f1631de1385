// Which proxy settings the elevated copy takes from the user's copy: plain HTTP proxies and
// no_proxy lists, nothing that could lead root's connections somewhere the user could not go.
#include <gtest/gtest.h>

#include <string>

#include "platform/startup/DesktopStartup.h"

namespace {

using platform::startup::CarriesProxySetting;

struct Case {
  const char* name;
  const char* value;
  bool carried;
};

const Case kCases[] = {
    {"http_proxy", "http://proxy.lan:3128", true},
    {"http_proxy", "http://proxy.lan:3128/", true},
    {"http_proxy", "http://proxy.lan", true},
    {"HTTP_PROXY", "HTTP://Proxy.LAN:8080", true},
    {"https_proxy", "proxy.lan:3128", true},
    {"all_proxy", "10.0.0.1:3128", true},
    {"ALL_PROXY", "http://[fd00::1]:3128/", true},
    {"HTTPS_PROXY", "[::1]:3128", true},
    {"no_proxy", "localhost,.lan, 127.0.0.1,192.168.0.0/16,[::1]", true},
    {"NO_PROXY", "*", true},
    // A SOCKS proxy, and the unix sockets curl can reach: whose socket it is decides who may use it.
    {"all_proxy", "socks5h://localhost/run/root-only/socks.sock", false},
    {"http_proxy", "socks5://127.0.0.1:1080", false},
    {"https_proxy", "http://localhost/run/proxy.sock", false},
    {"http_proxy", "unix:/run/proxy.sock", false},
    // Other schemes, credentials, paths and odd ports are not the plain forms.
    {"https_proxy", "https://proxy.lan:443", false},
    {"http_proxy", "http://user:secret@proxy.lan:3128", false},
    {"http_proxy", "http://proxy.lan:3128/path", false},
    {"http_proxy", "proxy.lan", false},
    {"http_proxy", "proxy.lan:0", false},
    {"http_proxy", "proxy.lan:65536", false},
    {"http_proxy", "proxy.lan:31 28", false},
    {"http_proxy", "-proxy.lan:3128", false},
    {"http_proxy", "http://", false},
    {"http_proxy", "", false},
    {"no_proxy", "localhost\n.lan", false},
    {"no_proxy", "$(id)", false},
    // Only the proxy variables are carried at all.
    {"LD_PRELOAD", "proxy.lan:3128", false},
};

TEST(ProxySetting, OnlyPlainHttpProxiesAndHostListsAreCarried) {
  for (const Case& c : kCases) {
    EXPECT_EQ(CarriesProxySetting(c.name, c.value), c.carried) << c.name << "=" << c.value;
  }
}

}  // namespace
