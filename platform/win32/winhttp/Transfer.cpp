#include "platform/win32/winhttp/Transfer.h"

#include <curl/curl.h>
#include <strings.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "platform/win32/kernel/kernel.h"

namespace platform::winhttp {

namespace {

// WinHTTP's default for WINHTTP_OPTION_MAX_HTTP_AUTOMATIC_REDIRECTS.
constexpr int kMaxRedirects = 10;
// A Location longer than this is no redirect we follow; it also bounds what a header costs us.
constexpr std::size_t kMaxLocation = 8192;
// The longest one wait inside curl lasts before the loop looks at its deadlines again.
constexpr int kMaxPollMs = 1000;

// libcurl's global set-up belongs at program start, while only the main thread runs, as its
// documentation asks. It also sets OpenSSL up, whose per-thread error state would otherwise belong
// to the thread of the first request (the update worker) and be lost, not freed, when it ends.
struct CurlGlobal {
  CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};
const CurlGlobal g_curlGlobal;

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
    text.remove_suffix(1);
  return text;
}

// The first of the variables that is set and not empty.
std::string FirstVariable(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

// The redirect codes WinHTTP follows; any other 3xx response is the final one.
bool IsFollowedRedirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

DWORD ErrorFor(CURLcode code) {
  switch (code) {
    case CURLE_OK:
      return ERROR_SUCCESS;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return ERROR_WINHTTP_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT:
      return ERROR_WINHTTP_CANNOT_CONNECT;
    case CURLE_OPERATION_TIMEDOUT:
      return ERROR_WINHTTP_TIMEOUT;
    // A server that closes before its headers, or answers with something that is not HTTP (an
    // HTTP/0.9 answer included): WinHTTP reports an invalid response.
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_BAD_CONTENT_ENCODING:
      return ERROR_WINHTTP_INVALID_SERVER_RESPONSE;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
      return ERROR_WINHTTP_CONNECTION_ERROR;
    case CURLE_TOO_MANY_REDIRECTS:
      return ERROR_WINHTTP_REDIRECT_FAILED;
    case CURLE_URL_MALFORMAT:
      return ERROR_WINHTTP_INVALID_URL;
    case CURLE_OUT_OF_MEMORY:
      return ERROR_NOT_ENOUGH_MEMORY;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
      return ERROR_WINHTTP_SECURE_FAILURE;
    default:
      return ERROR_WINHTTP_INTERNAL_ERROR;
  }
}

bool HasScheme(std::string_view url, std::string_view scheme) {
  const auto colon = url.find(':');
  return colon == scheme.size() && StartsWithNoCase(url, scheme);
}

long ConnectTimeoutMs(const Timeouts& t) {
  // curl resolves within its connect time-out, and reads 0 as its own default of five minutes.
  if (t.connectMs <= 0) return LONG_MAX / 2;
  return static_cast<long>(t.connectMs) + std::max(t.resolveMs, 0);
}

}  // namespace

Transfer::Transfer() {
  m_easy = curl_easy_init();
  m_multi = curl_multi_init();
}

Transfer::~Transfer() {
  // Taking the transfer out of the multi handle and cleaning both up closes the connection, so the
  // server sees the end at once however much it still meant to send.
  if (m_added) curl_multi_remove_handle(m_multi, m_easy);
  if (m_easy) curl_easy_cleanup(m_easy);
  if (m_multi) curl_multi_cleanup(m_multi);
  curl_slist_free_all(m_headers);
  curl_slist_free_all(m_connectTo);
}

void Transfer::cancel() {
  m_cancelled = true;
  if (m_multi) curl_multi_wakeup(m_multi);
}

DWORD Transfer::fail(DWORD error) {
  m_error = error;
  return error;
}

// ---------------------------------------------------------------------------------------------
// Setting the request up

bool Transfer::setUrl(const std::string& url) {
  if (curl_easy_setopt(m_easy, CURLOPT_URL, url.c_str()) != CURLE_OK) return false;
  const bool https = HasScheme(url, "https");
  std::string proxy;
  std::string bypass;
  switch (m_settings.proxyMode) {
    case ProxyMode::Direct:
      break;
    case ProxyMode::Named:
      proxy = m_settings.proxy;
      bypass = m_settings.proxyBypass;
      break;
    case ProxyMode::System:
      // The system's setting on Linux is the environment, in the form every tool reads it.
      proxy = https ? FirstVariable({"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
                    : FirstVariable({"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"});
      bypass = FirstVariable({"no_proxy", "NO_PROXY"});
      break;
  }
  // Set explicitly every time: an empty proxy means none, and keeps curl from reading the
  // environment by rules of its own.
  curl_easy_setopt(m_easy, CURLOPT_PROXY, proxy.c_str());
  curl_easy_setopt(m_easy, CURLOPT_NOPROXY, bypass.c_str());
  return true;
}

bool Transfer::configure(const RequestSettings& settings) {
  m_settings = settings;
  CURL* e = m_easy;
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects are followed here, so that their count, their schemes and the end of the final
  // response's headers are known exactly.
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(e, CURLOPT_HTTP_VERSION,
                   settings.http10 ? long{CURL_HTTP_VERSION_1_0} : long{CURL_HTTP_VERSION_1_1});
  // The body arrives as the server sent it: chunk framing removed, a content-coding kept.
  curl_easy_setopt(e, CURLOPT_HTTP_CONTENT_DECODING, 0L);
  curl_easy_setopt(e, CURLOPT_HTTP_TRANSFER_DECODING, 1L);
  curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, ConnectTimeoutMs(settings.timeouts));
  if (!settings.userAgent.empty()) curl_easy_setopt(e, CURLOPT_USERAGENT, settings.userAgent.c_str());

  if (settings.verb == "GET") {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  } else if (settings.verb == "HEAD") {
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else {
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, settings.verb.c_str());
  }

  // WinHTTP sends no Accept header unless it is given accept types; curl would send "*/*".
  m_headers = curl_slist_append(m_headers, "Accept:");
  if (settings.refresh) {
    m_headers = curl_slist_append(m_headers, "Pragma: no-cache");
    if (!settings.http10) m_headers = curl_slist_append(m_headers, "Cache-Control: no-cache");
  }
  if (!m_headers) return false;
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, m_headers);
  if (!settings.connectTo.empty()) {
    m_connectTo = curl_slist_append(nullptr, settings.connectTo.c_str());
    curl_easy_setopt(e, CURLOPT_CONNECT_TO, m_connectTo);
  }

  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::headerCallback);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::bodyCallback);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, &Transfer::prereqCallback);
  curl_easy_setopt(e, CURLOPT_PREREQDATA, this);
  return setUrl(settings.url);
}

