/*
 * Builds a 2048-bit RSA key and a self-signed certificate for it, signed with SHA-256; the
 * destructor frees both, so copying is deleted.
 */
#include "support/test_certificate.h"

#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

namespace fiscora::testing {

TTestCertificate::TTestCertificate() {
  key = EVP_RSA_gen(2048);
  cert = X509_new();
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  // Valid from three days ago until one day ago, so any validity check sees it as expired.
  X509_gmtime_adj(X509_getm_notBefore(cert), -3 * 24 * 3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), -24 * 3600);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("kkm.example.invalid"), -1, -1,
                             0);
  X509_set_issuer_name(cert, name);
  X509_sign(cert, key, EVP_sha256());
}

TTestCertificate::~TTestCertificate() {
  X509_free(cert);
  EVP_PKEY_free(key);
}

}  // namespace fiscora::testing
