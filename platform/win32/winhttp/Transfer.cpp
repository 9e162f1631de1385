#include "platform/win32/winhttp/Transfer.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>

#include "platform/win32/kernel/kernel.h"

namespace platform::winhttp {

namespace {

// WinHTTP's default for WINHTTP_OPTION_MAX_HTTP_AUTOMATIC_REDIRECTS.
constexpr int kMaxRedirects = 10;

// The first of the variables that is set and not empty.
std::string FirstVariable(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

// The redirect codes WinHTTP follows; any other 3xx response is the final one.
bool IsFollowedRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// ---------------------------------------------------------------------------------------------
// Addresses

struct HostPort {
  std::string host;  // an IPv6 address without its brackets
  unsigned port = 0;
};

// "host", "host:port", "[v6]" or "[v6]:port".
std::optional<HostPort> ParseHostPort(std::string_view text, unsigned defaultPort) {
  HostPort out{{}, defaultPort};
  std::string_view portText;
  if (!text.empty() && text.front() == '[') {
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    out.host = text.substr(1, close - 1);
    const std::string_view after = text.substr(close + 1);
    if (!after.empty() && after.front() != ':') return std::nullopt;
    if (!after.empty()) portText = after.substr(1);
  } else {
    const std::size_t colon = text.find(':');
    out.host = text.substr(0, colon);
    if (colon != std::string_view::npos) portText = text.substr(colon + 1);
  }
  if (out.host.empty() || out.host.find_first_of(" \t@/") != std::string::npos) return std::nullopt;
  if (!portText.empty()) {
    if (portText.size() > 5) return std::nullopt;
    unsigned port = 0;
    for (const char c : portText) {
      if (c < '0' || c > '9') return std::nullopt;
      port = port * 10 + static_cast<unsigned>(c - '0');
    }
    if (port == 0 || port > 65535) return std::nullopt;
    out.port = port;
  }
  return out;
}

std::string Authority(const HostPort& where) {
  std::string out = where.host.find(':') != std::string::npos ? "[" + where.host + "]" : where.host;
  if (where.port != 80) out += ':' + std::to_string(where.port);
  return out;
}

struct HttpUrl {
  HostPort server;
  std::string target;  // path and query, from its '/'
};

// "http://host[:port][/path][?query]"; the fragment is dropped. A URL with user information is
// refused: nothing here would send it.
std::optional<HttpUrl> ParseHttpUrl(std::string_view url) {
  constexpr std::string_view kScheme = "http://";
  if (!EqualsNoCase(url.substr(0, kScheme.size()), kScheme)) return std::nullopt;
  url.remove_prefix(kScheme.size());
  url = url.substr(0, url.find('#'));
  const std::size_t end = url.find_first_of("/?");
  auto server = ParseHostPort(url.substr(0, end), 80);
  if (!server) return std::nullopt;
  HttpUrl out{std::move(*server), end == std::string_view::npos ? "/" : std::string(url.substr(end))};
  if (out.target.front() == '?') out.target.insert(0, 1, '/');
  return out;
}

bool HasScheme(std::string_view reference) {
  const std::size_t colon = reference.find(':');
  if (colon == 0 || colon == std::string_view::npos || reference.find_first_of("/?#") < colon) return false;
  return std::all_of(reference.begin(), reference.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
  });
}

// A Location's target made absolute against the URL it came from; nothing for a scheme other than
// http. Bytes that may not stand in a URL as they are go escaped, as a browser sends them.
std::optional<std::string> ResolveLocation(const std::string& base, std::string_view location) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string ref;
  for (const char ch : location.substr(0, location.find('#'))) {
    const auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c >= 0x7F) {
      ((ref += '%') += kHex[c >> 4]) += kHex[c & 0xF];
    } else {
      ref += ch;
    }
  }
  if (HasScheme(ref)) return ParseHttpUrl(ref) ? std::optional(ref) : std::nullopt;
  const std::optional<HttpUrl> from = ParseHttpUrl(base);
  if (!from) return std::nullopt;
  const std::string origin = "http://" + Authority(from->server);
  std::string resolved;
  if (ref.starts_with("//")) {
    resolved = "http:" + ref;
  } else if (ref.starts_with("/")) {
    resolved = origin + ref;
  } else {
    const std::string path = from->target.substr(0, from->target.find('?'));
    resolved =
        ref.starts_with("?") ? origin + path + ref : origin + path.substr(0, path.rfind('/') + 1) + ref;
  }
  return ParseHttpUrl(resolved) ? std::optional(resolved) : std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// The proxy

// "addr/bits" against a host that is an address of the same family. An entry whose prefix length
// is not a number names no network: read as 0, it would send every address around the proxy.
bool InNetwork(std::string_view host, std::string_view entry) {
  const std::size_t slash = entry.find('/');
  const std::string network(entry.substr(0, slash));
  const std::string_view bitsText = entry.substr(slash + 1);
  int bits = 0;
  const auto [end, error] = std::from_chars(bitsText.data(), bitsText.data() + bitsText.size(), bits);
  if (bitsText.empty() || error != std::errc() || end != bitsText.data() + bitsText.size()) return false;
  unsigned char a[16];
  unsigned char b[16];
  const std::string hostText(host);
  int size = 4;
  if (inet_pton(AF_INET, hostText.c_str(), a) != 1 || inet_pton(AF_INET, network.c_str(), b) != 1) {
    size = 16;
    if (inet_pton(AF_INET6, hostText.c_str(), a) != 1 || inet_pton(AF_INET6, network.c_str(), b) != 1)
      return false;
  }
  if (bits < 0 || bits > size * 8) return false;
  for (int bit = 0; bit < bits; ++bit) {
    const int mask = 0x80 >> (bit % 8);
    if ((a[bit / 8] & mask) != (b[bit / 8] & mask)) return false;
  }
  return true;
}

// Whether `host` is to be reached without the proxy: the list names it, a domain it lies in
// (".lan", "lan" or "*.lan"), a network its address lies in ("10.0.0.0/8"), or "*" for every host.
// "<local>" stands for names without a dot, as in WinHTTP's lists. Entries are separated by commas,
// semicolons or spaces.
bool Bypassed(std::string_view host, std::string_view list) {
  std::size_t at = 0;
  while (at < list.size()) {
    const std::size_t end = std::min(list.find_first_of(",; \t", at), list.size());
    std::string_view entry = list.substr(at, end - at);
    at = end + 1;
    if (entry == "*") return true;
    if (entry == "<local>") {
      if (host.find_first_of(".:") == std::string_view::npos) return true;
      continue;
    }
    if (entry.find('/') != std::string_view::npos) {
      if (InNetwork(host, entry)) return true;
      continue;
    }
    if (entry.starts_with("*")) entry.remove_prefix(1);
    if (entry.starts_with(".")) entry.remove_prefix(1);
    if (entry.ends_with(".")) entry.remove_suffix(1);
    if (entry.size() >= 2 && entry.front() == '[' && entry.back() == ']')
      entry = entry.substr(1, entry.size() - 2);
    if (entry.empty()) continue;
    if (EqualsNoCase(host, entry)) return true;
    if (host.size() > entry.size() && host[host.size() - entry.size() - 1] == '.' &&
        EqualsNoCase(host.substr(host.size() - entry.size()), entry)) {
      return true;
    }
  }
  return false;
}

// A proxy as the variables and WinHTTP name it: "http://host:port/", "host:port" or "host"
// (port 80). Only plain HTTP proxies are spoken to.
DWORD ParseProxy(std::string_view value, HostPort& proxy) {
  const std::size_t scheme = value.find("://");
  if (scheme != std::string_view::npos) {
    if (!EqualsNoCase(value.substr(0, scheme), "http")) return ERROR_WINHTTP_UNRECOGNIZED_SCHEME;
    value.remove_prefix(scheme + 3);
  }
  value = value.substr(0, value.find('/'));
  auto parsed = ParseHostPort(value, 80);
  if (!parsed) return ERROR_WINHTTP_INVALID_URL;
  proxy = std::move(*parsed);
  return ERROR_SUCCESS;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Name lookup

// A lookup runs on a thread of its own, since the resolver has no time-out and cannot be
// interrupted: a call that times out or is cancelled leaves it behind, and whichever side ends
// last frees it.
struct NameLookup {
  std::mutex mutex;
  bool finished = false;
  int status = 0;
  addrinfo* result = nullptr;
  int ready = -1;  // an eventfd, readable once finished

  NameLookup() : ready(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~NameLookup() {
    if (result) ::freeaddrinfo(result);
    if (ready >= 0) ::close(ready);
  }
};

Transfer::Transfer() : m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

Transfer::~Transfer() {
  // Closing the socket ends the exchange at once: the server sees the end however much it still
  // meant to send.
  closeSocket();
  if (m_wake >= 0) ::close(m_wake);
}

void Transfer::cancel() {
  m_cancelled = true;
  // Stays readable: every wait from now on ends at once.
  if (m_wake >= 0) (void)::eventfd_write(m_wake, 1);
}

void Transfer::closeSocket() {
  if (m_socket >= 0) ::close(m_socket);
  m_socket = -1;
}

DWORD Transfer::fail(DWORD error) {
  m_error = error;
  return error;
}

// Waits until `fd` is ready for `events`, the deadline passes or the transfer is cancelled.
DWORD Transfer::wait(int fd, short events, Deadline until) {
  for (;;) {
    if (m_cancelled) return ERROR_WINHTTP_OPERATION_CANCELLED;
    int timeoutMs = -1;
    if (until) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*until - Clock::now()).count();
      if (left <= 0) return ERROR_WINHTTP_TIMEOUT;
      timeoutMs = static_cast<int>(std::min<long long>(left, INT_MAX));
    }
    pollfd fds[2] = {{fd, events, 0}, {m_wake, POLLIN, 0}};
    if (::poll(fds, 2, timeoutMs) < 0 && errno != EINTR) return ERROR_WINHTTP_INTERNAL_ERROR;
    if (m_cancelled) return ERROR_WINHTTP_OPERATION_CANCELLED;
    if (fds[0].revents != 0) return ERROR_SUCCESS;
  }
}

DWORD Transfer::resolve(const std::string& host, unsigned port, Deadline until,
                        std::shared_ptr<NameLookup>& lookup) {
  lookup = std::make_shared<NameLookup>();
  if (lookup->ready < 0) return ERROR_NOT_ENOUGH_MEMORY;
  const std::string service = std::to_string(port);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // An address needs no lookup and no thread.
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
  if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &lookup->result) == 0) return ERROR_SUCCESS;
  lookup->result = nullptr;

  hints.ai_flags = AI_NUMERICSERV;
  try {
    std::thread([lookup, host, service, hints] {
      addrinfo* result = nullptr;
      const int status = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &result);
      std::lock_guard lock(lookup->mutex);
      lookup->status = status;
      lookup->result = status == 0 ? result : nullptr;
      lookup->finished = true;
      (void)::eventfd_write(lookup->ready, 1);
    }).detach();
  } catch (const std::system_error&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  if (const DWORD error = wait(lookup->ready, POLLIN, until)) return error;
  std::lock_guard lock(lookup->mutex);
  if (!lookup->finished) return ERROR_WINHTTP_INTERNAL_ERROR;
  if (lookup->status == EAI_MEMORY) return ERROR_NOT_ENOUGH_MEMORY;
  return lookup->status == 0 ? ERROR_SUCCESS : ERROR_WINHTTP_NAME_NOT_RESOLVED;
}

