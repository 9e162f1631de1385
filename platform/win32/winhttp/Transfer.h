// One HTTP/1.x exchange over a plain TCP socket, driven by the thread that calls: each WinHTTP call
// runs the exchange only as far as it needs (the request sent, the response's head in, the next
// body bytes there). The response comes through one fixed buffer and is handed to the reader from
// it, so memory stays bounded however much the server sends.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/winhttp/HandleTable.h"
#include "platform/win32/winhttp/ResponseParser_internal.h"

namespace platform::winhttp {

// The test seam's redirection: connections to `host` go to `address`:`port` instead.
struct HostRedirection {
  std::string host;
  std::string address;
  unsigned port = 0;
};

// Everything the request needs, gathered from its session, connection and request handles.
struct RequestSettings {
  std::string url;  // absolute, http, escaped
  std::string verb;
  bool http10 = false;
  bool refresh = false;  // WINHTTP_FLAG_REFRESH
  std::string userAgent;
  ProxyMode proxyMode = ProxyMode::System;
  std::string proxy;
  std::string proxyBypass;
  Timeouts timeouts;
  std::optional<HostRedirection> redirection;
  std::function<void()> beforeRequest;  // the tests' hook, or empty
};

struct NameLookup;

class Transfer {
 public:
  Transfer();
  ~Transfer();
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  // False when the transfer could not get its wake-up descriptor.
  bool valid() const { return m_wake >= 0; }

  // Each returns ERROR_SUCCESS or the WinHTTP error code of the failure.
  DWORD send(const RequestSettings& settings);
  DWORD receiveResponse();
  DWORD queryDataAvailable(DWORD& available);
  DWORD read(void* buffer, DWORD size, DWORD& read);

  // From any thread: the transfer stops, and a call blocked in it returns at once.
  void cancel();

 private:
  enum class Stage { Opened, Sent, Received };
  using Clock = std::chrono::steady_clock;
  using Deadline = std::optional<Clock::time_point>;

  DWORD enter(Stage stage);
  DWORD fail(DWORD error);

  DWORD openHop(const std::string& url);
  DWORD resolve(const std::string& host, unsigned port, Deadline until, std::shared_ptr<NameLookup>& lookup);
  DWORD connect(const std::string& host, unsigned port, Deadline until);
  DWORD sendAll(const std::string& bytes);
  DWORD followRedirect();
  void closeSocket();

  DWORD wait(int fd, short events, Deadline until);
  Deadline receiveDeadline(Clock::time_point callStart) const;
  DWORD receiveMore(Clock::time_point callStart);
  DWORD readHead();
  DWORD fillBody();
  std::string_view unread() const;

  std::atomic<bool> m_cancelled{false};
  int m_wake = -1;  // an eventfd that cancel() makes readable
  int m_socket = -1;

  RequestSettings m_settings;
  std::string m_url;  // of the hop under way
  Stage m_stage = Stage::Opened;
  DWORD m_error = 0;  // the failure that ended the transfer
  int m_redirects = 0;

  // The response being received, and the bytes that came and were not taken yet.
  std::optional<ResponseParser> m_parser;
  std::vector<char> m_in;
  std::size_t m_begin = 0;
  std::size_t m_end = 0;
  bool m_closed = false;  // the server ended its side
  DWORD m_readError = 0;  // the connection broke; told once the bytes before it were read

  Clock::time_point m_lastActivity{};
};

}  // namespace platform::winhttp
