/*
 * Tests ExecuteHTTPRequest and ReadTimeouts against local peers: an httplib server whose handlers
 * note what they receive, a raw server that replies with fixed bytes and keeps the requests it
 * got, and sockets set up to refuse or stall connections. Each test builds a JSON descriptor (url,
 * method, body, headers, timeouts, proxy), with member names found ignoring case. It runs the
 * descriptor and checks the TCustomHTTPResponse: status code and reason as sent, a body made valid
 * UTF-8, and a wire report for the call journal. In the failures tested, the result is status 0
 * with the reason in status_text and no exception. The descriptor is taken by reference and gets
 * its missing defaults written in.
 */
#include "api/http_runner.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "support/loopback.h"
#include "support/test_certificate.h"

using fiscora::ExecuteHTTPRequest;
using fiscora::Json;
using fiscora::TCustomHTTPResponse;

namespace {

using fiscora::testing::TLoopbackServer;
using fiscora::testing::TRawServer;
using fiscora::testing::TTestCertificate;

// The last request an httplib handler saw.
struct Seen {
  std::mutex m;
  std::string method, body, content_type, accept, target;
  httplib::Headers headers;
  httplib::Params params;
  // Locks because the handler runs on the server's thread.
  void Record(const httplib::Request& req) {
    std::lock_guard lock(m);
    method = req.method;
    body = req.body;
    content_type = req.get_header_value("Content-Type");
    accept = req.get_header_value("Accept");
    target = req.target;
    headers = req.headers;
    params = req.params;
  }
};

// Takes the descriptor by value, so the caller's copy is not completed with defaults.
TCustomHTTPResponse Call(Json descriptor) {
  TCustomHTTPResponse r;
  ExecuteHTTPRequest(descriptor, r);
  return r;
}

TEST(HttpRunner, PostCompletesTheDescriptorAndSendsJson) {
  Seen seen;
  TLoopbackServer<httplib::Server> srv;
  srv.server.Post("/Ping", [&](const httplib::Request& req, httplib::Response& res) {
    seen.Record(req);
    res.set_content(R"({"response_code":0})", "application/json");
  });
  ASSERT_TRUE(srv.Start());

  // A fractional number and non-ASCII text check how the body is serialized on the wire.
  Json d = {{"url", srv.Url("/Ping")}, {"body", {{"pin", "1234"}, {"n", 1.5}, {"name", "Әсел"}}}};
  TCustomHTTPResponse r;
  ExecuteHTTPRequest(d, r);
  EXPECT_EQ(r.status_code, 200);
  EXPECT_EQ(r.status_text, "OK");
  EXPECT_EQ(r.response_body, R"({"response_code":0})");
  EXPECT_EQ(seen.method, "POST");
  EXPECT_EQ(seen.content_type, "application/json");
  EXPECT_EQ(seen.accept, "application/json");
  // Compact, and pure ASCII on the wire.
  EXPECT_EQ(seen.body, R"({"pin":"1234","n":1.5,"name":"\u04d8\u0441\u0435\u043b"})");
  // The defaults are now part of the caller's descriptor; the body is unchanged.
  EXPECT_EQ(d["method"], "POST");
  EXPECT_EQ(d["headers"], Json::object());
  EXPECT_EQ(d["body"]["pin"], "1234");

  // Neither body nor method: a POST of "{}".
  Json bare = {{"url", srv.Url("/Ping")}};
  // The same response object is reused; the call overwrites status and body.
  ExecuteHTTPRequest(bare, r);
  EXPECT_EQ(r.status_code, 200);
  EXPECT_EQ(seen.method, "POST");
  EXPECT_EQ(seen.body, "{}");
  EXPECT_EQ(bare["body"], Json::object());
}

TEST(HttpRunner, HeadersAreFoundIgnoringCaseAndEmptyOnesAreNotSent) {
  Seen seen;
  TLoopbackServer<httplib::Server> srv;
  srv.server.Post("/h", [&](const httplib::Request& req, httplib::Response& res) {
    seen.Record(req);
    res.set_content("{}", "application/json");
  });
  ASSERT_TRUE(srv.Start());

  // Uppercase "URL" and "Headers" must be recognized. The empty header is dropped, and the others
  // are sent.
  Json d = {{"URL", srv.Url("/h")},
            {"Headers", {{"Authorization", "Bearer kwyr"}, {"X-Empty", ""}, {"X-Two", "2"}}}};
  TCustomHTTPResponse r;
  ExecuteHTTPRequest(d, r);
  ASSERT_EQ(r.status_code, 200) << r.status_text;
  ASSERT_EQ(seen.headers.count("Authorization"), 1u);
  EXPECT_EQ(seen.headers.find("Authorization")->second, "Bearer kwyr");
  EXPECT_EQ(seen.headers.count("X-Two"), 1u);
  EXPECT_EQ(seen.headers.count("X-Empty"), 0u);
  // "Headers" counted as the headers member: no second, empty one was added.
  EXPECT_FALSE(d.contains("headers"));
  EXPECT_EQ(d["method"], "POST");
}

TEST(HttpRunner, ErrorStatusesComeBackWithReasonAndBody) {
  TLoopbackServer<httplib::Server> srv;
  srv.server.Post("/Forbidden", [](const httplib::Request&, httplib::Response& res) {
    res.status = 403;
    res.set_content(R"({"response_code":7,"response_data":"PIN"})", "application/json");
  });
  srv.server.Post("/Oops", [](const httplib::Request&, httplib::Response& res) {
    res.status = 500;
    res.set_content("failure", "text/plain");
  });
  ASSERT_TRUE(srv.Start());
  // The reason text comes from the server's status line.
  TCustomHTTPResponse r = Call({{"url", srv.Url("/Forbidden")}});
  EXPECT_EQ(r.status_code, 403);
  EXPECT_EQ(r.status_text, "Forbidden");
  EXPECT_EQ(r.response_body, R"({"response_code":7,"response_data":"PIN"})");
  r = Call({{"url", srv.Url("/Oops")}});
  EXPECT_EQ(r.status_code, 500);
  EXPECT_EQ(r.status_text, "Internal Server Error");
  EXPECT_EQ(r.response_body, "failure");
}

TEST(HttpRunner, StatusLinesAreReadAsSent) {
  struct Case {
    std::string status_line;
    int code;
    std::string reason;
  };
  // Covers a non-ASCII reason, a reason with spaces, and no reason at all, which gives an empty
  // status_text.
  const Case cases[] = {
      {"HTTP/1.1 200 Всё хорошо", 200, "Всё хорошо"},
      {"HTTP/1.1 201 Created Here", 201, "Created Here"},
      {"HTTP/1.1 204", 204, ""},
  };
  for (const Case& c : cases) {
    // The raw server sends exactly this status line, with an empty body, and closes.
    TRawServer raw(c.status_line + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    TCustomHTTPResponse r = Call({{"url", raw.Url("/x")}});
    EXPECT_EQ(r.status_code, c.code) << c.status_line << ": " << r.status_text;
    EXPECT_EQ(r.status_text, c.reason) << c.status_line;
  }
}

TEST(HttpRunner, BodyIsUtf8WhateverTheDeclaredCharset) {
  TLoopbackServer<httplib::Server> srv;
  srv.server.Post("/cyr", [](const httplib::Request&, httplib::Response& res) {
    // The bytes are UTF-8 despite the declared windows-1251, and they come back unchanged, so the
    // declared charset is not used to decode.
    res.set_content("{\"name\":\"Касса №1\"}", "application/json; charset=windows-1251");
  });
  srv.server.Post("/bad", [](const httplib::Request&, httplib::Response& res) {
    // A stray byte, a cut sequence at the end.
    res.set_content(std::string("a\xFF"
                                "b\xD0"),
                    "text/plain; charset=utf-8");
  });
  srv.server.Post("/bom", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("\xEF\xBB\xBF{\"response_code\":0}", "application/json");
  });
  ASSERT_TRUE(srv.Start());
  // A leading UTF-8 byte-order mark is removed.
  EXPECT_EQ(Call({{"url", srv.Url("/bom")}}).response_body, "{\"response_code\":0}");
  EXPECT_EQ(Call({{"url", srv.Url("/cyr")}}).response_body, "{\"name\":\"Касса №1\"}");
  // Each invalid byte, the stray 0xFF and the lead byte cut off at the end, becomes U+FFFD,
  // encoded EF BF BD.
  EXPECT_EQ(Call({{"url", srv.Url("/bad")}}).response_body,
            "a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD");
}

TEST(HttpRunner, OtherMethodsSendTheBodyAsQueryParameters) {
  Seen seen;
  TLoopbackServer<httplib::Server> srv;
  srv.server.Get("/GetKKMList", [&](const httplib::Request& req, httplib::Response& res) {
    seen.Record(req);
    res.set_content("[]", "application/json");
  });
  ASSERT_TRUE(srv.Start());
  // The URL already has a query, so body members are appended after it with '&'. Values are
  // percent-encoded, with a space as %20.
  Json d = {{"url", srv.Url("/GetKKMList?x=1")},
            {"method", "GET"},
            {"body", {{"pin", "1234"}, {"n", 5}, {"ok", true}, {"s", "a b&c=d"}}}};
  TCustomHTTPResponse r = Call(d);
  ASSERT_EQ(r.status_code, 200) << r.status_text;
  EXPECT_EQ(seen.method, "GET");
  EXPECT_EQ(seen.body, "");
  // The prefix stops at "%3", so the check accepts either case of the last hex digit of the
  // encoded '='.
  EXPECT_EQ(seen.target.rfind("/GetKKMList?x=1&pin=1234&n=5&ok=true&s=a%20b%26c%3", 0), 0u)
      << seen.target;
  ASSERT_EQ(seen.params.count("s"), 1u);
  EXPECT_EQ(seen.params.find("s")->second, "a b&c=d");

  // Only "POST" exactly takes the JSON road: "post" is sent as it is, with a query.
  TRawServer raw("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
  // A lowercase method goes the query road: no JSON body and no Content-Length.
  r = Call({{"url", raw.Url("/Ping")}, {"method", "post"}, {"body", {{"pin", "1234"}}}});
  EXPECT_EQ(r.status_code, 200) << r.status_text;
  EXPECT_EQ(r.response_body, "ok");
  auto requests = raw.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].rfind("post /Ping?pin=1234 HTTP/1.1\r\n", 0), 0u) << requests[0];
  EXPECT_EQ(requests[0].find("Content-Length"), std::string::npos) << requests[0];
  EXPECT_EQ(requests[0].substr(requests[0].size() - 4), "\r\n\r\n");  // no content
}