// Each address of the name in turn, until one takes the connection.
DWORD Transfer::connect(const std::string& host, unsigned port, Deadline until) {
  std::shared_ptr<NameLookup> lookup;
  if (const DWORD error = resolve(host, port, until, lookup)) return error;
  for (const addrinfo* a = lookup->result; a != nullptr; a = a->ai_next) {
    m_socket = ::socket(a->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_socket < 0) continue;
    if (::connect(m_socket, a->ai_addr, a->ai_addrlen) == 0) return ERROR_SUCCESS;
    if (errno == EINPROGRESS) {
      if (const DWORD error = wait(m_socket, POLLOUT, until)) {
        closeSocket();
        return error;
      }
      int result = 0;
      socklen_t size = sizeof result;
      if (::getsockopt(m_socket, SOL_SOCKET, SO_ERROR, &result, &size) == 0 && result == 0)
        return ERROR_SUCCESS;
    }
    closeSocket();
  }
  return ERROR_WINHTTP_CANNOT_CONNECT;
}

DWORD Transfer::sendAll(const std::string& bytes) {
  const Timeouts& t = m_settings.timeouts;
  const Deadline until =
      t.sendMs > 0 ? Deadline(Clock::now() + std::chrono::milliseconds(t.sendMs)) : std::nullopt;
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(m_socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (const DWORD error = wait(m_socket, POLLOUT, until)) return error;
    } else if (n < 0 && errno != EINTR) {
      return ERROR_WINHTTP_CONNECTION_ERROR;
    }
  }
  return ERROR_SUCCESS;
}

