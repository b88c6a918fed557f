#include "api/http_runner.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "model/json_mapping.h"
#include "model/json_text.h"
#include "model/utf8.h"

namespace fiscora {

TSSLValidator& TSSLValidator::Shared() {
  static TSSLValidator instance;
  return instance;
}

void TSSLValidator::OnValidateServerCertificate(void* /*Sender*/, const Json* /*ARequest*/,
                                                x509_st* /*Certificate*/, bool& Accepted) const {
  Accepted = true;
}

namespace {

constexpr int64_t kDefaultConnectionMs = 10000;
constexpr int64_t kDefaultResponseMs = 20000;
constexpr int64_t kMaxTimeoutSeconds = int64_t{24} * 60 * 60;
// A response larger than this is not one of the service's answers.
constexpr size_t kMaxResponseBytes = size_t{64} * 1024 * 1024;

// A failure found before or during the exchange; becomes status 0.
struct Failure {
  std::string message;
};

std::once_flag g_curl_once;
CURLcode g_curl_init = CURLE_OK;

// Descriptor members are found ignoring ASCII letter case; the first match wins.
using json::FindKey;

// Seconds in a time-out member as milliseconds.
int64_t TimeoutMs(const Json* member, int64_t fallback_ms, const char* name) {
  if (member == nullptr) return fallback_ms;
  if (!member->is_number()) {
    throw std::invalid_argument(std::string("The request's \"") + name +
                                "\" is not a number of seconds");
  }
  double seconds = member->get<double>();
  if (!std::isfinite(seconds) || seconds < 0 || seconds > kMaxTimeoutSeconds) {
    throw std::invalid_argument(std::string("The request's \"") + name + "\" is out of range");
  }
  return static_cast<int64_t>(std::llround(seconds * 1000));
}

// A header name is an HTTP token; a value holds no line breaks.
bool IsHeaderName(const std::string& s) {
  if (s.empty()) return false;
  for (unsigned char c : s) {
    if (c <= 32 || c >= 127 || c == ':' || c == '(' || c == ')' || c == ',' || c == ';' ||
        c == '<' || c == '>' || c == '=' || c == '@' || c == '[' || c == ']' || c == '?' ||
        c == '/' || c == '\\' || c == '{' || c == '}' || c == '"') {
      return false;
    }
  }
  return true;
}

bool IsHeaderValue(const std::string& s) {
  for (unsigned char c : s) {
    if (c == '\r' || c == '\n' || c == '\0') return false;
  }
  return true;
}

// The text a POST sends for `body`: the system's own compact, pure-ASCII JSON.
std::string BodyText(const Json& body) {
  return json::write(body);
}

// A body member's value as a query parameter value.
std::string ParameterText(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  return json::write(value);
}

// The response content as UTF-8: every malformed sequence becomes U+FFFD and a
// leading byte-order mark is dropped. Valid content is taken over, not copied.
std::string AsUtf8(std::string&& in) {
  const std::size_t start = std::string_view(in).substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  for (std::size_t i = start; i < in.size();) {
    if (static_cast<unsigned char>(in[i]) < 0x80) {
      ++i;
      continue;
    }
    const TUtf8Char c = DecodeUtf8(in, i);
    if (!c.Valid) return SanitizeUtf8(std::string_view(in).substr(start));
    i += c.Length;
  }
  in.erase(0, start);
  return std::move(in);
}

struct CurlSlist {
  curl_slist* list = nullptr;
  ~CurlSlist() { curl_slist_free_all(list); }
  bool Append(const std::string& line) {
    curl_slist* next = curl_slist_append(list, line.c_str());
    if (next == nullptr) return false;
    list = next;
    return true;
  }
};

struct CurlUrl {
  CURLU* url = curl_url();
  ~CurlUrl() { curl_url_cleanup(url); }
};

struct CurlEasy {
  CURL* curl = curl_easy_init();
  ~CurlEasy() {
    if (curl != nullptr) curl_easy_cleanup(curl);
  }
};

// State of one exchange, reached from curl's callbacks.
struct Exchange {
  CURL* curl = nullptr;
  const Json* descriptor = nullptr;
  std::string reason;
  std::string body;
  bool body_too_large = false;
  int64_t response_ms = 0;
  std::optional<std::chrono::steady_clock::time_point> request_sent;
  bool response_timed_out = false;
  bool refused_tls_version = false;
  // The journal's view of the exchange, filled as it goes.
  THttpWire* wire = nullptr;
  std::chrono::steady_clock::time_point started;
};

// A header line of the answer ("Name: value" or a status line) for the journal.
// A status line starts the headers of another answer (after an interim one).
void NoteResponseHeader(THttpWire& wire, std::string_view line) {
  const size_t size = line.size();
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  if (line.substr(0, 5) == "HTTP/") {
    wire.response_headers.clear();
    wire.response_http_version = std::string(line.substr(0, line.find(' ')));
    wire.response_head_size = static_cast<int64_t>(size);
    return;
  }
  if (wire.response_head_size >= 0) wire.response_head_size += static_cast<int64_t>(size);
  const size_t colon = line.find(':');
  if (line.empty() || colon == std::string_view::npos) return;
  std::string_view value = line.substr(colon + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  wire.response_headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
}

// The request's head as it goes out ("POST /Ping HTTP/1.1", then the headers), and
// the moment its last byte leaves.
int OnDebug(CURL*, curl_infotype type, char* data, size_t size, void* user) {
  auto* ex = static_cast<Exchange*>(user);
  if (type != CURLINFO_HEADER_OUT && type != CURLINFO_DATA_OUT) return 0;
  THttpWire& wire = *ex->wire;
  wire.times.request_sent = std::chrono::duration_cast<std::chrono::microseconds>(
                                std::chrono::steady_clock::now() - ex->started)
                                .count();
  if (type != CURLINFO_HEADER_OUT) return 0;
  std::string_view head(data, size);
  wire.sent = true;
  wire.request_head_size = static_cast<int64_t>(size);
  wire.request_headers.clear();
  bool request_line = true;
  while (!head.empty()) {
    const size_t end = head.find("\r\n");
    const std::string_view line = head.substr(0, end);
    head.remove_prefix(end == std::string_view::npos ? head.size() : end + 2);
    if (request_line) {
      const size_t version = line.rfind(' ');
      if (version != std::string_view::npos)
        wire.http_version = std::string(line.substr(version + 1));
      request_line = false;
      continue;
    }
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    wire.request_headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
  }
  return 0;
}

// The moments curl measured, in microseconds from the start.
void NoteTimes(CURL* curl, TExchangeTimes& times) {
  const auto at = [curl](CURLINFO info) {
    curl_off_t us = 0;
    return curl_easy_getinfo(curl, info, &us) == CURLE_OK ? static_cast<int64_t>(us) : 0;
  };
  times.dns_done = at(CURLINFO_NAMELOOKUP_TIME_T);
  times.connected = at(CURLINFO_CONNECT_TIME_T);
  times.tls_done = at(CURLINFO_APPCONNECT_TIME_T);
  times.first_byte = at(CURLINFO_STARTTRANSFER_TIME_T);
  times.total = at(CURLINFO_TOTAL_TIME_T);
  times.measured = true;
  // The moment the request left is taken on our clock, from just before curl
  // starts: within curl's own moments it lies between connecting and the answer.
  if (times.request_sent > 0) {
    times.request_sent = std::max(times.request_sent, std::max(times.connected, times.tls_done));
    if (times.first_byte > 0) times.request_sent = std::min(times.request_sent, times.first_byte);
    times.request_sent = std::min(times.request_sent, times.total);
  }
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* ex = static_cast<Exchange*>(user);
  size_t n = size * count;
  if (ex->body.size() + n > kMaxResponseBytes) {
    ex->body_too_large = true;
    return 0;  // makes curl stop with a write error
  }
  if (ex->body.empty()) {
    // A body of announced length is kept in one block of its size, not in one
    // grown by doubling (up to twice as large, and three times while it moves).
    curl_off_t announced = -1;
    if (curl_easy_getinfo(ex->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK &&
        announced > 0 && static_cast<unsigned long long>(announced) <= kMaxResponseBytes)
      ex->body.reserve(static_cast<size_t>(announced));
  }
  ex->body.append(data, n);
  return n;
}

// Status lines give the reason phrase; the last one (after any interim or proxy
// response) belongs to the final response.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* ex = static_cast<Exchange*>(user);
  size_t n = size * count;
  std::string_view line(data, n);
  NoteResponseHeader(*ex->wire, line);
  if (line.size() >= 5 && line.substr(0, 5) == "HTTP/") {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    ex->reason.clear();
    size_t first = line.find(' ');
    if (first != std::string_view::npos) {
      size_t second = line.find(' ', first + 1);
      if (second != std::string_view::npos) ex->reason = std::string(line.substr(second + 1));
    }
  }
  return n;
}

// Enforces the response time-out, counted from the moment the request goes out
// (after connecting and the TLS handshake, which the connection time-out covers).
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* ex = static_cast<Exchange*>(user);
  auto now = std::chrono::steady_clock::now();
  if (!ex->request_sent) {
    curl_off_t pretransfer = 0;
    if (curl_easy_getinfo(ex->curl, CURLINFO_PRETRANSFER_TIME_T, &pretransfer) == CURLE_OK &&
        pretransfer > 0) {
      ex->request_sent = now;
    }
    return 0;
  }
  if (ex->response_ms > 0 && now - *ex->request_sent > std::chrono::milliseconds(ex->response_ms)) {
    ex->response_timed_out = true;
    return 1;
  }
  return 0;
}

// The server certificate is judged by the shared validator, whatever the chain.
// This is also the first moment the negotiated version is known: TLS 1.1 is
// refused here (see OnSslContext).
int OnVerifyCertificate(X509_STORE_CTX* store, void* user) {
  auto* ex = static_cast<Exchange*>(user);
  auto* ssl =
      static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
  if (ssl == nullptr || SSL_version(ssl) == TLS1_1_VERSION) {
    ex->refused_tls_version = true;
    X509_STORE_CTX_set_error(store, X509_V_ERR_APPLICATION_VERIFICATION);
    return 0;
  }
  bool accepted = false;
  TSSLValidator::Shared().OnValidateServerCertificate(ex->curl, ex->descriptor,
                                                      X509_STORE_CTX_get0_cert(store), accepted);
  if (!accepted) X509_STORE_CTX_set_error(store, X509_V_ERR_APPLICATION_VERIFICATION);
  return accepted ? 1 : 0;
}

// Exactly TLS 1.0 and TLS 1.2. OpenSSL 3 refuses TLS 1.0 at its default
// security level, hence level 0. TLS 1.1 cannot simply be switched off: OpenSSL
// reads a gap in the enabled versions as the end of the range and would then
// offer TLS 1.0 alone. So 1.0 to 1.2 are offered and a server that picks 1.1 is
// refused once its choice is known (OnVerifyCertificate).
CURLcode OnSslContext(CURL*, void* ssl_ctx, void* user) {
  auto* ctx = static_cast<SSL_CTX*>(ssl_ctx);
  SSL_CTX_set_security_level(ctx, 0);
  SSL_CTX_set_min_proto_version(ctx, TLS1_VERSION);
  SSL_CTX_set_max_proto_version(ctx, TLS1_2_VERSION);
  SSL_CTX_set_options(ctx, SSL_OP_NO_SSLv2 | SSL_OP_NO_SSLv3 | SSL_OP_NO_TLSv1_3);
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
  SSL_CTX_set_cert_verify_callback(ctx, OnVerifyCertificate, user);
  return CURLE_OK;
}

void Check(CURLcode code, const char* what) {
  if (code != CURLE_OK) {
    throw Failure{std::string("Cannot set up the request (") + what +
                  "): " + curl_easy_strerror(code)};
  }
}

void Perform(Json& descriptor, TCustomHTTPResponse& response) {
  if (!descriptor.is_object()) throw Failure{"The request descriptor is not a JSON object"};

  // Defaults become part of the caller's descriptor.
  if (FindKey(descriptor, "method") == nullptr) descriptor["method"] = "POST";
  if (FindKey(descriptor, "headers") == nullptr) descriptor["headers"] = Json::object();
  if (FindKey(descriptor, "body") == nullptr) descriptor["body"] = Json::object();

  const Json* url = FindKey(descriptor, "url");
  if (url == nullptr || !url->is_string() || url->get_ref<const std::string&>().empty()) {
    throw Failure{"The request has no \"url\" text"};
  }
  const Json& method_json = *FindKey(descriptor, "method");
  if (!method_json.is_string() || !IsHeaderName(method_json.get<std::string>())) {
    throw Failure{"The request's \"method\" is not a method name"};
  }
  const std::string method = method_json.get<std::string>();
  // Copies: nothing below may change the caller's objects.
  const Json headers = *FindKey(descriptor, "headers");
  if (!headers.is_object()) throw Failure{"The request's \"headers\" is not a JSON object"};
  const Json body = *FindKey(descriptor, "body");
  if (!body.is_object()) throw Failure{"The request's \"body\" is not a JSON object"};

  const auto [connection_ms, response_ms] = ReadTimeouts(descriptor);

  // Request headers: ours first, the caller's replacing any of the same name.
  std::vector<std::pair<std::string, std::string>> header_lines = {
      {"Content-Type", "application/json"}, {"Accept", "application/json"}};
  for (auto it = headers.begin(); it != headers.end(); ++it) {
    if (!it.value().is_string()) {
      throw Failure{"The request header \"" + it.key() + "\" is not text"};
    }
    const std::string& value = it.value().get_ref<const std::string&>();
    if (value.empty()) continue;
    if (!IsHeaderName(it.key()) || !IsHeaderValue(value)) {
      throw Failure{"The request header \"" + it.key() + "\" is not a valid header"};
    }
    bool replaced = false;
    for (auto& line : header_lines) {
      if (json::KeyEquals(line.first, it.key())) {
        line = {it.key(), value};
        replaced = true;
        break;
      }
    }
    if (!replaced) header_lines.emplace_back(it.key(), value);
  }

  std::call_once(g_curl_once, [] { g_curl_init = curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (g_curl_init != CURLE_OK) {
    throw Failure{std::string("Cannot start the HTTP client: ") + curl_easy_strerror(g_curl_init)};
  }

  CurlEasy easy;
  if (easy.curl == nullptr) throw Failure{"Cannot create the HTTP client"};
  CURL* curl = easy.curl;
  Exchange ex;
  ex.curl = curl;
  ex.descriptor = &descriptor;
  ex.response_ms = response_ms;
  ex.wire = &response.wire;
  // Until the request goes out, the journal sees the headers it is meant to carry.
  response.wire.http_version = "HTTP/1.1";
  for (const auto& line : header_lines) response.wire.request_headers.push_back(line);
  char error[CURL_ERROR_SIZE] = {0};

  Check(curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error), "error buffer");
  Check(curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L), "signals");
  Check(curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https"), "protocols");
  // HTTP/1.1 only: an HTTP/2 answer carries no reason phrase, and the reason
  // phrase is what a refusal without a body is reported with.
  Check(curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)),
        "HTTP version");