TEST(HttpRunner, RefusedConnectionIsStatusZeroWithAMessage) {
  // A port that was just free and has nobody listening.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  Json d = {{"url", "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/Ping"}};
  TCustomHTTPResponse r;
  // Preset, to show that a failed connection leaves the body alone.
  r.response_body = "untouched";
  ExecuteHTTPRequest(d, r);
  EXPECT_EQ(r.status_code, 0);
  // "onnect" matches both "Connect" and "connect".
  EXPECT_NE(r.status_text.find("onnect"), std::string::npos) << r.status_text;
  EXPECT_EQ(r.response_body, "untouched");
}

TEST(HttpRunner, TimeoutsAreGivenInSecondsWithTenAndTwentyByDefault) {
  struct Case {
    Json descriptor;
    int64_t connection_ms, response_ms;
  };
  // Defaults are 10 s and 20 s. Names match in any case, seconds may be fractional (0.5 gives 500
  // ms), and 0 is kept as 0 rather than the default.
  const Case cases[] = {
      {Json::object(), 10000, 20000},
      {{{"ConnectionTimeout", 3}}, 3000, 20000},
      {{{"responsetimeout", 0.5}, {"CONNECTIONTIMEOUT", 1}}, 1000, 500},
      {{{"ResponseTimeout", 0}}, 10000, 0},
  };
  for (const Case& c : cases) {
    const fiscora::THttpTimeouts t = fiscora::ReadTimeouts(c.descriptor);
    EXPECT_EQ(t.connection_ms, c.connection_ms) << c.descriptor;
    EXPECT_EQ(t.response_ms, c.response_ms) << c.descriptor;
  }
  for (const Json& bad : {Json{{"ResponseTimeout", "5"}}, Json{{"ConnectionTimeout", -1}},
                          Json{{"ConnectionTimeout", 86401}}})
    EXPECT_THROW(fiscora::ReadTimeouts(bad), std::invalid_argument) << bad;
}

