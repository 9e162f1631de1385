#include "platform/startup/DesktopStartup.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display/desktop.h"
#include "platform/startup/Elevation.h"

namespace platform::startup {

namespace {

std::string programName(int argc, char** argv) {
  if (argc < 1 || !argv[0]) return "program";
  const std::string path = argv[0];
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The user's proxy setting, which the HTTP client reads from the environment (WinHTTP's default
// proxy). pkexec clears the environment, so the elevated copy takes these from the copy that asked.
const std::vector<std::string> kProxyVariables = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                                  "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};

bool isHostNameCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
}

// A host name or an IPv4 address ("proxy.lan", "10.0.0.1"), or an IPv6 address in brackets.
bool isHost(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
    if (host.empty()) return false;
    for (const char c : host) {
      if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return false;
    }
    return true;
  }
  if (host.empty() || host.size() > 253 || !std::isalnum(static_cast<unsigned char>(host.front())))
    return false;
  for (const char c : host) {
    if (!isHostNameCharacter(c)) return false;
  }
  return true;
}

bool isPort(std::string_view port) {
  if (port.empty() || port.size() > 5) return false;
  unsigned value = 0;
  for (const char c : port) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value >= 1 && value <= 65535;
}

// host[:port], where the port may be left out only when `portOptional`.
bool isHostAndPort(std::string_view text, bool portOptional) {
  const std::size_t colon = text.rfind(':');
  // The colons of an IPv6 address lie inside its brackets.
  if (colon == std::string_view::npos || (text.front() == '[' && text.back() == ']')) {
    return portOptional && isHost(text);
  }
  return isHost(text.substr(0, colon)) && isPort(text.substr(colon + 1));
}

bool isPlainProxy(std::string_view value) {
  constexpr std::string_view scheme = "http://";
  const bool hasScheme = value.size() > scheme.size() &&
                         std::equal(scheme.begin(), scheme.end(), value.begin(), [](char a, char b) {
                           return a == std::tolower(static_cast<unsigned char>(b));
                         });
  if (!hasScheme) return isHostAndPort(value, false);
  value.remove_prefix(scheme.size());
  if (!value.empty() && value.back() == '/') value.remove_suffix(1);
  return !value.empty() && isHostAndPort(value, true);
}

// no_proxy: host names, domains (".lan"), addresses with an optional prefix length, or "*",
// separated by commas and spaces.
bool isHostList(std::string_view value) {
  for (const char c : value) {
    if (!isHostNameCharacter(c) && c != ',' && c != ' ' && c != '*' && c != ':' && c != '/' && c != '[' &&
        c != ']') {
      return false;
    }
  }
  return true;
}

void reportNoDisplay(const std::string& program, const std::string& reason) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) {
    std::fprintf(stderr,
                 "%s: cannot open a window: the DISPLAY environment variable is not set. "
                 "Run it on an X desktop, or set DISPLAY to a running X server.\n",
                 program.c_str());
  } else {
    std::fprintf(stderr,
                 "%s: cannot open a window: the X display DISPLAY=\"%s\" cannot be reached (%s). "
                 "Check that the X server runs and that DISPLAY names it.\n",
                 program.c_str(), display, reason.c_str());
  }
}

}  // namespace

bool CarriesProxySetting(const std::string& name, const std::string& value) {
  if (name == "no_proxy" || name == "NO_PROXY") return isHostList(value);
  for (const std::string& proxy : kProxyVariables) {
    if (name == proxy) return isPlainProxy(value);
  }
  return false;
}

std::optional<int> StartOnDesktop(int argc, char** argv, bool requiresAdministrator,
                                  const std::function<void(const std::string& why)>& tellRefused) {
  const std::string program = programName(argc, argv);
  // A copy that pkexec started has neither the user's display nor the user's proxy setting: they
  // are in the environment of the copy that asked, which waits for this one.
  TakeDisplayFromParent();
  TakeCarriedFromParent(kProxyVariables, CarriesProxySetting);
  // The display first: without one there is nothing to ask for rights with, nor to show.
  std::string error;
  auto backend = display::OpenDesktopBackend(&error);
  if (!backend) {
    reportNoDisplay(program, error);
    return 1;
  }
  if (requiresAdministrator && ::geteuid() != 0) {
    // The elevated copy opens its own connection; this one must not linger while it runs.
    backend.reset();
    const ElevationOutcome outcome = EnsureAdministrator(argc, argv);
    if (outcome.kind == ElevationOutcome::Kind::Refused) {
      std::fprintf(stderr, "%s: %s\n", program.c_str(), outcome.message.c_str());
      // The user who asked is told in a window too. A copy that pkexec started and that still is
      // not root reports to the copy that asked, on standard error alone.
      if (tellRefused && !std::getenv("PKEXEC_UID")) {
        if (auto again = display::OpenDesktopBackend(&error)) {
          SetBackend(std::move(again));
          tellRefused(outcome.message);
        }
      }
    }
    return outcome.exitStatus;
  }
  SetBackend(std::move(backend));
  return std::nullopt;
}

}  // namespace platform::startup
