#pragma once
// A throw-away certificate authority and a server certificate it signs, made in memory.

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>
#include <vector>

namespace quiravel::fake {

struct X509Deleter {
  void operator()(X509* x) const noexcept { X509_free(x); }
};
struct KeyDeleter {
  void operator()(EVP_PKEY* k) const noexcept { EVP_PKEY_free(k); }
};
using X509Ptr = std::unique_ptr<X509, X509Deleter>;
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyDeleter>;

struct TestPki {
  std::string ca_pem;  // the authority's certificate, PEM
  X509Ptr server_cert;
  KeyPtr server_key;
};

// A new authority and a server certificate for `dns_names` (subject alternative names), valid
// from a day ago for thirty days. Throws std::runtime_error when OpenSSL fails.
TestPki make_test_pki(const std::vector<std::string>& dns_names);

}  // namespace quiravel::fake