TEST(HttpRunner, SlowResponseTimesOut) {
  // The answer is held back until the exchange has given up.
  std::promise<void> gave_up;
  std::shared_future<void> released = gave_up.get_future().share();
  TLoopbackServer<httplib::Server> srv;
  srv.server.Post("/slow", [released](const httplib::Request&, httplib::Response& res) {
    // Holds the reply for up to ten seconds, well past the one-second response timeout. Releasing
    // it after Call lets the server stop promptly.
    released.wait_for(std::chrono::seconds(10));
    res.set_content("late", "text/plain");
  });
  ASSERT_TRUE(srv.Start());
  TCustomHTTPResponse r = Call({{"url", srv.Url("/slow")}, {"ResponseTimeout", 1}});
  gave_up.set_value();
  EXPECT_EQ(r.status_code, 0);
  // The message states the limit in milliseconds: 1 s becomes 1000.
  EXPECT_EQ(r.status_text, "Operation timed out: no response within 1000 milliseconds");
  EXPECT_EQ(r.response_body, "");
}

TEST(HttpRunner, AConnectionThatIsNeverAnsweredTimesOut) {
  // A listener that never accepts, its queue filled: further connection
  // attempts get no answer at all, as with an unreachable host.
  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(listener, 0), 0);
  socklen_t len = sizeof addr;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
  std::vector<int> fillers;
  for (int i = 0; i < 4; ++i) {
    // Non-blocking, so each connect returns at once instead of waiting on the full queue.
    int f = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ::connect(f, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    fillers.push_back(f);
  }
  // Once the first of them is connected, the queue is full.
  pollfd first{fillers[0], POLLOUT, 0};
  // Waits up to two seconds for the first attempt to become writable, that is, connected.
  ASSERT_EQ(::poll(&first, 1, 2000), 1);
  const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/Ping";
  // A short connection timeout and a long response timeout, so the failure can only come from
  // connecting.
  TCustomHTTPResponse r = Call({{"url", url}, {"ConnectionTimeout", 1}, {"ResponseTimeout", 30}});
  for (int f : fillers) ::close(f);
  ::close(listener);
  EXPECT_EQ(r.status_code, 0);
  EXPECT_NE(r.status_text.find("Failed to connect"), std::string::npos) << r.status_text;
  EXPECT_NE(r.status_text.find("Timeout was reached"), std::string::npos) << r.status_text;
}

