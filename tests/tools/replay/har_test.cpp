// Reading the session file the call journal saves.

#include "har.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "model/json_text.h"
#include "support/test_folder.h"
#include "tools/replay/har_fixture.h"

namespace fiscora::replay {
namespace {

namespace fs = std::filesystem;
using test::HarEntry;
using test::HarText;

TEST(HarFile, ReadsEveryCallAsTheJournalWroteIt) {
  // A body with Cyrillic letters as the configurator sends them (\u escapes).
  const std::string body =
      R"({"kkm_ofd_id":100101,"pin":"****","name":"\u0425\u043b\u0435\u0431"})";
  // _responseCode is a journal extra; the test expects it read back as the entry's response_code.
  Json sale = HarEntry("/TradeOperation", body, 200, R"({"response_code":0,"response_data":{}})");
  sale["_responseCode"] = 0;
  // Status 0 with an empty answer is how the journal writes a call that got no HTTP answer;
  // _transportError carries the reason.
  Json failed = HarEntry("/ZXReport", R"({"pin":"****"})", 0, "");
  failed["_transportError"] = "Couldn't connect to server";
  // The body is cut mid-object. _truncated holds the size the call really sent, and the answer is
  // marked base64, which the reader is expected to decode.
  Json cut = HarEntry("/SaveKKM", "{\"pin\":\"****\"", 200, "e30=");
  cut["request"]["postData"]["_truncated"] = 3145728;
  cut["response"]["content"]["encoding"] = "base64";
  cut["response"]["content"]["_truncated"] = 2097152;

  const THarReadResult read = ParseHar(HarText({sale, failed, cut}));
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_EQ(read.session.creator, "Fiscora Configurator 0.1");
  ASSERT_EQ(read.session.entries.size(), 3u);

  const THarEntry& e = read.session.entries[0];
  // Entries are numbered from 1 in file order.
  EXPECT_EQ(e.number, 1u);
  EXPECT_EQ(e.method, "POST");
  EXPECT_EQ(e.url, "http://127.0.0.1:8080/TradeOperation");
  // The path is the URL with scheme and host removed.
  EXPECT_EQ(e.path, "/TradeOperation");
  EXPECT_TRUE(e.has_body);
  EXPECT_EQ(e.body, body);  // byte for byte
  ASSERT_EQ(e.headers.size(), 5u);
  EXPECT_EQ(e.headers[3].name, "Authorization");
  EXPECT_EQ(e.headers[3].value, "Bearer kwyr");
  EXPECT_EQ(e.headers[4].value, std::to_string(body.size()));
  EXPECT_EQ(e.status, 200);
  EXPECT_EQ(e.status_text, "OK");
  EXPECT_EQ(e.answer, R"({"response_code":0,"response_data":{}})");
  EXPECT_EQ(e.response_code, 0);
  EXPECT_FALSE(e.body_truncated);
  EXPECT_FALSE(e.answer_truncated);

  EXPECT_EQ(read.session.entries[1].status, 0);
  EXPECT_EQ(read.session.entries[1].transport_error, "Couldn't connect to server");
  // The failed entry has no _responseCode, and the test expects its response_code to test false.
  EXPECT_FALSE(read.session.entries[1].response_code);

  EXPECT_EQ(read.session.entries[2].body_truncated, 3145728u);
  EXPECT_EQ(read.session.entries[2].answer_truncated, 2097152u);
  EXPECT_EQ(read.session.entries[2].answer, "{}");  // base64 decoded
}

TEST(HarFile, RefusesWhatIsNoSessionWithOneLineNamingTheEntry) {
  const Json good = HarEntry("/Ping", R"({"pin":"1234"})", 200, "{}");
  // Builds a session whose first entry is good and whose second is an edited copy, so each
  // expected error must name entry 2.
  auto with = [&](const std::function<void(Json&)>& edit) {
    Json broken = good;
    edit(broken);
    return HarText({good, broken});
  };
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {"{\"log\":", "not a HAR file: Unexpected end of input. (Line: 1 Col: 8)"},
      {R"({"entries":[]})", R"(not a HAR file: no "log" object)"},
      {R"({"log":{"version":"1.2"}})", R"(not a HAR file: no "log"."entries" list)"},
      {R"({"log":{"entries":[]}})", "the session holds no calls"},
      {R"({"log":{"entries":[7]}})", "entry 1: not an object"},
      {with([](Json& e) { e["request"].erase("url"); }), R"(entry 2: no "url")"},
      {with([](Json& e) { e.erase("response"); }), R"(entry 2: no "response" object)"},
      {with([](Json& e) { e["response"]["status"] = "200"; }),
       "entry 2: the response has no status number"},
      {with([](Json& e) { e["request"]["headers"] = Json::object(); }),
       R"(entry 2: the request's "headers" is not a list)"},
      {with([](Json& e) { e["request"]["headers"][0].erase("value"); }), R"(entry 2: no "value")"},
      {with([](Json& e) { e["request"]["postData"]["text"] = 5; }),
       R"(entry 2: "text" is not text)"},
      {with([](Json& e) { e["request"]["postData"]["_truncated"] = "big"; }),
       R"(entry 2: "_truncated" is not a size)"},
      {with([](Json& e) {
         e["response"]["content"]["encoding"] = "base64";
         e["response"]["content"]["text"] = "!!";
       }),
       "entry 2: the answer's base64 text is damaged"},
  };
  // Each refusal gives ok false and the exact one-line message, and leaves no entries that were
  // read before the fault.
  for (const auto& c : cases) {
    const THarReadResult read = ParseHar(c.text);
    EXPECT_FALSE(read.ok) << c.text;
    EXPECT_EQ(read.error, c.error) << c.text;
    EXPECT_TRUE(read.session.entries.empty());
  }
}

TEST(HarFile, ReadsOnlyARegularFileWithinItsLimit) {
  const fs::path folder = fiscora::test::FreshTestFolder("fiscora_replay_har");
  const fs::path missing = folder / "missing.har";
  // The error for a missing path is the bare system message, with no file name or prefix added.
  EXPECT_EQ(ReadHarFile(missing.string()).error, "No such file or directory");
  EXPECT_EQ(ReadHarFile(folder.string()).error, "not a regular file");
  // A file one byte over the limit (sparse: it takes no room on the disk).
  const fs::path big = folder / "big.har";
  std::ofstream(big).close();
  // The expected message shows kMaxHarBytes is 268435456 (256 × 1024 × 1024). The size message
  // wins over the parse error the zero bytes would give, so the size is checked before parsing.
  fs::resize_file(big, kMaxHarBytes + 1);
  EXPECT_EQ(ReadHarFile(big.string()).error, "larger than 268435456 bytes");
  const fs::path fine = folder / "fine.har";
  std::ofstream(fine) << HarText({HarEntry("/Ping", R"({"pin":"1"})", 200, "{}")});
  EXPECT_TRUE(ReadHarFile(fine.string()).ok);
  fs::remove_all(folder);
}

TEST(HarFile, ThePathOfAUrl) {
  // A fragment is dropped and a query kept; a URL with no path gives "/" (a query still follows
  // it); a bare path passes through unchanged.
  const std::pair<const char*, const char*> cases[] = {
      {"http://127.0.0.1:8080/TradeOperation", "/TradeOperation"},
      {"https://core.example:8443/GetDocument?x=1#top", "/GetDocument?x=1"},
      {"http://127.0.0.1:8080", "/"},
      {"http://127.0.0.1:8080?x", "/?x"},
      {"/Ping", "/Ping"},
  };
  for (const auto& [url, path] : cases) EXPECT_EQ(PathOfUrl(url), path) << url;
}

}  // namespace
}  // namespace fiscora::replay
