#pragma once

// A worker thread that a test waits for without ever hanging.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <thread>

namespace fiscora::testing {

// Waits until a condition holds, doing the waiting thread's own work meanwhile
// (taking the toolkit's events, running queued completions); false on time-out.
using TWaitUntil = std::function<bool(const std::function<bool()>& condition)>;

// Runs `body` on a new thread while `wait_until` keeps this thread going, and
// returns once the worker ended. A worker that does not end in time ends the test
// program with a time-out message instead of hanging it (the worker still uses
// the test's variables, so the test cannot go on without it).
inline void RunOnWorker(const std::function<void()>& body, const TWaitUntil& wait_until) {
  auto finished = std::make_shared<std::promise<void>>();
  std::shared_future<void> done = finished->get_future().share();
  std::thread worker([body, finished] {
    body();
    finished->set_value();
  });
  const bool ended = wait_until(
      [done] { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
  if (!ended) {
    std::fprintf(stderr, "FAILED: a worker thread did not end in time\n");
    std::fflush(stderr);
    std::_Exit(1);
  }
  worker.join();
}

}  // namespace fiscora::testing