// Each malformed descriptor must fail with status 0 and a message naming the bad member. The body
// stays untouched, and the counter shows the server was never reached.
TEST(HttpRunner, MalformedMembersFailBeforeAnythingIsSent) {
  std::atomic<int> hits{0};
  TLoopbackServer<httplib::Server> srv;
  srv.server.Post("/x", [&](const httplib::Request&, httplib::Response& res) {
    ++hits;
    res.set_content("{}", "application/json");
  });
  srv.server.Get("/x", [&](const httplib::Request&, httplib::Response& res) {
    ++hits;
    res.set_content("{}", "application/json");
  });
  ASSERT_TRUE(srv.Start());
  const std::string url = srv.Url("/x");
  struct Case {
    Json descriptor;
    std::string message_part;
  };
  // Non-object descriptor, missing or non-string url, badly typed timeouts, body neither object
  // nor absent, headers not an object of strings, CR LF in a value, a space in a name, a method
  // with a space, a proxy port as a string or above 65535, a numeric proxy host, and a URL that
  // cannot be parsed.
  const std::vector<Case> cases = {
      {Json::array({url}), "not a JSON object"},
      {{{"body", Json::object()}}, "\"url\""},
      {{{"url", 5}}, "\"url\""},
      {{{"url", url}, {"ConnectionTimeout", "3"}}, "ConnectionTimeout"},
      {{{"url", url}, {"responsetimeout", -1}}, "ResponseTimeout"},
      {{{"url", url}, {"body", Json::array()}}, "\"body\""},
      {{{"url", url}, {"body", "pin=1"}}, "\"body\""},
      {{{"url", url}, {"headers", "Authorization: x"}}, "\"headers\""},
      {{{"url", url}, {"headers", {{"X-Num", 1}}}}, "X-Num"},
      {{{"url", url}, {"headers", {{"X-Evil", "a\r\nInjected: 1"}}}}, "X-Evil"},
      {{{"url", url}, {"headers", {{"Bad Name", "a"}}}}, "Bad Name"},
      {{{"url", url}, {"method", 1}}, "\"method\""},
      {{{"url", url}, {"method", "GE T"}}, "\"method\""},
      {{{"url", url}, {"proxy", {{"host", "127.0.0.1"}, {"port", "8080"}}}}, "\"port\""},
      {{{"url", url}, {"proxy", {{"host", "127.0.0.1"}, {"port", 70000}}}}, "\"port\""},
      {{{"url", url}, {"proxy", {{"host", 1}, {"port", 80}}}}, "\"host\""},
      {{{"url", "not a url"}, {"method", "GET"}}, "URL"},
  };
  for (const Case& c : cases) {
    TCustomHTTPResponse r;
    r.response_body = "untouched";
    Json d = c.descriptor;
    ExecuteHTTPRequest(d, r);
    EXPECT_EQ(r.status_code, 0) << c.descriptor.dump();
    EXPECT_NE(r.status_text.find(c.message_part), std::string::npos)
        << c.descriptor.dump() << " -> " << r.status_text;
    EXPECT_EQ(r.response_body, "untouched") << c.descriptor.dump();
  }
  EXPECT_EQ(hits.load(), 0);
  // Well-formed optional members still work against the same server.
  TCustomHTTPResponse ok = Call({{"url", url},
                                 {"connectiontimeout", 3},
                                 {"ResponseTimeout", 5},
                                 {"proxy", {{"host", "127.0.0.1"}}}});  // no port: ignored
  EXPECT_EQ(ok.status_code, 200) << ok.status_text;
  EXPECT_EQ(hits.load(), 1);
}

