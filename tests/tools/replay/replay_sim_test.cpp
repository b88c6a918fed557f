// fiscora-replay as a tester runs it: a session recorded through the
// configurator's own calls against a fresh fiscora-sim, replayed on another.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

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
    std::ofstream(har, std::ios::binary) << recorder.Har();
  }
  sim::test::SimProcess fresh({"--port", "0", "--https-port", "0"});
  const int port = Serve(fresh);
  ASSERT_GT(port, 0);
  const TProgramRun run =
      RunProgram(FISCORA_REPLAY_EXE,
                 {har.string(), "--base", "http://127.0.0.1:" + std::to_string(port), "--pin",
                  "1111", "--admin-pin", "1234"},
                 folder_);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("\n11 passed, 0 failed\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.err, "");
}

}  // namespace
}  // namespace fiscora::replay::test
