// "Копировать как curl": the shell gives curl back exactly the URL, the headers
// and the body (a stand-in curl prints its arguments), and the real curl repeats
// the program's request byte for byte and gets the same answer.

#include "journal/curl_command.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/loopback.h"
#include "support/test_certificate.h"
#include "support/test_folder.h"

namespace fiscora {
namespace {

using testing::TLoopbackServer;
using testing::TRawServer;

// What `sh -c line` prints, with `path` (when given) first on PATH.
std::string RunShell(const std::string& line, const std::filesystem::path& path = {}) {
  // PATH is saved first and put back after the run, so the prepended folder affects only this one
  // command; an unset PATH counts as empty.
  const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  if (!path.empty()) setenv("PATH", (path.string() + ":" + old_path).c_str(), 1);
  std::string out;
  // Reads the output until end of file; if popen fails, the result is simply empty.
  if (FILE* pipe = ::popen(line.c_str(), "r")) {  // runs /bin/sh -c line
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    ::pclose(pipe);
  }
  setenv("PATH", old_path.c_str(), 1);
  return out;
}

// The arguments a command line gives curl, as a stand-in curl receives them.
std::vector<std::string> CurlArguments(const std::string& line) {
  // Writes a script named curl into a fresh folder, which RunShell puts first on PATH, so the
  // command line runs this script, which prints each argument followed by a NUL byte.
  const std::filesystem::path folder = test::FreshTestFolder("curl_stub");
  {
    std::ofstream stub(folder / "curl");
    stub << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done\n";
  }
  ::chmod((folder / "curl").c_str(), 0700);
  const std::string printed = RunShell(line, folder);
  std::filesystem::remove_all(folder);
  std::vector<std::string> arguments;
  size_t start = 0;
  // A NUL cannot occur inside a shell argument, so splitting on it recovers each argument exactly,
  // newlines and quotes included. A last piece with no NUL after it is dropped.
  for (size_t end; (end = printed.find('\0', start)) != std::string::npos; start = end + 1)
    arguments.push_back(printed.substr(start, end - start));
  return arguments;
}

// Fills only the URL, the headers and the request body.
TCallRecord Record(std::string url, THttpHeaders headers, std::string body) {
  TCallRecord r;
  r.url = std::move(url);
  r.request_headers = std::move(headers);
  r.request_body = KeepBody(body);
  return r;
}

TEST(CurlCommand, TheShellGivesCurlExactlyTheUrlHeadersAndBody) {
  struct Case {
    const char* label;
    std::string url;
    std::string header_value;
    std::string body;
  };
  // Each case carries text the shell could otherwise reinterpret: quotes, newlines, non-ASCII, $
  // and backquote expansions, backslashes, an empty body, and values starting with a dash that
  // curl could take for options.
  const Case cases[] = {
      {"single quotes", "http://127.0.0.1:8080/Ping", "it's", R"({"name":"O'Brien's ''"})"},
      {"newlines", "http://127.0.0.1:8080/Ping", "a", "{\n  \"pin\": \"1234\"\r\n}\n"},
      {"Cyrillic", "http://касса.local:8080/Ping", "Әсел", R"({"name":"Молоко, л"})"},
      {"shell characters", "http://h:1/$HOME", "$(id) `id` ${X}",
       R"({"a":"$PATH $(rm -rf /) `x` ; | & < > * ? ! # ~ %"})"},
      {"backslashes", "http://h:1/a\\b", "\\", R"({"p":"C:\\dir\\","q":"\\'\\"})"},
      {"empty body", "http://h:1/Ping", "", ""},
      {"leading dash", "-http://h:1/", "-v", "-d @/etc/passwd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Host and Content-Length are left out of the expected arguments, since curl sets them itself.
    // Accept:, User-Agent: and Expect: with no value tell curl not to add its own defaults.
    THttpHeaders headers = {{"Host", "h:1"},
                            {"Content-Type", "application/json"},
                            {"Authorization", "Bearer kwyr"},
                            {"X-Test", c.header_value},
                            {"Content-Length", std::to_string(c.body.size())}};
    const TCurlCommand command = CurlCommand(Record(c.url, headers, c.body));
    ASSERT_EQ(command.refusal, TCurlRefusal::None);
    // An empty value is written in curl's Name; form, since Name: with nothing after it would make
    // curl drop the header.
    const std::string x_test = c.header_value.empty() ? "X-Test;" : "X-Test: " + c.header_value;
    EXPECT_EQ(
        CurlArguments(command.line),
        (std::vector<std::string>{
            "--http1.1", "--url", c.url, "--header", "Content-Type: application/json", "--header",
            "Authorization: Bearer kwyr", "--header", x_test, "--header", "Accept:", "--header",
            "User-Agent:", "--header", "Expect:", "--data-raw", c.body}));
  }
}

TEST(CurlCommand, HttpsAddsInsecureAndCallsThatCannotBeRepeatedAreRefused) {
  const TCurlCommand https =
      CurlCommand(Record("https://127.0.0.1:8443/Ping", {{"Accept", "application/json"}}, "{}"));
  // rfind at position 0 checks that the line starts with this prefix. https adds --insecure and
  // caps TLS at 1.2.
  EXPECT_EQ(https.line.rfind("curl --http1.1 --insecure --tls-max 1.2 --url ", 0), 0u)
      << https.line;

  TCallRecord cut = Record("http://h:1/TradeOperation", {}, "");
  cut.request_body.text = "{\"pin\":";
  // The kept text is short, but the recorded size is twice the bound, so the body counts as cut
  // and cannot be repeated.
  cut.request_body.size = 2 * kKeptBodyBytes;
  EXPECT_EQ(CurlCommand(cut).refusal, TCurlRefusal::BodyCut);
  EXPECT_EQ(CurlCommand(Record("", {}, "{}")).refusal, TCurlRefusal::NoUrl);
  // The explicit length of 9 keeps the NUL inside the string. No shell argument can carry a NUL,
  // so the call is refused.
  EXPECT_EQ(CurlCommand(Record("http://h:1/", {}, std::string("{\"a\":\"\0\"}", 9))).refusal,
            TCurlRefusal::ZeroByte);
  EXPECT_TRUE(CurlCommand(cut).line.empty());
}

const std::string kAnswerBody = R"({"response_code":0,"response_data":"\u041f\u0440\u0438\u0432"})";
// The whole HTTP answer as raw bytes, with its Content-Length taken from the body so the two
// always agree.
const std::string kAnswer =
    "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
    std::to_string(kAnswerBody.size()) + "\r\nConnection: close\r\n\r\n" + kAnswerBody;

TEST(CurlCommand, TheRealCurlRepeatsTheProgramsRequestByteForByte) {
  TRawServer server(kAnswer);
  ASSERT_GT(server.port, 0);
  Json descriptor = {{"url", server.Url("/TradeOperation")},
                     {"body", {{"pin", "1111"}, {"name", "Молоко 'свежее'\n$HOME"}}},
                     {"Headers", {{"Authorization", "Bearer kwyr"}}}};
  TCustomHTTPResponse response;
  // The program sends first and curl repeats the request. The raw server keeps both requests as
  // received, so the second must equal the first byte for byte.
  ExecuteHTTPRequest(descriptor, response);
  ASSERT_EQ(response.status_code, 200) << response.status_text;
  const TCallRecord record = MakeCallRecord("/TradeOperation", descriptor, response, 0);
  ASSERT_TRUE(record.sent);

  const TCurlCommand command = CurlCommand(record);
  ASSERT_EQ(command.refusal, TCurlRefusal::None);
  EXPECT_EQ(response.response_body, kAnswerBody);
  // --silent and --show-error, with stderr joined to stdout, keep progress output away, so the
  // output is the body alone unless curl fails.
  EXPECT_EQ(RunShell(command.line + " --silent --show-error 2>&1"), kAnswerBody);

  const std::vector<std::string> requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1], requests[0]);
  EXPECT_NE(requests[0].find("\r\nAuthorization: Bearer kwyr\r\n"), std::string::npos);
}

TEST(CurlCommand, OverHttpsTheRealCurlAcceptsTheCertificateAsTheProgramDoes) {
  testing::TTestCertificate certificate;  // self-signed and expired
  TLoopbackServer<httplib::SSLServer> server(certificate.cert, certificate.key);
  ASSERT_TRUE(server.server.is_valid());
  std::mutex seen_mutex;
  std::vector<std::string> bodies;
  // The handler runs on the server's thread, so the list it fills is guarded by a mutex; each
  // entry joins the body and the Authorization header.
  server.server.Post("/Ping", [&](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(seen_mutex);
    bodies.push_back(req.body + " " + req.get_header_value("Authorization"));
    res.set_content(R"({"response_code":0})", "application/json");
  });
  ASSERT_TRUE(server.Start());
  Json descriptor = {{"url", server.Url("/Ping", "https")},
                     {"body", {{"pin", "1234"}}},
                     {"Headers", {{"Authorization", "Bearer kwyr"}}}};
  TCustomHTTPResponse response;
  ExecuteHTTPRequest(descriptor, response);
  ASSERT_EQ(response.status_code, 200) << response.status_text;
  const TCurlCommand command = CurlCommand(MakeCallRecord("/Ping", descriptor, response, 0));
  // Two identical entries show that curl reached the handler over the same certificate with the
  // program's body and header.
  EXPECT_EQ(RunShell(command.line + " --silent --show-error 2>&1"), response.response_body);
  std::lock_guard lock(seen_mutex);
  EXPECT_EQ(bodies, (std::vector<std::string>{R"({"pin":"1234"} Bearer kwyr)",
                                              R"({"pin":"1234"} Bearer kwyr)"}));
}

}  // namespace
}  // namespace fiscora
