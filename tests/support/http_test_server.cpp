/*
 * Plays scripted HTTP exchanges on a loopback socket and supplies helpers for response text,
 * unused ports, peak memory, proxy variables and the loopback interface. One thread accepts a
 * connection, calls the optional accept handler, reads and records the request head, runs the main
 * handler and closes the socket before it takes the next. The socket waits also poll an eventfd
 * that is written on stop and not read, so it stays readable and ends later waits too. One mutex
 * guards the recorded requests and the close count, and a condition variable wakes the tests that
 * wait for them.
 */
#include "http_test_server.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

extern "C" {
// The sanitizers' allocator interface; absent from a build without them.
int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, std::size_t),
                                              void (*freeHook)(const volatile void*)) __attribute__((weak));
// A weak symbol that nothing defines has a null address, which HooksInstalled tests before calling
// either function.
std::size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));
}

namespace httptest {

namespace {

// The result is a view into the caller's text and must not outlive it. The carriage return is cut
// at the back because std::getline splits at the line feed and leaves it there.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

const char* Reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

}  // namespace

std::string ReceivedRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    // The lengths are compared first, since strncasecmp over name.size() characters alone would
    // let "Content" match "Content-Length". When a header is repeated, the first one wins.
    if (key.size() == name.size() && strncasecmp(key.data(), name.data(), name.size()) == 0) return value;
  }
  return {};
}

bool ReceivedRequest::hasHeader(std::string_view name) const {
  return std::any_of(headers.begin(), headers.end(), [&](const auto& h) {
    return h.first.size() == name.size() && strncasecmp(h.first.data(), name.data(), name.size()) == 0;
  });
}

// ---------------------------------------------------------------------------------------------