TEST(HttpRunner, ProxyIsUsedWithHostAndPortAndCredentials) {
  // The raw server plays the proxy, and its canned reply is the only one the call can get.
  TRawServer proxy("HTTP/1.1 200 OK\r\nContent-Length: 7\r\nConnection: close\r\n\r\nproxied");
  TCustomHTTPResponse r = Call({{"url", "http://fiscora.invalid:8080/Ping"},
                                {"Proxy",
                                 {{"Host", "127.0.0.1"},
                                  {"PORT", proxy.port},
                                  {"username", "user"},
                                  {"password", "secret"}}}});
  EXPECT_EQ(r.status_code, 200) << r.status_text;
  EXPECT_EQ(r.response_body, "proxied");
  auto requests = proxy.Requests();
  ASSERT_EQ(requests.size(), 1u);
  // Through a proxy, the request line carries the absolute URL.
  EXPECT_EQ(requests[0].rfind("POST http://fiscora.invalid:8080/Ping HTTP/1.1\r\n", 0), 0u)
      << requests[0];
  // user:secret
  EXPECT_NE(requests[0].find("Proxy-Authorization: Basic dXNlcjpzZWNyZXQ=\r\n"), std::string::npos)
      << requests[0];
}

// A key and a self-signed certificate that expired yesterday, for another host.
TEST(HttpRunner, HttpsAcceptsAnyCertificateOverTls10And12Only) {
  // The server in each case is limited to a single protocol version. TLS 1.0 and 1.2 must succeed
  // despite the certificate; 1.1 and 1.3 must fail with a message naming the version problem.
  TTestCertificate tc;
  ASSERT_NE(tc.key, nullptr);
  struct Case {
    int version;
    const char* name;
    bool works;
    const char* message_part;
  };
  const Case cases[] = {{TLS1_VERSION, "TLS 1.0", true, ""},
                        {TLS1_1_VERSION, "TLS 1.1", false, "TLS 1.1"},
                        {TLS1_2_VERSION, "TLS 1.2", true, ""},
                        {TLS1_3_VERSION, "TLS 1.3", false, "version"}};
  for (const Case& c : cases) {
    TLoopbackServer<httplib::SSLServer> srv(tc.cert, tc.key);
    ASSERT_TRUE(srv.server.is_valid());
    SSL_CTX* ctx = srv.server.ssl_context();
    // The server offers only this one version.
    SSL_CTX_set_security_level(ctx, 0);
    SSL_CTX_set_cipher_list(ctx, "DEFAULT:@SECLEVEL=0");
    SSL_CTX_set_min_proto_version(ctx, c.version);
    SSL_CTX_set_max_proto_version(ctx, c.version);
    srv.server.Post("/Ping", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"({"response_code":0})", "application/json");
    });
    ASSERT_TRUE(srv.Start());
    TCustomHTTPResponse r = Call({{"url", srv.Url("/Ping", "https")}});
    if (c.works) {
      EXPECT_EQ(r.status_code, 200) << c.name << ": " << r.status_text;
      EXPECT_EQ(r.response_body, R"({"response_code":0})") << c.name;
    } else {
      EXPECT_EQ(r.status_code, 0) << c.name;
      EXPECT_NE(r.status_text.find(c.message_part), std::string::npos)
          << c.name << ": " << r.status_text;
      EXPECT_EQ(r.response_body, "") << c.name;
    }
  }
}

