// Refusals every path shares: the Authorization header, bodies that are not
// JSON objects, unknown paths and methods, the administrator and operator PINs.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "model/fiscora_types.h"
#include "model/json_text.h"
#include "support/sim_test_client.h"

namespace fiscora::sim::test {
namespace {

// Every path the service answers, fourteen in all, used by the checks that must hold before any
// PIN or body field is looked at.
const char* kAllPaths[] = {
    "/Ping",           "/GetKKMList",  "/GetOFDList",      "/GetVendorId",   "/GetPrinterList",
    "/SaveKKM",        "/DeleteKKM",   "/GetOperatorList", "/SaveOperator",  "/DeleteOperator",
    "/TradeOperation", "/GetDocument", "/ZXReport",        "/MoneyPlacement"};

// The ten paths that check the administrator PIN. The other four in kAllPaths check an operator
// PIN instead, as FiscalCallsCheckTheOperatorPin shows.
const char* kAdminPaths[] = {"/Ping",           "/GetKKMList",    "/GetOFDList", "/GetVendorId",
                             "/GetPrinterList", "/SaveKKM",       "/DeleteKKM",  "/GetOperatorList",
                             "/SaveOperator",   "/DeleteOperator"};

// Each test gets its own freshly started service built from TestOptions.
class SimAccess : public ::testing::Test {
 protected:
  // ASSERT in SetUp stops the test before its body runs, so a service that failed to start is
  // reported once with its error text, not as a cascade of refused calls.
  void SetUp() override { ASSERT_TRUE(sim.started()) << sim.error(); }
  SimFixture sim{TestOptions()};
};

TEST_F(SimAccess, EveryPathRefusesAMissingOrWrongAuthorizationHeader) {
  for (const char* path : kAllPaths) {
    for (const char* header : {"", "Bearer other", "bearer kwyr", "Bearer  kwyr", "kwyr"}) {
      // The body carries a PIN, so the header is the only thing that can cause the refusal. The
      // empty header, another token, a lower-case scheme, a doubled space and a bare token are all
      // refused, so the header must match exactly, including case and spacing.
      const Reply r = sim.PostRaw(path, R"({"pin":"1234"})", header);
      EXPECT_EQ(r.status, 403) << path << " [" << header << "]";
      EXPECT_EQ(r.code(), rc_invalid_token) << path;
      // The refusal text must name the header, so a caller can tell a token problem from a PIN
      // problem even though both answer 403.
      EXPECT_NE(r.text().find("Authorization"), std::string::npos) << path;
    }
  }
}

TEST_F(SimAccess, EveryPathAnswersABodyThatIsNotAJsonObjectWith400) {
  for (const char* path : kAllPaths) {
    // The body is cut off after the colon. Parse failures get their own code and a text that gives
    // the position.
    const Reply broken = sim.PostRaw(path, R"({"pin": )");
    EXPECT_EQ(broken.status, 400) << path;
    EXPECT_EQ(broken.code(), rc_source_object_deserialization_error) << path;
    EXPECT_NE(broken.text().find("Line: 1"), std::string::npos) << broken.text();

    // Well-formed JSON that is not an object is not a parse error: it passes the reader and is
    // refused as invalid fields instead.
    const Reply array = sim.PostRaw(path, "[1,2]");
    EXPECT_EQ(array.status, 400) << path;
    EXPECT_EQ(array.code(), rc_invalid_fields) << path;
  }
  // The service keeps serving after the bad bodies.
  EXPECT_EQ(sim.Admin("/Ping").status, 200);
}

// Request bodies are read by the system's one JSON reader: its error texts, its
// nesting limit and its rule that the first of two equal keys counts.
TEST_F(SimAccess, RequestBodiesFollowTheSystemsJsonRules) {
  // The array brackets go one level past the limit. The expected "Col: 513" is the bracket that
  // crosses it.
  const std::string too_deep =
      std::string(json::kMaxNesting + 1, '[') + std::string(json::kMaxNesting + 1, ']');
  // The object is one level and the arrays add kMaxNesting - 1 more, so this body reaches the
  // limit exactly and must still be accepted.
  const std::string deepest = R"({"pin":"1234","x":)" + std::string(json::kMaxNesting - 1, '[') +
                              std::string(json::kMaxNesting - 1, ']') + "}";
  struct Case {
    std::string body;
    int status;
    int code;
    std::string text;  // empty: not checked
  };
  const Case cases[] = {
      {R"({"pin": )", 400, rc_source_object_deserialization_error,
       "source_object_deserialization_error: Unexpected end of input. (Line: 1 Col: 9)"},
      {"{\"pin\":\"1234\",\r\n\"x\" 1}", 400, rc_source_object_deserialization_error,
       "source_object_deserialization_error: Expected ':'. (Line: 2 Col: 5)"},
      {too_deep, 400, rc_source_object_deserialization_error,
       "source_object_deserialization_error: Nesting too deep. (Line: 1 Col: 513)"},
      {std::string(200000, '{'), 400, rc_source_object_deserialization_error, ""},
      {"{\"pin\":\"12\xff\"}", 400, rc_source_object_deserialization_error,
       "source_object_deserialization_error: Invalid UTF-8 in string. (Line: 1 Col: 11)"},
      {R"({"pin":"1234","x":1e400})", 400, rc_source_object_deserialization_error,
       "source_object_deserialization_error: Number out of range. (Line: 1 Col: 19)"},
      {deepest, 200, 0, ""},
      {R"({"pin":"1234","pin":"0000"})", 200, 0, ""},
      {R"({"pin":"0000","PIN":"1234"})", 403, rc_invalid_access_code, "invalid_access_code"},
  };
  for (const auto& c : cases) {
    const Reply r = sim.PostRaw("/Ping", c.body);
    // Failure messages show at most 40 bytes, so the 200000-byte body does not flood the log.
    const std::string shown = c.body.substr(0, 40);
    EXPECT_EQ(r.status, c.status) << shown;
    EXPECT_EQ(r.code(), c.code) << shown;
    if (!c.text.empty()) {
      EXPECT_EQ(r.text(), c.text) << shown;
    }
  }
}

// Every body is JSON, whatever its content type says, up to the request limit.
TEST_F(SimAccess, BodiesAreReadAsJsonWhateverTheirContentTypeUpToTheLimit) {
  // The expected 200 also shows that 20000 bytes of note stay under kMaxRequestBytes.
  const std::string note(20000, 'x');
  const std::string body = R"({"pin":"1234","note":")" + note + "\"}";
  // A form content type does not switch the reader: the body is still parsed as JSON and accepted.
  const Reply form = sim.PostRaw("/Ping", body, "Bearer kwyr", "application/x-www-form-urlencoded");
  EXPECT_EQ(form.status, 200);
  EXPECT_EQ(form.code(), 0);

