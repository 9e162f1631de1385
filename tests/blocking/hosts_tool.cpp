// Blocks, unblocks or checks the system's hosts file the way the block command does; used by the
// resolver test inside private namespaces. Exit status 0 means TRUE. Also what that test needs
// around it there:
//   hosts_tool respond LOG            a name server on 127.0.0.1:53 that writes each query's name
//                                     to LOG and answers that the name does not exist
//   hosts_tool resolve inet6|unspec NAME...  prints NAME/inet6= (or /unspec=) and the addresses
//                                     getaddrinfo gives, each followed by ';' ("-" for none)
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <set>
#include <string>

#include "blocking/HostsFile.h"
#include "blocking/HostsFileEditor.h"

namespace {

// The question's name in dotted form; "" when the packet is too short or malformed.
std::string QuestionName(const unsigned char* packet, ssize_t length, ssize_t& end) {
  std::string name;
  ssize_t at = 12;
  while (at < length && packet[at] != 0) {
    const int label = packet[at];
    if (label > 63 || at + 1 + label > length) return "";
    if (!name.empty()) name += '.';
    name.append(reinterpret_cast<const char*>(packet + at + 1), static_cast<std::size_t>(label));
    at += 1 + label;
  }
  end = at + 1 + 4;  // the terminating zero, the type and the class
  return end <= length ? name : "";
}

int Respond(const char* log) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(53);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return 1;
  printf("ready\n");
  fflush(stdout);
  for (;;) {
    unsigned char packet[512];
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    const ssize_t got =
        recvfrom(fd, packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
    ssize_t end = 0;
    const std::string name = got >= 12 ? QuestionName(packet, got, end) : "";
    if (name.empty()) continue;
    const int out = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    const std::string line = name + "\n";
    if (out >= 0) {
      if (write(out, line.data(), line.size()) < 0) perror("log");
      close(out);
    }
    // The same header and question back: a response (QR), recursion available, NXDOMAIN, no answers.
    packet[2] = static_cast<unsigned char>(0x80 | (packet[2] & 0x79));
    packet[3] = 0x83;
    memset(packet + 6, 0, 6);
    sendto(fd, packet, static_cast<std::size_t>(end), 0, reinterpret_cast<sockaddr*>(&from), fromLength);
  }
}

std::string Resolve(int family, const char* name) {
  addrinfo hints{};
  hints.ai_family = family;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* result = nullptr;
  if (getaddrinfo(name, nullptr, &hints, &result) != 0) return "";
  std::set<std::string> addresses;
  for (const addrinfo* entry = result; entry != nullptr; entry = entry->ai_next) {
    char text[INET6_ADDRSTRLEN] = {};
    const void* raw =
        entry->ai_family == AF_INET6
            ? static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(entry->ai_addr)->sin6_addr)
            : static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(entry->ai_addr)->sin_addr);
    if (inet_ntop(entry->ai_family, raw, text, sizeof text) != nullptr) addresses.insert(text);
  }
  freeaddrinfo(result);
  std::string joined;
  for (const std::string& address : addresses) joined += address + ";";
  return joined;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && strcmp(argv[1], "respond") == 0) return Respond(argv[2]);
  if (argc >= 3 && strcmp(argv[1], "resolve") == 0) {
    const int family = strcmp(argv[2], "inet6") == 0 ? AF_INET6 : AF_UNSPEC;
    for (int i = 3; i < argc; ++i) {
      const std::string addresses = Resolve(family, argv[i]);
      printf("%s/%s=%s\n", argv[i], argv[2], addresses.empty() ? "-" : addresses.c_str());
    }
    return 0;
  }
  if (argc != 2) return 2;
  CHostsFileEditor editor;
  GetHostsFilePath(editor.m_szHostsFile);
  if (strcmp(argv[1], "block") == 0) {
    editor.RemoveDNSFromFile();
    return editor.AddDnsToFile() ? 0 : 1;
  }
  if (strcmp(argv[1], "unblock") == 0) return editor.RemoveDNSFromFile() ? 0 : 1;
  if (strcmp(argv[1], "check") == 0) return editor.CheckDNSInFile() ? 0 : 1;
  return 2;
}
