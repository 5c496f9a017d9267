/*
 * Makes a throwaway certificate authority and a server certificate signed by it, all in memory and
 * new on each call. Both start from the same helper, which leaves issuer, extensions and signature
 * to the caller. The signature has to come last, because it covers everything set before it. A
 * failed OpenSSL step ends the whole build with an exception.
 */
#include "tls_cert.hpp"

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <stdexcept>

namespace quiravel::fake {

namespace {

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("fake eQSL certificate: ") + what);
}

KeyPtr new_key() {
  KeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  check(key != nullptr, "key generation");
  return key;
}

// The context lets OpenSSL derive values such as key identifiers from the two certificates, so the
// subject's public key must already be set. There is no configuration database, so a value cannot
// refer to a section of one.
void add_extension(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  check(ext != nullptr, "extension");
  const int added = X509_add_ext(cert, ext, -1);
  // X509_add_ext stores a copy, so ours is freed here, before the check that may throw.
  X509_EXTENSION_free(ext);
  check(added == 1, "adding an extension");
}

X509Ptr new_cert(EVP_PKEY* key, const char* common_name, long serial) {
  X509Ptr cert(X509_new());
  check(cert != nullptr, "certificate");
  // Versions count from zero: 2 means X.509 v3, which extensions require.
  check(X509_set_version(cert.get(), 2) == 1, "version");
  check(ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial) == 1, "serial");
  // Valid from a day ago, so a client clock slightly behind still accepts it.
  check(X509_gmtime_adj(X509_getm_notBefore(cert.get()), -86400L) != nullptr, "not before");
  check(X509_gmtime_adj(X509_getm_notAfter(cert.get()), 30L * 86400L) != nullptr, "not after");
  check(X509_set_pubkey(cert.get(), key) == 1, "public key");
  // Points into the certificate, so the entries added below change it directly.
  X509_NAME* name = X509_get_subject_name(cert.get());
  const auto* cn = reinterpret_cast<const unsigned char*>(common_name);
  check(X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Fake eQSL"),
                                   -1, -1, 0) == 1, "organisation");
  check(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, cn, -1, -1, 0) == 1, "common name");
  return cert;
}

std::string to_pem(X509* cert) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
  check(bio != nullptr && PEM_write_bio_X509(bio.get(), cert) == 1, "PEM");
  char* data = nullptr;
  const long len = BIO_get_mem_data(bio.get(), &data);
  // The data belongs to the BIO and has no terminating zero, hence the copy by length.
  return std::string(data, static_cast<std::size_t>(len));
}

}  // namespace

TestPki make_test_pki(const std::vector<std::string>& dns_names) {
  KeyPtr ca_key = new_key();
  X509Ptr ca = new_cert(ca_key.get(), "Fake eQSL test authority", 1);
  // Issuer equal to subject makes this the self-signed root.
  check(X509_set_issuer_name(ca.get(), X509_get_subject_name(ca.get())) == 1, "CA issuer");
  add_extension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE");
  add_extension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
  add_extension(ca.get(), ca.get(), NID_subject_key_identifier, "hash");
  check(X509_sign(ca.get(), ca_key.get(), EVP_sha256()) > 0, "CA signature");

  KeyPtr key = new_key();
  X509Ptr cert = new_cert(key.get(), dns_names.empty() ? "localhost" : dns_names.front().c_str(), 2);
  check(X509_set_issuer_name(cert.get(), X509_get_subject_name(ca.get())) == 1, "issuer");
  std::string san;
  // Two names a.test and b.test give "DNS:a.test,DNS:b.test"; an empty list leaves the extension
  // out.
  for (const auto& n : dns_names) san += (san.empty() ? "DNS:" : ",DNS:") + n;
  add_extension(cert.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE");
  add_extension(cert.get(), ca.get(), NID_key_usage, "critical,digitalSignature");
  add_extension(cert.get(), ca.get(), NID_ext_key_usage, "serverAuth");
  add_extension(cert.get(), ca.get(), NID_subject_key_identifier, "hash");
  // Copied from the authority's subject key identifier, which must therefore be added first.
  add_extension(cert.get(), ca.get(), NID_authority_key_identifier, "keyid:always");
  if (!san.empty()) add_extension(cert.get(), ca.get(), NID_subject_alt_name, san);
  check(X509_sign(cert.get(), ca_key.get(), EVP_sha256()) > 0, "signature");

  // The authority's key is freed on return, so nothing more can be signed with it.
  return TestPki{to_pem(ca.get()), std::move(cert), std::move(key)};
}

}  // namespace quiravel::fake