  // A multipart body is also handed to the JSON reader, so its non-JSON text fails as a parse
  // error.
  const Reply multipart = sim.PostRaw("/Ping", "--b\r\n\r\nnot json\r\n--b--\r\n", "Bearer kwyr",
                                      "multipart/form-data; boundary=b");
  EXPECT_EQ(multipart.status, 400);
  EXPECT_EQ(multipart.code(), rc_source_object_deserialization_error);

  // The PIN alone is kMaxRequestBytes long, so with its wrapping the body is over the limit. It is
  // refused with 413 before any parsing, and the next call is still served.
  const std::string too_large = R"({"pin":")" + std::string(kMaxRequestBytes, '1') + "\"}";
  const Reply refused = sim.PostRaw("/Ping", too_large);
  EXPECT_EQ(refused.status, 413);
  EXPECT_EQ(refused.code(), rc_invalid_fields);
  EXPECT_EQ(sim.Admin("/Ping").status, 200);
}

TEST_F(SimAccess, WrongTypesInAKnownBodyAreInvalidFields) {
  // kkm_ofd_id is sent as a string where a number is read, so the call fails field validation
  // before any PIN or register lookup.
  const Reply r = sim.Post("/TradeOperation", Json{{"kkm_ofd_id", "100101"}, {"pin", "1111"}});
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.code(), rc_invalid_fields);
  // A numeric PIN is a type error too. It is not converted to the text "1234".
  const Reply pin = sim.Post("/Ping", Json{{"pin", 1234}});
  EXPECT_EQ(pin.status, 400);
  EXPECT_EQ(pin.code(), rc_invalid_fields);
}

TEST_F(SimAccess, UnknownPathsAndOtherMethodsAreRefusedWithAnEnvelope) {
  // Unknown paths and known paths with the wrong method both get the service's code envelope, with
  // different HTTP statuses.
  const Reply unknown = sim.Admin("/NoSuchCall");
  EXPECT_EQ(unknown.status, 404);
  EXPECT_EQ(unknown.code(), rc_method_not_found);

  const Reply get = sim.Get("/Ping");
  EXPECT_EQ(get.status, 405);
  EXPECT_EQ(get.code(), rc_method_not_found);
}

