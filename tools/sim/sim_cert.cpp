/*
 * Creates an RSA key and a self-signed certificate in memory and hands both to a SelfSignedCert,
 * whose destructor frees them. MakeSelfSignedCert fills in the certificate, adds its extensions
 * through AddExtension and signs it last. Any failure frees what was made, leaves `out` untouched
 * and puts the first queued OpenSSL error text in `error`.
 */
#include "sim_cert.h"

#include <openssl/err.h>
#include <openssl/rsa.h>
#include <openssl/x509v3.h>

namespace fiscora::sim {

SelfSignedCert::~SelfSignedCert() {
  X509_free(cert);
  EVP_PKEY_free(key);
}

namespace {
std::string OpenSslError(const char* what) {
  char buf[256];
  ERR_error_string_n(ERR_get_error(), buf, sizeof buf);
  return std::string(what) + ": " + buf;
}

// The context names `cert` as both issuer and subject, as a self-signed certificate needs.
// X509_add_ext stores its own copy, so the made extension is freed here either way.
bool AddExtension(X509* cert, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  if (!ext) return false;
  const bool ok = X509_add_ext(cert, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  return ok;
}
}  // namespace

bool MakeSelfSignedCert(const std::string& host, SelfSignedCert& out, std::string& error) {
  EVP_PKEY* key = EVP_RSA_gen(2048);
  if (!key) {
    error = OpenSslError("key generation");
    return false;
  }
  X509* cert = X509_new();
  if (!cert) {
    EVP_PKEY_free(key);
    error = OpenSslError("certificate");
    return false;
  }
  // Version 2 is X.509 v3, which the extensions below require.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  // Starting an hour back lets a client whose clock runs a little behind still accept the
  // certificate.
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 365L * 24 * 3600);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("fiscora-sim"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(host.c_str()), -1, -1, 0);
  // Issuer equal to subject makes the certificate self-signed.
  X509_set_issuer_name(cert, name);
  // The alternative names are fixed whatever `host` is.
  const bool ok = AddExtension(cert, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1") &&
                  AddExtension(cert, NID_basic_constraints, "critical,CA:FALSE") &&
                  X509_sign(cert, key, EVP_sha256()) > 0;
  if (!ok) {
    error = OpenSslError("certificate signing");
    X509_free(cert);
    EVP_PKEY_free(key);
    return false;
  }
  out.cert = cert;
  out.key = key;
  return true;
}

}  // namespace fiscora::sim
