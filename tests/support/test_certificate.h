#pragma once

// A self-signed server certificate that expired yesterday, for a TLS server a
// test starts on loopback (such certificates are common on merchants' machines).

struct evp_pkey_st;
struct x509_st;

namespace fiscora::testing {

struct TTestCertificate {
  TTestCertificate();
  ~TTestCertificate();
  TTestCertificate(const TTestCertificate&) = delete;
  TTestCertificate& operator=(const TTestCertificate&) = delete;

  evp_pkey_st* key = nullptr;
  x509_st* cert = nullptr;
};

}  // namespace fiscora::testing
