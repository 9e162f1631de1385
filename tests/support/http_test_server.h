// A small HTTP server on 127.0.0.1 for the tests of the WinHTTP layer and the update check: it
// takes one request per connection, records it, and answers as the test's handler says (a whole
// response, a trickle, a close in the middle, or nothing at all). It also serves as a recording
// proxy, since a proxy sees a request like any server, with an absolute URL in its request line.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace httptest {

struct ReceivedRequest {
  std::string requestLine;                          // "GET /product_versions.xml HTTP/1.1"
  std::vector<std::pair<std::string, std::string>> headers;  // in order, names as sent

  // The value of a header (names compared without case); empty when absent.
  std::string header(std::string_view name) const;
  bool hasHeader(std::string_view name) const;
};

class HttpServer;

// One accepted connection, as the handler sees it.
class Connection {
 public:
  Connection(HttpServer& server, int fd) : m_server(server), m_fd(fd) {}
  // Empty until the request is read (so always empty for an `onAccept` handler).
  const ReceivedRequest& request() const { return m_request; }
  // Sends bytes; false once the client has gone (or the server stops).
  bool send(std::string_view bytes);
  // Waits until the client closes the connection or the server stops; true when the client did.
  bool waitForClientClose();
  // Lets `ms` pass unless the server stops first; false when it stopped.
  bool pause(int ms);

 private:
  friend class HttpServer;
  HttpServer& m_server;
  int m_fd;
  ReceivedRequest m_request;
};

using Handler = std::function<void(Connection&)>;

class HttpServer {
 public:
  // Listens on 127.0.0.1, on `port` or any free port (0), and handles each connection with
  // `handler` on the server's own thread, one after the other; the connection is closed when the
  // handler returns. `onAccept`, when given, runs as soon as a connection is accepted, before its
  // request is read: what it sends is there before the client's request has gone out.
  explicit HttpServer(Handler handler, unsigned short port = 0, Handler onAccept = {});
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  unsigned short port() const { return m_port; }
  std::vector<ReceivedRequest> requests() const;
  // How many connections the client closed while a handler waited or sent.
  int clientCloses() const;
  // Waits (at most `limit`, a guard against a hang) until `count` requests came in.
  bool waitForRequests(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(20));
  // Waits (at most `limit`) until the client closed `count` connections.
  bool waitForClientCloses(int count, std::chrono::milliseconds limit = std::chrono::seconds(20));
  // Ends every wait of the handlers and stops accepting.
  void stop();
  bool stopping() const { return m_stopping; }

 private:
  friend class Connection;
  void run();
  bool readRequest(Connection& connection);
  void noteClientClose();

  Handler m_handler;
  Handler m_onAccept;
  int m_listenFd = -1;
  int m_wakeFd = -1;  // an eventfd that ends every poll when the server stops
  unsigned short m_port = 0;
  std::atomic<bool> m_stopping{false};
  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<ReceivedRequest> m_requests;
  int m_clientCloses = 0;
  std::thread m_thread;
};

// A whole response with a Content-Length; `extraHeaders` are full lines ending in "\r\n".
std::string Response(int status, std::string_view body, std::string_view extraHeaders = {});
// The body in chunked transfer-coding, in pieces of `pieceSize` bytes.
std::string Chunked(std::string_view body, std::size_t pieceSize);

// A port on 127.0.0.1 on which nothing listens (it was bound and released).
unsigned short UnusedPort();

// Peak heap use around a piece of work: bytes allocated and not yet freed, at most, while the
// tracker lived, counted over the whole process. Precise under the sanitizers' allocator hooks;
// otherwise the peak resident size from the kernel, which says the same coarsely.
class PeakMemory {
 public:
  PeakMemory();
  ~PeakMemory();
  PeakMemory(const PeakMemory&) = delete;
  PeakMemory& operator=(const PeakMemory&) = delete;
  // How far the peak rose above the use at the start.
  std::size_t growth() const;
};

}  // namespace httptest

namespace httptest {

// The proxy variables of the environment, removed for as long as the object lives, so that a
// proxy set where the tests run cannot take their requests; restored afterwards.
class NoProxyVariables {
 public:
  NoProxyVariables();
  ~NoProxyVariables();
  NoProxyVariables(const NoProxyVariables&) = delete;
  NoProxyVariables& operator=(const NoProxyVariables&) = delete;

 private:
  std::map<std::string, std::string> m_saved;
};

// The variables a proxy may be named in, lower and upper case.
extern const char* const kProxyVariables[8];

// A new network namespace starts with its loopback interface down and 127.0.0.1 unreachable: the
// test servers run in one bring it up first. False when that is not permitted.
bool BringLoopbackUp();

}  // namespace httptest