TEST_F(SimAccess, AdministratorCallsCheckTheAdministratorPin) {
  for (const char* path : kAdminPaths) {
    // "1111" is a valid cashier PIN, so operator PINs do not open administrator calls. "12345"
    // starts with the administrator PIN, so the whole PIN must match, not just a prefix.
    for (const char* pin : {"", "1111", "12345"}) {
      const Reply r = sim.Post(path, Json{{"pin", pin}});
      EXPECT_EQ(r.status, 403) << path << " pin " << pin;
      EXPECT_EQ(r.code(), rc_invalid_access_code) << path;
      EXPECT_EQ(r.text(), "invalid_access_code") << path;
    }
    // No PIN at all, and an empty body.
    EXPECT_EQ(sim.PostRaw(path, "").status, 403) << path;
  }
  // After all the refusals, the right PIN still gets through.
  const Reply ok = sim.Admin("/Ping");
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(ok.code(), 0);
}

// A configured administrator PIN replaces the default one; it is not added to it.
TEST_F(SimAccess, AnotherAdministratorPinCanBeConfigured) {
  ServerOptions o = TestOptions();
  o.admin_pin = "9876";
  SimFixture other(o);
  ASSERT_TRUE(other.started()) << other.error();
  // Admin sends the default PIN, which this service refuses.
  EXPECT_EQ(other.Admin("/Ping").status, 403);
  EXPECT_EQ(other.Post("/Ping", Json{{"pin", "9876"}}).status, 200);
}

TEST_F(SimAccess, FiscalCallsCheckTheOperatorPin) {
  // "0000" belongs to no operator, and the register exists, so the PIN is the only reason for the
  // refusal.
  const Json base{{"kkm_ofd_id", 100101}, {"pin", "0000"}};
  for (const char* path : {"/TradeOperation", "/GetDocument", "/ZXReport", "/MoneyPlacement"}) {
    const Reply r = sim.Post(path, base);
    EXPECT_EQ(r.status, 403) << path;
    EXPECT_EQ(r.code(), rc_invalid_access_code) << path;
  }
  // The demo administrator operator is seeded with the administrator PIN given
  // at first start, so "1234" is no operator PIN on a service started with 4321.
  ServerOptions o = TestOptions();
  // This service gets its own fixture, so its state is seeded with this PIN, not with the one from
  // the shared fixture.
  o.admin_pin = "4321";
  SimFixture other(o);
  ASSERT_TRUE(other.started()) << other.error();
  Json report{{"kkm_ofd_id", 100101}, {"pin", "1234"}, {"report_type", 1}};
  EXPECT_EQ(other.Post("/ZXReport", report).code(), rc_invalid_access_code);
  report["pin"] = "4321";
  // Reaching the shift-state error shows the PIN check passed: the report is refused only because
  // no shift is open.
  EXPECT_EQ(other.Post("/ZXReport", report).code(), rc_kkm_shift_state_is_not_opened);
}

// Wrong PINs slow down the address they come from, and only that one. Each part
// calls from its own loopback address.
class SimWrongPins : public ::testing::Test {
 protected:
  // Configured short so the timing assertions stay quick while the delay is still far above
  // loopback round-trip times.
  static constexpr auto kDelay = std::chrono::milliseconds(600);

  void SetUp() override { ASSERT_TRUE(sim.started()) << sim.error(); }

  // A call from `from` and how long its answer took.
  std::pair<Reply, std::chrono::steady_clock::duration> Ping(const std::string& from,
                                                             const std::string& pin) const {
    const auto start = std::chrono::steady_clock::now();
    // PostFrom sends from the given loopback source address, which is what the service counts
    // wrong PINs by.
    Reply r = PostFrom(sim.port(), from, "/Ping", R"({"pin":")" + pin + "\"}");
    return {r, std::chrono::steady_clock::now() - start};
  }

  static ServerOptions Options() {
    ServerOptions o = TestOptions();
    // The fixture's service is built with this delay instead of TestOptions' default.
    o.wrong_pin_delay_ms = static_cast<int>(kDelay.count());
    return o;
  }

  // Built from the static Options(), since a member initializer cannot run code in the constructor
  // body.
  SimFixture sim{Options()};
};

