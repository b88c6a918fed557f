// fiscora-replay as a tester runs it: a session recorded through the
// configurator's own call frame and call journal against a fresh fiscora-sim,
// saved by the journal's HAR writer, replayed on another.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "model/json_text.h"
#include "support/scripted_service.h"
#include "support/sim_test_client.h"
#include "support/test_folder.h"
#include "tools/replay/program.h"
#include "tools/replay/session_recorder.h"

namespace fiscora::replay::test {
namespace {

namespace fs = std::filesystem;

class ReplayAgainstSim : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = fiscora::test::FreshTestFolder("fiscora_replay_sim"); }
  void TearDown() override { fs::remove_all(folder_); }

  // A fresh fiscora-sim program; its port, 0 when it did not start.
  static int Serve(sim::test::SimProcess& sim) { return sim.ServedPort(std::chrono::seconds(10)); }

  fs::path folder_;
};

TEST_F(ReplayAgainstSim, ASessionRecordedOnAFreshServiceReplaysOnAnotherWithNoFailure) {
  const fs::path har = folder_ / "session.har";
  {
    sim::test::SimProcess recorded_on({"--port", "0", "--https-port", "0"});
    const int port = Serve(recorded_on);
    ASSERT_GT(port, 0);
    TSessionRecorder recorder("127.0.0.1", port);
    std::string error;
    ASSERT_TRUE(RecordConfiguratorSession(recorder, "1234", "1111", error)) << error;
    const std::string saved = recorder.Har();
    // The journal's file keeps no PIN: each stands masked in the bodies it holds.
    EXPECT_EQ(saved.find(R"(\"1111\")"), std::string::npos);
    EXPECT_EQ(saved.find(R"(\"1234\")"), std::string::npos);
    EXPECT_NE(saved.find(R"(\"pin\":\"****\")"), std::string::npos);
    std::ofstream(har, std::ios::binary) << saved;
  }
  sim::test::SimProcess fresh({"--port", "0", "--https-port", "0"});
  const int port = Serve(fresh);
  ASSERT_GT(port, 0);
  const fs::path junit = folder_ / "replay.xml";
  const TProgramRun run =
      RunProgram(FISCORA_REPLAY_EXE,
                 {har.string(), "--base", "http://127.0.0.1:" + std::to_string(port), "--pin",
                  "1111", "--admin-pin", "1234", "--junit", junit.string()},
                 folder_);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.out,
            "1 /Ping ok\n2 /GetKKMList ok\n3 /GetOFDList ok\n4 /GetVendorId ok\n"
            "5 /GetPrinterList ok\n6 /SaveKKM ok\n7 /GetKKMList ok\n8 /TradeOperation ok\n"
            "9 /GetDocument ok\n10 /ZXReport ok\n11 /ZXReport ok\n11 passed, 0 failed\n");
  EXPECT_EQ(run.err, "");
  EXPECT_NE(ReadWhole(junit).find(R"(<testsuite name="session.har" tests="11" failures="0")"),
            std::string::npos);
}

TEST_F(ReplayAgainstSim, ANewBuildThatAnswersAKeptMemberOtherwiseFailsNamingItsPath) {
  // The answers of fiscora-sim, served by a scripted service that plays the core.
  sim::test::SimFixture sim;
  ASSERT_TRUE(sim.started()) << sim.error();
  const Json ping = sim.Admin("/Ping").envelope;
  const Json sale = sim.Post("/TradeOperation", SaleRequest("100101", "1111")).envelope;
  ASSERT_EQ(sale.at("response_code"), 0) << sale;
  testing::TScriptedService core;
  ASSERT_TRUE(core.started());
  core.Answer("/Ping", 200, json::write(ping));
  core.Answer("/TradeOperation", 200, json::write(sale));

  const fs::path har = folder_ / "session.har";
  TSessionRecorder recorder("127.0.0.1", core.port());
  recorder.Call("/Ping", Json{{"pin", "1234"}});
  recorder.Call("/TradeOperation", SaleRequest("100101", "1111"));
  std::ofstream(har, std::ios::binary) << recorder.Har();
  const std::vector<std::string> args = {
      har.string(),  "--base", "http://127.0.0.1:" + std::to_string(core.port()), "--pin", "1111",
      "--admin-pin", "1234"};

  // The next build signs the ticket anew at another moment: that is no failure.
  Json next = sale;
  Json& data = next["response_data"];
  data["fiscal_id"] = "7000000001";
  data["qr_code"] = "http://consumer.test/?i=7000000001";
  data["body"]["date_time"]["time"]["minute"] = 59;
  data["body"]["printed_ticket"] = "http://consumer.test/?i=7000000001";
  data["shift_document_number"] = 2;
  core.Answer("/TradeOperation", 200, json::write(next));
  TProgramRun run = RunProgram(FISCORA_REPLAY_EXE, args, folder_);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.out, "1 /Ping ok\n2 /TradeOperation ok\n2 passed, 0 failed\n");

  // It also charges one tenge more.
  const int64_t total = data["body"]["amounts"]["total"]["bills"].get<int64_t>();
  data["body"]["amounts"]["total"]["bills"] = total + 1;
  core.Answer("/TradeOperation", 200, json::write(next));
  run = RunProgram(FISCORA_REPLAY_EXE, args, folder_);
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_EQ(run.out,
            "1 /Ping ok\n2 /TradeOperation: response_data.body.amounts.total.bills: "
            "recorded " +
                std::to_string(total) + ", now " + std::to_string(total + 1) +
                "\n1 passed, 1 failed\n");
  EXPECT_EQ(run.err, "");
  // Both times the sale arrived as recorded, the cashier's PIN in place.
  EXPECT_EQ(core.LastBody("/TradeOperation"), json::write(SaleRequest("100101", "1111")));
  EXPECT_EQ(core.Hits("/TradeOperation"), 3);
}

}  // namespace
}  // namespace fiscora::replay::test
