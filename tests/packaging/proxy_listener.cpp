// The user's web proxy in the polkit test, run inside the test's private network namespace: it
// brings the loopback interface up, listens on a free port of 127.0.0.1, prints that port once it
// listens, and writes down every request it gets (request line, headers, an empty line). It answers
// each with 404 Not Found and notes "client closed" once the client has closed the connection, so
// that the test knows the program has finished with the answer.
//
//   proxy_listener REQUEST_LOG
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "http_test_server.h"

namespace {

void Note(const std::string& log, const std::string& text) {
  std::ofstream out(log, std::ios::app);
  out << text << std::flush;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: proxy_listener REQUEST_LOG\n");
    return 2;
  }
  const std::string log = argv[1];
  if (!httptest::BringLoopbackUp()) {
    std::perror("proxy_listener: loopback");
    return 1;
  }
  httptest::HttpServer server([&](httptest::Connection& conn) {
    // The whole entry in one write, so that the test never reads half of it.
    std::string entry = conn.request().requestLine + "\n";
    for (const auto& [name, value] : conn.request().headers) entry += name + ": " + value + "\n";
    Note(log, entry + "\n");
    conn.send(httptest::Response(404, ""));
    if (conn.waitForClientClose()) Note(log, "client closed\n");
  });
  if (server.port() == 0) {
    std::fprintf(stderr, "proxy_listener: cannot listen on 127.0.0.1\n");
    return 1;
  }
  std::cout << server.port() << std::endl;
  for (;;) ::pause();
}