// Connects for `url` (to its server or the proxy) and sends the request; the response starts anew.
DWORD Transfer::openHop(const std::string& url) {
  const std::optional<HttpUrl> target = ParseHttpUrl(url);
  if (!target) return ERROR_WINHTTP_INVALID_URL;
  m_url = url;

  std::string proxyValue;
  std::string bypass;
  switch (m_settings.proxyMode) {
    case ProxyMode::Direct:
      break;
    case ProxyMode::Named:
      proxyValue = m_settings.proxy;
      bypass = m_settings.proxyBypass;
      break;
    case ProxyMode::System:
      // The system's setting on Linux is the environment, in the form every tool reads it.
      proxyValue = FirstVariable({"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"});
      bypass = FirstVariable({"no_proxy", "NO_PROXY"});
      break;
  }
  HostPort peer = target->server;
  std::string requestTarget = target->target;
  if (!proxyValue.empty() && !Bypassed(target->server.host, bypass)) {
    if (const DWORD error = ParseProxy(proxyValue, peer)) return error;
    // A proxy is given the whole URL.
    requestTarget = "http://" + Authority(target->server) + target->target;
  }
  if (m_settings.redirection && EqualsNoCase(m_settings.redirection->host, peer.host)) {
    peer = {m_settings.redirection->address, m_settings.redirection->port};
  }

  const Timeouts& t = m_settings.timeouts;
  // The name is resolved within the connect time-out; 0 waits for ever.
  const Deadline connectBy =
      t.connectMs > 0
          ? Deadline(Clock::now() + std::chrono::milliseconds(t.connectMs + std::max(t.resolveMs, 0)))
          : std::nullopt;
  if (const DWORD error = connect(peer.host, peer.port, connectBy)) return error;
  if (m_settings.beforeRequest) m_settings.beforeRequest();

  // WinHTTP sends no Accept header unless it is given accept types.
  std::string request =
      m_settings.verb + ' ' + requestTarget + (m_settings.http10 ? " HTTP/1.0\r\n" : " HTTP/1.1\r\n");
  request += "Host: " + Authority(target->server) + "\r\n";
  if (!m_settings.userAgent.empty()) request += "User-Agent: " + m_settings.userAgent + "\r\n";
  if (m_settings.refresh) {
    request += "Pragma: no-cache\r\n";
    if (!m_settings.http10) request += "Cache-Control: no-cache\r\n";
  }
  request += "\r\n";
  if (const DWORD error = sendAll(request)) return error;

  m_lastActivity = Clock::now();
  m_parser.emplace(m_settings.verb == "HEAD");
  m_in.resize(ResponseLimits{}.receiveBuffer());
  m_begin = m_end = 0;
  m_closed = false;
  m_readError = 0;
  return ERROR_SUCCESS;
}

