#include "api/service_call.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <stdexcept>
#include <thread>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "api/http_runner.h"

namespace fiscora {

std::string BuildServiceUrl(const TConnectionSettings& settings, std::string_view path) {
  if (settings.scheme.empty())
    throw std::invalid_argument("no connection scheme is selected (http:// or https://)");
  std::string url = settings.scheme;
  url += settings.host;
  url += ':';
  url += settings.port;
  url += path;
  return url;
}

Json BuildRequestDescriptor(const TConnectionSettings& settings, std::string_view path,
                            const Json& body) {
  Json descriptor = Json::object();
  descriptor["url"] = BuildServiceUrl(settings, path);
  descriptor["body"] = body;
  descriptor["Headers"] = Json::object();
  descriptor["Headers"]["Authorization"] = kAuthorizationValue;
  return descriptor;
}

bool TCallGate::Post(std::function<void()> fn) {
  // Held while queueing, so the window cannot go away in between.
  std::lock_guard<std::mutex> lock(mutex_);
  return post_ && post_(std::move(fn));
}

void TCallGate::Close() {
  std::lock_guard<std::mutex> lock(mutex_);
  post_ = nullptr;
}

void CompleteServiceCall(IServiceCallHost& host, const TServiceEndpoint& endpoint,
                         const TCallOutcome& outcome, const TCallReactions& reactions) {
  host.HideWait();
  // A page's reaction that trips over an answer of an unexpected shape must not
  // unwind through the event loop (that would end the program): it becomes a
  // message like any other failed call, and the follow-up still runs.
  const auto guarded = [&host](const std::function<void()>& step) {
    try {
      step();
    } catch (const std::exception& e) {
      host.Messages().ShowMessage(UnhandledFailureMessage(e.what()));
    } catch (...) {
      host.Messages().ShowMessage(UnhandledFailureMessage("unknown error"));
    }
  };
  if (reactions.on_answer) guarded([&] { reactions.on_answer(outcome); });
  guarded([&] {
    TReadResult read = ReadOutcome(endpoint, outcome, reactions.unknown_outcome_text);
    if (!read.message.empty()) host.Messages().ShowMessage(read.message);
    if (read.success && reactions.on_success) reactions.on_success(outcome);
  });
  if (reactions.after) guarded(reactions.after);
}

namespace {

// The order in which calls are started, for the journal.
std::atomic<uint64_t> g_call_sequence{0};

// After an answer at least this large, memory freed is given back to the system.
constexpr std::size_t kGiveBackAfterBytes = std::size_t{1} << 20;

// The worker's whole job. Nothing escapes from here as an exception. With a
// recorder, the call is recorded (performed or not) before the outcome goes back.
TCallOutcome PerformCall(const TConnectionSettings& settings, const TServiceEndpoint& endpoint,
                         const Json& request, const TExchange& exchange, ICallRecorder* recorder,
                         uint64_t sequence, const TCallReactions& reactions) {
  const auto started = std::chrono::system_clock::now();
  const auto clock = std::chrono::steady_clock::now();
  Json descriptor;
  TCustomHTTPResponse response;
  TCallOutcome outcome;
  try {
    descriptor = BuildRequestDescriptor(settings, endpoint.path, request);
    if (exchange)
      exchange(descriptor, response);
    else
      ExecuteHTTPRequest(descriptor, response);
  } catch (const std::exception& e) {
    outcome = MakeFailedOutcome(e.what());
  } catch (...) {
    outcome = MakeFailedOutcome("unexpected failure in the background call");
  }
  if (!outcome.failure.empty()) {
    response.status_code = 0;
    response.status_text = outcome.failure;
  }
  if (recorder != nullptr) {
    try {
      const int64_t elapsed = std::chrono::duration_cast<std::chrono::microseconds>(
                                  std::chrono::steady_clock::now() - clock)
                                  .count();
      TCallRecord record = MakeCallRecord(endpoint.path, descriptor, response, elapsed);
      record.sequence = sequence;
      record.started = started;
      recorder->Record(std::move(record));
    } catch (...) {
      // The journal misses this call; the call itself goes on.
    }
  }
  if (outcome.failure.empty()) {
    try {
      std::optional<std::string> prepared;
      if (reactions.prepare) {
        try {
          prepared = reactions.prepare(response);
        } catch (...) {
          // Nothing prepared; the answer is read all the same.
        }
      }
      const bool read_body = ReadingNeedsBody(endpoint, response.status_code);
      outcome = MakeCallOutcome(std::move(response), read_body);
      outcome.prepared = std::move(prepared);
    } catch (const std::exception& e) {
      outcome = MakeFailedOutcome(e.what());
    } catch (...) {
      outcome = MakeFailedOutcome("unexpected failure in the background call");
    }
  }
  return outcome;
}

void GiveBackFreedMemory() {
#ifdef __GLIBC__
  ::malloc_trim(0);
#endif
}

}  // namespace

void StartServiceCall(IServiceCallHost& host, const TServiceEndpoint& endpoint, Json request,
                      TCallReactions reactions, TExchange exchange) {
  // Everything the worker needs is taken now, on the user-interface thread. The
  // reactions are shared, not copied, by the worker and the completion.
  TConnectionSettings settings = host.ConnectionSettings();
  std::shared_ptr<TCallGate> gate = host.CallGate();
  IServiceCallHost* host_ptr = &host;
  const TServiceEndpoint* endpoint_ptr = &endpoint;
  std::shared_ptr<ICallRecorder> recorder = host.CallRecorder();
  const uint64_t sequence = ++g_call_sequence;
  const auto shared = std::make_shared<const TCallReactions>(std::move(reactions));

  host.ShowWait();

  auto worker = [gate, host_ptr, endpoint_ptr, settings = std::move(settings),
                 request = std::move(request), shared, exchange = std::move(exchange),
                 recorder = std::move(recorder), sequence]() {
    auto outcome = std::make_shared<TCallOutcome>(
        PerformCall(settings, *endpoint_ptr, request, exchange, recorder.get(), sequence, *shared));
    // The completion runs on the user-interface thread only while the window lives.
    gate->Post([host_ptr, endpoint_ptr, outcome, shared]() {
      CompleteServiceCall(*host_ptr, *endpoint_ptr, *outcome, *shared);
      // The answer has served: its memory goes back to the system rather than
      // staying with the process (freed blocks of a worker's heap otherwise do).
      const std::size_t size = outcome->response.response_body.size();
      *outcome = TCallOutcome{};
      if (size >= kGiveBackAfterBytes) GiveBackFreedMemory();
    });
  };

  try {
    std::thread(std::move(worker)).detach();
  } catch (const std::exception& e) {
    CompleteServiceCall(host, endpoint, MakeFailedOutcome(e.what()), *shared);
  }
}

}  // namespace fiscora
