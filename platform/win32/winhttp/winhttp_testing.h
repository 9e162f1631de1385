// The WinHTTP layer's own settings, which are not Win32: a new session's time-outs, and the seams
// through which tests shorten them and send a host's connections to a local server. The layer and
// the tests include this header; the program does not, so that platform/mfc.h shows it the Win32
// surface and nothing of the layer's inside.
#pragma once

#include <functional>

#include "platform/win32/winhttp/winhttp.h"

namespace platform::winhttp {

// The time-outs of a new session, in milliseconds; 0 waits for ever. The documented defaults are
// resolve 0, connect 60 000, send 30 000 and receive 30 000. A name is resolved within the connect
// time-out, since the resolver has no time-out of its own.
struct Timeouts {
  int resolveMs = 0;
  int connectMs = 60000;
  int sendMs = 30000;
  int receiveMs = 30000;
};

// Sessions opened from now on use `timeouts` instead of the documented defaults; nullptr restores
// them.
void SetDefaultTimeoutsForTesting(const Timeouts* timeouts);

// Connections to `host` (any port) go to `address`:`port` instead, while the request still names
// `host` (the Host header, and the request line through a proxy). nullptr for `host` removes the
// redirection.
void SetHostAddressForTesting(const char* host, const char* address, unsigned port);

// Requests sent from now on run `hook` on the sending thread each time one is about to go out, its
// connection standing (once per redirect hop too), so that a test can have the server's answer
// arrive before the request leaves; an empty hook removes it.
void SetBeforeRequestHookForTesting(std::function<void()> hook);

}  // namespace platform::winhttp