DWORD Transfer::followRedirect() {
  if (++m_redirects > kMaxRedirects) return ERROR_WINHTTP_REDIRECT_FAILED;
  // Only http is spoken here, so a redirect to another scheme (https included) cannot be followed.
  const std::optional<std::string> url = ResolveLocation(m_url, m_parser->location());
  if (!url) return ERROR_WINHTTP_REDIRECT_FAILED;
  if (m_parser->status() == 303 && m_settings.verb != "HEAD") m_settings.verb = "GET";
  closeSocket();
  return openHop(*url);
}

// ---------------------------------------------------------------------------------------------
// Receiving

std::string_view Transfer::unread() const { return {m_in.data() + m_begin, m_end - m_begin}; }

Transfer::Deadline Transfer::receiveDeadline(Clock::time_point callStart) const {
  const int ms = m_settings.timeouts.receiveMs;
  if (ms <= 0) return std::nullopt;
  // The receive time-out counts while a call waits, from the call's start or the last bytes.
  return std::max(callStart, m_lastActivity) + std::chrono::milliseconds(ms);
}

DWORD Transfer::receiveMore(Clock::time_point callStart) {
  if (m_begin > 0) {
    std::memmove(m_in.data(), m_in.data() + m_begin, m_end - m_begin);
    m_end -= m_begin;
    m_begin = 0;
  }
  // The parser takes every whole line and the body bytes are read out before more is asked for,
  // so a full buffer would be a line longer than the parser allows.
  if (m_end == m_in.size()) return ERROR_WINHTTP_INVALID_SERVER_RESPONSE;
  if (const DWORD error = wait(m_socket, POLLIN, receiveDeadline(callStart))) return error;
  const ssize_t n = ::recv(m_socket, m_in.data() + m_end, m_in.size() - m_end, 0);
  if (n > 0) {
    m_end += static_cast<std::size_t>(n);
    m_lastActivity = Clock::now();
  } else if (n == 0) {
    m_closed = true;
  } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
    m_readError = ERROR_WINHTTP_CONNECTION_ERROR;
  }
  return ERROR_SUCCESS;
}