// Wrong PINs are counted per source address. The first five answer at once, and each call after
// that waits kDelay.
TEST_F(SimWrongPins, AfterFiveWrongPinsEachCallWaitsUntilARightOne) {
  const std::string slowed = "127.0.0.2";
  // Five wrong PINs from one address, each expected to answer before the delay.
  for (int i = 1; i <= 5; ++i) {
    const auto [r, took] = Ping(slowed, "0000");
    EXPECT_EQ(r.status, 403) << "wrong PIN " << i;
    EXPECT_EQ(r.code(), rc_invalid_access_code);
    EXPECT_LT(took, kDelay) << "wrong PIN " << i << " waited";
  }

  const auto [sixth, sixth_took] = Ping(slowed, "0000");
  EXPECT_EQ(sixth.status, 403);
  // The 10 ms allowance absorbs clock granularity. The wait must be the full delay, not a shorter
  // fraction.
  EXPECT_GE(sixth_took, kDelay - std::chrono::milliseconds(10));

  // Another address is not slowed down, whatever this one does.
  const auto [other, other_took] = Ping("127.0.0.3", "1234");
  EXPECT_EQ(other.status, 200);
  EXPECT_LT(other_took, kDelay);

  // The right PIN waits once more, and then the address is served at once again.
  const auto [right, right_took] = Ping(slowed, "1234");
  // A right PIN from a slowed address still waits once before it is answered.
  EXPECT_EQ(right.status, 200);
  EXPECT_GE(right_took, kDelay - std::chrono::milliseconds(10));
  // The right PIN reset the count, so the next wrong PIN is again among the first five and answers
  // at once.
  const auto [after, after_took] = Ping(slowed, "0000");
  EXPECT_EQ(after.status, 403);
  EXPECT_LT(after_took, kDelay);
}

// However many callers one address sets on it, its PINs are checked about one
// per delay once five were wrong: the calls that would wait longer than two
// delays are refused at once (429) without their PIN being looked at.
TEST_F(SimWrongPins, PinsCannotBeTriedByTheThousand) {
  // One source address and the number of threads that send wrong PINs from it at the same time.
  struct Attack {
    const char* source;
    int callers;
  };
  // One, four and sixteen concurrent callers, each group on its own address, so their counts do
  // not mix.
  const Attack attacks[] = {{"127.0.0.11", 1}, {"127.0.0.12", 4}, {"127.0.0.13", 16}};
  // Every thread keeps calling until this much time has passed.
  constexpr auto kFor = std::chrono::milliseconds(1500);
  // Atomic because every thread of one address adds to the same counters.
  struct Count {
    std::atomic<int> checked{0}, unchecked{0}, other{0};
  };
  // Built in place with a count, since atomics cannot be copied or moved.
  std::vector<Count> counts(std::size(attacks));
  std::vector<std::thread> callers;
  const auto end = std::chrono::steady_clock::now() + kFor;
  for (size_t k = 0; k < std::size(attacks); ++k) {
    for (int i = 0; i < attacks[k].callers; ++i) {
      // k and i are captured by value because the loop variables change. Everything else is shared
      // by reference and outlives the threads, which are joined below.
      callers.emplace_back([&, k, i] {
        const Attack& a = attacks[k];
        // Caller i tries 1000+i, then steps by the number of callers, so the callers of one
        // address never try the same PIN twice.
        for (int pin = 1000 + i; std::chrono::steady_clock::now() < end; pin += a.callers) {
          const Reply r =
              PostFrom(sim.port(), a.source, "/Ping", R"({"pin":")" + std::to_string(pin) + "\"}");
          Count& c = counts[k];
          (r.status == 403 ? c.checked : r.status == 429 ? c.unchecked : c.other) += 1;
        }
      });
    }
  }
  // All threads must finish before the counters are read.
  for (auto& t : callers) t.join();
  for (size_t k = 0; k < std::size(attacks); ++k) {
    const Attack& a = attacks[k];
    const Count& c = counts[k];
    // The bound is five free wrong PINs, plus one pending check per caller, plus one per delay in
    // the run time, plus 2 to spare. kFor / kDelay is 1500/600, which is 2 by integer division.
    // For 16 callers: 5+16+2+2 = 25.
    const int bound = 5 + a.callers + static_cast<int>(kFor / kDelay) + 2;
    EXPECT_GE(c.checked.load(), 5) << a.callers << " callers";
    EXPECT_LE(c.checked.load(), bound)
        << a.callers << " callers: PINs checked in " << kFor.count() << " ms";
    // Every answer must be a checked refusal (403) or an unchecked one (429). None may succeed or
    // fail in any other way.
    EXPECT_EQ(c.other.load(), 0) << a.callers << " callers";
    // With more than two callers, some calls would wait more than two delays, so some must be
    // refused at once.
    if (a.callers > 2) {
      EXPECT_GT(c.unchecked.load(), 0) << a.callers << " callers";
    }
  }
}

