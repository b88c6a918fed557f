/*
 * Runs SimService behind the cpp-httplib HTTP server and, unless its port is 0, an HTTPS server
 * with a self-signed certificate, after ParseOptions has turned the command line into
 * ServerOptions. Start opens the service, gives both servers the same handlers and limits, binds
 * them, starts one accept thread each and waits until both accept; Stop stops both and joins their
 * threads. Every request goes through one answer step: an optional latency, the wrong-PIN
 * throttle, then SimService::Handle under a semaphore that bounds how many calls run at once. Impl
 * owns the limits, throttle, certificate and servers that the handlers and connections refer to.
 */
#include "sim_server.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <sys/socket.h>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <chrono>
#include <cstdlib>
#include <semaphore>
#include <thread>

#include "model/fiscora_types.h"
#include "model/json_text.h"
#include "sim_cert.h"
#include "sim_connection.h"
#include "sim_pin_throttle.h"

namespace fiscora::sim {

std::string UsageText() {
  return "Usage: fiscora-sim [--host 127.0.0.1] [--port 8080] [--https-port 8443]\n"
         "                   [--admin-pin 1234] [--data FILE] [--latency-ms N]\n"
         "                   [--wrong-pin-delay-ms 1000] [--allow-non-loopback]\n"
         "  --port 0 picks a free port; --https-port 0 disables HTTPS.\n"
         "  --data FILE keeps the service's state in FILE across restarts.\n"
         "  --latency-ms N delays every answer by N milliseconds.\n"
         "  --wrong-pin-delay-ms N: after 5 wrong PINs from one address, each further\n"
         "    call from it waits N milliseconds (0: never).\n";
}

namespace {
// Parses the whole text as a decimal number. An empty text, trailing characters ("80x"), a value
// strtol cannot hold (errno set) or one outside [min, max] all give false and leave `out`
// untouched.
bool ParseInt(const std::string& text, int min, int max, int& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < min || v > max) return false;
  out = static_cast<int>(v);
  return true;
}
}  // namespace

// Walks argv from index 1, and a later option overwrites an earlier one. A value comes either
// after '=' in the same argument ("--port=0") or from the next argument, so "--data=" sets an
// empty file name, which keeps the state in memory only. Returns false on the first bad option
// with `error` set, or on --help with `help` set and `error` untouched.
bool ParseOptions(int argc, char** argv, ServerOptions& o, std::string& error, bool& help) {
  help = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::string value;
    bool has_value = false;
    // Only an argument starting with "--" is split at its first '='; "-h=x" stays whole and is
    // reported as an unknown option.
    if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
      has_value = true;
    }
    auto take = [&](std::string& out) {
      if (has_value) {
        out = value;
        return true;
      }
      // The value is the next argument; taking it advances the loop index, so it is not read again
      // as an option.
      if (i + 1 >= argc) {
        error = arg + " needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    std::string v;
    if (arg == "--help" || arg == "-h") {
      help = true;
      return false;
    } else if (arg == "--allow-non-loopback") {
      o.allow_non_loopback = true;
    } else if (arg == "--host") {
      if (!take(o.host)) return false;
      if (o.host.empty()) {
        error = "--host must not be empty";
        return false;
      }
    } else if (arg == "--port" || arg == "--https-port" || arg == "--latency-ms" ||
               arg == "--wrong-pin-delay-ms") {
      if (!take(v)) return false;
      int n = 0;
      // Upper bounds are 600000 ms for latency, 60000 ms for the wrong-PIN delay and 65535 for
      // ports. All start at 0, which for --https-port turns HTTPS off in Start.
      const int max = arg == "--latency-ms"           ? 600000
                      : arg == "--wrong-pin-delay-ms" ? 60000
                                                      : 65535;
      if (!ParseInt(v, 0, max, n)) {
        error = arg;
        error.append(": not a number from 0 to ")
            .append(std::to_string(max))
            .append(": ")
            .append(v);
        return false;
      }
      (arg == "--port"         ? o.port
       : arg == "--https-port" ? o.https_port
       : arg == "--latency-ms" ? o.latency_ms
                               : o.wrong_pin_delay_ms) = n;
    } else if (arg == "--admin-pin") {
      if (!take(o.admin_pin)) return false;
      if (o.admin_pin.empty()) {
        error = "--admin-pin must not be empty";
        return false;
      }
    } else if (arg == "--data") {
      if (!take(o.data_file)) return false;
    } else {
      error = "unknown option: " + arg;
      return false;
    }
  }
  return true;
}

bool IsLoopbackHost(const std::string& host) {
  if (host == "localhost" || host == "::1") return true;
  in_addr addr{};
  if (inet_pton(AF_INET, host.c_str(), &addr) == 1) {
    return (ntohl(addr.s_addr) >> 24) == 127;
  }
  return false;
}