// Reads until the head of a response other than an interim one is in.
DWORD Transfer::readHead() {
  const Clock::time_point callStart = Clock::now();
  for (;;) {
    m_begin += m_parser->parse(unread(), m_closed);
    if (const DWORD error = m_parser->error()) return error;
    if (m_parser->headReady()) return ERROR_SUCCESS;
    if (m_readError) return m_readError;
    if (const DWORD error = receiveMore(callStart)) return error;
  }
}

// Reads until body bytes are at the front of the buffer or the body is complete. The bytes that
// came before a failure are read first; the failure shows on the next call.
DWORD Transfer::fillBody() {
  if (const DWORD error = enter(Stage::Received)) return error;
  const Clock::time_point callStart = Clock::now();
  for (;;) {
    m_begin += m_parser->parse(unread(), m_closed);
    if (m_parser->bodyAt(unread()) > 0 || m_parser->done()) return ERROR_SUCCESS;
    if (const DWORD error = m_parser->error()) return fail(error);
    if (m_readError) return fail(m_readError);
    if (const DWORD error = receiveMore(callStart)) return fail(error);
  }
}

// ---------------------------------------------------------------------------------------------
// The calls

// Each call belongs to one stage; a failure sticks, and the calls of that stage repeat it.
DWORD Transfer::enter(Stage stage) {
  if (m_cancelled) return fail(ERROR_WINHTTP_OPERATION_CANCELLED);
  if (m_stage != stage) return ERROR_WINHTTP_INCORRECT_HANDLE_STATE;
  return m_error;
}

DWORD Transfer::send(const RequestSettings& settings) {
  if (const DWORD error = enter(Stage::Opened)) return error;
  m_settings = settings;
  // Once the request went out, an exchange that ends badly (the server closed, or reset the
  // connection) is the response's failure, told by WinHttpReceiveResponse.
  if (const DWORD error = openHop(settings.url)) return fail(error);
  m_stage = Stage::Sent;
  return ERROR_SUCCESS;
}

DWORD Transfer::receiveResponse() {
  if (const DWORD error = enter(Stage::Sent)) return error;
  for (;;) {
    if (const DWORD error = readHead()) return fail(error);
    // A redirect's own body is nobody's business: its connection goes with it.
    if (!IsFollowedRedirect(m_parser->status()) || m_parser->location().empty()) break;
    if (const DWORD error = followRedirect()) return fail(error);
  }
  m_stage = Stage::Received;
  return ERROR_SUCCESS;
}

DWORD Transfer::queryDataAvailable(DWORD& available) {
  available = 0;
  if (const DWORD error = fillBody()) return error;
  available = static_cast<DWORD>(m_parser->bodyAt(unread()));
  return ERROR_SUCCESS;
}

DWORD Transfer::read(void* buffer, DWORD size, DWORD& read) {
  read = 0;
  if (const DWORD error = fillBody()) return error;
  const std::size_t count = std::min<std::size_t>(size, m_parser->bodyAt(unread()));
  if (count > 0) std::memcpy(buffer, m_in.data() + m_begin, count);
  m_begin += count;
  m_parser->takeBody(count);
  read = static_cast<DWORD>(count);
  return ERROR_SUCCESS;
}

}  // namespace platform::winhttp
