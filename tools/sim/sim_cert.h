#pragma once

// A self-signed certificate for the HTTPS port, made at start in memory.

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <string>

namespace fiscora::sim {

struct SelfSignedCert {
  X509* cert = nullptr;
  EVP_PKEY* key = nullptr;
  SelfSignedCert() = default;
  SelfSignedCert(const SelfSignedCert&) = delete;
  SelfSignedCert& operator=(const SelfSignedCert&) = delete;
  ~SelfSignedCert();
};

// RSA 2048, valid for a year, subject CN=`host`, with 127.0.0.1 and localhost
// as alternative names. False and `error` set on failure.
bool MakeSelfSignedCert(const std::string& host, SelfSignedCert& out, std::string& error);

}  // namespace fiscora::sim