namespace {

// A large request (a ticket of hundreds of lines) reads into values many times
// its size, which are freed once it is answered.
constexpr size_t kLargeRequestBytes = size_t{64} * 1024;

// Hands the memory freed by a large request back to the system: the allocator
// would otherwise keep the peak of every large request in each worker's arena.
void ReleaseFreedMemory() {
#if defined(__GLIBC__)
  // With a pad of 0, glibc hands back as much freed memory as it can; with other C libraries
  // nothing is done.
  malloc_trim(0);
#endif
}

// The library's HTTP server with a longer listen backlog than its own 5, with
// which a burst of simultaneous callers is reset, and with each connection
// served under the deadlines of ConnectionLimits.
class HttpServer : public httplib::Server {
 public:
  // Keeps only a reference to the limits, so they must outlive the server; Impl declares them
  // before the servers for that reason.
  explicit HttpServer(const ConnectionLimits& limits) : limits_(limits) {}
  // After binding: the socket listens again with the longer backlog.
  bool WidenBacklog() { return ::listen(svr_sock_, kListenBacklog) == 0; }

 private:
  // Replaces the library's per-connection loop. ServeRequests drives process_request once per
  // request on a stream bounded by the limits, and this method then shuts the socket down and
  // closes it itself, whatever the outcome.
  bool process_and_close_socket(int sock) override {
    PlainStream stream(sock, limits_, svr_sock_);
    const bool served = ServeRequests(stream, limits_, [&](bool close, bool& closed) {
      return process_request(stream, close, closed, nullptr);
    });
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return served;
  }

  const ConnectionLimits& limits_;
};

// The same over TLS; the handshake counts as part of the first request.
class HttpsServer : public httplib::SSLServer {
 public:
  HttpsServer(X509* cert, EVP_PKEY* key, const ConnectionLimits& limits)
      : httplib::SSLServer(cert, key), limits_(limits) {}
  bool WidenBacklog() { return ::listen(svr_sock_, kListenBacklog) == 0; }

 private:
  // Creates one SSL object per connection on the shared context. The close notify is sent only
  // after requests were served. Once created, the SSL object is freed on every path, and the
  // socket is closed even when SSL_new or SSL_set_fd fails.
  bool process_and_close_socket(int sock) override {
    bool served = false;
    SSL* ssl = SSL_new(ssl_context());
    if (ssl && SSL_set_fd(ssl, sock) == 1) {
      TlsStream stream(sock, ssl, limits_, svr_sock_);
      if (stream.Accept()) {
        served = ServeRequests(stream, limits_, [&](bool close, bool& closed) {
          // Each request gets this connection's SSL object in req.ssl.
          return process_request(stream, close, closed,
                                 [ssl](httplib::Request& req) { req.ssl = ssl; });
        });
        if (served) SSL_shutdown(ssl);
      }
    }
    if (ssl) SSL_free(ssl);
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return served;
  }

  const ConnectionLimits& limits_;
};

}  // namespace

// Member order matters. Limits, throttle and cert are built before the servers that refer to them
// and destroyed after them. The threads are destroyed first, and Stop must already have joined
// them.
struct SimServer::Impl {
  // The silence and idle deadlines share the read deadline; only the whole-request deadline comes
  // from the options.
  explicit Impl(const ServerOptions& o)
      : throttle(std::chrono::milliseconds(o.wrong_pin_delay_ms)) {
    limits.silence = std::chrono::seconds(kReadDeadlineSeconds);
    limits.request = std::chrono::milliseconds(o.request_deadline_ms);
    limits.idle = std::chrono::seconds(kReadDeadlineSeconds);
    limits.answer_silence = std::chrono::seconds(kWriteDeadlineSeconds);
    limits.requests_per_connection = kRequestsPerConnection;
  }

  ConnectionLimits limits;
  PinThrottle throttle;
  std::counting_semaphore<kCallsAtOnce> calls{kCallsAtOnce};  // calls answered at once
  SelfSignedCert cert;                                        // outlives the servers that use it
  std::unique_ptr<HttpServer> http;
  std::unique_ptr<HttpsServer> https;
  std::thread http_thread;
  std::thread https_thread;
};

// options_ is declared before impl_, so it has already been moved in when Impl reads the PIN delay
// and request deadline from it.
SimServer::SimServer(ServerOptions options)
    : options_(std::move(options)), impl_(std::make_unique<Impl>(options_)) {}

// Stop joins the accept threads before the members go. impl_ is declared after service_, so the
// servers and their handlers are destroyed before the service they call.
SimServer::~SimServer() {
  Stop();
}