  // Certificates: the shared validator decides (see OnSslContext), so curl's own
  // checks against the system's authorities are off.
  Check(curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 0L), "certificate check");
  Check(curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L), "host name check");
  Check(curl_easy_setopt(curl, CURLOPT_SSLVERSION,
                         static_cast<long>(CURL_SSLVERSION_TLSv1_0) |
                             static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_2)),
        "TLS versions");
  Check(curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, OnSslContext), "TLS set-up");
  Check(curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, &ex), "TLS set-up");

  Check(curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connection_ms)),
        "connection time-out");
  if (response_ms > 0) {
    // A hard stop in case the progress check is not reached in time.
    Check(curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS,
                           static_cast<long>(connection_ms + response_ms + 1000)),
          "response time-out");
  }
  Check(curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L), "progress");
  Check(curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress), "progress");
  Check(curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &ex), "progress");

  // Proxy: only with both a host and a port. Without one, none is used, not
  // even one named by the environment.
  const Json* proxy = FindKey(descriptor, "proxy");
  const Json* proxy_host = proxy != nullptr ? FindKey(*proxy, "host") : nullptr;
  const Json* proxy_port = proxy != nullptr ? FindKey(*proxy, "port") : nullptr;
  if (proxy != nullptr && !proxy->is_object() && !proxy->is_null()) {
    throw Failure{"The request's \"proxy\" is not a JSON object"};
  }
  if (proxy_host != nullptr && proxy_port != nullptr) {
    if (!proxy_host->is_string()) throw Failure{"The proxy \"host\" is not text"};
    if (!proxy_port->is_number_integer() || proxy_port->get<int64_t>() < 1 ||
        proxy_port->get<int64_t>() > 65535) {
      throw Failure{"The proxy \"port\" is not a port number"};
    }
    std::string user, password;
    if (const Json* u = FindKey(*proxy, "username")) {
      if (!u->is_string()) throw Failure{"The proxy \"username\" is not text"};
      user = u->get<std::string>();
    }
    if (const Json* p = FindKey(*proxy, "password")) {
      if (!p->is_string()) throw Failure{"The proxy \"password\" is not text"};
      password = p->get<std::string>();
    }
    Check(curl_easy_setopt(curl, CURLOPT_PROXY, proxy_host->get_ref<const std::string&>().c_str()),
          "proxy");
    Check(curl_easy_setopt(curl, CURLOPT_PROXYPORT, static_cast<long>(proxy_port->get<int64_t>())),
          "proxy");
    if (!user.empty() || !password.empty()) {
      Check(curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, user.c_str()), "proxy");
      Check(curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, password.c_str()), "proxy");
    }
  } else {
    Check(curl_easy_setopt(curl, CURLOPT_PROXY, ""), "proxy");
  }

  CurlSlist header_list;
  for (const auto& [name, value] : header_lines) {
    std::string line = name;
    line.append(": ").append(value);
    if (!header_list.Append(line)) throw Failure{"Out of memory"};
  }
  // No "Expect: 100-continue" round trip before larger bodies.
  if (!header_list.Append("Expect:")) throw Failure{"Out of memory"};
  Check(curl_easy_setopt(curl, CURLOPT_HTTPHEADER, header_list.list), "headers");

  if (method == "POST") {
    const std::string text = BodyText(body);
    Check(curl_easy_setopt(curl, CURLOPT_URL, url->get_ref<const std::string&>().c_str()), "url");
    Check(curl_easy_setopt(curl, CURLOPT_POST, 1L), "method");
    Check(curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(text.size())),
          "content");
    Check(curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, text.c_str()), "content");
    response.wire.request_body = text;
  } else {
    // Any other method carries the body's members in the query and no content.
    CurlUrl parsed;
    if (parsed.url == nullptr) throw Failure{"Out of memory"};
    CURLUcode uc =
        curl_url_set(parsed.url, CURLUPART_URL, url->get_ref<const std::string&>().c_str(), 0);
    if (uc != CURLUE_OK) throw Failure{std::string("Malformed URL: ") + curl_url_strerror(uc)};
    for (auto it = body.begin(); it != body.end(); ++it) {
      const std::string value = ParameterText(it.value());
      char* name_enc = curl_easy_escape(curl, it.key().c_str(), static_cast<int>(it.key().size()));
      char* value_enc = curl_easy_escape(curl, value.c_str(), static_cast<int>(value.size()));
      std::string pair;
      if (name_enc != nullptr && value_enc != nullptr) {
        pair = std::string(name_enc) + "=" + value_enc;
      }
      curl_free(name_enc);
      curl_free(value_enc);
      if (pair.empty()) throw Failure{"Out of memory"};
      uc = curl_url_set(parsed.url, CURLUPART_QUERY, pair.c_str(), CURLU_APPENDQUERY);
      if (uc != CURLUE_OK) throw Failure{std::string("Malformed URL: ") + curl_url_strerror(uc)};
    }
    char* full = nullptr;
    uc = curl_url_get(parsed.url, CURLUPART_URL, &full, 0);
    if (uc != CURLUE_OK) throw Failure{std::string("Malformed URL: ") + curl_url_strerror(uc)};
    CURLcode set = curl_easy_setopt(curl, CURLOPT_URL, full);
    curl_free(full);
    Check(set, "url");
    Check(curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L), "method");
    if (method == "HEAD") {
      Check(curl_easy_setopt(curl, CURLOPT_NOBODY, 1L), "method");
    } else if (method != "GET") {
      Check(curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str()), "method");
    }
  }

  Check(curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody), "response");
  Check(curl_easy_setopt(curl, CURLOPT_WRITEDATA, &ex), "response");
  Check(curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader), "response");
  Check(curl_easy_setopt(curl, CURLOPT_HEADERDATA, &ex), "response");

  Check(curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, OnDebug), "journal");
  Check(curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &ex), "journal");
  Check(curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L), "journal");

  ex.started = std::chrono::steady_clock::now();
  CURLcode rc = curl_easy_perform(curl);
  NoteTimes(curl, response.wire.times);
  if (rc != CURLE_OK) {
    if (ex.response_timed_out) {
      throw Failure{"Operation timed out: no response within " + std::to_string(response_ms) +
                    " milliseconds"};
    }
    if (ex.body_too_large) throw Failure{"The response is too large"};
    if (ex.refused_tls_version) {
      throw Failure{"The server offers TLS 1.1, which is not allowed (TLS 1.0 or 1.2 only)"};
    }
    throw Failure{error[0] != '\0' ? std::string(error) : std::string(curl_easy_strerror(rc))};
  }
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  if (status <= 0) throw Failure{"No HTTP response was received"};

  response.status_code = static_cast<int32_t>(status);
  response.status_text = std::move(ex.reason);
  response.response_body = AsUtf8(std::move(ex.body));
}

}  // namespace

THttpTimeouts ReadTimeouts(const Json& descriptor) {
  return {TimeoutMs(json::FindKey(descriptor, "ConnectionTimeout"), kDefaultConnectionMs,
                    "ConnectionTimeout"),
          TimeoutMs(json::FindKey(descriptor, "ResponseTimeout"), kDefaultResponseMs,
                    "ResponseTimeout")};
}

void ExecuteHTTPRequest(Json& descriptor, TCustomHTTPResponse& response) {
  try {
    Perform(descriptor, response);
  } catch (const Failure& f) {
    response.status_code = 0;
    response.status_text = f.message;
  } catch (const std::exception& e) {
    response.status_code = 0;
    response.status_text = e.what();
  } catch (...) {
    response.status_code = 0;
    response.status_text = "The request failed";
  }
}

}  // namespace fiscora
