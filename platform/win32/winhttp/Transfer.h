// One HTTP exchange over libcurl, driven by the thread that calls: each WinHTTP call runs the
// transfer only as far as it needs (the request sent, the response's headers in, the next body
// bytes there). Body bytes are taken one piece at a time, and the transfer is paused while a piece
// waits to be read, so memory stays bounded however much the server sends.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/winhttp/HandleTable.h"

typedef void CURL;
typedef void CURLM;
struct curl_slist;

namespace platform::winhttp {

// Everything the request needs, gathered from its session, connection and request handles.
struct RequestSettings {
  std::string url;  // absolute, escaped
  std::string verb;
  bool http10 = false;
  bool refresh = false;  // WINHTTP_FLAG_REFRESH
  std::string userAgent;
  ProxyMode proxyMode = ProxyMode::System;
  std::string proxy;
  std::string proxyBypass;
  Timeouts timeouts;
  std::string connectTo;  // curl's CONNECT_TO entry from the test redirection, or empty
  std::function<void()> beforeRequest;  // the tests' hook, or empty
};

class Transfer {
 public:
  Transfer();
  ~Transfer();
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  // False when libcurl could not give us its handles.
  bool valid() const { return m_easy != nullptr && m_multi != nullptr; }

  // Each returns ERROR_SUCCESS or the WinHTTP error code of the failure.
  DWORD send(const RequestSettings& settings);
  DWORD receiveResponse();
  DWORD queryDataAvailable(DWORD& available);
  DWORD read(void* buffer, DWORD size, DWORD& read);

  // From any thread: the transfer stops, and a call blocked in it returns at once.
  void cancel();

 private:
  enum class Stage { Opened, Sent, Received };
  enum class Wait { Send, Receive };
  using Clock = std::chrono::steady_clock;

  static std::size_t headerCallback(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t bodyCallback(char* data, std::size_t size, std::size_t count, void* self);
  static int prereqCallback(void* self, char*, char*, int, int);

  std::size_t onHeader(const char* data, std::size_t length);
  std::size_t onBody(const char* data, std::size_t length);
  void onHeadersEnd();

  bool configure(const RequestSettings& settings);
  bool setUrl(const std::string& url);
  DWORD followRedirect();
  void resetResponse();
  void resume();
  bool requestSent() const;
  std::size_t pendingBytes() const { return m_pending.size() - m_pendingOffset; }
  DWORD enter(Stage stage);
  DWORD fillPending();
  DWORD drive(Wait wait, const std::function<bool()>& ready);
  std::optional<Clock::time_point> deadline(Wait wait, Clock::time_point callStart) const;
  DWORD fail(DWORD error);

  CURL* m_easy = nullptr;
  CURLM* m_multi = nullptr;
  curl_slist* m_headers = nullptr;
  curl_slist* m_connectTo = nullptr;
  bool m_added = false;
  std::atomic<bool> m_cancelled{false};

  RequestSettings m_settings;
  Stage m_stage = Stage::Opened;
  DWORD m_error = 0;  // the failure that ended the transfer

  // The response being received.
  long m_status = 0;
  std::string m_location;
  bool m_redirect = false;     // a redirect's headers are in: follow it, drop its body
  bool m_headersDone = false;  // the final response's headers are in
  int m_redirects = 0;
  bool m_done = false;  // curl finished the transfer, with m_result
  int m_result = 0;
  bool m_paused = false;

  // The piece of body that the caller reads next.
  std::vector<char> m_pending;
  std::size_t m_pendingOffset = 0;

  std::optional<Clock::time_point> m_connectedAt;  // the request is about to go out
  Clock::time_point m_lastActivity{};
};

}  // namespace platform::winhttp
