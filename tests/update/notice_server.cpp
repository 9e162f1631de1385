// The maker's web server for the end-to-end test, run inside the test's private network
// namespace: it brings the loopback interface up, listens on 127.0.0.1:80, says so through a
// FIFO, logs every request it gets, and answers with a version document or not at all.
//
//   notice_server <version|silent> <ready-fifo> <request-log>
#include <cstdio>
#include <fstream>
#include <string>

#include "http_test_server.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const std::string mode = argv[1];
  const std::string log = argv[3];
  if (!httptest::BringLoopbackUp()) {
    std::perror("notice_server: loopback");
    return 1;
  }
  const std::string document = "<?xml version=\"1.0\"?>\r\n<products>\r\n  <product><name>CorvaneBlocker</name><version>" +
                               mode + "</version></product>\r\n</products>\r\n";
  httptest::HttpServer server(
      [&](httptest::Connection& conn) {
        {
          std::ofstream out(log, std::ios::app);
          out << conn.request().requestLine << "\n";
          for (const auto& [name, value] : conn.request().headers) out << name << ": " << value << "\n";
          out << "\n";
        }
        if (mode == "silent") {
          conn.waitForClientClose();
        } else {
          conn.send(httptest::Response(200, document));
        }
      },
      80);
  if (server.port() != 80) return 1;
  std::ofstream(argv[2]) << "ready" << std::endl;
  for (;;) ::pause();
}
