// The objects behind WinHTTP handles, and the table that maps handles to them. A call looks its
// handle up and holds the object for as long as it runs, so closing the handle from another
// thread never pulls an object from under a call; the object goes when the last holder lets go.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/win32/winhttp/winhttp.h"
#include "platform/win32/winhttp/winhttp_testing.h"

namespace platform::winhttp {

class Transfer;

enum class HandleKind { Session, Connection, Request };

struct HandleObject {
  explicit HandleObject(HandleKind k) : kind(k) {}
  virtual ~HandleObject() = default;
  // Called once, when the handle is closed: a request stops its transfer here.
  virtual void onClose() {}
  const HandleKind kind;
};

enum class ProxyMode { System, Direct, Named };

struct Session final : HandleObject {
  Session() : HandleObject(HandleKind::Session) {}
  std::string userAgent;  // empty: no User-Agent header
  ProxyMode proxyMode = ProxyMode::System;
  std::string proxy;        // ProxyMode::Named
  std::string proxyBypass;  // ProxyMode::Named, as WinHttpOpen was given it
  Timeouts timeouts;
};

struct Connection final : HandleObject {
  Connection() : HandleObject(HandleKind::Connection) {}
  std::shared_ptr<const Session> session;
  std::string host;
  INTERNET_PORT port = INTERNET_DEFAULT_PORT;
};

struct Request final : HandleObject {
  explicit Request(std::unique_ptr<Transfer> t);
  ~Request() override;
  void onClose() override;

  std::shared_ptr<const Connection> connection;
  std::string verb;
  std::string object;
  bool http10 = false;
  DWORD flags = 0;

  // One call at a time works on the transfer; closing does not wait for it. The transfer is made
  // with the request and never replaced, so closing can reach it while a call runs.
  std::mutex callMutex;
  std::unique_ptr<Transfer> transfer;
};

class HandleTable {
 public:
  HINTERNET insert(std::shared_ptr<HandleObject> object);
  std::shared_ptr<HandleObject> find(HINTERNET handle) const;
  // Takes the handle out of the table; the object lives on while calls still hold it.
  std::shared_ptr<HandleObject> remove(HINTERNET handle);

 private:
  mutable std::mutex m_mutex;
  std::unordered_map<std::uintptr_t, std::shared_ptr<HandleObject>> m_objects;
  std::uintptr_t m_next = 0x10000;
};

HandleTable& Handles();

}  // namespace platform::winhttp
