// The program's start-up on a Linux desktop, called by the entry point before the framework starts:
// it puts the windows on the X display named by DISPLAY and, when the manifest asks for
// administrator rights, runs the program as root (see Elevation.h); the elevated copy takes the
// user's display and proxy setting from the copy that asked. Tests that never call it keep the
// in-memory display.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace platform::startup {

// Returns nothing when this process goes on to run the program on the X display (installed as the
// window layer's backend). Otherwise the program must exit at once with the returned status, and
// whatever went wrong has been said on standard error: no X display (the message names DISPLAY),
// administrator rights refused, or the elevated copy already ran (its exit status).
// `requiresAdministrator`: the program's manifest asks for "requireAdministrator".
// `tellRefused`, when given, is called when administrator rights were refused to the user who
// started the program, with the display installed, so that it can say why in a window too: a
// user who started the program from the desktop's menu never sees standard error.
std::optional<int> StartOnDesktop(int argc, char** argv, bool requiresAdministrator,
                                  const std::function<void(const std::string& why)>& tellRefused = {});

// Whether the elevated copy takes the proxy variable `name` with `value` from the user's copy.
// Only plain HTTP proxies are carried: "http://host[:port][/]" and "host:port" (and, for no_proxy,
// a list of host names, domains and addresses). Root must not connect where the user could not:
// another form can name, say, a SOCKS proxy on a unix socket that only root may open.
bool CarriesProxySetting(const std::string& name, const std::string& value);

}  // namespace platform::startup