// ParseOptions returns false and fills `error` for a port outside 0..65535, a non-numeric or
// missing value, an empty administrator PIN, an unknown flag, or a wrong-PIN delay of 60001. A
// delay of 0 is accepted.
TEST(SimOptions, ParsesTheCommandLineAndRefusesBadValues) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
  };
  const Case cases[] = {
      {{}, true},
      {{"--port", "0", "--https-port", "0", "--latency-ms", "250"}, true},
      {{"--port=9090", "--admin-pin=5555", "--data", "/tmp/x.json"}, true},
      {{"--port", "70000"}, false},
      {{"--port", "12a"}, false},
      {{"--port"}, false},
      {{"--admin-pin", ""}, false},
      {{"--bogus"}, false},
      {{"--wrong-pin-delay-ms", "0"}, true},
      {{"--wrong-pin-delay-ms", "60001"}, false},
  };
  for (const auto& c : cases) {
    // argv[0] is a program name, as in a real command line. The const_casts only fit ParseOptions'
    // char** signature. The strings in `c.args` outlive this vector.
    std::vector<char*> argv{const_cast<char*>("fiscora-sim")};
    for (const auto& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
    ServerOptions o;
    std::string error;
    bool help = false;
    // The first argument and the parser's error text identify which case failed.
    EXPECT_EQ(ParseOptions(static_cast<int>(argv.size()), argv.data(), o, error, help), c.ok)
        << (c.args.empty() ? "" : c.args[0]) << " " << error;
  }
  // Both the "--flag=value" form and the two-argument form are used in one command line.
  std::vector<char*> argv{const_cast<char*>("fiscora-sim"), const_cast<char*>("--port=9090"),
                          const_cast<char*>("--https-port"), const_cast<char*>("0"),
                          const_cast<char*>("--latency-ms=40")};
  ServerOptions o;
  std::string error;
  bool help = false;
  ASSERT_TRUE(ParseOptions(5, argv.data(), o, error, help)) << error;
  EXPECT_EQ(o.port, 9090);
  EXPECT_EQ(o.https_port, 0);
  EXPECT_EQ(o.latency_ms, 40);
  // host and wrong_pin_delay_ms were not given, so these are the defaults.
  EXPECT_EQ(o.host, "127.0.0.1");
  EXPECT_EQ(o.wrong_pin_delay_ms, 1000);
  // Reuses `o` from the parse above, so only the delay given here changes.
  std::vector<char*> delay{const_cast<char*>("fiscora-sim"),
                           const_cast<char*>("--wrong-pin-delay-ms=250")};
  ASSERT_TRUE(ParseOptions(2, delay.data(), o, error, help)) << error;
  EXPECT_EQ(o.wrong_pin_delay_ms, 250);
}

TEST(SimOptions, OnlyLoopbackAddressesAreServedUnlessAllowed) {
  EXPECT_TRUE(IsLoopbackHost("127.0.0.1"));
  EXPECT_TRUE(IsLoopbackHost("127.1.2.3"));
  EXPECT_TRUE(IsLoopbackHost("localhost"));
  EXPECT_TRUE(IsLoopbackHost("::1"));
  EXPECT_FALSE(IsLoopbackHost("0.0.0.0"));
  EXPECT_FALSE(IsLoopbackHost("192.168.1.10"));
  EXPECT_FALSE(IsLoopbackHost("128.0.0.1"));

  ServerOptions o = TestOptions();
  o.host = "0.0.0.0";
  SimServer server(o);
  std::string error;
  // A non-loopback host is refused at Start, and the error names the flag that would allow it.
  EXPECT_FALSE(server.Start(error));
  EXPECT_NE(error.find("--allow-non-loopback"), std::string::npos) << error;
}

}  // namespace
}  // namespace fiscora::sim::test
