#pragma once
// What a build with test hooks adds to the WinHTTP transport: trust in the fake service's CA
// file, and the connect-to mapping, served by a CONNECT proxy on the loopback so that TLS and
// the host-name check still run against the name in the address. A release build has none of
// it: `make_test_hooks` always answers nothing there.

#include <windows.h>
#include <winhttp.h>

#include <memory>
#include <string>

#include "client/transport.hpp"

namespace quiravel {

class TestHooks {
 public:
  virtual ~TestHooks() = default;
  // The WinHTTP session, through the mapping's proxy when there is a mapping.
  virtual HINTERNET open_session(const wchar_t* agent) = 0;
  // Before the request is sent: with a CA file, the system's unknown-root refusal is lifted
  // for this request, and `peer_trusted` checks the root instead.
  virtual bool prepare(HINTERNET request) = 0;
  // After the headers went out and before any body: whether the peer's certificate was issued
  // by the CA file's authority and is in its validity period (the host name was checked by
  // the system).
  virtual bool peer_trusted(HINTERNET request) = 0;
};

// Nothing when the settings ask for no hook (always so in a release build); a text when the CA
// file cannot be read or the proxy cannot start.
expected<std::unique_ptr<TestHooks>, std::string> make_test_hooks(const TransportSettings& settings);

}  // namespace quiravel