// The protocols a TLS client offers through ALPN, as a server sees them.
int RecordAlpnOffer(SSL*, const unsigned char** out, unsigned char* outlen, const unsigned char* in,
                    unsigned int inlen, void* arg) {
  // ALPN data is a sequence of names, each preceded by a one-byte length. Both loops stop at a
  // length that would run past inlen; for example, 8 followed by "http/1.1" is one name.
  auto* offered = static_cast<std::vector<std::string>*>(arg);
  for (unsigned int i = 0; i < inlen && i + 1 + in[i] <= inlen; i += 1u + in[i]) {
    offered->emplace_back(reinterpret_cast<const char*>(in + i + 1), in[i]);
  }
  for (unsigned int i = 0; i < inlen && i + 1 + in[i] <= inlen; i += 1u + in[i]) {
    // Selects http/1.1 if it was offered. Otherwise NOACK, so no protocol is chosen.
    if (std::string(reinterpret_cast<const char*>(in + i + 1), in[i]) == "http/1.1") {
      *out = in + i + 1;
      *outlen = in[i];
      return SSL_TLSEXT_ERR_OK;
    }
  }
  return SSL_TLSEXT_ERR_NOACK;
}

TEST(HttpRunner, HttpsIsHttp11SoTheReasonPhraseArrives) {
  TTestCertificate tc;
  ASSERT_NE(tc.key, nullptr);
  std::vector<std::string> offered;
  TLoopbackServer<httplib::SSLServer> srv(tc.cert, tc.key);
  ASSERT_TRUE(srv.server.is_valid());
  SSL_CTX_set_alpn_select_cb(srv.server.ssl_context(), RecordAlpnOffer, &offered);
  // An empty 404, so the reason phrase is the only text the response carries.
  srv.server.Post("/GetOFDList",
                  [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
  ASSERT_TRUE(srv.Start());
  TCustomHTTPResponse r = Call({{"url", srv.Url("/GetOFDList", "https")}});
  EXPECT_EQ(r.status_code, 404) << r.status_text;
  EXPECT_EQ(r.status_text, "Not Found");
  // A server that speaks HTTP/2 is never offered it: HTTP/2 has no reason phrase.
  for (const std::string& p : offered) EXPECT_NE(p, "h2");
}

TEST(HttpRunner, ManyThreadsAtOnce) {
  TLoopbackServer<httplib::Server> srv;
  // Eight server threads against 12 client threads of 4 calls each. The 20 ms sleep makes the 48
  // calls overlap.
  srv.server.new_task_queue = [] { return new httplib::ThreadPool(8); };
  srv.server.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    res.set_content(req.body, "application/json");
  });
  ASSERT_TRUE(srv.Start());
  constexpr int kThreads = 12;
  constexpr int kCalls = 4;
  std::atomic<int> good{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kCalls; ++i) {
        Json body = {{"thread", t}, {"call", i}};
        TCustomHTTPResponse r = Call({{"url", srv.Url("/echo")}, {"body", body}});
        // The echo must equal the compact dump of the body sent, so it is a byte-for-byte match.
        if (r.status_code == 200 && r.response_body == body.dump()) ++good;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(good.load(), kThreads * kCalls);
}

// What went over the wire, for the call journal: the request's head as sent, its
// body, the answer's headers and the moments of the exchange; for a request that
// never left, the headers it was to carry.
TEST(HttpRunner, TheWireIsReportedAsSentAndReceived) {
  // The X-Two value has an extra leading space and a colon inside, to test how header values are
  // split and trimmed.
  const std::string reply =
      "HTTP/1.1 201 Created\r\nContent-Type: application/json\r\nX-Two:  a: b\r\n"
      "Content-Length: 2\r\nConnection: close\r\n\r\n{}";
  TRawServer raw(reply);
  TCustomHTTPResponse r = Call({{"url", raw.Url("/SaveKKM")},
                                {"body", {{"pin", "1234"}, {"name", "Әсел"}}},
                                {"Headers", {{"Authorization", "Bearer kwyr"}}}});
  ASSERT_EQ(r.status_code, 201) << r.status_text;
  const std::vector<std::string> requests = raw.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const std::string& sent = requests[0];
  // The head ends after the blank line; the + 4 skips the final CR LF CR LF.
  const size_t head = sent.find("\r\n\r\n") + 4;

  const fiscora::THttpWire& wire = r.wire;
  EXPECT_TRUE(wire.sent);
  EXPECT_EQ(wire.http_version, "HTTP/1.1");
  EXPECT_EQ(wire.request_head_size, static_cast<int64_t>(head));
  std::string lines = "POST /SaveKKM HTTP/1.1\r\n";
  for (const auto& [name, value] : wire.request_headers) lines += name + ": " + value + "\r\n";
  // The request line plus the reported headers, in order, must rebuild the received head byte for
  // byte.
  EXPECT_EQ(lines + "\r\n", sent.substr(0, head));
  EXPECT_EQ(wire.request_body, sent.substr(head));
  EXPECT_EQ(wire.request_body, R"({"pin":"1234","name":"\u04d8\u0441\u0435\u043b"})");

  EXPECT_EQ(wire.response_http_version, "HTTP/1.1");
  EXPECT_EQ(wire.response_headers, (fiscora::THttpHeaders{{"Content-Type", "application/json"},
                                                          {"X-Two", "a: b"},
                                                          {"Content-Length", "2"},
                                                          {"Connection", "close"}}));
  // The whole reply except the two body bytes "{}".
  EXPECT_EQ(wire.response_head_size, static_cast<int64_t>(reply.size() - 2));
  const fiscora::TExchangeTimes& t = wire.times;
  EXPECT_TRUE(t.measured);
  EXPECT_GT(t.connected, 0);
  // The moments must be non-decreasing through the exchange.
  EXPECT_LE(t.dns_done, t.connected);
  EXPECT_LE(t.connected, t.request_sent);
  EXPECT_LE(t.request_sent, t.first_byte);
  EXPECT_LE(t.first_byte, t.total);

  // Nobody listens: nothing was sent, and the headers are those it was to carry.
  r = Call({{"url", "http://127.0.0.1:" + std::to_string(fiscora::testing::UnusedPort()) + "/Ping"},
            {"Headers", {{"Authorization", "Bearer kwyr"}}}});
  ASSERT_EQ(r.status_code, 0);
  EXPECT_FALSE(r.wire.sent);
  // The default Content-Type and Accept come before the caller's header.
  EXPECT_EQ(r.wire.request_headers, (fiscora::THttpHeaders{{"Content-Type", "application/json"},
                                                           {"Accept", "application/json"},
                                                           {"Authorization", "Bearer kwyr"}}));
  EXPECT_EQ(r.wire.request_body, "{}");
  // Timing is still measured for a call that never connected.
  EXPECT_TRUE(r.wire.times.measured);
  EXPECT_GT(r.wire.times.total, 0);
  EXPECT_TRUE(r.wire.response_headers.empty());
}

}  // namespace