// ---------------------------------------------------------------------------------------------
// What curl hands us

std::size_t Transfer::headerCallback(char* data, std::size_t size, std::size_t count, void* self) {
  return static_cast<Transfer*>(self)->onHeader(data, size * count);
}

std::size_t Transfer::bodyCallback(char* data, std::size_t size, std::size_t count, void* self) {
  return static_cast<Transfer*>(self)->onBody(data, size * count);
}

int Transfer::prereqCallback(void* self, char*, char*, int, int) {
  auto& transfer = *static_cast<Transfer*>(self);
  if (transfer.m_settings.beforeRequest) transfer.m_settings.beforeRequest();
  transfer.m_connectedAt = Clock::now();
  return CURL_PREREQFUNC_OK;
}

std::size_t Transfer::onHeader(const char* data, std::size_t length) {
  m_lastActivity = Clock::now();
  const std::string_view line(data, length);
  if (StartsWithNoCase(line, "HTTP/")) {
    // A new response begins: an interim one, a redirect or the final one. curl checked the
    // status line already; its code follows the first space.
    m_location.clear();
    const auto space = line.find(' ');
    m_status = space == std::string_view::npos ? 0 : std::strtol(std::string(line.substr(space + 1, 3)).c_str(), nullptr, 10);
  } else if (Trim(line).empty()) {
    onHeadersEnd();
  } else if (StartsWithNoCase(line, "Location:")) {
    const std::string_view value = Trim(line.substr(9));
    if (value.size() <= kMaxLocation) m_location.assign(value);
  }
  return length;
}

void Transfer::onHeadersEnd() {
  if (m_status >= 100 && m_status < 200) return;  // 100 Continue and friends: more to come
  if (IsFollowedRedirect(m_status) && !m_location.empty()) {
    m_redirect = true;
    return;
  }
  m_headersDone = true;
}