bool Connection::send(std::string_view bytes) {
  // The kernel may take only part of the bytes, so the loop drops what was sent and waits for room
  // again.
  while (!bytes.empty()) {
    pollfd fds[2] = {{m_fd, POLLOUT, 0}, {m_server.m_wakeFd, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // The stop signal is looked at before the socket, so a stopped server sends nothing more even
    // to a client that is ready.
    if (fds[1].revents) return false;
    // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that would
    // end the test process. MSG_DONTWAIT keeps the blocking in poll, where stop() can end it.
    const ssize_t sent = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      m_server.noteClientClose();
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

bool Connection::waitForClientClose() {
  char scratch[4096];
  for (;;) {
    pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_server.m_wakeFd, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (fds[1].revents) return false;
    const ssize_t got = ::recv(m_fd, scratch, sizeof scratch, MSG_DONTWAIT);
    // Bytes that still arrive are read and thrown away. Zero is an orderly close, and an error
    // such as a reset counts as a close as well.
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
      m_server.noteClientClose();
      return true;
    }
  }
}

bool Connection::pause(int ms) {
  pollfd wake{m_server.m_wakeFd, POLLIN, 0};
  // poll returns 0 only when the whole time has passed without the wake descriptor becoming
  // readable.
  return ::poll(&wake, 1, ms) == 0;
}

// ---------------------------------------------------------------------------------------------

HttpServer::HttpServer(Handler handler, unsigned short port, Handler onAccept)
    : m_handler(std::move(handler)), m_onAccept(std::move(onAccept)) {
  m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  m_wakeFd = ::eventfd(0, EFD_CLOEXEC);
  // Lets a fixed port be bound again while connections of an earlier server linger in TIME_WAIT.
  const int yes = 1;
  ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (::bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(m_listenFd, 16) != 0) {
    // After this failure m_port stays 0 and no thread starts; the destructor copes with that
    // through joinable().
    std::perror("test server: bind/listen");
    return;
  }
  // With port 0 the kernel picks the port at bind, so the real number has to be read back.
  socklen_t length = sizeof address;
  ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length);
  m_port = ntohs(address.sin_port);
  // Started last, once the descriptors and the port are set. Clients may connect even before the
  // first accept, as the listening socket queues them.
  m_thread = std::thread([this] { run(); });
}

HttpServer::~HttpServer() {
  // The order matters: the thread polls both descriptors, so it must be woken and joined before
  // they are closed and their numbers can be reused.
  stop();
  if (m_thread.joinable()) m_thread.join();
  if (m_listenFd >= 0) ::close(m_listenFd);
  if (m_wakeFd >= 0) ::close(m_wakeFd);
}

void HttpServer::stop() {
  // The exchange lets just the first caller through, so the destructor may follow an explicit
  // stop().
  if (m_stopping.exchange(true)) return;
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(m_wakeFd, &one, sizeof one);
  m_changed.notify_all();
}

std::vector<ReceivedRequest> HttpServer::requests() const {
  std::lock_guard lock(m_mutex);
  return m_requests;
}

int HttpServer::clientCloses() const {
  std::lock_guard lock(m_mutex);
  return m_clientCloses;
}

bool HttpServer::waitForRequests(std::size_t count, std::chrono::milliseconds limit) {
  std::unique_lock lock(m_mutex);
  // The condition is checked before waiting, so requests that came in earlier count; after a
  // timeout the result is the condition's last state.
  return m_changed.wait_for(lock, limit, [&] { return m_requests.size() >= count; });
}

bool HttpServer::waitForClientCloses(int count, std::chrono::milliseconds limit) {
  std::unique_lock lock(m_mutex);
  return m_changed.wait_for(lock, limit, [&] { return m_clientCloses >= count; });
}

void HttpServer::noteClientClose() {
  {
    // The lock ends before the notification, so a woken waiter does not run straight into it.
    std::lock_guard lock(m_mutex);
    ++m_clientCloses;
  }
  m_changed.notify_all();
}

bool HttpServer::readRequest(Connection& connection) {
  std::string head;
  char buffer[4096];
  while (head.find("\r\n\r\n") == std::string::npos) {
    // Checked before each read, so the head can exceed 65536 bytes by at most one buffer of 4096.
    if (head.size() > 65536) return false;
    pollfd fds[2] = {{connection.m_fd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (fds[1].revents) return false;
    const ssize_t got = ::recv(connection.m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
    // A client that leaves before the blank line is neither recorded nor passed to the main
    // handler, and it does not add to the close count.
    if (got == 0) return false;
    if (got < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      return false;
    }
    head.append(buffer, static_cast<std::size_t>(got));
  }
  // Cuts the head at the blank line; body bytes that arrived in the same read are dropped.
  head.resize(head.find("\r\n\r\n"));
  std::istringstream lines(head);
  std::string line;
  std::getline(lines, line);
  connection.m_request.requestLine = std::string(Trim(line));
  while (std::getline(lines, line)) {
    // Only the first colon splits the line, so "Host: localhost:8080" keeps "localhost:8080" as
    // its value. A line without a colon is skipped.
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    connection.m_request.headers.emplace_back(std::string(Trim(std::string_view(line).substr(0, colon))),
                                              std::string(Trim(std::string_view(line).substr(colon + 1))));
  }
  {
    // The request is recorded before its handler runs, so waitForRequests can return while the
    // answer is still being sent.
    std::lock_guard lock(m_mutex);
    m_requests.push_back(connection.m_request);
  }
  m_changed.notify_all();
  return true;
}

void HttpServer::run() {
  while (!m_stopping) {
    pollfd fds[2] = {{m_listenFd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents) return;
    const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    Connection connection(*this, fd);
    if (m_onAccept) m_onAccept(connection);
    if (readRequest(connection)) m_handler(connection);
    ::close(fd);
  }
}

// ---------------------------------------------------------------------------------------------

std::string Response(int status, std::string_view body, std::string_view extraHeaders) {
  std::string response = "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) + "\r\n";
  response += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  response += "Connection: close\r\n";
  // Inserted as given: a last line without its "\r\n" would use up the line end meant for the
  // blank line that closes the head.
  response += extraHeaders;
  response += "\r\n";
  response += body;
  return response;
}

std::string Chunked(std::string_view body, std::size_t pieceSize) {
  std::string out;
  char size[32];
  // Ten bytes in pieces of 4 give chunks of 4, 4 and 2, and an empty body gives just the final
  // zero chunk. `pieceSize` must be above 0, as the loop advances by it.
  for (std::size_t at = 0; at < body.size(); at += pieceSize) {
    const std::string_view piece = body.substr(at, pieceSize);
    // Chunk sizes are hexadecimal, so a piece of 26 bytes is announced as "1a".
    std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
    out += size;
    out += piece;
    out += "\r\n";
  }
  return out + "0\r\n\r\n";
}

unsigned short UnusedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  // The number is still in `address`, but nothing reserves the port once the socket is closed, so
  // use it soon.
  return ntohs(address.sin_port);
}

// ---------------------------------------------------------------------------------------------

namespace {

std::atomic<bool> g_tracking{false};
std::atomic<std::size_t> g_peak{0};

// Runs inside the allocator hook, so it must not allocate itself; it touches only atomics and the
// allocator's counter.
void NoteUse() {
  if (!g_tracking.load(std::memory_order_relaxed)) return;
  const std::size_t now = __sanitizer_get_current_allocated_bytes();
  std::size_t peak = g_peak.load(std::memory_order_relaxed);
  // A failed exchange reloads `peak`, so the maximum only rises: threads that see 150 and 180
  // leave 180 in either order.
  while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
}

void OnMalloc(const volatile void*, std::size_t) { NoteUse(); }
// A free cannot raise the peak, but the hooks are installed as a pair.
void OnFree(const volatile void*) {}

bool HooksInstalled() {
  // Hooks cannot be taken out again, so they are put in once and switched on and off.
  static const bool installed = __sanitizer_install_malloc_and_free_hooks != nullptr &&
                                __sanitizer_get_current_allocated_bytes != nullptr &&
                                __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
  return installed;
}

std::size_t PeakResidentKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    // The label takes six characters; std::stoul then skips the blanks and stops before the unit.
    if (line.rfind("VmHWM:", 0) == 0) return std::stoul(line.substr(6));
  }
  return 0;
}

// Shared by the whole process, like the peak, so two trackers alive at once would overwrite each
// other's start.
std::size_t g_start = 0;

}  // namespace

PeakMemory::PeakMemory() {
  if (HooksInstalled()) {
    g_start = __sanitizer_get_current_allocated_bytes();
    g_peak = g_start;
    // Switched on last, so that no hook updates the peak before its starting value is in place.
    g_tracking = true;
  } else {
    // Writing 5 to clear_refs resets the peak resident size to the current one.
    std::ofstream("/proc/self/clear_refs") << "5";
    g_start = PeakResidentKb() * 1024;
  }
}

PeakMemory::~PeakMemory() { g_tracking = false; }

std::size_t PeakMemory::growth() const {
  const std::size_t peak = HooksInstalled() ? g_peak.load() : PeakResidentKb() * 1024;
  // The values are unsigned, so a peak below the start must give 0 rather than wrap round.
  return peak > g_start ? peak - g_start : 0;
}

}  // namespace httptest

namespace httptest {

const char* const kProxyVariables[8] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                        "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};

NoProxyVariables::NoProxyVariables() {
  for (const char* name : kProxyVariables) {
    // The value is copied before unsetenv, which may invalidate the pointer. A variable that was
    // not set gets no entry and so stays unset on restoring.
    if (const char* value = std::getenv(name)) m_saved[name] = value;
    ::unsetenv(name);
  }
}

NoProxyVariables::~NoProxyVariables() {
  // All names are removed first, so a variable that the test itself set does not outlive the
  // object.
  for (const char* name : kProxyVariables) ::unsetenv(name);
  for (const auto& [name, value] : m_saved) ::setenv(name.c_str(), value.c_str(), 1);
}

bool BringLoopbackUp() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ifreq request{};
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  // The current flags are read first because SIOCSIFFLAGS replaces the whole set; IFF_UP is added
  // to them. Any later step is skipped once one has failed.
  bool up = fd >= 0 && ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
  request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
  up = up && ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
  if (fd >= 0) ::close(fd);
  return up;
}

}  // namespace httptest