namespace {
// Uses the same envelope shape as the service's answers, with the text as a JSON string, for
// answers the service never produced.
std::string ErrorEnvelope(int code, const std::string& text) {
  Json env = Json::object();
  env["response_code"] = code;
  env["response_data"] = text;
  return json::write(env);
}
}  // namespace

// Fails before opening anything when the host is not loopback and --allow-non-loopback was not
// given. An error from SimService::Open is passed on unchanged.
bool SimServer::Start(std::string& error) {
  if (!IsLoopbackHost(options_.host) && !options_.allow_non_loopback) {
    error = "refusing to listen on " + options_.host +
            ": only loopback addresses are served without --allow-non-loopback";
    return false;
  }
  ServiceConfig config;
  config.admin_pin = options_.admin_pin;
  config.data_file = options_.data_file;
  config.clock = options_.clock;
  service_ = SimService::Open(config, error);
  if (!service_) return false;

  // Applied the same way to the HTTP and HTTPS servers; the latency is read once, at Start.
  auto setup = [this](httplib::Server& s) {
    const int latency = options_.latency_ms;
    auto answer = [this, latency](const httplib::Request& req, const std::string& body,
                                  httplib::Response& res) {
      // The latency sleep comes first, so it also delays answers that the throttle refuses.
      if (latency > 0) std::this_thread::sleep_for(std::chrono::milliseconds(latency));
      // Wrong PINs from this address slow its calls down.
      const auto wait = impl_->throttle.Admit(req.remote_addr, std::chrono::steady_clock::now());
      // An empty result means the address is shut out for now. It gets a 429 without the service
      // being called, so its PIN is never checked and nothing is recorded.
      if (!wait) {
        res.status = 429;
        res.set_content(ErrorEnvelope(rc_invalid_access_code,
                                      "invalid_access_code: too many wrong PINs from this "
                                      "address; the PIN was not checked, try again later"),
                        "application/json; charset=utf-8");
        return;
      }
      // EndWait is called only after an actual sleep, never for a zero wait.
      if (wait->count() > 0) {
        std::this_thread::sleep_for(*wait);
        impl_->throttle.EndWait();
      }
      // At most kCallsAtOnce (64) calls are inside SimService::Handle at once. Further calls block
      // here on their connection threads, after their throttle wait.
      impl_->calls.acquire();
      const SimAnswer a =
          service_->Handle(req.method, req.path, req.get_header_value("Authorization"), body);
      impl_->calls.release();
      // The PIN outcome the service reports (right, wrong or not checked) feeds the throttle for
      // this address.
      impl_->throttle.Record(req.remote_addr, a.pin, std::chrono::steady_clock::now());
      res.status = a.status;
      res.set_content(a.body, "application/json; charset=utf-8");
      // Only requests of 64 KB or more trim the heap afterwards, so small calls do not pay for
      // malloc_trim.
      if (body.size() >= kLargeRequestBytes) ReleaseFreedMemory();
    };
    // For GET and OPTIONS the library has already read any body into req.body.
    auto handle = [answer](const httplib::Request& req, httplib::Response& res) {
      answer(req, req.body, res);
    };
    // A body is read as it comes, whatever its content type says (the library
    // would take a form-encoded body for form fields and refuse one above 8 KB),
    // up to kMaxRequestBytes: a larger one is answered with 413.
    auto handle_body = [answer](const httplib::Request& req, httplib::Response& res,
                                const httplib::ContentReader& read) {
      std::string body;
      bool too_large = false;
      // Returning false stops the reader. With 4 MB allowed, a body of 4 MB less 10 bytes followed
      // by a 100-byte chunk sets too_large and keeps only the bytes before that chunk.
      const auto take = [&](const char* data, size_t length) {
        too_large = body.size() + length > kMaxRequestBytes;
        if (!too_large) body.append(data, length);
        return !too_large;
      };
      // A multipart body is read part by part with every part header accepted, and only the parts'
      // contents are appended, one after another.
      const bool complete = req.is_multipart_form_data()
                                ? read([](const httplib::MultipartFormData&) { return true; }, take)
                                : read(take);
      if (!complete) {
        // Too large, cut short or malformed; the error handler writes the envelope.
        if (too_large || res.status < 400) res.status = too_large ? 413 : 400;
        // The rest of a refused body is not read, so the connection cannot carry another request.
        res.set_header("Connection", "close");
        return;
      }
      answer(req, body, res);
    };
    // Every path under these methods goes to the service, which itself refuses anything but POST
    // with 405 and unknown paths with 404.
    s.Get(".*", handle);
    s.Post(".*", handle_body);
    s.Put(".*", handle_body);
    s.Patch(".*", handle_body);
    s.Delete(".*", handle_body);
    s.Options(".*", handle);
    // The library gets the same 4 MB bound, and its own timeouts and keep-alive count match the
    // values in ConnectionLimits.
    s.set_payload_max_length(kMaxRequestBytes);
    s.set_read_timeout(kReadDeadlineSeconds, 0);
    s.set_keep_alive_timeout(kReadDeadlineSeconds);
    s.set_keep_alive_max_count(kRequestsPerConnection);
    s.set_write_timeout(kWriteDeadlineSeconds, 0);
    // Each server gets its own ConnectionThreads pool of kConnectionThreads (256).
    s.new_task_queue = [] { return new ConnectionThreads(kConnectionThreads); };
    // An answer that already has a body, such as any answer from the service, is left as it is.
    // Only an empty one gets an envelope with "HTTP" and its status.
    s.set_error_handler([](const httplib::Request&, httplib::Response& res) {
      if (!res.body.empty()) return;
      const int code = res.status == 404 ? 3 : res.status == 405 ? 3 : 2;
      res.set_content(ErrorEnvelope(code, "HTTP " + std::to_string(res.status)),
                      "application/json; charset=utf-8");
    });
    // A handler that throws leaves a 500 with code 4, whatever status it had set.
    s.set_exception_handler(
        [](const httplib::Request&, httplib::Response& res, const std::exception_ptr&) {
          res.status = 500;
          res.set_content(ErrorEnvelope(4, "method_execution_exception"),
                          "application/json; charset=utf-8");
        });
  };

  impl_->http = std::make_unique<HttpServer>(impl_->limits);
  setup(*impl_->http);
  // Port 0 asks the system for a free port and stores the one chosen. A failed bind leaves
  // http_port_ at 0 or below, which the check below turns into an error.
  if (options_.port == 0) {
    http_port_ = impl_->http->bind_to_any_port(options_.host);
  } else if (impl_->http->bind_to_port(options_.host, options_.port)) {
    http_port_ = options_.port;
  }
  // The backlog is widened by a second listen on the bound socket, before any thread accepts on
  // it.
  if (http_port_ <= 0 || !impl_->http->WidenBacklog()) {
    error = "cannot listen on " + options_.host + ":" + std::to_string(options_.port);
    http_port_ = 0;
    return false;
  }

  // Here 0 means no HTTPS and a negative port means a free one. The certificate for the host is
  // made before the server that uses it.
  if (options_.https_port != 0) {
    if (!MakeSelfSignedCert(options_.host, impl_->cert, error)) return false;
    impl_->https = std::make_unique<HttpsServer>(impl_->cert.cert, impl_->cert.key, impl_->limits);
    if (!impl_->https->is_valid()) {
      error = "cannot set up TLS";
      return false;
    }
    setup(*impl_->https);
    if (options_.https_port < 0) {
      https_port_ = impl_->https->bind_to_any_port(options_.host);
    } else if (impl_->https->bind_to_port(options_.host, options_.https_port)) {
      https_port_ = options_.https_port;
    }
    if (https_port_ <= 0 || !impl_->https->WidenBacklog()) {
      error = "cannot listen on " + options_.host + ":" + std::to_string(options_.https_port);
      https_port_ = 0;
      return false;
    }
  }

  // Both sockets are already bound and listening, so clients can connect before these threads
  // begin accepting.
  impl_->http_thread = std::thread([s = impl_->http.get()] { s->listen_after_bind(); });
  if (impl_->https) {
    impl_->https_thread = std::thread([s = impl_->https.get()] { s->listen_after_bind(); });
  }
  // stop() only interrupts a server that is already accepting, so Start returns
  // once both are; a Stop right after Start would otherwise leave a thread in
  // accept() for good.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Polls every millisecond, for up to ten seconds, until each started server reports that it is
  // running.
  while ((!impl_->http->is_running() || (impl_->https && !impl_->https->is_running())) &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (!impl_->http->is_running() || (impl_->https && !impl_->https->is_running())) {
    error = "the server did not start listening";
    // Stop still joins any thread that did start, so none is left running.
    Stop();
    return false;
  }
  return true;
}

// Stops both servers before joining either, so their shutdowns overlap. A thread that was never
// started is not joinable and is skipped.
void SimServer::Stop() {
  if (!impl_) return;
  if (impl_->http) impl_->http->stop();
  if (impl_->https) impl_->https->stop();
  if (impl_->http_thread.joinable()) impl_->http_thread.join();
  if (impl_->https_thread.joinable()) impl_->https_thread.join();
}

}  // namespace fiscora::sim