std::size_t Transfer::onBody(const char* data, std::size_t length) {
  m_lastActivity = Clock::now();
  if (m_redirect) return length;  // a redirect's own body is nobody's business
  // One piece waits at a time; curl keeps the next one and stops reading until we ask again.
  if (pendingBytes() > 0) {
    m_paused = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  m_pending.assign(data, data + length);
  m_pendingOffset = 0;
  return length;
}

// ---------------------------------------------------------------------------------------------
// Running the transfer

void Transfer::resetResponse() {
  m_status = 0;
  m_location.clear();
  m_redirect = false;
  m_headersDone = false;
  m_done = false;
  m_result = CURLE_OK;
  m_paused = false;
  m_pending.clear();
  m_pendingOffset = 0;
}

void Transfer::resume() {
  if (!m_paused) return;
  m_paused = false;
  // May hand the piece curl kept straight to bodyCallback, before it returns.
  curl_easy_pause(m_easy, CURLPAUSE_CONT);
}

bool Transfer::requestSent() const {
  long size = 0;
  curl_easy_getinfo(m_easy, CURLINFO_REQUEST_SIZE, &size);
  return size > 0;
}

DWORD Transfer::followRedirect() {
  char* target = nullptr;
  curl_easy_getinfo(m_easy, CURLINFO_REDIRECT_URL, &target);
  char* current = nullptr;
  curl_easy_getinfo(m_easy, CURLINFO_EFFECTIVE_URL, &current);
  if (target == nullptr || ++m_redirects > kMaxRedirects) return ERROR_WINHTTP_REDIRECT_FAILED;
  const std::string url = target;
  const bool https = HasScheme(url, "https");
  // WinHTTP's default redirect policy never goes from https to http.
  if ((!https && !HasScheme(url, "http")) || (current != nullptr && HasScheme(current, "https") && !https)) {
    return ERROR_WINHTTP_REDIRECT_FAILED;
  }

  curl_multi_remove_handle(m_multi, m_easy);
  m_added = false;
  resetResponse();
  if (!setUrl(url)) return ERROR_WINHTTP_INVALID_URL;
  if (curl_multi_add_handle(m_multi, m_easy) != CURLM_OK) return ERROR_WINHTTP_INTERNAL_ERROR;
  m_added = true;
  return ERROR_SUCCESS;
}

std::optional<Transfer::Clock::time_point> Transfer::deadline(Wait wait, Clock::time_point callStart) const {
  const Timeouts& t = m_settings.timeouts;
  if (wait == Wait::Send) {
    // Until the connection stands, curl's connect time-out rules.
    if (!m_connectedAt || t.sendMs <= 0) return std::nullopt;
    return *m_connectedAt + std::chrono::milliseconds(t.sendMs);
  }
  if (t.receiveMs <= 0) return std::nullopt;
  // The receive time-out counts while a call waits, from the call's start or the last bytes.
  return std::max(callStart, m_lastActivity) + std::chrono::milliseconds(t.receiveMs);
}

DWORD Transfer::drive(Wait wait, const std::function<bool()>& ready) {
  const Clock::time_point callStart = Clock::now();
  for (;;) {
    if (m_cancelled) return fail(ERROR_WINHTTP_OPERATION_CANCELLED);
    int running = 0;
    if (curl_multi_perform(m_multi, &running) != CURLM_OK) return fail(ERROR_WINHTTP_INTERNAL_ERROR);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(m_multi, &queued)) {
      if (message->msg == CURLMSG_DONE) {
        m_done = true;
        m_result = message->data.result;
      }
    }
    // What the call waits for comes first: a redirect whose headers came in with the request's
    // sending is left for WinHttpReceiveResponse to follow, since its failures are the response's.
    if (ready()) return ERROR_SUCCESS;
    if (m_redirect) {
      if (const DWORD error = followRedirect()) return fail(error);
      continue;
    }
    if (m_done) {
      const DWORD error = ErrorFor(static_cast<CURLcode>(m_result));
      return fail(error != ERROR_SUCCESS ? error : ERROR_WINHTTP_INVALID_SERVER_RESPONSE);
    }
    const auto now = Clock::now();
    const auto until = deadline(wait, callStart);
    if (until && now >= *until) return fail(ERROR_WINHTTP_TIMEOUT);
    int waitMs = kMaxPollMs;
    if (until) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*until - now).count() + 1;
      waitMs = static_cast<int>(std::clamp<long long>(left, 1, kMaxPollMs));
    }
    if (curl_multi_poll(m_multi, nullptr, 0, waitMs, nullptr) != CURLM_OK) return fail(ERROR_WINHTTP_INTERNAL_ERROR);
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
  if (!configure(settings)) return fail(ERROR_NOT_ENOUGH_MEMORY);
  if (curl_multi_add_handle(m_multi, m_easy) != CURLM_OK) return fail(ERROR_WINHTTP_INTERNAL_ERROR);
  m_added = true;
  // Once the request went out, a transfer that ends badly (the server closed, or reset the
  // connection) is the response's failure, told by WinHttpReceiveResponse.
  if (const DWORD error = drive(Wait::Send, [this] { return requestSent(); })) return error;
  m_stage = Stage::Sent;
  return ERROR_SUCCESS;
}

DWORD Transfer::receiveResponse() {
  if (const DWORD error = enter(Stage::Sent)) return error;
  if (const DWORD error = drive(Wait::Receive, [this] { return m_headersDone; })) return error;
  m_stage = Stage::Received;
  return ERROR_SUCCESS;
}

DWORD Transfer::fillPending() {
  if (const DWORD error = enter(Stage::Received)) return error;
  if (pendingBytes() > 0) return ERROR_SUCCESS;
  resume();
  if (const DWORD error = drive(Wait::Receive, [this] { return pendingBytes() > 0 || m_done; })) return error;
  // The bytes that came before a failure are read first; the failure shows on the next call.
  if (pendingBytes() == 0 && m_done && m_result != CURLE_OK) return fail(ErrorFor(static_cast<CURLcode>(m_result)));
  return ERROR_SUCCESS;
}

DWORD Transfer::queryDataAvailable(DWORD& available) {
  available = 0;
  if (const DWORD error = fillPending()) return error;
  available = static_cast<DWORD>(pendingBytes());
  return ERROR_SUCCESS;
}

DWORD Transfer::read(void* buffer, DWORD size, DWORD& read) {
  read = 0;
  if (const DWORD error = fillPending()) return error;
  const std::size_t count = std::min<std::size_t>(size, pendingBytes());
  if (count > 0) std::memcpy(buffer, m_pending.data() + m_pendingOffset, count);
  m_pendingOffset += count;
  read = static_cast<DWORD>(count);
  return ERROR_SUCCESS;
}

}  // namespace platform::winhttp
